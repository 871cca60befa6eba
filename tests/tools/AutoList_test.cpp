// Word completion over the program's own syntax libraries.
#include "tests/gui/TextRig.h"

#include "gui/TextArea.h"
#include "tools/AutoList.h"
#include "tools/Highlight.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace {

// The syntax libraries as the program loads them, from the embedded resources.
void LoadSyntaxLibraries()
{
    THighlight::Free();
    THighlight::AddBuiltInEntries();
    for (const char* name : kSyntaxLibraries) ASSERT_EQ(THighlight::AddLib(std::string("incbin::res/") + name), 1);
}

class AutoList : public TextRig {
protected:
    TTextAreaPtr area;

    void SetUp() override
    {
        TextRig::SetUp();
        LoadSyntaxLibraries();
    }
    void TearDown() override
    {
        THighlight::Free();
        HighlightLineFlags.clear();
        TAutoList::lastResult.clear();
        TextRig::TearDown();
    }

    // A focused area holding the lines; "|" in the last line marks the caret.
    void Edit(std::vector<std::string> lines)
    {
        std::string& last = lines.back();
        const size_t caret = last.find('|');
        ASSERT_NE(caret, std::string::npos);
        last.erase(caret, 1);
        area = TTextArea::Create(ContentOf(lines), 0, 0, 400, 300);
        area->clicked = 1;
        area->pos1 = {int(caret), int(lines.size()) - 1};
        area->pos2 = {-1, -1};
        THighlight::SearchFunctions(*area);
    }

    static std::vector<std::string> Names(const std::vector<THighlightPtr>& entries)
    {
        std::vector<std::string> out;
        for (const THighlightPtr& e : entries) out.push_back(e->cmd);
        return out;
    }
    static THighlightPtr Entry(const std::string& name)
    {
        for (const THighlightPtr& e : HighlightEntries)
            if (e->cmd == name) return e;
        return nullptr;
    }
};

TEST_F(AutoList, CandidatesForTheWordAtTheCaret)
{
    const std::vector<std::string> string = {"string.byte", "string.char",  "string.dump",    "string.find",
                                             "string.format", "string.gmatch", "string.gsub", "string.len",
                                             "string.lower", "string.match", "string.rep",   "string.reverse",
                                             "string.sub",  "string.upper"};
    const std::vector<std::string> setM = {"setMenuName", "setMenuCaption", "setMenuKind",
                                           "setMenuIcon", "setMouseSensitive", "setmetatable"};
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> want;
    } cases[] = {
        {{"pr|"}, {"print"}},
        {{"  x = PR|"}, {"print"}},                 // any letter case, after a blank
        {{"p|"}, {}},                               // one letter offers nothing
        {{"print|"}, {}},                           // the only candidate is typed out
        {{"setMenuName|"}, {}},                     // ... also a mixed-case one, as a completion leaves it
        {{"setmenuname|"}, {"setMenuName"}},        // in another case it is offered (accepting mends it)
        {{"setm|"}, setM},                          // a longer list keeps its order
        {{"-- pr|"}, {}},                           // in a comment
        {{"x = 1 -- pr|"}, {}},
        {{"--[[ notes", "pr|"}, {}},                // inside a block comment
        {{"x = 1 --[==[ notes", "  ]] pr|"}, {}},   // the line starts in the block
        {{"--[[ notes", "]]", "pr|"}, {"print"}},   // after the block
        {{"x = \"abc pr|"}, {}},                    // inside an unclosed string: the word before the quote
        {{"x = pr\"abc|"}, {"print"}},
        {{"s = \"a\"..st|"}, {}},                   // ".." does not separate: "..st" is the word
        {{"s = \"a\" .. st|"}, string},
        {{"y = math.ab|"}, {"math.abs"}},           // a library name, a dot and the start form one word
        {{"f(pr|"}, {"print"}},
        {{"prx|"}, {}},
        {{"function myFunc()", "end", "myf|"}, {"myFunc"}}, // the script's own functions
    };
    for (const Case& c : cases) {
        Edit(c.lines);
        SCOPED_TRACE(c.lines.back());
        EXPECT_EQ(Names(TAutoList::Get(*area)), c.want);
        EXPECT_EQ(Names(TAutoList::lastResult), c.want);
    }
}

TEST_F(AutoList, NothingWithoutFocusOrWithASelection)
{
    struct Case {
        const char* what;
        std::function<void(TTextArea&)> change;
    } cases[] = {
        {"not focused", [](TTextArea& a) { a.clicked = 0; }},
        {"selection", [](TTextArea& a) { a.pos2 = {0, 0}; }},
        {"read only", [](TTextArea& a) { a.editable = 0; }},
        {"disabled", [](TTextArea& a) { a.Disable(); }},
        {"no caret", [](TTextArea& a) { a.pos1 = {-1, -1}; }},
        {"caret below the text", [](TTextArea& a) { a.pos1 = {2, 5}; }},
    };
    for (const Case& c : cases) {
        Edit({"pr|"});
        c.change(*area);
        EXPECT_TRUE(TAutoList::Get(*area).empty()) << c.what;
    }
}

TEST_F(AutoList, CompleteReplacesTheWholeWord)
{
    struct Case {
        std::string line; // "|" marks the caret
        std::string name;
        std::string want;
        int caret;
    } cases[] = {
        {"pri|nt", "print", "print", 5},                  // the rest of the word goes too
        {"pri|", "print", "print", 5},
        {"PRI|", "print", "print", 5},                    // the stored letter case
        {"x = setm|(1)", "setMenuIcon", "x = setMenuIcon(1)", 15},
        {"a = math.ab|s + 1", "math.abs", "a = math.abs + 1", 12},
        {"  pr|  -- note", "print", "  print  -- note", 7},
        {"q = xy|", "print", "q = print", 9},             // a name without the typed part: caret after it
        {"x = |", "print", "x = print", 9},               // nothing typed: inserted at the caret
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Edit({c.line});
        area->event = 0;
        ASSERT_TRUE(Entry(c.name));
        EXPECT_EQ(TAutoList::Complete(*area, *Entry(c.name)), 0);
        EXPECT_EQ(Lines(*area->Content()), std::vector<std::string>{c.want});
        EXPECT_EQ(area->pos1, (TTextPos{c.caret, 0}));
        EXPECT_FALSE(area->textIsSelected());
        EXPECT_EQ(area->event, TTextArea::kEventCompleted);
        EXPECT_EQ(area->clicked, 1);
    }
}

TEST_F(AutoList, AfterACompletionTheNameIsNotOfferedAgain)
{
    Edit({"setMenuN|"});
    std::vector<THighlightPtr> offered = TAutoList::Get(*area);
    ASSERT_EQ(Names(offered), std::vector<std::string>{"setMenuName"});
    TAutoList::Complete(*area, *offered[0]);
    EXPECT_EQ(Lines(*area->Content()), std::vector<std::string>{"setMenuName"});
    EXPECT_TRUE(TAutoList::Get(*area).empty());
}

TEST_F(AutoList, CompleteAtAnEmptyLineChangesNothing)
{
    Edit({"|"});
    TAutoList::Complete(*area, *Entry("print"));
    EXPECT_EQ(Lines(*area->Content()), std::vector<std::string>{""});
    EXPECT_EQ(area->event, 0);
}

} // namespace
