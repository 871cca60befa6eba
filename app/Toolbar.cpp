// The toolbar above the canvas. Until the drawn toolbar gadget exists the
// toolbar takes no room and draws nothing, and selecting an item only names
// it; the items and their tags are laid out all the same.
#include "app/App.h"

namespace {
struct TToolbarRow {
    const char* text;
    int tag;
    int dropDown;
};
constexpr TToolbarRow kToolbar[28] = {
    {"{{wmf_newFile}}", 9, 104},   {"{{wmf_openFile}}", 1, 100}, {"{{wmf_save}}", 2, 0},
    {"{{wmf_SaveAs}}", 3, 0},      {"{{wmf_exit}}", 4, 0},       {"", 0, 0},
    {"{{wma_undo}}", 64, 102},     {"{{wma_redo}}", 65, 103},    {"", 0, 0},
    {"{{wmt_default}}", 16, 0},    {"{{wmt_device}}", 17, 0},    {"{{wmt_wire}}", 18, 0},
    {"{{wmt_diode}}", 24, 0},      {"{{wmt_move}}", 19, 0},      {"{{wmt_caption}}", 20, 0},
    {"{{wmt_inv}}", 21, 0},        {"{{wmt_remove}}", 22, 0},    {"{{wmt_ic}}", 23, 0},
    {"", 0, 0},                    {"{{wmv_showNet}}", 32, 0},   {"{{wmv_showDots}}", 33, 0},
    {"{{wmv_focDevices}}", 37, 0}, {"{{wmv_zoomIn}}", 38, 0},    {"{{wmv_zoomOut}}", 39, 0},
    {"{{wmv_zoomDefault}}", 40, 0}, {"", 0, 0},                  {"{{wms_pause}}", 517, 0},
    {"{{wms_step}}", 518, 0},
};

// Item index -> tag of the 28 toolbar items (0: separator).
constexpr int kToolbarTags[28] = {9,  1,  2,  3,  4,  0,  64, 65, 0,  16, 17, 18, 24,  19,
                                  20, 21, 22, 23, 0,  32, 33, 37, 38, 39, 40, 0,  517, 518};
} // namespace

int TApp::generateToolbar()
{
    // The toolbar gadget (drawn on the canvas, with the icon strip
    // toolbar.png) takes these items once it exists.
    toolbarItems.clear();
    for (const auto& row : kToolbar) toolbarItems.push_back({row.text, row.tag, row.dropDown, ""});
    return 0;
}

int TApp::toolbarItemTag(int item)
{
    if (item < 0 || item >= 28) return 0;
    return kToolbarTags[item];
}

int TApp::getToolbarHeight() { return 0; }

int TApp::UpdateToolbar() { return 0; }

int TApp::DrawToolbar() { return 0; }

int TApp::updateToolbarSelection()
{
    if (tabBoards.empty()) board = nullptr;
    return 0;
}

int TApp::SelectGadgetItem(int) { return 0; }

int TApp::DeselectGadgetItem(int) { return 0; }
