// The menu-action tags: every menu item, toolbar button, hot key and pop-up
// menu posts one of these as the data of a menu-action event, and the
// dispatcher (TApp::performMenuAction) maps it to its command. Each tag is
// listed once, here, with its value and two facts the dispatcher acts on:
//   board: the command works on the current board and does nothing without one;
//   na:    the command's window or dialog is not part of this build yet; the
//          dispatcher logs that it is not available and does nothing.
// The values are the ones the menus have always posted; only the names are new.
#pragma once

// X(name, value, board, na)
#define QV_MENU_TAGS(X)                        \
    /* File menu. */                           \
    X(tagOpen, 1, 0, 0)                        \
    X(tagSave, 2, 0, 0)                        \
    X(tagSaveAs, 3, 0, 0)                      \
    X(tagCloseTab, 4, 1, 0)                    \
    X(tagExit, 5, 0, 0)                        \
    X(tagOpenRecent, 6, 0, 0)                  \
    X(tagExportView, 7, 0, 0)                  \
    X(tagExportViewToClipboard, 8, 0, 0)       \
    X(tagNew, 9, 0, 0)                         \
    /* Tools menu (see app/AppTool.h). */      \
    X(tagToolDefault, 16, 0, 0)                \
    X(tagToolDevice, 17, 0, 0)                 \
    X(tagToolWire, 18, 0, 0)                   \
    X(tagToolMove, 19, 0, 0)                   \
    X(tagToolCaption, 20, 0, 0)                \
    X(tagToolInvert, 21, 0, 0)                 \
    X(tagToolRemove, 22, 0, 0)                 \
    X(tagToolIC, 23, 0, 0)                     \
    X(tagToolDiode, 24, 0, 0)                  \
    /* View menu. */                           \
    X(tagShowNet, 32, 0, 0)                    \
    X(tagShowNetDots, 33, 0, 0)                \
    X(tagShowScreenBorder, 34, 0, 0)           \
    X(tagBackgroundColor, 35, 0, 0)            \
    X(tagNetColor, 36, 0, 0)                   \
    X(tagJumpToDevices, 37, 0, 0)              \
    X(tagZoomIn, 38, 0, 0)                     \
    X(tagZoomOut, 39, 0, 0)                    \
    X(tagZoomDefault, 40, 0, 0)                \
    X(tagLanguage, 41, 0, 0)                   \
    /* Info menu. */                           \
    X(tagHistory, 48, 0, 0)                    \
    X(tagRights, 49, 0, 0)                     \
    X(tagAuthor, 50, 0, 0)                     \
    X(tagUpdate, 52, 0, 0)                     \
    X(tagHelp, 53, 0, 0)                       \
    X(tagEditProxy, 54, 0, 0)                  \
    X(tagHomepage, 55, 0, 0)                   \
    /* Action menu. */                         \
    X(tagUndo, 64, 1, 0)                       \
    X(tagRedo, 65, 1, 0)                       \
    /* Device context menu. */                 \
    X(tagDeviceVariant, 80, 1, 0)              \
    X(tagUseDevice, 81, 1, 0)                  \
    X(tagRemoveDevice, 82, 1, 0)               \
    X(tagTurnDevice, 83, 1, 0)                 \
    /* Tab menu and undo/redo step menus. */   \
    X(tagTabSave, 96, 0, 0)                    \
    X(tagTabSaveAs, 97, 0, 0)                  \
    X(tagTabClose, 98, 0, 0)                   \
    X(tagUndoSteps, 99, 1, 0)                  \
    X(tagRedoSteps, 100, 1, 0)                 \
    /* Network menu and console. */            \
    X(tagCreateServer, 112, 0, 0)              \
    X(tagConnectServer, 113, 0, 0)             \
    X(tagComSetup, 114, 0, 0)                  \
    X(tagConsole, 115, 0, 0)                   \
    /* Board menu, ICs and scripts. */         \
    X(tagImportICs, 128, 1, 0)                 \
    X(tagImportScripts, 129, 1, 0)             \
    X(tagOpenIC, 130, 0, 0)                    \
    X(tagOpenScript, 131, 0, 0)                \
    X(tagNewScript, 132, 0, 0)                 \
    /* Text area commands. */                  \
    X(tagTextSelectAll, 133, 0, 0)             \
    X(tagTextCopyAll, 134, 0, 0)               \
    X(tagTextCopy, 135, 0, 0)                  \
    X(tagTextCut, 136, 0, 0)                   \
    X(tagTextPaste, 137, 0, 0)                 \
    /* Settings and simulation. */             \
    X(tagShowToolbar, 512, 0, 0)               \
    X(tagUseAlpha, 513, 0, 0)                  \
    X(tagResetColors, 514, 0, 0)               \
    X(tagSimulationSpeed, 515, 0, 0)           \
    X(tagTabberAtTop, 516, 0, 0)               \
    X(tagPause, 517, 1, 0)                     \
    X(tagStep, 518, 1, 0)                      \
    X(tagShowLogo, 519, 0, 0)                  \
    X(tagRectWire, 520, 0, 0)                  \
    X(tagSkin, 521, 0, 0)                      \
    X(tagIntelliWire, 528, 0, 0)               \
    X(tagEnergyColor, 529, 0, 0)               \
    X(tagUIColor, 530, 0, 0)                   \
    X(tagShowToolHint, 531, 0, 0)              \
    X(tagShowToolHintBlinking, 532, 0, 0)

// The tags as names. Menu items and events carry them as plain ints.
enum TMenuTag : int {
    tagNone = 0,   // posts nothing (submenus, separators, disabled lines)
#define QV_MENU_TAG_ENUM(name, value, board, na) name = value,
    QV_MENU_TAGS(QV_MENU_TAG_ENUM)
#undef QV_MENU_TAG_ENUM
};

// One row of the tag list.
struct TMenuTagInfo {
    int tag;
    const char* name;
    bool needsBoard;
    bool notAvailable;
};

inline constexpr TMenuTagInfo menuTagList[] = {
#define QV_MENU_TAG_ROW(name, value, board, na) {value, #name, board != 0, na != 0},
    QV_MENU_TAGS(QV_MENU_TAG_ROW)
#undef QV_MENU_TAG_ROW
};

// The row of a tag; null for a number that is no tag of the application.
constexpr const TMenuTagInfo* menuTagInfo(int tag)
{
    for (const auto& row : menuTagList)
        if (row.tag == tag) return &row;
    return nullptr;
}

// The command of the tag works on the current board.
constexpr bool menuTagNeedsBoard(int tag)
{
    const TMenuTagInfo* row = menuTagInfo(tag);
    return row && row->needsBoard;
}

// The command of the tag is not part of this build yet.
constexpr bool menuTagNotAvailable(int tag)
{
    const TMenuTagInfo* row = menuTagInfo(tag);
    return row && row->notAvailable;
}
