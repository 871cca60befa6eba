// The toolbar above the canvas: its 28 items and their tags, the gadget that
// holds them (app/ToolbarGadget.h), the hit test, tooltips, clicks and window
// dragging of every frame, its drawing, and the items and menu entries that
// follow the current tab.
#include "app/App.h"
#include "app/ToolbarItems.h"
#include "app/ToolbarGadget.h"

#include "gui/HypText.h"
#include "gui/Pics.h"
#include "platform/DebugLog.h"
#include "platform/qt/RasterGraphics.h"

#include <algorithm>
#include <iterator>

namespace {
// The items a script tab leaves enabled: new, open, save, save as, close tab.
constexpr int kFileItems = 5;

// Depth-first search for the first non-separator item with the tag; an item's children are
// searched before its later siblings.
TMenuItemPtr itemWithTag(const TMenuItemPtr& root, int tag)
{
    if (!root) return nullptr;
    for (const auto& c : root->Children()) {
        if (c->tag == tag && !c->IsSeparator()) return c;
        if (auto found = itemWithTag(c, tag)) return found;
    }
    return nullptr;
}

// Compares each direct child's Text() with key exactly, so callers pass the menu's stored key text
// such as "{{wm_action}}"; deeper levels are not searched.
TMenuItemPtr topMenu(const TMenuItemPtr& bar, const char* key)
{
    if (!bar) return nullptr;
    for (const auto& c : bar->Children())
        if (c->Text() == key) return c;
    return nullptr;
}

void enableMenu(const TMenuItemPtr& item, bool on)
{
    if (!item) return;
    if (on) item->Enable();
    else item->Disable();
}
} // namespace

// toolbar is nulled first, so either failure below leaves no toolbar, and getToolbarHeight,
// UpdateToolbar and DrawToolbar then return 0 without doing anything.
int TApp::generateToolbar()
{
    toolbarItems = toolbarItemTable();
    toolbar = nullptr;
    TPixmapPtr strip = LoadPixmapPNG(resourceDir + "/toolbar.png");
    if (!strip) {
        DebugLog("Cannot load toolbar icon strip!");
        return 0;
    }
    auto gadget = std::make_shared<TToolbarGadget>();
    SLToolbar& bar = gadget->bar;
    // The strip must yield exactly toolbarItemCount (28) cells; any other count leaves the toolbar
    // out.
    if (bar.SetIconStrip(*strip) != toolbarItemCount) {
        DebugLog("Cannot create toolbar! (useNativeGUI=0)");
        return 0;
    }
    for (int i = 0; i < toolbarItemCount; ++i) {
        SLToolbarItem& item = bar.items[size_t(i)];
        item.text = toolbarItems[size_t(i)].text;
        item.tip.clear();
        // The drop-down code is kept as its decimal text, e.g. dropUndoSteps becomes "102".
        if (toolbarItems[size_t(i)].dropDown != dropNone)
            item.dropDown = {std::to_string(toolbarItems[size_t(i)].dropDown)};
    }
    toolbar = gadget;
    return 0;
}

int TApp::getToolbarHeight()
{
    if (!toolbarGadget(toolbar) || !settings.bShowToolbar) return 0;
    return registryPictureHeight(PicsTb);
}

int TApp::UpdateToolbar()
{
    TToolbarGadget* gadget = toolbarGadget(toolbar);
    if (!gadget || !settings.bShowToolbar) return 0;
    SLToolbar& bar = gadget->bar;
    // held: the left button is down now; pressedNow: it went down in this frame (down now, up in
    // amd).
    const int held = md[0] ? 1 : 0;
    const bool pressedNow = md[0] && !amd[0];
    // The previous hover is kept for the check below, and _overTab is worked out afresh each
    // frame.
    bar._lastOverTab = bar._overTab;
    bar._overTab = -1;

    int W = 0, Hc = 0;
    clientSize(W, Hc);
    const std::vector<int> xs = bar.layout(W);
    int kid = 0;
    // hitTest gives the item under the mouse or -1, and sets kid, which is nonzero when the arrow
    // part was hit, as the click code below uses it.
    const int under = bar.hitTest(xs, mx, my, kid);
    int popupX = 0, popupY = 0;
    if (under >= 0) {
        // The pop-up opens 2 pixels left of the item's x at y 31, even when the item is disabled.
        popupX = xs[size_t(under)] - 2;
        popupY = 31;
        if (!bar.itemDisabled(under)) {
            bar._overTab = under;
            // _overState is 2 while the button is held, else 1.
            bar._overState = held + 1;
            bar._onKid = kid;
        }
    }
    // Hover is dropped when the pointer is off the canvas, or when the button was already held on
    // arrival, no item was hovered last frame and none is selected, so a drag from elsewhere does
    // not light items.
    if (!hoverCan || (held && bar._lastOverTab == -1 && !pressedNow && bar._onSelect == -1)) bar._overTab = -1;

    if (under >= 0 && hoverCan && under < int(toolbarItems.size()) && !toolbarItems[size_t(under)].tooltip.empty())
        canTip = toolbarItems[size_t(under)].tooltip;

    // A click selects the item on press and fires only on release over that same item; releasing
    // anywhere else cancels it.
    if (pressedNow && bar._overTab >= 0) bar._onSelect = bar._overTab;
    if (!held && bar._onSelect >= 0) {
        const int item = bar._onSelect;
        bar._onSelect = -1;
        if (bar._overTab == item) {
            // The pop-up position is in window client coordinates (the
            // canvas fills the client area), which the pop-up menus take.
            if (bar._onKid) {
                // Only a positive drop-down code is reported, so an arrow hit on an item without a
                // drop-down does nothing.
                const int code = bar.dropDownCode(item);
                if (code > 0) EmitEvent(TEvent::Create(EVENT_GADGETACTION, toolbar, code, 0, popupX, popupY));
            } else {
                // A plain click reports the item's index, not its menu tag.
                EmitEvent(TEvent::Create(EVENT_GADGETACTION, toolbar, item, 0, popupX, popupY));
            }
        }
    }

    // Dragging the main window by an empty part of the toolbar.
    const int T = getToolbarHeight();
    if (!bar._onMoveParent) {
        // A drag starts only on a press over the toolbar strip where no item is, and never while
        // the window is maximised; the cursor's offset from the window corner is kept.
        if (pressedNow && hoverCan && inField(float(mx), float(my), 0, 0, float(W), float(T)) && under < 0 && Window &&
            !Window->Maximized()) {
            int cx = 0, cy = 0;
            if (CursorScreenPosition(cx, cy)) {
                bar._onMoveParent = 1;
                bar._onMoveParentX = cx - Window->X();
                bar._onMoveParentY = cy - Window->Y();
            }
        }
    } else if (held) {
        int cx = 0, cy = 0;
        if (Window && CursorScreenPosition(cx, cy)) {
            const int nx = cx - bar._onMoveParentX, ny = cy - bar._onMoveParentY;
            // The window follows the cursor at that offset with its client size unchanged;
            // SetShape is skipped when the position has not changed.
            if (nx != Window->X() || ny != Window->Y())
                Window->SetShape(nx, ny, Window->ClientWidth(), Window->ClientHeight());
        }
    } else {
        // Releasing the button ends the drag.
        bar._onMoveParent = 0;
    }
    return 0;
}

int TApp::DrawToolbar()
{
    TToolbarGadget* gadget = toolbarGadget(toolbar);
    if (!gadget || !settings.bShowToolbar) return 0;
    SLToolbar& bar = gadget->bar;
    TGraphics& g = CurrentGraphics();
    int W = 0, Hc = 0;
    clientSize(W, Hc);
    const int T = getToolbarHeight();
    g.ResetState();
    // Drawing is clipped to the toolbar strip, and the viewport goes back to the whole client area
    // at the end.
    g.SetViewport(0, 0, W, T);
    g.SetColor(settings.uiColR, settings.uiColG, settings.uiColB);
    TPics::DrawImageRect(PicsTb, 0, 0, float(W), float(T));
    const std::vector<int> xs = bar.layout(W);
    const int y = SLToolbar::itemTop;
    for (int i = 0; i < bar.CountItems(); ++i) {
        if (bar._hideItem[size_t(i)]) continue;
        const int x = xs[size_t(i)];
        const int icon = bar.items[size_t(i)].icon;
        g.SetColor(255, 255, 255);
        g.SetAlpha(1);
        // An icon of -2 draws frame 4 of PicsItem in place of the icon, with no look, icon or
        // arrow.
        if (icon == -2) {
            TPics::DrawImage(PicsItem, float(x - 2), float(y - 2), 4);
            continue;
        }
        const SLToolbar::TLook look = bar.itemLook(i);
        if (look.frame >= 0) TPics::DrawImage(PicsItem, float(x - 2), float(y - 2), look.frame);
        if (look.icon == SLToolbar::iconLight) {
            g.DrawImage(bar.getLightImage(i), float(x), float(y));
        } else {
            // A disabled icon is drawn from the strip in black at 0.2 alpha; the light look uses
            // the item's own light image instead.
            if (look.icon == SLToolbar::iconDisabled) {
                g.SetColor(0, 0, 0);
                g.SetAlpha(0.2f);
            }
            g.DrawImage(bar._iconstrip, float(x), float(y), icon);
        }
        if (bar.hasDropDown(i)) {
            g.SetColor(255, 255, 255);
            g.SetAlpha(look.arrow < 0 ? 0.2f : 1.0f);
            // The arrow uses frame 5 plus look.arrow; a negative arrow falls back to frame 5 at
            // 0.2 alpha.
            TPics::DrawImage(PicsItem, float(x + 26), float(y - 2), 5 + std::max(look.arrow, 0));
        }
    }
    g.ResetState();
    g.SetViewport(0, 0, W, Hc);
    return 0;
}

int TApp::updateToolbarSelection()
{
    // With no tab, board is cleared and only items 0 and 1 stay enabled; a board whose _filetype
    // is not 0 keeps the first kFileItems; a circuit (_filetype 0) keeps all 28.
    const bool noTab = tabBoards.empty();
    if (noTab) board = nullptr;
    const bool circuit = !noTab && board && board->_filetype == 0;
    for (int i = 0; i < toolbarItemCount; ++i) {
        bool on = true;
        if (noTab) on = i < 2;
        else if (!circuit) on = i < kFileItems;
        enableToolbarItem(i, on);
    }
    // Runs for circuit tabs only.
    if (circuit) menPause(0);
    if (!noTab && board) board->updateChange();

    enableMenu(topMenu(menu, "{{wm_action}}"), circuit);
    enableMenu(topMenu(menu, "{{wm_tools}}"), circuit);
    enableMenu(topMenu(menu, "{{wm_board}}"), circuit);
    // Save, save as and close tab need any tab, while the export, jump and zoom entries below need
    // a circuit.
    for (int tag : {tagSave, tagSaveAs, tagCloseTab}) enableMenu(itemWithTag(menu, tag), !noTab);
    for (int tag : {tagExportView, tagExportViewToClipboard, tagJumpToDevices, tagZoomIn, tagZoomOut, tagZoomDefault})
        enableMenu(itemWithTag(menu, tag), circuit);
    if (Window) Window->UpdateWindowMenu();
    // Nulling the links makes the start panel rebuild them on its next draw or update, which reads
    // the recent files afresh.
    startPanel.links = nullptr;
    return 0;
}

void TApp::enableToolbarItem(int item, bool on)
{
    // Off sets stateDisabled and on clears it; this and both selection setters do nothing without
    // a toolbar gadget.
    if (TToolbarGadget* gadget = toolbarGadget(toolbar)) gadget->bar.setItemFlag(item, SLToolbar::stateDisabled, !on);
}

int TApp::SelectGadgetItem(int item)
{
    if (TToolbarGadget* gadget = toolbarGadget(toolbar)) gadget->bar.setItemFlag(item, SLToolbar::stateSelected, true);
    return 0;
}

int TApp::DeselectGadgetItem(int item)
{
    if (TToolbarGadget* gadget = toolbarGadget(toolbar)) gadget->bar.setItemFlag(item, SLToolbar::stateSelected, false);
    return 0;
}
