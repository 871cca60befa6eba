// The application's tools: what the Tools menu, the toolbar's tool buttons
// and the hot keys Escape and F1-F8 select (TApp::selectMode, TApp::curMode).
// A tool number is not a board mode number (TBoardEngine::modeDefault ..):
// each tool starts one of the board's modes on every open tab, and the two
// lists are ordered differently.
#pragma once
#include "app/MenuTags.h"
#include "platform/KeyCodes.h"
#include "tools/AppToolNumbers.h"

// One tool: the tag its menu item, toolbar button and hot key post, the
// localisation key of its menu item and its global hot key (a virtual-key
// code without modifiers).
struct TAppToolInfo {
    TAppTool tool;
    TMenuTag tag;
    const char* text;
    int hotKey;
};

// Indexed by tool number; the menus list the tools in this order.
inline constexpr TAppToolInfo appToolList[toolCount] = {
    {toolDefault, tagToolDefault, "{{wmt_default}}", KEY_ESCAPE},
    {toolDevice, tagToolDevice, "{{wmt_device}}", KEY_F1},
    {toolWire, tagToolWire, "{{wmt_wire}}", KEY_F1 + 1},
    {toolDiode, tagToolDiode, "{{wmt_diode}}", KEY_F1 + 2},
    {toolMove, tagToolMove, "{{wmt_move}}", KEY_F1 + 3},
    {toolCaption, tagToolCaption, "{{wmt_caption}}", KEY_F1 + 4},
    {toolInvert, tagToolInvert, "{{wmt_inv}}", KEY_F1 + 5},
    {toolRemove, tagToolRemove, "{{wmt_remove}}", KEY_F1 + 6},
    {toolIC, tagToolIC, "{{wmt_ic}}", KEY_F1 + 7},
};

// The tool a menu tag selects; -1 for a tag that selects no tool.
constexpr int toolOfTag(int tag)
{
    for (const auto& row : appToolList)
        if (row.tag == tag) return row.tool;
    return -1;
}

// In the tool menus a separator comes before the device tool and before the IC tool.
constexpr bool toolStartsGroup(int tool) { return tool == toolDevice || tool == toolIC; }
