// Script tabs in the application: File > New script, opening a .lua file,
// the text area's commands in the context menu and their tags, the script
// lines of a scripted device's menu, the save question of a changed script
// tab, undo and redo on a script tab, the frame's pointer, commands chosen
// right after typing, and input made while another tab was current.
#include "app/App.h"
#include "app/Catalogue.h"
#include "app/FileCommands.h"
#include "app/MenuItems.h"
#include "circuit/Device.h"
#include "gui/Clipboard.h"
#include "gui/PolledInput.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Localization.h"
#include "platform/Stream.h"
#include "platform/qt/Gui.h"
#include "script/LuaDraft.h"
#include "tools/TextBoardEngine.h"

#include "tests/support/AppRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <deque>

namespace {

class ScriptTabTest : public AppRig {
protected:
    ScriptTabTest() : AppRig({.scratch = TScratchUse::workingFolder}) {}
    void SetUp() override
    {
        SetMilliSecsSource([this] { return now_; });
        TClipboard::SetBackend([this] { return clip_; }, [this](const std::string& t) { clip_ = t; });
        AppRig::SetUp();
    }
    void TearDown() override
    {
        endApp();
        TClipboard::SetBackend(nullptr, nullptr);
        SetMilliSecsSource({});
        AppRig::TearDown();
    }
    TTextBoardEnginePtr script() const { return std::dynamic_pointer_cast<TTextBoardEngine>(app->board); }
    // One frame of the application, some time later.
    void frame(int64_t later = 50)
    {
        now_ += later;
        app->redrawCanvas(0, 0);
    }
    // The menu items' tags, texts and enabled states, in order (separators as "-").
    static std::vector<std::string> itemsOf(const TMenuItemPtr& menu)
    {
        std::vector<std::string> out;
        for (const auto& c : menu->Children()) {
            if (c->IsSeparator()) out.push_back("-");
            else out.push_back(std::to_string(c->tag) + " " + c->Text() + (c->Enabled() ? "" : " (off)"));
        }
        return out;
    }

    // The canvas events (id, data) of typing text; '^' and '~' stand for
    // Ctrl+Z and Ctrl+Y. The events of one key press each.
    static std::vector<std::pair<int, int>> keyEventsOf(const std::string& typed)
    {
        std::vector<std::pair<int, int>> events;
        for (char c : typed) {
            if (c == '^' || c == '~') {
                const int key = c == '^' ? 'Z' : 'Y';
                events.insert(events.end(), {{EVENT_KEYDOWN, KEY_LCONTROL},
                                             {EVENT_KEYDOWN, key},
                                             {EVENT_KEYCHAR, key - 'A' + 1},
                                             {EVENT_KEYUP, key},
                                             {EVENT_KEYUP, KEY_LCONTROL}});
            } else {
                events.insert(events.end(), {{EVENT_KEYDOWN, std::toupper(c)},
                                             {EVENT_KEYCHAR, c},
                                             {EVENT_KEYUP, std::toupper(c)}});
            }
        }
        return events;
    }

    std::string clip_;
    int64_t now_ = 1000000;
};

} // namespace

TEST_F(ScriptTabTest, NewScriptOpensAScriptTabWithTheTemplate)
{
    app->performMenuAction(tagNewScript, nullptr);
    ASSERT_EQ(app->tabCount(), 1);
    auto s = script();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->_filetype, 1);
    EXPECT_EQ(s->app, static_cast<TScriptHost*>(app));
    EXPECT_EQ(s->editor->getArrText().size(), 44u);
    EXPECT_EQ(app->getLastSavepath(), "");
    EXPECT_TRUE(logHas("Create new lua thing"));
    // The board reports through the application's callbacks.
    EXPECT_TRUE(s->_undoRedoFunc);
    EXPECT_EQ(s->changedObj, app);
    // The first frames test the template: clean, nothing changed.
    frame();
    EXPECT_EQ(s->tested(), 1);
    EXPECT_EQ(s->testFailed(), 0);
    EXPECT_EQ(s->isChanged(), 0);
}

TEST_F(ScriptTabTest, OpeningALuaFileMakesAScriptTabThatIsNotRun)
{
    const std::string path = dir + "/gate.lua";
    ASSERT_TRUE(AtomicWriteFile(path, TBank{'x', ' ', '=', ' ', '1', '\n'}));
    app->menOpen(path);
    ASSERT_EQ(app->tabCount(), 1);
    auto s = script();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->editor->getArrText(), std::vector<std::string>{"x = 1"});
    EXPECT_EQ(app->getLastSavepath(), path);
    EXPECT_EQ(s->filename, path);
    EXPECT_TRUE(logHas("Try to open txt file '" + path + "'"));
    frame();
    EXPECT_EQ(s->tested(), 0);
    // Opening it again selects its tab.
    app->menOpen(path);
    EXPECT_EQ(app->tabCount(), 1);
    // A file that cannot be read opens nothing.
    app->menOpen(dir + "/gate.lua/");
    openBoardFile(*app, dir + "/none.lua", 1);
    EXPECT_EQ(app->tabCount(), 1);
}

TEST_F(ScriptTabTest, TheContextMenuOfAScriptTabHasTheTextCommandsOverTheTextOnly)
{
    app->menNewLua();
    auto s = script();
    ASSERT_TRUE(s);
    s->_overTextarea = 0;
    EXPECT_TRUE(itemsOf(app->buildDeviceMenu(nullptr)).empty());
    // A right click outside the text shows nothing (and keeps the button state).
    app->md = {0, 1, 0};
    app->showPopupMenu(nullptr);
    EXPECT_EQ(app->md[1], 1);

    s->_overTextarea = 1;
    TTextArea& area = *s->editor->textarea;
    area.pos2 = {-1, -1};
    clip_.clear();
    EXPECT_EQ(itemsOf(app->buildDeviceMenu(nullptr)),
              (std::vector<std::string>{"133 {{le_selectall}}", "134 {{le_copyall}}", "-", "135 {{le_copy}} (off)",
                                        "136 {{le_cut}} (off)", "137 {{le_paste}} (off)"}));
    area.pos1 = {2, 0};
    area.pos2 = {0, 0};
    clip_ = "x";
    EXPECT_EQ(itemsOf(app->buildDeviceMenu(nullptr)),
              (std::vector<std::string>{"133 {{le_selectall}}", "134 {{le_copyall}}", "-", "135 {{le_copy}}",
                                        "136 {{le_cut}}", "137 {{le_paste}}"}));
    // Every command item carries the text area.
    for (const auto& item : app->contextMenu->Children()) {
        if (item->IsSeparator()) continue;
        auto carrier = std::dynamic_pointer_cast<TTextAreaItem>(item->extra);
        ASSERT_TRUE(carrier);
        EXPECT_EQ(carrier->area.lock(), s->editor->textarea);
    }
}

TEST_F(ScriptTabTest, TheTextCommandTagsWorkOnTheCarriedTextArea)
{
    app->menNewLua();
    auto s = script();
    ASSERT_TRUE(s);
    s->editor->setText("abc\ndef\n");
    TTextArea& area = *s->editor->textarea;
    auto item = [&](int tag) {
        auto m = CreateMenu("x", tag, nullptr);
        m->extra = std::make_shared<TTextAreaItem>(s->editor->textarea);
        return m;
    };
    clip_.clear();
    app->performMenuAction(tagTextCopyAll, item(tagTextCopyAll));
    EXPECT_EQ(clip_, "abc\ndef");
    app->performMenuAction(tagTextSelectAll, item(tagTextSelectAll));
    EXPECT_EQ(area.pos1, (TTextPos{0, 0}));
    EXPECT_EQ(area.pos2, (TTextPos{3, 1}));
    area.pos1 = {1, 0};
    area.pos2 = {3, 0};
    clip_.clear();
    app->performMenuAction(tagTextCopy, item(tagTextCopy));
    EXPECT_EQ(clip_, "bc");
    app->performMenuAction(tagTextCut, item(tagTextCut));
    EXPECT_EQ(s->editor->getArrText(), (std::vector<std::string>{"a", "def"}));
    area.pos1 = {0, 1};
    area.pos2 = {-1, -1};
    clip_ = "X";
    app->performMenuAction(tagTextPaste, item(tagTextPaste));
    EXPECT_EQ(s->editor->getArrText(), (std::vector<std::string>{"a", "Xdef"}));
    // Without a text area (its tab closed) the tag does nothing.
    auto orphan = CreateMenu("x", tagTextPaste, nullptr);
    orphan->extra = std::make_shared<TTextAreaItem>(nullptr);
    app->performMenuAction(tagTextPaste, orphan);
    EXPECT_TRUE(logHas("Menu action 137 ignored: no text area"));
    EXPECT_EQ(s->editor->getArrText(), (std::vector<std::string>{"a", "Xdef"}));
}

TEST_F(ScriptTabTest, AScriptedDeviceOffersItsFileAndOpensIt)
{
    const std::string path = dir + "/g.lua";
    const std::string src = "function init() setID('$g') setMenuName('G') setSize(2, 2) addOutputRight('', 0, 0) end\n"
                            "function update() return 1 end\n";
    ASSERT_TRUE(AtomicWriteFile(path, TBank(src.begin(), src.end())));
    auto type = TLuaDraft::Create(src);
    ASSERT_TRUE(type);
    type->filePath = path;
    app->addNewBoard(nullptr, 0);
    auto device = app->board->addDevice(type, 5, 5, 0, "");
    ASSERT_TRUE(device);
    const auto items = itemsOf(app->buildDeviceMenu(device));
    ASSERT_GE(items.size(), 3u);
    const std::string shown = ReplacePlaceholder(LocalizeString("{{wmt_luafile}}"), "dat", path);
    EXPECT_EQ(items[items.size() - 3], "-");
    EXPECT_EQ(items[items.size() - 2], "0 " + shown + " (off)");
    EXPECT_EQ(items[items.size() - 1], "131 {{wmt_editlua}}");
    const TMenuItemPtr edit = app->contextMenu->Children().back();
    EXPECT_EQ(ObjectText(edit->extra), path);
    // Choosing it opens the script in a tab of its own.
    app->performMenuAction(tagOpenScript, edit);
    ASSERT_EQ(app->tabCount(), 2);
    ASSERT_TRUE(script());
    EXPECT_EQ(script()->filename, path);
}

TEST_F(ScriptTabTest, ClosingAScriptTabRightAfterTypingAsks)
{
    app->menNewLua();
    auto s = script();
    ASSERT_TRUE(s);
    frame();
    const std::string path = dir + "/s.lua";
    app->menSave(path);
    ASSERT_TRUE(FileExists(path));
    EXPECT_EQ(s->isChanged(), 0);
    // Typed within the same second as the save: the tab is changed at once.
    s->editor->setText("-- more\n");
    frame(10);
    EXPECT_EQ(s->isChanged(), 1);
    dialogs->answers = {-1};   // cancel
    EXPECT_EQ(app->menClose(1), -1);
    EXPECT_EQ(dialogs->questions.size(), 1u);
    EXPECT_EQ(app->tabCount(), 1);
    // Saving closes it with the text written.
    dialogs->answers = {1};
    app->menClose(1);
    EXPECT_EQ(app->tabCount(), 0);
    TBank bytes;
    ASSERT_TRUE(LoadBank(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "-- more\r\n");
}

TEST_F(ScriptTabTest, UndoRedoAndThePointerWorkOnAScriptTab)
{
    app->menNewLua();
    auto s = script();
    ASSERT_TRUE(s);
    frame();
    s->editor->setText("a\n");
    frame(2000);   // a snapshot: undo becomes available
    ASSERT_EQ(s->arrDoneChanges.size(), 1u);
    s->editor->setText("a\nb\n");
    frame(10);
    // Undo and redo through the menu tags.
    app->performMenuAction(tagUndo, nullptr);
    EXPECT_EQ(s->editor->getArrText().size(), 44u);
    app->performMenuAction(tagRedo, nullptr);
    EXPECT_EQ(s->editor->getArrText(), (std::vector<std::string>{"a", "b"}));
    // The pointer over the text is the I-beam whatever tool was chosen last,
    // and no tool hint shows.
    s->currentMode = TBoardEngine::modeWire;
    EXPECT_EQ(THints::Key(*s), "");
    app->hoverCan = 1;
    app->mx = app->amx = 200;
    app->my = app->amy = 200;
    frame();
    frame();
    EXPECT_EQ(s->_overTextarea, 1);
    EXPECT_EQ(app->pointerShape, 2);
    app->mx = app->amx = 200;
    app->my = app->amy = 590;   // below the text, over the buttons
    frame();
    frame();
    EXPECT_EQ(s->_overTextarea, 0);
    EXPECT_EQ(app->pointerShape, 0);
}

// A burst typed over a circuit tab waits for nobody: the next frame finds
// the polled input empty, so a command after it has nothing to catch up.
TEST_F(ScriptTabTest, ABurstTypedOverACircuitTabIsDroppedAtOnce)
{
    app->canvas = std::make_shared<TGadget>();   // a drawn gadget stands for the canvas
    app->performMenuAction(tagNew, nullptr);
    ASSERT_TRUE(app->board && !script());
    frame();
    for (const auto& [id, data] : keyEventsOf(std::string(5000, 'q')))
        app->OnEvent(TEvent::Create(id, app->canvas, data));
    EXPECT_GT(GuiRawInput.Pending(), 0u);
    frame();
    EXPECT_EQ(GuiRawInput.Pending(), 0u);
}

TEST_F(ScriptTabTest, InputMadeOverACircuitTabNeverReachesTheScriptTab)
{
    app->canvas = std::make_shared<TGadget>();   // a drawn gadget stands for the canvas
    auto send = [&](int id, int data, int x = 0, int y = 0) {
        app->OnEvent(TEvent::Create(id, app->canvas, data, 0, x, y));
    };
    app->menNewLua();
    auto s = script();
    ASSERT_TRUE(s);
    TTextArea& area = *s->editor->textarea;
    area.clicked = 1;   // the text has the focus
    area.pos1 = {0, 1};
    frame();
    const std::vector<std::string> text = s->editor->getArrText();
    const TTextPos caret = area.pos1;

    // A circuit tab becomes current; keys, Backspace and a click over it.
    app->performMenuAction(tagNew, nullptr);
    ASSERT_EQ(app->tabCount(), 2);
    ASSERT_NE(app->board, s);
    for (char c : std::string("typed over the board")) send(EVENT_KEYCHAR, c);
    send(EVENT_KEYDOWN, KEY_BACKSPACE);
    send(EVENT_KEYUP, KEY_BACKSPACE);
    send(EVENT_MOUSEDOWN, 1, 300, 300);
    send(EVENT_MOUSEUP, 1, 300, 300);
    frame();
    // Closing it (Ctrl+F4) makes the script tab current again; more typing
    // while the close command runs belongs to the circuit tab too.
    send(EVENT_KEYCHAR, 'z');
    app->OnEvent(TEvent::Create(EVENT_MENUACTION, nullptr, tagCloseTab));
    ASSERT_EQ(app->tabCount(), 1);
    ASSERT_EQ(app->board, s);
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(s->editor->getArrText(), text);
    EXPECT_EQ(area.pos1, caret);
    // What is typed now is the script's.
    send(EVENT_KEYCHAR, 'k');
    frame();
    EXPECT_EQ(s->editor->getArrText()[1], "k" + text[1]);
}

// Ctrl+Z and Ctrl+Y act where they were typed among the text: behind one
// slow frame, with everything typed waiting in the polled input, the text
// comes out as it does with a frame after every key.
TEST_F(ScriptTabTest, UndoAndRedoKeysActInTypedOrderBehindASlowFrame)
{
    app->canvas = std::make_shared<TGadget>();   // a drawn gadget stands for the canvas
    auto send = [&](int id, int data) { app->OnEvent(TEvent::Create(id, app->canvas, data)); };
    // A new script tab with the caret at the start of line 2, typed into
    // with a frame after every event (fast) or with everything waiting for
    // one slow frame; what stands before the second line's old text then.
    auto typedInFront = [&](const std::string& typed, bool slow) {
        app->menNewLua();
        auto s = script();
        EXPECT_TRUE(s);
        if (!s) return std::string();
        TTextArea& area = *s->editor->textarea;
        area.clicked = 1;
        area.pos1 = {0, 1};
        frame(2000);
        frame(2000);
        const std::string before = s->editor->getArrText()[1];
        for (const auto& [id, data] : keyEventsOf(typed)) {
            send(id, data);
            if (!slow) frame();
        }
        if (slow) frame(3000);
        for (int i = 0; i < 60; ++i) frame();
        EXPECT_EQ(GuiRawInput.Pending(), 0u);
        const std::string after = s->editor->getArrText()[1];
        if (after.size() < before.size() || after.compare(after.size() - before.size(), before.size(), before) != 0)
            return "<line 2 is now '" + after + "'>";
        return after.substr(0, after.size() - before.size());
    };
    const struct {
        std::string typed, inFront;
    } cases[] = {
        {"abc^d", "d"},
        {"abc^~d", "abcd"},
        {"ab^^~c", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(typedInFront(c.typed, false), c.inFront);
        EXPECT_EQ(typedInFront(c.typed, true), c.inFront);
    }
}

// A command chosen right after typing (a hot key, whose key the menu takes)
// acts on the text typed before it: with a frame after every event and with
// everything waiting for one slow frame alike.
TEST_F(ScriptTabTest, ACommandRightAfterTypingActsOnTheTypedText)
{
    app->canvas = std::make_shared<TGadget>();   // a drawn gadget stands for the canvas
    int runs = 0;
    // A new script tab, saved first or not, with the caret at the start of
    // line 2; "abc" typed, then the command with Ctrl held. What stands in
    // front of line 2's old text in the file, the questions asked and
    // whether the tab is still open.
    auto typeThen = [&](int tag, bool savedFirst, bool slow) {
        app->menNewLua();
        auto s = script();
        EXPECT_TRUE(s);
        if (!s) return std::string();
        const std::string path = dir + "/typed" + std::to_string(runs++) + ".lua";
        if (savedFirst) app->menSave(path);
        else dialogs->files = {path};
        dialogs->answers = {-1};   // a question is cancelled
        TTextArea& area = *s->editor->textarea;
        area.clicked = 1;
        area.pos1 = {0, 1};
        frame(2000);
        frame(2000);
        EXPECT_EQ(s->isChanged(), 0);
        const std::string before = s->editor->getArrText()[1];
        const size_t asked = dialogs->questions.size();
        auto events = keyEventsOf("abc");
        events.insert(events.end(),
                      {{EVENT_KEYDOWN, KEY_LCONTROL}, {EVENT_MENUACTION, tag}, {EVENT_KEYUP, KEY_LCONTROL}});
        for (const auto& [id, data] : events) {
            app->OnEvent(TEvent::Create(id, id == EVENT_MENUACTION ? nullptr : app->canvas, data));
            if (!slow) frame();
        }
        if (slow) frame(3000);
        for (int i = 0; i < 10; ++i) frame();
        std::string inFront = "<no file>";
        TBank bytes;
        if (LoadBank(path, bytes)) {
            const std::string text(bytes.begin(), bytes.end());
            const size_t start = text.find('\n') + 1;
            std::string line2 = text.substr(start, text.find('\n', start) - start);
            if (!line2.empty() && line2.back() == '\r') line2.pop_back();
            inFront = line2.size() >= before.size() &&
                              line2.compare(line2.size() - before.size(), before.size(), before) == 0
                          ? line2.substr(0, line2.size() - before.size())
                          : "<line 2 is '" + line2 + "'>";
        }
        const bool open = std::find(app->tabBoards.begin(), app->tabBoards.end(), s) != app->tabBoards.end();
        return "'" + inFront + "', asked " + std::to_string(dialogs->questions.size() - asked) +
               (open ? ", open" : ", closed");
    };
    const struct {
        const char* what;
        int tag;
        bool savedFirst;
        std::string result;
    } cases[] = {
        {"Ctrl+S on a new script", tagSave, false, "'abc', asked 0, open"},
        {"Ctrl+F4 on a saved script", tagCloseTab, true, "'', asked 1, open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(typeThen(c.tag, c.savedFirst, false), c.result);
        EXPECT_EQ(typeThen(c.tag, c.savedFirst, true), c.result);
    }
}

TEST_F(ScriptTabTest, ImportSavesTheScriptWithItsExtension)
{
    // A new script is named in the save dialog; a name without an extension gets ".lua".
    app->menNewLua();
    auto s = script();
    ASSERT_TRUE(s);
    dialogs->files = {std::string(scriptsFolder) + "/swapper"};
    app->luaImportScript(s);
    EXPECT_TRUE(FileExists(std::string(scriptsFolder) + "/swapper.lua"));
    EXPECT_FALSE(FileExists(std::string(scriptsFolder) + "/swapper"));
    EXPECT_EQ(s->filename, std::string(scriptsFolder) + "/swapper.lua");
    EXPECT_EQ(app->getLastSavepath(), std::string(scriptsFolder) + "/swapper.lua");
    EXPECT_EQ(s->imported, 1);
}
