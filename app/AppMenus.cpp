// The menu bar of the main window, its file-type icons and its import items.
#include "app/App.h"
#include "app/MenuKeys.h"

#include "platform/DebugLog.h"
#include "platform/qt/Gui.h"

// A null item returns before any loading. The icon strip is loaded from the resource folder on
// first use and kept in fileTypeIcons for every later item. When loading fails, the item stays
// without an icon and fileTypeIcons stays null, so the next call tries the file again.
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

// Each import item shows its count through the "dat" placeholder and is enabled only when the
// count is at least one. For example, importICCount 3 enables the devices item and puts 3 into its
// text, while importLuaCount 0 leaves the scripts item disabled. It always returns 0.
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

// Without a window it returns 0 and builds nothing. It builds each menu of the bar in order and
// keeps in member fields the items that later commands check, enable or retitle. Only then does it
// set their first states from the settings and refresh the window menu.
int TApp::generateMenu(const TLanguageList& langs)
{
    if (!Window) return 0;
    TMenuItemPtr bar = Window->WindowMenu();
    // The bar is kept so that later code can reach the whole menu.
    menu = bar;
    // Every item shows its key from the key tables. The tools' keys are
    // program-wide hot keys as well: the hot-key filter takes them before
    // the menu's shortcut sees them, so they act once.
    auto item = [](const std::string& text, int tag, const TMenuItemPtr& parent) {
        int key = 0, mods = 0;
        // menuKeyOf fills in the key and modifiers recorded for the tag, and CreateMenu takes them
        // as the item's shortcut.
        menuKeyOf(tag, key, mods);
        return CreateMenu(text, tag, parent, key, mods);
    };
    // A separator is an item with empty text, no tag and no key.
    auto separator = [](const TMenuItemPtr& parent) { CreateMenu("", tagNone, parent); };

    TMenuItemPtr file = item("{{wm_file}}", tagNone, bar);
    setFileTypeIcon(item("{{wmf_newFile}}", tagNew, file), 0);
    setFileTypeIcon(item("{{wmf_newLua}}", tagNewScript, file), 1);
    item("{{wmf_openFile}}", tagOpen, file);
    menuLastOpened = item("{{wmf_lastopened}}", tagNone, file);
    menuLastOpenedLua = item("{{le_luafiles}}", tagNone, file);
    separator(file);
    item("{{wmf_save}}", tagSave, file);
    item("{{wmf_saveAs}}", tagSaveAs, file);
    separator(file);
    item("{{wmf_exportview}}", tagExportView, file);
    item("{{wmf_exportvtcb}}", tagExportViewToClipboard, file);
    separator(file);
    menuCloseTab = item("{{wmf_exit}}", tagCloseTab, file);
    separator(file);
    item("{{wmf_close}}", tagExit, file);

    TMenuItemPtr action = item("{{wm_action}}", tagNone, bar);
    menuUndo = item("{{wma_undo}}", tagUndo, action);
    menuRedo = item("{{wma_redo}}", tagRedo, action);

    TMenuItemPtr tools = item("{{wm_tools}}", tagNone, bar);
    for (const auto& t : appToolList) {
        // A tool that opens a new group gets a separator placed above its item.
        if (toolStartsGroup(t.tool)) separator(tools);
        // menuModes is indexed by the tool value, which lets selectMode check the item of the
        // chosen tool.
        menuModes[size_t(t.tool)] = item(t.text, t.tag, tools);
    }

    TMenuItemPtr boardMenu = item("{{wm_board}}", tagNone, bar);
    menuImportDevices = item("{{wmb_impdevices}}", tagImportICs, boardMenu);
    menuImportScripts = item("{{wmb_impscripts}}", tagImportScripts, boardMenu);
    // The counts start at zero, so both import items begin disabled until counts are set and the
    // texts are applied again.
    importICCount = importLuaCount = 0;
    updateImportMenuTexts();

    TMenuItemPtr sim = item("{{wm_simulation}}", tagNone, bar);
    item("{{wms_simspeed}}", tagSimulationSpeed, sim);
    menuPause = item("{{wms_pause}}", tagPause, sim);
    menuStep = item("{{wms_step}}", tagStep, sim);

    TMenuItemPtr behaviour = item("{{wm_behaviour}}", tagNone, bar);
    menuRectWire = item("{{wmb_rectwire}}", tagRectWire, behaviour);
    menuIntelliWire = item("{{wmb_intelliwire}}", tagIntelliWire, behaviour);

    TMenuItemPtr view = item("{{wm_view}}", tagNone, bar);
    menuShowNet = item("{{wmv_showNet}}", tagShowNet, view);
    menuShowNetDots = item("{{wmv_showDots}}", tagShowNetDots, view);
    // No accelerator: Ctrl+E is the export's.
    menuShowScreenBorder = item("{{wmv_showBorder}}", tagShowScreenBorder, view);
    TMenuItemPtr colors = item("{{wmv_color}}", tagNone, view);
    item("{{wmv_colBG}}", tagBackgroundColor, colors);
    item("{{wmv_colNet}}", tagNetColor, colors);
    item("{{wmv_colEnergy}}", tagEnergyColor, colors);
    item("{{wmv_colUI}}", tagUIColor, colors);
    separator(colors);
    item("{{wmv_resetCol}}", tagResetColors, colors);
    TMenuItemPtr skins = item("{{wmv_skin}}", tagNone, view);
    for (int n = 0; n < 3; ++n) {
        // The skin items bypass the item lambda, so they carry no key. All three share tagSkin.
        menuSkin[size_t(n)] = CreateMenu("{{wmv_skin" + std::to_string(n) + "}}", tagSkin, skins);
        // The skin number is attached as text, so the tagSkin handler can tell the three items
        // apart.
        menuSkin[size_t(n)]->context = TTextObject::Create(std::to_string(n));
    }
    separator(view);
    item("{{wmv_focDevices}}", tagJumpToDevices, view);
    separator(view);
    item("{{wmv_zoomIn}}", tagZoomIn, view);
    item("{{wmv_zoomOut}}", tagZoomOut, view);
    item("{{wmv_zoomDefault}}", tagZoomDefault, view);
    separator(view);
    TMenuItemPtr langMenu = item("{{wmv_language}}", tagNone, view);
    // The list is cleared first, so building the menu again does not keep entries that point to
    // items from the old menu.
    langMenus.clear();
    for (const auto& lang : langs) {
        // Null entries in the language list are skipped.
        if (!lang) continue;
        TMenuItemPtr entry = CreateMenu(lang->LanguageID, tagLanguage, langMenu);
        // The entry carries its language object, which the tagLanguage handler reads back.
        entry->context = lang;
        langMenus.push_back(entry);
    }
    separator(view);
    menuShowToolbar = item("{{wmv_toolbar}}", tagShowToolbar, view);
    menuTabberAtTop = item("{{wmv_tabberattop}}", tagTabberAtTop, view);
    menuToolhint = item("{{wmv_showth}}", tagShowToolHint, view);
    menuToolhintBlinking = item("{{wmv_showthb}}", tagShowToolHintBlinking, view);
    separator(view);
    menuShowLogo = item("{{wmv_showlogo}}", tagShowLogo, view);
    menuAlphaOn = item("{{wmv_alphawindow}}", tagUseAlpha, view);

    TMenuItemPtr net = item("{{wm_network}}", tagNone, bar);
    menuCreateServer = item("{{net_createserver}}", tagCreateServer, net);
    menuConnectServer = item("{{net_connectserver}}", tagConnectServer, net);
    separator(net);
    item("{{net_comsetup}}", tagComSetup, net);

    TMenuItemPtr info = item("{{wm_info}}", tagNone, bar);
    item("{{wmi_help}}", tagHelp, info);
    item("{{wmi_console}}", tagConsole, info);
    separator(info);
    item("{{wmi_rights}}", tagRights, info);
    separator(info);
    item("{{wmi_searchNewV}}", tagUpdate, info);
    item("{{wmi_proxy}}", tagEditProxy, info);
    separator(info);
    item("{{wmi_homepage}}", tagHomepage, info);
    item("{{wmi_author}}", tagAuthor, info);

    // Initial states.
    menuShowNet->Check();
    menuShowNetDots->Check();
    menuShowScreenBorder->Check();
    // The stored skin is kept within 0..2 before it indexes menuSkin. For example, a setting of 5
    // checks skin 2.
    const int skin = std::clamp(settings.currentSkin, 0, 2);
    menuSkin[size_t(skin)]->Check();
    // The current skin is disabled, so it cannot be chosen again. changeSkin keeps this rule when
    // the skin changes.
    menuSkin[size_t(skin)]->Disable();
    // IntelliWire is enabled only while RectWire is on. This matches the follower rule that
    // flipSwitch applies to the same two items.
    if (settings.rectWireOn) menuRectWire->Check();
    else menuIntelliWire->Disable();
    if (settings.intelliWireOn) menuIntelliWire->Check();
    if (settings.bShowToolbar) menuShowToolbar->Check();
    if (settings.tabberAtTop) menuTabberAtTop->Check();
    // The blinking tool-hint item is enabled only while tool hints are on, as its follower rule
    // also requires.
    if (settings.toolHintOn) menuToolhint->Check();
    else menuToolhintBlinking->Disable();
    if (settings.toolHintBlinkingOn) menuToolhintBlinking->Check();
    if (settings.bLogoOn) menuShowLogo->Check();
    if (settings.bAlphaOn) menuAlphaOn->Check();
    // The window menu is refreshed once, after every item and state is in place.
    Window->UpdateWindowMenu();
    addLastOpenedFile("");
    return 0;
}
