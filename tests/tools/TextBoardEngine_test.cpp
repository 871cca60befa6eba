// The script board: error texts to message and line, the spacing of test
// runs and snapshots on a fake clock, the text snapshots and undo/redo, the
// script files, the imported test, the try/import button, panning, and what
// a test run may do.
#include "tools/TextBoardEngine.h"

#include "gui/PolledInput.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Localization.h"
#include "platform/Resources.h"
#include "platform/Stream.h"
#include "platform/TextHelpers.h"
#include "script/LuaDraft.h"
#include "tests/support/Scratch.h"
#include "tools/DefaultLuaScript.h"
#include "tools/Highlight.h"
#include "tools/ScriptHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <regex>

namespace {

std::string fileBytes(const std::string& path)
{
    TBank bank;
    if (!LoadBank(path, bank)) return "<none>";
    return std::string(bank.begin(), bank.end());
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    ASSERT_TRUE(AtomicWriteFile(path, TBank(bytes.begin(), bytes.end())));
}

// Records what the board asks of the application.
class FakeHost : public TScriptHost {
public:
    std::vector<std::string> calls;
    int menSave(const std::string& path) override
    {
        calls.push_back("save " + path);
        return 0;
    }
    int luaImportScript(const TBoardEnginePtr&) override
    {
        calls.push_back("import");
        if (duringImport) duringImport();
        return 0;
    }
    // What a dialog's own loop does while the import asks (the frame function again).
    std::function<void()> duringImport;
    int luaReloadScript(const TBoardEnginePtr& tab) override
    {
        calls.push_back("reload");
        source = std::dynamic_pointer_cast<TTextBoardEngine>(tab)->getSource();
        return 0;
    }
    std::string source;
    // Undo and redo steps the board asked for, taken on the board.
    int undoStep(const TBoardEnginePtr& tab, int redo) override
    {
        calls.push_back(redo ? "redo" : "undo");
        return redo ? tab->redoChange() : tab->undoChange();
    }
};

class TextBoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = ScratchDir();
        TBoardEngine::historyBase = dir + "/";
        SetMilliSecsSource([this] { return now; });
        SetCurrentLog(&log);
        board = TTextBoardEngine::CreateTextBoard();
        board->app = &host;
    }
    void TearDown() override
    {
        board->Destroy();
        SetCurrentLog(nullptr);
        SetMilliSecsSource({});
        TBoardEngine::historyBase.clear();
        TTextBoardEngine::scriptsDir = "scripts";
    }
    // One frame at the time given; the input is polled and handed to the
    // board as the application does.
    void frameAt(int64_t t)
    {
        now = t;
        PollInput();
        board->takeFrameInput(GuiFrameInput);
        board->Update(0, 0, 0, 0, 0, 0);
    }
    // A left click on the editor's try/import button (pressed in one frame,
    // released in the next).
    void clickTryButton()
    {
        TButton& b = *board->editor->cmdCancel;
        board->_MouseX = int(b.AX() + b.w / 2);
        board->_MouseY = int(b.AY() + b.h / 2);
        GuiRawInput.mouseX = board->_MouseX;
        GuiRawInput.mouseY = board->_MouseY;
        GuiRawInput.mouseDown[0] = 1;
        frameAt(now + 10);
        GuiRawInput.mouseDown[0] = 0;
        frameAt(now + 10);
        frameAt(now + 10);
    }
    // The user's text: lines with LF after each.
    void type(const std::string& text) { board->editor->setText(text); }
    // A canvas event as the application feeds it to the editor's input.
    static void feed(int id, int data) { PolledInputHook(0, TEvent::Create(id, nullptr, data), nullptr); }
    std::vector<std::string> lines() const { return board->editor->getArrText(); }

    std::string dir;
    int64_t now = 100000;
    TLog log;
    FakeHost host;
    TTextBoardEnginePtr board;
};

} // namespace

TEST(ScriptErrors, ErrorTextsGiveMessageAndLine)
{
    struct Case {
        const char* text;
        const char* message;
        int line;
    } cases[] = {
        {"[string \"-- a: b\"]:12: 'end' expected near <eof>", "'end' expected near <eof>", 12},
        {"[string \"x = 1\"]:3: attempt to call global 'f' (a nil value)", "attempt to call global 'f' (a nil value)",
         3},
        // A message with colons of its own keeps them.
        {"[string \"y\"]:7: bad argument #1 to 'x' (near: here)", "bad argument #1 to 'x' (near: here)", 7},
        // A chunk name with an odd number of quotes (its first line held one).
        {"[string \"s = \"a:b...\"]:4: unfinished string", "unfinished string", 4},
        {"[string \"function init()...\"]:2: script ran too long", "script ran too long", 2},
        {"plain:5:  spaced  ", "spaced", 5},
        // Not chunk:line:message: shown whole, line 0.
        {"attempt to call a nil value", "attempt to call a nil value", 0},
        {"a:b:c:d", "a:b:c:d", 0},
        {"not enough memory", "not enough memory", 0},
        {"[string \"x\"]:notanumber: y", "[string \"x\"]:notanumber: y", 0},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        const TScriptError e = ParseScriptError(c.text);
        EXPECT_EQ(e.message, c.message) << c.text;
        EXPECT_EQ(e.line, c.line) << c.text;
    }
}

TEST_F(TextBoardTest, ANewBoardHoldsTheTemplateAndPassesItsTest)
{
    EXPECT_EQ(board->_filetype, 1);
    EXPECT_EQ(lines().size(), 44u);
    EXPECT_EQ(lines()[0], TDefaultLuaScript::generate(1)[0]);
    EXPECT_EQ(board->myText, lines());
    EXPECT_EQ(board->lastText, board->editor->GetText());
    EXPECT_EQ(board->_fileSize, int64_t(board->lastText.size()));
    EXPECT_EQ(board->filename, "");
    EXPECT_EQ(board->imported, 0);
    frameAt(now);
    EXPECT_EQ(board->tested(), 1);
    EXPECT_EQ(board->testFailed(), 0);
    EXPECT_EQ(board->editor->textarea->errorLine, -1);
    EXPECT_EQ(board->isChanged(), 0);
    EXPECT_TRUE(board->arrDoneChanges.empty());
}

TEST_F(TextBoardTest, TypingTestsAtMostEvery200msAndSnapshotsAtMostEverySecond)
{
    frameAt(now);
    std::vector<int64_t> tests, snapshots;
    int64_t lastCheck = board->lastCheck;
    std::string text = board->editor->GetText();
    std::vector<std::string> before = lines();
    std::vector<std::vector<std::string>> expected;   // what each snapshot should hold
    // Typing a character every 50 ms for three seconds.
    for (int i = 1; i <= 60; ++i) {
        const size_t snaps = board->arrDoneChanges.size();
        const std::vector<std::string> myText = board->myText;
        text += "x\n";
        type(text);
        frameAt(now + 50);
        if (board->lastCheck != lastCheck) tests.push_back(now);
        lastCheck = board->lastCheck;
        if (board->arrDoneChanges.size() != snaps) {
            snapshots.push_back(now);
            expected.push_back(myText);
        }
    }
    ASSERT_GE(tests.size(), 10u);
    for (size_t i = 1; i < tests.size(); ++i) EXPECT_GT(tests[i] - tests[i - 1], 200) << i;
    ASSERT_GE(snapshots.size(), 2u);
    for (size_t i = 1; i < snapshots.size(); ++i) EXPECT_GT(snapshots[i] - snapshots[i - 1], 999) << i;
    // The first snapshot holds the text before the first character.
    EXPECT_EQ(expected[0], before);
    EXPECT_EQ(board->arrDoneChangesCap.back(), "textarea edit");
    EXPECT_EQ(board->isChanged(), 1);
}

TEST_F(TextBoardTest, ASnapshotHoldsThePreviousCaretAndLinesInItsFile)
{
    type("a\nbb\n");
    frameAt(now);
    board->editor->textarea->pos1 = {2, 1};
    board->editor->textarea->pos2 = {1, 0};
    frameAt(now + 2000);   // the caret of this frame is the one a snapshot keeps
    type("a\nbb\nccc\n");
    board->editor->textarea->pos1 = {3, 2};
    board->editor->textarea->pos2 = {-1, -1};
    const size_t before = board->arrDoneChanges.size();
    frameAt(now + 2000);
    ASSERT_EQ(board->arrDoneChanges.size(), before + 1);
    const std::string path = board->arrDoneChanges.back();
    EXPECT_TRUE(std::regex_match(path, std::regex(".*/history/lua_" + std::to_string(board->tempID) +
                                                  "_[0-9]+_textarea edit\\.tmp")))
        << path;
    EXPECT_TRUE(TBoardEngine::isSnapshotName(StripDir(path)));
    const std::string le = std::string("\x02\0\0\0\x01\0\0\0\x01\0\0\0\0\0\0\0", 16);
    EXPECT_EQ(fileBytes(path), le + "a\r\nbb\r\n");
    EXPECT_EQ(board->_fileSize, 16 + 7);

    // Reading it back gives the lines and the caret.
    EXPECT_EQ(board->loadChange(path), 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"a", "bb"}));
    EXPECT_EQ(board->editor->textarea->pos1, (TTextPos{2, 1}));
    EXPECT_EQ(board->editor->textarea->pos2, (TTextPos{1, 0}));
    EXPECT_EQ(board->lastText, "a\r\nbb\r\n");
    EXPECT_EQ(board->loadChange(dir + "/missing.tmp"), 0);
    // A file too short for the caret is refused and changes nothing.
    writeBytes(dir + "/short.tmp", "\x01\0");
    EXPECT_EQ(board->loadChange(dir + "/short.tmp"), 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"a", "bb"}));
}

TEST_F(TextBoardTest, UndoAndRedoRestoreTextAndCaretAndRedoKeepsTyping)
{
    type("one\n");
    frameAt(now);
    board->editor->textarea->pos1 = {3, 0};
    frameAt(now + 2000);
    // A first edit takes the snapshot of "one"; more typing within the second does not.
    const size_t before = board->arrDoneChanges.size();
    type("one\ntwo\n");
    board->editor->textarea->pos1 = {3, 1};
    frameAt(now + 10);
    ASSERT_EQ(board->arrDoneChanges.size(), before + 1);
    type("one\ntwo\nthree\n");
    board->editor->textarea->pos1 = {5, 2};
    frameAt(now + 10);
    ASSERT_EQ(board->arrDoneChanges.size(), before + 1);

    board->editor->textarea->clicked = 0;
    EXPECT_EQ(board->undoChange(), 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"one"}));
    EXPECT_EQ(board->editor->textarea->pos1, (TTextPos{3, 0}));
    EXPECT_EQ(board->editor->textarea->clicked, 1);
    frameAt(now + 10);   // the restored text takes no snapshot of its own
    EXPECT_EQ(board->arrRedoChanges.size(), 1u);

    board->editor->textarea->clicked = 0;
    EXPECT_EQ(board->redoChange(), 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(board->editor->textarea->pos1, (TTextPos{5, 2}));
    EXPECT_EQ(board->editor->textarea->clicked, 1);
    EXPECT_EQ(board->arrDoneChanges.size(), before + 1);
}

// The board's frame asks for an undo or redo step when it takes Ctrl+Z or
// Ctrl+Y, one frame after another in the order typed; Z and Y without
// Control are letters (typed before the same poll, the two go in together).
TEST_F(TextBoardTest, CtrlZAndCtrlYAreTakenFromTheFrameInTypedOrder)
{
    type("\n");
    TTextArea& area = *board->editor->textarea;
    area.clicked = 1;
    area.pos1 = {0, 0};
    frameAt(now + 2000);
    const auto press = [](int key, int character) {
        feed(EVENT_KEYDOWN, key);
        if (character) feed(EVENT_KEYCHAR, character);
        feed(EVENT_KEYUP, key);
    };
    press('Z', 'z');
    press('Y', 'y');
    feed(EVENT_KEYDOWN, KEY_RCONTROL);
    press('Z', 26);
    press('Y', 25);
    feed(EVENT_KEYUP, KEY_RCONTROL);
    press('Z', 'z');
    std::vector<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        frameAt(now + 10);
        seen.push_back(host.calls.empty() ? lines()[0] : host.calls.back());
        host.calls.clear();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"zy", "zy", "undo", "redo", "zyz", "zyz", "zyz", "zyz"}));
}

// What a keyboard macro or a scanner types in one go arrives whole, in order,
// in one frame, and one undo step takes it all back.
TEST_F(TextBoardTest, ABurstOfTypingArrivesWholeAndIsOneUndoStep)
{
    GuiRawInput = TGuiRawInput();
    DropPendingInput();
    type("\n");
    TTextArea& area = *board->editor->textarea;
    area.clicked = 1;
    area.pos1 = {0, 0};
    frameAt(now + 2000);
    frameAt(now + 2000); // a second after the last snapshot
    std::string typed;
    for (int i = 0; typed.size() < 5000; ++i) typed += "x" + std::to_string(i) + "=y(" + std::to_string(i % 97) + ") ";
    typed.resize(5000);
    for (char c : typed) {
        const int key = std::isalnum(static_cast<unsigned char>(c)) ? std::toupper(static_cast<unsigned char>(c)) : KEY_SPACE;
        feed(EVENT_KEYDOWN, key);
        feed(EVENT_KEYCHAR, static_cast<unsigned char>(c));
        feed(EVENT_KEYUP, key);
    }
    const size_t before = board->arrDoneChanges.size();
    frameAt(now + 16);
    EXPECT_EQ(GuiRawInput.Pending(), 0u);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_TRUE(lines()[0] == typed); // (not printed: 5,000 characters)
    EXPECT_EQ(board->arrDoneChanges.size(), before + 1);
    frameAt(now + 16);
    area.clicked = 0;
    EXPECT_EQ(board->undoChange(), 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{""}));
}

TEST_F(TextBoardTest, UndoAfterTypingForMoreThanASecondRestoresTheCaretOfItsText)
{
    GuiRawInput = TGuiRawInput();
    DropPendingInput();
    TTextArea& area = *board->editor->textarea;
    const std::string first = "function f()\n";
    type(first + "end\n");
    area.pos1 = {0, 1};
    frameAt(now);
    frameAt(now + 2000);
    // Typing at the start of line 2, a character every 100 ms for 1.5 s: a
    // snapshot before the first character and one a second later.
    std::string typed;
    for (int i = 0; i < 15; ++i) {
        typed += "x";
        type(first + typed + "end\n");
        area.pos1 = {int(typed.size()), 1};
        frameAt(now + 100);
    }
    ASSERT_GE(board->arrDoneChanges.size(), 3u);
    // Each step with the lines and the caret after it.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"undo", [&] { board->undoChange(); }},
        {"backspace", [&] {
             feed(EVENT_KEYDOWN, KEY_BACKSPACE);
             frameAt(now + 20);
             feed(EVENT_KEYUP, KEY_BACKSPACE);
             frameAt(now + 20);
         }},
    };
    const std::vector<std::vector<std::string>> linesAfter = {{"function f()", "xend"}, {"function f()", "end"}};
    const std::vector<TTextPos> caretAfter = {{1, 1}, {0, 1}};
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].second();
        EXPECT_EQ(lines(), linesAfter[i]) << steps[i].first;
        EXPECT_EQ(area.pos1, caretAfter[i]) << steps[i].first;
    }
}

TEST_F(TextBoardTest, ARestoredCaretAndSelectionLieInTheRestoredText)
{
    type("ab\ncd\n");
    frameAt(now);
    TTextArea& area = *board->editor->textarea;
    // A snapshot whose positions lie past its text (written by hand).
    struct Case {
        std::array<int, 4> stored;
        TTextPos caret, anchor;
    } cases[] = {
        {{40, 0, -1, -1}, {2, 0}, {-1, -1}},
        {{1, 7, 90, 1000000}, {1, 1}, {2, 1}},
        {{-5, -5, 3, -2}, {0, 0}, {2, 0}},
    };
    for (const Case& c : cases) {
        std::string bytes;
        for (int v : c.stored)
            for (int k = 0; k < 4; ++k) bytes += char(uint32_t(v) >> (8 * k) & 0xFF);
        writeBytes(dir + "/far.tmp", bytes + "ab\r\ncd\r\n");
        ASSERT_EQ(board->loadChange(dir + "/far.tmp"), 1);
        EXPECT_EQ(area.pos1, c.caret) << c.stored[0] << "," << c.stored[1];
        EXPECT_EQ(area.pos2, c.anchor) << c.stored[2] << "," << c.stored[3];
    }
}

TEST_F(TextBoardTest, AFailedSaveKeepsTheNameAndTheImportedState)
{
    ASSERT_TRUE(CreateDir(dir + "/scripts", true));
    TTextBoardEngine::scriptsDir = dir + "/scripts";
    type("x = 1\n");
    EXPECT_EQ(board->writeToFile(dir + "/scripts/no/such/a.lua", 0), 0);
    EXPECT_EQ(board->filename, "");
    EXPECT_EQ(board->imported, 0);
    ASSERT_EQ(board->writeToFile(dir + "/scripts/a.lua", 0), 1);
    EXPECT_EQ(board->filename, dir + "/scripts/a.lua");
    EXPECT_EQ(board->imported, 1);
    EXPECT_EQ(board->writeToFile(dir + "/elsewhere/b.lua", 0), 0);
    EXPECT_EQ(board->filename, dir + "/scripts/a.lua");
    EXPECT_EQ(board->imported, 1);
    // A script's name gets its extension when it has none.
    EXPECT_EQ(TTextBoardEngine::scriptFileName("scripts/swapper"), "scripts/swapper.lua");
    EXPECT_EQ(TTextBoardEngine::scriptFileName("a.b/swapper"), "a.b/swapper.lua");
    EXPECT_EQ(TTextBoardEngine::scriptFileName("scripts/gate.lua"), "scripts/gate.lua");
    EXPECT_EQ(TTextBoardEngine::scriptFileName("gate.txt"), "gate.txt");
}

TEST_F(TextBoardTest, ScriptFilesReadAndWriteLineByLine)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
        std::string written;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
        {"a\nb", {"a", "b"}, "a\r\nb\r\n"},
        {"\tx\t= 1\n", {"  x  = 1"}, "  x  = 1\r\n"},
        {"\r\n\r\n", {"", ""}, "\r\n\r\n"},
        // Latin-1 (and any other byte) stays one byte a character.
        {"s = '\xE4\xF6\xFC\xFF'\n", {"s = '\xE4\xF6\xFC\xFF'"}, "s = '\xE4\xF6\xFC\xFF'\r\n"},
        {"-- \xC3\xA4\n", {"-- \xC3\xA4"}, "-- \xC3\xA4\r\n"},
        // An empty file is one empty line.
        {"", {""}, "\r\n"},
    };
    for (const auto& c : cases) {
        const std::string in = dir + "/in.lua", out = dir + "/out.lua";
        writeBytes(in, c.bytes);
        ASSERT_EQ(board->readFromFile(in), 1) << c.bytes;
        EXPECT_EQ(lines(), c.lines) << c.bytes;
        EXPECT_EQ(board->filename, in);
        EXPECT_EQ(board->_fileSize, int64_t(c.bytes.size()));
        EXPECT_EQ(board->lastText, board->editor->GetText());
        ASSERT_EQ(board->writeToFile(out, 1), 1) << c.bytes;
        EXPECT_EQ(fileBytes(out), c.written) << c.bytes;
        EXPECT_EQ(board->filename, out);
        EXPECT_EQ(board->_fileSize, int64_t(c.written.size()));
    }
    EXPECT_EQ(board->readFromFile(dir + "/missing.lua"), 0);
}

TEST_F(TextBoardTest, AFailedSaveLeavesWhatWasThere)
{
    type("new\n");
    // A save over a longer file replaces it whole.
    writeBytes(dir + "/s.lua", "an old and longer text\r\n");
    ASSERT_EQ(board->writeToFile(dir + "/s.lua", 0), 1);
    EXPECT_EQ(fileBytes(dir + "/s.lua"), "new\r\n");
    // Targets that cannot be written: no folder, a folder in the way.
    EXPECT_EQ(board->writeToFile(dir + "/no/such/s.lua", 0), 0);
    ASSERT_TRUE(CreateDir(dir + "/taken.lua/inside", true));
    EXPECT_EQ(board->writeToFile(dir + "/taken.lua", 0), 0);
    EXPECT_TRUE(DirExists(dir + "/taken.lua/inside"));
    // No temporary file is left beside it.
    std::vector<std::string> names = ListDir(dir);
    names.erase(std::remove(names.begin(), names.end(), "."), names.end());
    names.erase(std::remove(names.begin(), names.end(), ".."), names.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"s.lua", "taken.lua"}));
}

TEST_F(TextBoardTest, ImportedMeansInsideTheScriptsFolder)
{
    ASSERT_TRUE(CreateDir(dir + "/prog/scripts/sub", true));
    ASSERT_TRUE(CreateDir(dir + "/prog/scripts_old", true));
    ASSERT_TRUE(CreateDir(dir + "/prog/Scripts", true));
    TTextBoardEngine::scriptsDir = dir + "/prog/scripts";
    struct Case {
        std::string file;
        int imported;
    } cases[] = {
        {"", 0},
        {dir + "/prog/scripts/a.lua", 1},
        {dir + "/prog/scripts/sub/a.lua", 1},
        {dir + "/prog/scripts/sub/../a.lua", 1},
        {dir + "/prog/scripts/../a.lua", 0},
        {dir + "/prog/a.lua", 0},
        {dir + "/a.lua", 0},
        {dir + "/prog/scripts_old/a.lua", 0},
        {dir + "/prog/Scripts/a.lua", 0},
    };
    for (const auto& c : cases) {
        board->filename = c.file;
        EXPECT_EQ(board->isImported(), c.imported) << c.file;
    }
    // A relative scripts folder is taken from the working directory.
    const std::string old = CurrentDir();
    ASSERT_TRUE(ChangeDir(dir + "/prog"));
    TTextBoardEngine::scriptsDir = "scripts";
    board->filename = "scripts/x.lua";
    EXPECT_EQ(board->isImported(), 1);
    board->filename = "x.lua";
    EXPECT_EQ(board->isImported(), 0);
    // Reading and writing refresh the flag.
    writeBytes("scripts/y.lua", "x = 1\n");
    board->readFromFile("scripts/y.lua");
    EXPECT_EQ(board->imported, 1);
    board->writeToFile("y.lua", 0);
    EXPECT_EQ(board->imported, 0);
    ChangeDir(old);
}

TEST_F(TextBoardTest, TheButtonSaysImportOrTryAfterWhereTheScriptLies)
{
    auto caption = [&] {
        auto content = std::dynamic_pointer_cast<TContent>(board->editor->cmdCancel->content.object);
        return content && !content->LineList.empty() ? THighlight::getLineText(*content->LineList[0]) : "";
    };
    frameAt(now);
    EXPECT_EQ(caption(), " " + LocalizeString("{{le_import}}"));
    board->imported = 1;
    frameAt(now + 10);
    EXPECT_EQ(caption(), " " + LocalizeString("{{le_reload}}"));
}

TEST_F(TextBoardTest, TheButtonIsUsableExactlyWhileTheScriptIsClean)
{
    frameAt(now);
    EXPECT_EQ(board->editor->cmdCancel->disablev, 0);
    type("function init(\n");
    frameAt(now + 500);
    EXPECT_EQ(board->testFailed(), 1);
    EXPECT_EQ(board->editor->cmdCancel->disablev, 1);
    EXPECT_EQ(board->editor->textarea->errorLine, 1);   // line 2, 0-based
    EXPECT_EQ(board->editor->errorLine, 2);
    type("function init() setID('$clean') end\nfunction update() end\nfunction close() end\n");
    frameAt(now + 500);
    EXPECT_EQ(board->testFailed(), 0);
    EXPECT_EQ(board->editor->cmdCancel->disablev, 0);
    EXPECT_EQ(board->editor->textarea->errorLine, -1);
}

// A failing callback shows its name and line in the status line.
TEST_F(TextBoardTest, TheStatusNamesTheFailingCallbackAndItsLine)
{
    type("function init() addInput('', -1, 0, 0) end\nfunction update(a)\n  return a + 1\nend\n");
    frameAt(now + 500);
    EXPECT_EQ(board->testFailed(), 1);
    EXPECT_EQ(board->editor->errorLine, 3);
    EXPECT_NE(log.debugData.find("Script test failed (line 3): in update: attempt to perform arithmetic on local 'a'"),
              std::string::npos)
        << log.debugData;
}

// A script that runs without an error but would not become a device type
// says why before Import (the button stays off), at the line of init.
TEST_F(TextBoardTest, WhatKeepsAScriptFromBecomingATypeIsNamed)
{
    struct Case {
        const char* source;
        const char* says;
        int line;
    } cases[] = {
        {"function update() return 1 end\n", "No identifier: init must call setID", 0},
        {"-- a type\nfunction init() setName('x') end\nfunction update() end\n", "No identifier: init must call setID",
         2},
        {"function init() setID('$big') setSize(300, 2) end\nfunction update() end\n",
         "The device is larger than 256 grid units", 1},
    };
    RegisterEmbeddedResources();
    TLanguagePtr english = TLanguage::Load("incbin::lang/english.lng");
    ASSERT_TRUE(english);
    SetLocalizationLanguage(english);
    SetLocalizationMode(true);
    for (const auto& c : cases) {
        type(c.source);
        frameAt(now + 500);
        EXPECT_EQ(board->testFailed(), 1) << c.source;
        EXPECT_EQ(board->editor->cmdCancel->disablev, 1) << c.source;
        EXPECT_EQ(board->editor->errorLine, c.line) << c.source;
        auto panel = std::dynamic_pointer_cast<TContent>(board->editor->errorPanel->content.object);
        ASSERT_TRUE(panel) << c.source;
        EXPECT_NE(panel->ToString().find(c.says), std::string::npos) << panel->ToString();
    }
    SetLocalizationMode(false);
    SetLocalizationLanguage(nullptr);
}

TEST_F(TextBoardTest, AnOpenedScriptIsNotRunUntilItIsEdited)
{
    // A script that would fail its test: nothing shows it until it is edited.
    writeBytes(dir + "/bad.lua", "function init() error('boom') end\n");
    ASSERT_EQ(board->readFromFile(dir + "/bad.lua"), 1);
    for (int i = 0; i < 5; ++i) frameAt(now + 300);
    EXPECT_EQ(board->tested(), 0);
    EXPECT_EQ(board->testFailed(), 0);
    EXPECT_EQ(board->isChanged(), 0);
    EXPECT_TRUE(board->arrDoneChanges.empty());
    type("function init() error('boom') end\n\n");
    frameAt(now + 300);
    EXPECT_EQ(board->tested(), 1);
    EXPECT_EQ(board->testFailed(), 1);
    EXPECT_EQ(board->isChanged(), 1);
}

TEST_F(TextBoardTest, ARunawayScriptStopsAndSaysSo)
{
    type("function init()\n  while true do end\nend\nfunction update() end\nfunction close() end\n");
    frameAt(now + 300);
    EXPECT_EQ(board->testFailed(), 1);
    EXPECT_EQ(board->editor->errorLine, 2);
    EXPECT_EQ(LuaTestMode, 0);
}

TEST_F(TextBoardTest, TheTabIsChangedWithTheFirstCharacterAndASaveResetsTheMeasure)
{
    frameAt(now);
    type("x\n");
    frameAt(now + 10);
    EXPECT_EQ(board->isChanged(), 1);
    // Saved: the text is the measure again.
    ASSERT_EQ(board->writeToFile(dir + "/c.lua", 0), 1);
    board->setChanged(0);
    frameAt(now + 10);
    EXPECT_EQ(board->isChanged(), 0);
    // Typing right after the save (within the snapshot spacing) changes the tab at once.
    type("x\ny\n");
    frameAt(now + 10);
    EXPECT_EQ(board->isChanged(), 1);
}

TEST_F(TextBoardTest, PanningScrollsOnlyWhenBothDirectionsMove)
{
    TTextArea& area = *board->editor->textarea;
    ASSERT_TRUE(area.sl0 && area.sl1);
    area.sl0->from = 1000;
    area.sl1->from = 1000;
    area.sl0->Status = 100;
    area.sl1->Status = 100;
    struct Case {
        int dx, dy;
        float h, v;
    } cases[] = {
        {0, 30, 100, 100},
        {30, 0, 100, 100},
        {10, 30, 90, 70},
        {-20, -40, 110, 110},
        {500, 500, 0, 0},
        {-5000, -5000, 999, 999},
    };
    for (const auto& c : cases) {
        board->onMoveBoard(c.dx, c.dy);
        EXPECT_EQ(area.sl0->Status, c.h) << c.dx << "," << c.dy;
        EXPECT_EQ(area.sl1->Status, c.v) << c.dx << "," << c.dy;
    }
}

TEST_F(TextBoardTest, TheSourceLeavesAsUtf8WithCrLf)
{
    EXPECT_EQ(board->getSource().rfind("-- Define locals here\r\n", 0), 0u);
    type("-- \xE4\n");
    EXPECT_EQ(board->getSource(), "-- \xC3\xA4\r\n");
}

TEST_F(TextBoardTest, TheButtonImportsOrSavesAndThenReloads)
{
    struct Case {
        int imported;
        std::string source;
        std::vector<std::string> calls;
    } cases[] = {
        {0, "function init() setID('$b') end\nfunction update() end\nfunction close() end\n", {"import", "reload"}},
        {1, "function init() setID('$b') end\nfunction update() end\nfunction close() end\n", {"save ", "reload"}},
        // Without the callbacks the program calls only when they are there.
        {0, "function init() setID('$x') for i = 1, 3 do addInput('', -1, 0, i - 1) end addOutput('q', 1, 0, 1) end\n"
            "function update(a, b, c) return (a ~= b) ~= c end\n",
         {"import", "reload"}},
        // A script whose test fails is neither imported nor reloaded: the error shows.
        {0, "function init(\n", {}},
        // Nor is one that runs but could not be loaded as a type: no identifier.
        {0, "function update() return 1 end\n", {}},
        {1, "function init() setName('x') end\nfunction update() end\n", {}},
    };
    for (const auto& c : cases) {
        host.calls.clear();
        type(c.source);
        frameAt(now + 1000);
        board->imported = c.imported;
        clickTryButton();
        EXPECT_EQ(host.calls, c.calls) << c.source;
    }
    // A freshly opened script is tested by the button first.
    writeBytes(dir + "/bad.lua", "function init( \n");
    ASSERT_EQ(board->readFromFile(dir + "/bad.lua"), 1);
    frameAt(now + 1000);
    host.calls.clear();
    clickTryButton();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(board->tested(), 1);
    EXPECT_EQ(board->testFailed(), 1);
}

TEST_F(TextBoardTest, TheEditorTypesOnlyTheInputTheBoardIsHanded)
{
    GuiRawInput = TGuiRawInput();
    DropPendingInput();
    type("ab\n");
    TTextArea& area = *board->editor->textarea;
    area.clicked = 1;   // the text has the focus
    area.pos1 = {0, 0};
    frameAt(now);
    // A character waits in the program's input; the board is handed another.
    feed(EVENT_KEYCHAR, 'q');
    TGuiFrameInput handed;
    handed.character = 'k';
    board->takeFrameInput(handed);
    board->Update(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(lines()[0], "kab");
    EXPECT_EQ(GuiRawInput.Pending(), 1u);   // the board polled nothing
    // The input is used up: a frame without new input types nothing.
    board->Update(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(lines()[0], "kab");
    GuiRawInput = TGuiRawInput();
}

TEST_F(TextBoardTest, ADialogOfTheButtonDoesNotEnterTheBoardsFrameAgain)
{
    frameAt(now);
    int nested = 0;
    size_t snapshots = 0;
    int failed = -1;
    host.duringImport = [&] {
        ++nested;
        // The dialog's loop runs frames; the text changed meanwhile (a paste
        // that arrived). The board's frame does nothing until the button's
        // work is done.
        snapshots = board->arrDoneChanges.size();
        type("x = = 1\n");
        for (int i = 0; i < 3; ++i) {
            now += 1000;
            board->Update(0, 0, 1, 1, 0, 0);
        }
        failed = board->testFailed();
        snapshots = board->arrDoneChanges.size() - snapshots;
    };
    clickTryButton();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(snapshots, 0u);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"import", "reload"}));
    // Afterwards the board's frames run as before.
    frameAt(now + 1000);
    EXPECT_EQ(board->testFailed(), 1);
    EXPECT_EQ(board->isChanged(), 1);
}

TEST_F(TextBoardTest, AFreshBoardSetsUpTheHighlighterFromTheShippedSyntaxLibraries)
{
    RegisterEmbeddedResources();
    board->Destroy();
    THighlight::Free();
    SyntaxColorComment = {1, 2, 3};
    board = TTextBoardEngine::CreateTextBoard();
    board->app = &host;
    // The built-in entries, then every shipped library in its order; nobody
    // but the editor loaded them.
    auto libraries = [] {
        std::vector<std::string> libs;
        for (const THighlightPtr& e : HighlightEntries)
            if (e->lib != "User function" && (libs.empty() || libs.back() != e->lib)) libs.push_back(e->lib);
        return libs;
    };
    std::vector<std::string> expected{""};
    expected.insert(expected.end(), kSyntaxLibraries.begin(), kSyntaxLibraries.end());
    EXPECT_EQ(libraries(), expected);
    EXPECT_EQ(SyntaxLibList.size(), kSyntaxLibraries.size());
    EXPECT_EQ(SyntaxColorString, (std::array<int, 3>{0, 100, 0}));
    EXPECT_EQ(SyntaxColorComment, (std::array<int, 3>{100, 100, 100}));
    EXPECT_EQ(SyntaxColorUserFunction, (std::array<int, 3>{0, 0, 100}));
    // A second board finds the highlighter set up and adds nothing.
    const size_t entries = HighlightEntries.size();
    TTextBoardEngine::CreateTextBoard()->Destroy();
    EXPECT_EQ(HighlightEntries.size(), entries);
    // The keyword takes keywords.lib's colour.
    type("while x do end\n");
    frameAt(now + 10);
    const TTextLine& line = *board->editor->textarea->Content()->LineList.at(0);
    const TText* word = line.list.empty() ? nullptr : line.list[0].AsText();
    ASSERT_TRUE(word);
    EXPECT_EQ(word->txt, "while");
    EXPECT_EQ((std::array<int, 3>{word->r, word->g, word->b}), (std::array<int, 3>{0, 0, 120}));
}

// While the text is unsaved, this board's newest snapshot holds it as it
// stands, with its caret: after every undo snapshot, after an undo, and once
// the typing rests; the file it belongs to is noted beside it. A text that
// was never changed writes nothing; closing the tab deletes it all.
TEST_F(TextBoardTest, TheNewestSnapshotHoldsTheUnsavedTextAsItStands)
{
    const std::string history = dir + "/history";
    const std::string own = "lua_" + std::to_string(board->tempID) + "_";
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto& n : ListDir(history))
            if (n.rfind(own, 0) == 0 || n == "lua_" + std::to_string(board->tempID) + ".name") names.push_back(n);
        return names;
    };
    // The text and caret of the newest snapshot (by the clock part of its name).
    auto newest = [&] {
        std::string best;
        int64_t bestMs = -1;
        for (const auto& n : files()) {
            if (!EndsWith(n, ".tmp")) continue;
            const int64_t ms = std::stoll(n.substr(own.size()));
            if (ms > bestMs) bestMs = ms, best = n;
        }
        const std::string bytes = fileBytes(history + "/" + best);
        return bytes.size() < 16 ? std::string("<none>") : bytes.substr(16) + "@" + std::to_string(bytes[0]) + "," +
                                                                std::to_string(bytes[4]);
    };
    TTextArea& area = *board->editor->textarea;
    frameAt(now);
    frameAt(now + 2000);
    EXPECT_TRUE(files().empty());

    type("a\n");
    area.pos1 = {1, 0};
    frameAt(now + 10);
    EXPECT_EQ(newest(), "a\r\n@1,0");
    type("a\nb\n");
    area.pos1 = {1, 1};
    frameAt(now + 10);
    EXPECT_EQ(newest(), "a\r\n@1,0");   // within the spacing
    frameAt(now + TTextBoardEngine::kSnapshotSpacingMs + 1);
    EXPECT_EQ(newest(), "a\r\nb\r\n@1,1");
    // Only the newest current state is kept, and it is no undo step.
    const auto names = files();
    const auto current = std::count_if(names.begin(), names.end(),
                                       [](const std::string& n) { return EndsWith(n, "_current state.tmp"); });
    EXPECT_EQ(current, 1);
    for (const auto& p : board->arrDoneChanges) EXPECT_FALSE(EndsWith(p, "_current state.tmp")) << p;

    ASSERT_EQ(board->undoChange(), 1);
    EXPECT_EQ(newest().substr(0, newest().find('@')), board->editor->GetText());
    EXPECT_FALSE(FileExists(board->fileNameNotePath()));

    // Saved under a name: the note names the file, the newest state is the saved text.
    type("saved\n");
    ASSERT_EQ(board->writeToFile(dir + "/s.lua", 0), 1);
    EXPECT_EQ(fileBytes(board->fileNameNotePath()), dir + "/s.lua");
    EXPECT_EQ(newest().substr(0, newest().find('@')), "saved\r\n");

    EXPECT_GE(board->deleteSnapshots(), 3);
    EXPECT_TRUE(files().empty());
}
