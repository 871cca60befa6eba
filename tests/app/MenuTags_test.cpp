// The menu-tag list and the tool list: the values the menus have always
// posted, and the two decisions the dispatcher takes from the list (a board
// command does nothing without a board, a command not in this build logs
// and does nothing), checked for every tag of the list.
#include "tests/support/AppRig.h"
#include "app/App.h"
#include "app/MenuItems.h"
#include "app/ToolbarItems.h"
#include "circuit/Device.h"
#include "circuit/ScriptedTypes.h"
#include "platform/qt/Gui.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>

namespace {

// A board that counts what the dispatcher could do to it.
class TCountingBoard : public TBoardEngine {
public:
    TCountingBoard() : TBoardEngine(NoScriptedTypes()) {}
    int undos = 0, redos = 0, snapshots = 0;
    int undoChange() override { return ++undos, 1; }
    int redoChange() override { return ++redos, 1; }
    int willChange(const std::string&) override { return ++snapshots, 1; }
};

// What a menu action could change in the application.
struct TAppState {
    int tabs, currentTab, curMode, exportView, exportToCB, valid;
    int showToolbar, alpha, tabberAtTop, logo, rectWire, intelliWire, toolHint, toolHintBlinking, skin;
    float xScale, yScale;
    const TBoardEngine* board;

    static TAppState of(const TApp& app)
    {
        const TSettings& s = app.settings;
        return {app.tabCount(),  app.currentTab, app.curMode,      app.exportCurrentView, app.exportToCB,
                app.valid,       s.bShowToolbar, s.bAlphaOn,       s.tabberAtTop,         s.bLogoOn,
                s.rectWireOn,    s.intelliWireOn, s.toolHintOn,    s.toolHintBlinkingOn,  s.currentSkin,
                app.xScale,      app.yScale,     app.board.get()};
    }
    bool operator==(const TAppState&) const = default;
};

std::set<int> tagsWhere(bool (*decision)(int))
{
    std::set<int> tags;
    for (const auto& row : menuTagList)
        if (decision(row.tag)) tags.insert(row.tag);
    return tags;
}

class MenuTagDispatch : public AppRig {
protected:
    // A menu item as the menus build them, carrying a device of the board
    // (when there is one) and a step count, so that a command that ran
    // would find what it needs.
    TMenuItemPtr itemFor(int tag)
    {
        auto item = CreateMenu("x", tag, nullptr);
        auto device = TDevice::Create(nullptr, 0, 0, 1);
        if (app->board) app->board->deviceList.push_back(device);
        item->context = std::make_shared<TDeviceItem>(device);
        item->extra = TTextObject::Create("2");
        return item;
    }
    // Dispatches the tag as the menus post it; true when exactly one log
    // line was written and it ends with the expected text.
    bool dispatchLogsOnly(int tag, const std::string& text)
    {
        const size_t before = log.debugData.size();
        auto item = itemFor(tag);
        app->OnEvent(TEvent::Create(EVENT_MENUACTION, item, tag));
        const std::string added = log.debugData.substr(before);
        const std::string line = "Menu action " + std::to_string(tag) + " " + text + "\r\n";
        const size_t lines = size_t(std::count(added.begin(), added.end(), '\n'));
        return lines == 1 && added.size() >= line.size() &&
               added.compare(added.size() - line.size(), line.size(), line) == 0;
    }
};

} // namespace

TEST(MenuTags, TheListKeepsTheValuesAndEachTagOnce)
{
    std::set<int> values;
    std::set<std::string> names;
    for (const auto& row : menuTagList) {
        EXPECT_TRUE(values.insert(row.tag).second) << row.name;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_GT(row.tag, 0) << row.name;
        EXPECT_FALSE(row.needsBoard && row.notAvailable) << row.name;
        EXPECT_EQ(menuTagInfo(row.tag), &row);
    }
    EXPECT_EQ(menuTagInfo(0), nullptr);
    EXPECT_EQ(menuTagInfo(10), nullptr);
    EXPECT_EQ(menuTagInfo(1100), nullptr);

    EXPECT_EQ(tagsWhere(menuTagNeedsBoard), (std::set<int>{4, 64, 65, 80, 81, 82, 83, 99, 100, 128, 129, 517, 518}));
    EXPECT_EQ(tagsWhere(menuTagNotAvailable), (std::set<int>{}));
    // A few values the menus post, by name.
    EXPECT_EQ(tagOpen, 1);
    EXPECT_EQ(tagNew, 9);
    EXPECT_EQ(tagToolDiode, 24);
    EXPECT_EQ(tagTurnDevice, 83);
    EXPECT_EQ(tagShowToolHintBlinking, 532);
}

TEST(MenuTags, ToolsHaveTheirTagsToolbarItemsAndHotKeys)
{
    struct TRow {
        int tool, tag, toolbarItem, hotKey;
    };
    // Escape and F1-F8 (virtual-key codes 27, 112..119); toolbar items 9 + tool.
    const TRow rows[] = {{0, 16, 9, 27},   {1, 17, 10, 112}, {2, 18, 11, 113}, {3, 24, 12, 114}, {4, 19, 13, 115},
                         {5, 20, 14, 116}, {6, 21, 15, 117}, {7, 22, 16, 118}, {8, 23, 17, 119}};
    ASSERT_EQ(std::size(rows), size_t(toolCount));
    for (const auto& r : rows) {
        const TAppToolInfo& t = appToolList[r.tool];
        EXPECT_EQ(t.tool, r.tool);
        EXPECT_EQ(t.tag, r.tag) << r.tool;
        EXPECT_EQ(t.hotKey, r.hotKey) << r.tool;
        EXPECT_EQ(toolOfTag(r.tag), r.tool);
        EXPECT_EQ(toolbarItemOf(r.tag), r.toolbarItem) << r.tool;
        ASSERT_NE(menuTagInfo(r.tag), nullptr);
    }
    EXPECT_EQ(toolOfTag(tagShowNet), -1);
    // The switches shown on the toolbar.
    EXPECT_EQ(toolbarItemOf(tagShowNet), 19);
    EXPECT_EQ(toolbarItemOf(tagShowNetDots), 20);
    EXPECT_EQ(toolbarItemOf(tagPause), 26);
    EXPECT_EQ(toolbarItemOf(tagShowScreenBorder), -1);
    EXPECT_EQ(toolbarItemOf(tagNone), -1);
    // Every toolbar item posts a tag of the list (or is a separator).
    for (int i = 0; i < toolbarItemCount; ++i) {
        const int tag = toolbarItemTag(i);
        if (tag != tagNone) {
            EXPECT_NE(menuTagInfo(tag), nullptr) << i;
        }
    }
}

TEST_F(MenuTagDispatch, EveryBoardCommandDoesNothingWithoutABoard)
{
    const TAppState before = TAppState::of(*app);
    for (const auto& row : menuTagList) {
        if (!row.needsBoard) continue;
        EXPECT_TRUE(dispatchLogsOnly(row.tag, "ignored: no board open")) << row.name;
        EXPECT_TRUE(TAppState::of(*app) == before) << row.name;
    }
}

TEST_F(MenuTagDispatch, EveryCommandNotInThisBuildLogsAndDoesNothing)
{
    for (int withBoard = 0; withBoard < 2; ++withBoard) {
        std::shared_ptr<TCountingBoard> b;
        if (withBoard) b = addBoardOf<TCountingBoard>("");
        const TAppState before = TAppState::of(*app);
        for (const auto& row : menuTagList) {
            if (!row.notAvailable) continue;
            EXPECT_TRUE(dispatchLogsOnly(row.tag, "is not available in this build")) << row.name;
            EXPECT_TRUE(TAppState::of(*app) == before) << row.name;
            if (b) {
                EXPECT_EQ(b->undos + b->redos + b->snapshots, 0) << row.name;
                EXPECT_EQ(b->isChanged(), 0) << row.name;
            }
        }
    }
}

TEST_F(MenuTagDispatch, BoardCommandsRunWithABoard)
{
    // The counterpart of the first decision: with a board, the undo-step
    // commands reach it (the extra carries two steps).
    auto b = addBoardOf<TCountingBoard>("");
    app->performMenuAction(tagUndoSteps, itemFor(tagUndoSteps));
    app->performMenuAction(tagRedoSteps, itemFor(tagRedoSteps));
    EXPECT_EQ(b->undos, 2);
    EXPECT_EQ(b->redos, 2);
}
