// The toolbar's item table (ToolbarItems.h).
#include "app/ToolbarItems.h"
#include "app/MenuTags.h"

#include <iterator>

namespace {
// The 28 items, left to right; a separator has no text and no tag. Tool
// buttons, view switches and the pause button show their state by being
// selected (toolbarItemOf finds the item of a tag). The icon of item i is
// cell i of toolbar.png, whose blank cells are the separators.
struct TToolbarRow {
    const char* text;
    TMenuTag tag;
    TToolbarDropDown dropDown;
};
constexpr TToolbarRow kToolbar[] = {
    {"{{wmf_newFile}}", tagNew, dropNewFile},
    {"{{wmf_openFile}}", tagOpen, dropRecentFiles},
    {"{{wmf_save}}", tagSave, dropNone},
    {"{{wmf_SaveAs}}", tagSaveAs, dropNone},
    {"{{wmf_exit}}", tagCloseTab, dropNone},
    {"", tagNone, dropNone},
    {"{{wma_undo}}", tagUndo, dropUndoSteps},
    {"{{wma_redo}}", tagRedo, dropRedoSteps},
    {"", tagNone, dropNone},
    {"{{wmt_default}}", tagToolDefault, dropNone},
    {"{{wmt_device}}", tagToolDevice, dropNone},
    {"{{wmt_wire}}", tagToolWire, dropNone},
    {"{{wmt_diode}}", tagToolDiode, dropNone},
    {"{{wmt_move}}", tagToolMove, dropNone},
    {"{{wmt_caption}}", tagToolCaption, dropNone},
    {"{{wmt_inv}}", tagToolInvert, dropNone},
    {"{{wmt_remove}}", tagToolRemove, dropNone},
    {"{{wmt_ic}}", tagToolIC, dropNone},
    {"", tagNone, dropNone},
    {"{{wmv_showNet}}", tagShowNet, dropNone},
    {"{{wmv_showDots}}", tagShowNetDots, dropNone},
    {"{{wmv_focDevices}}", tagJumpToDevices, dropNone},
    {"{{wmv_zoomIn}}", tagZoomIn, dropNone},
    {"{{wmv_zoomOut}}", tagZoomOut, dropNone},
    {"{{wmv_zoomDefault}}", tagZoomDefault, dropNone},
    {"", tagNone, dropNone},
    {"{{wms_pause}}", tagPause, dropNone},
    {"{{wms_step}}", tagStep, dropNone},
};
static_assert(std::size(kToolbar) == toolbarItemCount);

} // namespace

std::vector<TToolbarItem> toolbarItemTable()
{
    std::vector<TToolbarItem> items;
    for (const auto& row : kToolbar) items.push_back({row.text, row.tag, row.dropDown, ""});
    return items;
}

int toolbarItemTag(int item)
{
    if (item < 0 || item >= toolbarItemCount) return tagNone;
    return kToolbar[item].tag;
}

int toolbarItemOf(int tag)
{
    if (tag == tagNone) return -1;
    for (int item = 0; item < toolbarItemCount; ++item)
        if (kToolbar[item].tag == tag) return item;
    return -1;
}
