// The context menu of a device on the board (right click): the tools, the
// device's description, its variants, turning, removing, building more of
// it, opening an IC's board or a script's file; on a script tab the text
// area's commands instead; and replacing a device's type by a variant.
#include "app/App.h"
#include "app/MenuItems.h"

#include "circuit/Device.h"
#include "circuit/Draft.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"
#include "gui/Clipboard.h"
#include "gui/PolledInput.h"
#include "platform/DebugLog.h"
#include "platform/Localization.h"
#include "platform/qt/Gui.h"
#include "script/LuaDraft.h"
#include "tools/TextBoardEngine.h"

#include <algorithm>

// Frees the previous contextMenu and builds a new one on each call; the returned root is the same
// object as contextMenu.
TMenuItemPtr TApp::buildDeviceMenu(const std::shared_ptr<TDevice>& device)
{
    if (contextMenu) contextMenu->Free();
    contextMenu = CreateMenu("popup", tagNone, nullptr);
    TMenuItemPtr root = contextMenu;
    // An item with empty text and no tag.
    auto separator = [](const TMenuItemPtr& parent) { CreateMenu("", tagNone, parent); };
    // Disabled items only inform; they carry no action.
    auto line = [](const std::string& text, const TMenuItemPtr& parent) {
        TMenuItemPtr item = CreateMenu(text, tagNone, parent);
        item->Disable();
        return item;
    };
    // Top-level items that carry the device as context for their menu action.
    auto carrying = [&](const std::string& text, int tag) {
        TMenuItemPtr item = CreateMenu(text, tag, root);
        item->context = std::make_shared<TDeviceItem>(device);
        return item;
    };

    // A script tab: the text area's commands, only with the mouse over the text.
    if (auto script = std::dynamic_pointer_cast<TTextBoardEngine>(board); script && script->_filetype == 1) {
        // Returning an empty root here is what showPopupMenu reads as "no menu".
        if (!script->_overTextarea || !script->editor) return root;
        auto area = script->editor->textarea;
        auto command = [&](const char* text, int tag) {
            TMenuItemPtr item = CreateMenu(text, tag, root);
            item->extra = std::make_shared<TTextAreaItem>(area);
            return item;
        };
        command("{{le_selectall}}", tagTextSelectAll);
        command("{{le_copyall}}", tagTextCopyAll);
        separator(root);
        TMenuItemPtr copy = command("{{le_copy}}", tagTextCopy);
        TMenuItemPtr cut = command("{{le_cut}}", tagTextCut);
        TMenuItemPtr paste = command("{{le_paste}}", tagTextPaste);
        // Copy and cut need a selection; paste needs non-empty clipboard text.
        if (!area->textIsSelected()) {
            copy->Disable();
            cut->Disable();
        }
        if (TClipboard::read().empty()) paste->Disable();
        return root;
    }
    // The tools as in the Tools menu, without the diode tool.
    TMenuItemPtr toolMenu = CreateMenu("{{wm_tools}}", tagNone, root);
    // The diode tool is left out, a separator goes before each tool that starts a group, and the
    // current mode is checked.
    for (const auto& t : appToolList) {
        if (t.tool == toolDiode) continue;
        if (toolStartsGroup(t.tool)) separator(toolMenu);
        TMenuItemPtr item = CreateMenu(t.text, t.tag, toolMenu);
        if (t.tool == curMode) item->Check();
    }
    separator(root);

    const TDraftPtr draft = device ? device->draft.ptr() : nullptr;
    if (!device || !draft) {
        line("{{wmt_nodevice}}", root);
        return root;
    }

    TMenuItemPtr info = CreateMenu(draft->getRealName(1), tagNone, root);
    // dat1 and dat2 are replaced in the localised text; a device at 3,7 gets "3" and "7".
    std::string pos = ReplacePlaceholder(LocalizeString("{{wmd_position}}"), "dat1", std::to_string(device->xPos));
    line(ReplacePlaceholder(pos, "dat2", std::to_string(device->yPos)), info);
    std::string size =
        ReplacePlaceholder(LocalizeString("{{wmd_size}}"), "dat1", std::to_string(draft->getWidth(device.get())));
    line(ReplacePlaceholder(size, "dat2", std::to_string(draft->getHeight(device.get()))), info);
    line(ReplacePlaceholder(LocalizeString("{{wmd_inputs}}"), "dat", std::to_string(draft->countInputs())), info);
    line(ReplacePlaceholder(LocalizeString("{{wmd_outputs}}"), "dat", std::to_string(draft->countOutputs())), info);

    std::vector<TDraftPtr> variants;
    // Expired variants are dropped; fewer than two live ones means the type has nothing to switch
    // to.
    for (const auto& weak : draft->similarThings)
        if (auto v = weak.lock()) variants.push_back(v);
    if (variants.size() < 2) {
        line("{{wmt_nosetting}}", root);
    } else {
        TMenuItemPtr sub = CreateMenu("{{wmt_setting}}", tagNone, root);
        for (const auto& v : variants) {
            TMenuItemPtr item = CreateMenu(v->getRealName(0), tagDeviceVariant, sub);
            item->context = std::make_shared<TDraftItem>(v);
            // The variant remembers the device so replaceDeviceDraft can find it from the chosen
            // item; the current type stays selectable only when it asks for creation info again,
            // otherwise it is disabled and the link is cleared.
            v->context = device;
            if (v == draft) {
                item->Check();
                if (!v->useExternalCreationInfo()) {
                    item->Disable();
                    item->context = nullptr;
                    v->context.reset();
                }
            }
        }
    }

    // Checked in order: not turnable, then connected, then not fitting once turned.
    if (!draft->turnable) {
        line("{{wmt_tddev}}", root);
    } else if (!board || !board->isNothingConnectedToDevice(device.get())) {
        line("{{wmt_tdcon}}", root);
    } else {
        if (board->turnedDeviceFits(device)) carrying("{{wmt_turndevice}}", tagTurnDevice);
        else line("{{wmt_tdplace}}", root);
    }
    carrying("{{wmt_remdevice}}", tagRemoveDevice);
    separator(root);
    carrying("{{wmt_usedevice}}", tagUseDevice);

    if (auto ic = std::dynamic_pointer_cast<TLoadedDraft>(draft)) {
        separator(root);
        TMenuItemPtr open = CreateMenu("{{wmt_openic}}", tagOpenIC, root);
        open->extra = std::make_shared<TDeviceItem>(device);
        // An IC without a description or board cannot be opened.
        if (!ic->dsc || !ic->dsc->hasBoard()) open->Disable();
    }
    if (auto script = std::dynamic_pointer_cast<TLuaDraft>(draft)) {
        separator(root);
        line(ReplacePlaceholder(LocalizeString("{{wmt_luafile}}"), "dat", script->filePath), root);
        TMenuItemPtr edit = CreateMenu("{{wmt_editlua}}", tagOpenScript, root);
        edit->extra = TTextObject::Create(script->filePath);
    }
    return root;
}

int TApp::showPopupMenu(const std::shared_ptr<TDevice>& device)
{
    buildDeviceMenu(device);
    // Outside a script tab's text area there is no menu.
    if (contextMenu && contextMenu->Children().empty()) return 0;
    // The button release is lost while the menu is open.
    md = {};
    amd = {};
    ResetInput();
    pointerShape = POINTER_DEFAULT;
    setCanvasPointer(POINTER_DEFAULT);
    _popupWindowMenu(contextMenu, Window, -1, -1);
    FlushKeys();
    return 0;
}

int TApp::replaceDeviceDraft(const std::shared_ptr<TDraft>& variant)
{
    // The variant holds the device weakly; a device that is gone ignores the action.
    std::shared_ptr<TDevice> device = variant ? variant->context.lock() : nullptr;
    if (!device || !board || tabBoards.empty()) {
        DebugLog("Menu action " + std::to_string(tagDeviceVariant) + " ignored: no device");
        return 0;
    }
    // The device must still be on the current board when the action arrives, not just when the
    // menu was built.
    if (std::find(board->deviceList.begin(), board->deviceList.end(), device) == board->deviceList.end()) {
        DebugLog("Menu action " + std::to_string(tagDeviceVariant) +
                 " ignored: the device is not on the current board");
        return 0;
    }
    if (variant->useExternalCreationInfo()) {
        if (!draftTool) {
            DebugLog("Menu action " + std::to_string(tagDeviceVariant) + " ignored: no creation-info dialog");
            return 0;
        }
        // Re-choosing the current type offers the device's own creation info; another variant
        // offers the last answer given for it.
        const std::string offered = device->draft == variant ? device->creationInfo : variant->lastCreationInfo;
        // The device keeps its own type while the dialog runs (the boards keep
        // stepping behind it, and its per-device state is its own type's).
        std::string current;
        const std::string answer =
            draftTool->popupRequestWindow(variant, offered, current, variant->useExternalRequestFactories());
        // An empty answer means the dialog was cancelled, and nothing changes.
        if (answer.empty()) return 0;
        board->replaceDeviceDraft(device, variant, answer);
        // Remembered as the offer for the next device switched to this variant.
        variant->lastCreationInfo = answer;
        return 0;
    }
    board->replaceDeviceDraft(device, variant);
    return 0;
}
