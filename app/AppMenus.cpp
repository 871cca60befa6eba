// The menu bar of the main window and the tool hot keys.
#include "app/App.h"

#include "platform/DebugLog.h"
#include "platform/Pixmap.h"
#include "platform/qt/Gui.h"

namespace {
constexpr int CTRL = MODIFIER_CONTROL, SHIFT = MODIFIER_SHIFT, ALT = MODIFIER_OPTION;
constexpr int VK_ESCAPE = 27, VK_F1 = 112, VK_PLUS = 0xBB, VK_MINUS = 0xBD;

// The tool items and their global hot keys (bound once, as hot keys only),
// in the order of the application's tool numbers (selectMode), which index
// menuModes: 0 default, 1 device, 2 wire, 3 diode, 4 move, 5 caption,
// 6 invert, 7 remove, 8 IC.
struct TToolKey {
    const char* text;
    int tag;
    int key;
};
constexpr TToolKey kTools[9] = {
    {"{{wmt_default}}", 16, VK_ESCAPE}, {"{{wmt_device}}", 17, VK_F1},     {"{{wmt_wire}}", 18, VK_F1 + 1},
    {"{{wmt_diode}}", 24, VK_F1 + 2},   {"{{wmt_move}}", 19, VK_F1 + 3},   {"{{wmt_caption}}", 20, VK_F1 + 4},
    {"{{wmt_inv}}", 21, VK_F1 + 5},     {"{{wmt_remove}}", 22, VK_F1 + 6}, {"{{wmt_ic}}", 23, VK_F1 + 7},
};
} // namespace

void TApp::registerHotKeys()
{
    for (const auto& t : kTools) SetHotKeyEvent(t.key, 0, TEvent::Create(EVENT_MENUACTION, nullptr, t.tag));
}

void TApp::setFileTypeIcon(const TMenuItemPtr& item, int frame)
{
    if (!item) return;
    if (!fileTypeIcons) {
        fileTypeIcons = TIconStrip::Load(resourceDir + "/filetype.png");
        if (!fileTypeIcons) {
            DebugLog("Cannot load the file-type icons '" + resourceDir + "/filetype.png'");
            return;
        }
    }
    item->SetIcon(fileTypeIcons, frame);
}

void TApp::setWindowIcon()
{
    if (!Window) return;
    auto icon = LoadPixmapPNG(resourceDir + "/icons/quorvex-64.png");
    if (!icon || icon->format != PF_RGBA8888) {
        DebugLog("Could not set window icon!");
        return;
    }
    Window->SetIcon(icon->pixels.data(), icon->width, icon->height);
}

int TApp::updateImportMenuTexts()
{
    // The count goes into the resolved text: the key's own text holds the
    // placeholder, so the items are set again whenever the language changes.
    auto apply = [](const TMenuItemPtr& item, const char* key, int count) {
        if (!item) return;
        item->SetText(ReplacePlaceholder(LocalizeString(key), "dat", std::to_string(count)));
        if (count >= 1) item->Enable();
        else item->Disable();
    };
    apply(menuImportDevices, "{{wmb_impdevices}}", importICCount);
    apply(menuImportScripts, "{{wmb_impscripts}}", importLuaCount);
    return 0;
}

int TApp::generateMenu(const TLanguageList& langs)
{
    if (!Window) return 0;
    TMenuItemPtr bar = Window->WindowMenu();
    menu = bar;
    auto item = [](const char* text, int tag, const TMenuItemPtr& parent, int key = 0, int mods = 0) {
        return CreateMenu(text, tag, parent, key, mods);
    };
    auto separator = [](const TMenuItemPtr& parent) { CreateMenu("", 0, parent); };

    TMenuItemPtr file = item("{{wm_file}}", 0, bar);
    setFileTypeIcon(item("{{wmf_newFile}}", 9, file, 'N', CTRL), 0);
    setFileTypeIcon(item("{{wmf_newLua}}", 132, file, 'L', CTRL), 1);
    item("{{wmf_openFile}}", 1, file, 'O', CTRL);
    menuLastOpened = item("{{wmf_lastopened}}", 0, file);
    menuLastOpenedLua = item("{{le_luafiles}}", 0, file);
    separator(file);
    item("{{wmf_save}}", 2, file, 'S', CTRL);
    item("{{wmf_saveAs}}", 3, file, 'S', CTRL | SHIFT);
    separator(file);
    item("{{wmf_exportview}}", 7, file, 'E', CTRL);
    item("{{wmf_exportvtcb}}", 8, file, 'E', CTRL | SHIFT);
    separator(file);
    menuCloseTab = item("{{wmf_exit}}", 4, file, VK_F1 + 3, CTRL);
    separator(file);
    item("{{wmf_close}}", 5, file, VK_F1 + 3, ALT);

    TMenuItemPtr action = item("{{wm_action}}", 0, bar);
    menuUndo = item("{{wma_undo}}", 64, action, 'Z', CTRL);
    menuRedo = item("{{wma_redo}}", 65, action, 'Y', CTRL);

    // The tool items show no accelerator of their own: Escape and F1-F8 are
    // the global hot keys of the same tags.
    TMenuItemPtr tools = item("{{wm_tools}}", 0, bar);
    for (int i = 0; i < 9; ++i) {
        if (i == 1 || i == 8) separator(tools);
        menuModes[size_t(i)] = item(kTools[i].text, kTools[i].tag, tools);
    }

    TMenuItemPtr boardMenu = item("{{wm_board}}", 0, bar);
    menuImportDevices = item("{{wmb_impdevices}}", 128, boardMenu);
    menuImportScripts = item("{{wmb_impscripts}}", 129, boardMenu);
    importICCount = importLuaCount = 0;
    updateImportMenuTexts();

    TMenuItemPtr sim = item("{{wm_simulation}}", 0, bar);
    item("{{wms_simspeed}}", 515, sim, 'G', CTRL);
    menuPause = item("{{wms_pause}}", 517, sim, 'P', CTRL);
    menuStep = item("{{wms_step}}", 518, sim, 'P', CTRL | SHIFT);

    TMenuItemPtr behaviour = item("{{wm_behaviour}}", 0, bar);
    menuRectWire = item("{{wmb_rectwire}}", 520, behaviour);
    menuIntelliWire = item("{{wmb_intelliwire}}", 528, behaviour);

    TMenuItemPtr view = item("{{wm_view}}", 0, bar);
    menuShowNet = item("{{wmv_showNet}}", 32, view, 'Q', CTRL);
    menuShowNetDots = item("{{wmv_showDots}}", 33, view, 'W', CTRL);
    // No accelerator: Ctrl+E is the export's.
    menuShowScreenBorder = item("{{wmv_showBorder}}", 34, view);
    TMenuItemPtr colors = item("{{wmv_color}}", 0, view);
    item("{{wmv_colBG}}", 35, colors);
    item("{{wmv_colNet}}", 36, colors);
    item("{{wmv_colEnergy}}", 529, colors);
    item("{{wmv_colUI}}", 530, colors);
    separator(colors);
    item("{{wmv_resetCol}}", 514, colors);
    TMenuItemPtr skins = item("{{wmv_skin}}", 0, view);
    for (int n = 0; n < 3; ++n) {
        menuSkin[size_t(n)] = CreateMenu("{{wmv_skin" + std::to_string(n) + "}}", 521, skins);
        menuSkin[size_t(n)]->context = TTextObject::Create(std::to_string(n));
    }
    separator(view);
    item("{{wmv_focDevices}}", 37, view, 'M', CTRL);
    separator(view);
    item("{{wmv_zoomIn}}", 38, view, VK_PLUS, 0);
    item("{{wmv_zoomOut}}", 39, view, VK_MINUS, 0);
    item("{{wmv_zoomDefault}}", 40, view, '0', CTRL);
    separator(view);
    TMenuItemPtr langMenu = item("{{wmv_language}}", 0, view);
    langMenus.clear();
    for (const auto& lang : langs) {
        if (!lang) continue;
        TMenuItemPtr entry = CreateMenu(lang->LanguageID, 41, langMenu);
        entry->context = lang;
        langMenus.push_back(entry);
    }
    separator(view);
    menuShowToolbar = item("{{wmv_toolbar}}", 512, view, 'T', CTRL);
    menuTabberAtTop = item("{{wmv_tabberattop}}", 516, view);
    menuToolhint = item("{{wmv_showth}}", 531, view);
    menuToolhintBlinking = item("{{wmv_showthb}}", 532, view);
    separator(view);
    menuShowLogo = item("{{wmv_showlogo}}", 519, view);
    menuAlphaOn = item("{{wmv_alphawindow}}", 513, view);

    TMenuItemPtr net = item("{{wm_network}}", 0, bar);
    menuCreateServer = item("{{net_createserver}}", 112, net);
    menuConnectServer = item("{{net_connectserver}}", 113, net);
    separator(net);
    item("{{net_comsetup}}", 114, net);

    TMenuItemPtr info = item("{{wm_info}}", 0, bar);
    item("{{wmi_help}}", 53, info, VK_F1 + 9, 0);
    item("{{wmi_console}}", 115, info, 'C', CTRL | ALT);
    separator(info);
    item("{{wmi_rights}}", 49, info, VK_F1 + 10, 0);
    separator(info);
    item("{{wmi_searchNewV}}", 52, info, 'U', CTRL);
    item("{{wmi_proxy}}", 54, info);
    separator(info);
    item("{{wmi_homepage}}", 55, info);
    item("{{wmi_author}}", 50, info, VK_F1 + 11, 0);

    // Initial states.
    menuShowNet->Check();
    menuShowNetDots->Check();
    menuShowScreenBorder->Check();
    const int skin = std::clamp(settings.currentSkin, 0, 2);
    menuSkin[size_t(skin)]->Check();
    menuSkin[size_t(skin)]->Disable();
    if (settings.rectWireOn) menuRectWire->Check();
    else menuIntelliWire->Disable();
    if (settings.intelliWireOn) menuIntelliWire->Check();
    if (settings.bShowToolbar) menuShowToolbar->Check();
    if (settings.tabberAtTop) menuTabberAtTop->Check();
    if (settings.toolHintOn) menuToolhint->Check();
    else menuToolhintBlinking->Disable();
    if (settings.toolHintBlinkingOn) menuToolhintBlinking->Check();
    if (settings.bLogoOn) menuShowLogo->Check();
    if (settings.bAlphaOn) menuAlphaOn->Check();
    Window->UpdateWindowMenu();
    addLastOpenedFile("");
    return 0;
}
