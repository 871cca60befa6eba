// The keys of the menu commands: one row per command that has a key, with the
// tag it posts. The menu bar shows each item's key from here (menuKeyOf), so
// that what a menu shows is what the key does. The tools' keys (Escape, F1-F8)
// come from the tool list (app/AppTool.h), where they are program-wide hot
// keys that work in every window of the program; the rows below are the main
// window's menu accelerators.
#pragma once
#include "app/AppTool.h"
#include "app/MenuTags.h"
#include "platform/Events.h"
#include "platform/KeyCodes.h"

struct TMenuKey {
    TMenuTag tag;
    int key;   // virtual-key code
    int mods;  // MODIFIER_*
};

namespace menuKeyCodes {
constexpr int ctrl = MODIFIER_CONTROL, shift = MODIFIER_SHIFT, alt = MODIFIER_OPTION;
constexpr int f4 = KEY_F1 + 3, f10 = KEY_F1 + 9, f11 = KEY_F1 + 10, f12 = KEY_F1 + 11;
// The main keyboard's plus and minus keys.
constexpr int plus = KEY_EQUALS, minus = KEY_MINUS;
} // namespace menuKeyCodes

inline constexpr TMenuKey menuKeyList[] = {
    {tagNew, 'N', menuKeyCodes::ctrl},
    {tagNewScript, 'L', menuKeyCodes::ctrl},
    {tagOpen, 'O', menuKeyCodes::ctrl},
    {tagSave, 'S', menuKeyCodes::ctrl},
    {tagSaveAs, 'S', menuKeyCodes::ctrl | menuKeyCodes::shift},
    {tagExportView, 'E', menuKeyCodes::ctrl},
    {tagExportViewToClipboard, 'E', menuKeyCodes::ctrl | menuKeyCodes::shift},
    {tagCloseTab, menuKeyCodes::f4, menuKeyCodes::ctrl},
    {tagExit, menuKeyCodes::f4, menuKeyCodes::alt},
    {tagUndo, 'Z', menuKeyCodes::ctrl},
    {tagRedo, 'Y', menuKeyCodes::ctrl},
    {tagSimulationSpeed, 'G', menuKeyCodes::ctrl},
    {tagPause, 'P', menuKeyCodes::ctrl},
    {tagStep, 'P', menuKeyCodes::ctrl | menuKeyCodes::shift},
    {tagShowNet, 'Q', menuKeyCodes::ctrl},
    {tagShowNetDots, 'W', menuKeyCodes::ctrl},
    {tagJumpToDevices, 'M', menuKeyCodes::ctrl},
    {tagZoomIn, menuKeyCodes::plus, 0},
    {tagZoomOut, menuKeyCodes::minus, 0},
    {tagZoomDefault, '0', menuKeyCodes::ctrl},
    {tagShowToolbar, 'T', menuKeyCodes::ctrl},
    {tagHelp, menuKeyCodes::f10, 0},
    {tagConsole, 'C', menuKeyCodes::ctrl | menuKeyCodes::alt},
    {tagRights, menuKeyCodes::f11, 0},
    {tagUpdate, 'U', menuKeyCodes::ctrl},
    {tagAuthor, menuKeyCodes::f12, 0},
};

// The key of a menu command, from the tool list or the rows above; false
// for a tag without one.
constexpr bool menuKeyOf(int tag, int& key, int& mods)
{
    for (const auto& t : appToolList) {
        if (t.tag == tag) {
            key = t.hotKey;
            mods = 0;
            return true;
        }
    }
    for (const auto& row : menuKeyList) {
        if (row.tag == tag) {
            key = row.key;
            mods = row.mods;
            return true;
        }
    }
    return false;
}
