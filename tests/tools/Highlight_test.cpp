/*
 * Tests the script highlighter held in global state: THighlight loads colour libraries into
 * HighlightEntries and SyntaxLibList, colours text lines into runs, and scans a whole content for
 * declared functions. Each library file starts with a header of a colour and an op value, followed
 * by lines that alternate between a command and its help text. HighlightScriptLine takes the state
 * at the start of a line as a flag and returns the state after it, so a long comment can carry
 * over from one line to the next. SearchFunctions adds user functions as entries and records each
 * line's starting state in HighlightLineFlags. Runs reduces a line to comparable strings.
 */
#include "tests/gui/TextRig.h"

#include "platform/DebugLog.h"
#include "tools/Highlight.h"
#include "tests/support/Scratch.h"

#include <fstream>

namespace {

class Highlight : public TextRig {
protected:
    void SetUp() override
    {
        // Every test starts from the same state: entries are freed, the built-in entries are
        // added, every embedded library is loaded (each must report 1), and the line flags are
        // cleared.
        TextRig::SetUp();
        THighlight::Free();
        THighlight::AddBuiltInEntries();
        for (const char* name : kSyntaxLibraries) ASSERT_EQ(THighlight::AddLib(std::string("incbin::res/") + name), 1);
        HighlightLineFlags.clear();
    }
    void TearDown() override
    {
        THighlight::Free();
        HighlightLineFlags.clear();
        TextRig::TearDown();
    }
    static std::string Path(const std::string& name) { return ScratchFile(name); }
    static void WriteFile(const std::string& name, const std::string& bytes)
    {
        // Writes in binary mode, so \r\n line ends reach the loader unchanged.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
};

// A line's runs as "text|r,g,b|alpha".
std::vector<std::string> Runs(const TTextLine& line)
{
    std::vector<std::string> out;
    // Non-text items are skipped. The alpha is printed with %g, so -1 prints as "-1" and 0.75 as
    // "0.75", matching the constants below.
    for (const TLineItem& item : line.list) {
        const TText* t = item.AsText();
        if (!t) continue;
        char a[16];
        std::snprintf(a, sizeof a, "%g", double(t->a));
        out.push_back(t->txt + "|" + std::to_string(t->r) + "," + std::to_string(t->g) + "," + std::to_string(t->b) +
                      "|" + a);
    }
    return out;
}

// Each constant is the colour and alpha suffix a run of that kind carries; only comments have an
// alpha other than -1.
const std::string P = "|0,0,0|-1";         // plain code
const std::string K = "|0,0,120|-1";       // keywords and Lua functions
const std::string O = "|0,120,120|-1";     // operators
const std::string S = "|0,100,0|-1";       // strings and their quotes
const std::string C = "|100,100,100|0.75"; // comments
const std::string D = "|50,50,0|-1";       // digits
const std::string A = "|255,140,120|-1";   // apostrophes

TEST_F(Highlight, LinesBecomeColouredRuns)
{
    struct Case {
        std::string text;
        int flag;
        std::vector<std::string> runs;
        int newFlag;
    };
    // flag is the state before the line and newFlag the state after it. It is 1 in plain code, 0
    // inside a --[[ comment, and -2 inside a --[==[ comment, which only ]==] ends, not ]]. "endx"
    // stays a plain word while a lone "end" is a keyword, and an unclosed string stays a string to
    // the end of the line.
    const std::vector<Case> cases = {
        {"x = \"a--b\" -- note", 1, {"x " + P, "=" + O, " " + P, "\"a--b\"" + S, " " + P, "-- note" + C}, 1},
        {"s = \"abc", 1, {"s " + P, "=" + O, " " + P, "\"abc" + S}, 1},
        {"endx(end) end", 1, {"endx" + P, "(" + O, "end" + K, ")" + O, " " + P, "end" + K}, 1},
        {"12 x1", 1, {"12" + D, " x1" + P}, 1},
        {"string.format(x)", 1, {"string" + K, "." + O, "format" + K, "(" + O, "x" + P, ")" + O}, 1},
        {"return", 1, {"return" + K}, 1},
        {"print'x'", 1, {"print" + K, "'" + A, "x" + P, "'" + A}, 1},
        {"--[[ start", 1, {"--[[ start" + C}, 0},
        {"inside", 0, {"inside" + C}, 0},
        {"done ]] x = 1", 0, {"done ]]" + C, " x " + P, "=" + O, " " + P, "1" + D}, 1},
        {"a --[[ b ]] c -- d", 1, {"a " + P, "--[[ b ]]" + C, " c " + P, "-- d" + C}, 1},
        {"--[==[ a ]] b", 1, {"--[==[ a ]] b" + C}, -2},
        {"c ]==] end", -2, {"c ]==]" + C, " " + P, "end" + K}, 1},
        {"--[ todo", 1, {"--[ todo" + C}, 1},
        {"\"--[[\" x", 1, {"\"--[[\"" + S, " x" + P}, 1},
        {"", 0, {C.substr(0)}, 0},
    };
    for (const Case& c : cases) {
        TTextLinePtr line = TTextLine::Create();
        line->AddString(c.text);
        const int flag = THighlight::HighlightScriptLine(*line, c.text, c.flag);
        std::vector<std::string> expect = c.runs;
        // An empty line with flag 0 yields one comment-coloured run of empty text.
        if (c.text.empty()) expect = {C};
        EXPECT_EQ(Runs(*line), expect) << c.text;
        EXPECT_EQ(flag, c.newFlag) << c.text;
        // Colouring only splits the line into runs, so its text is unchanged.
        EXPECT_EQ(line->ToString(), c.text);
    }
}

TEST_F(Highlight, SearchFunctionsFindsDeclaredFunctionsAndLineStates)
{
    TContentPtr c = ContentOf({"function foo (a, b)", "x = function (a)", "f(function (q) end)", "function print(x)",
                               "--[[", "function hidden(z)", "]]", "", "local function bar(c) -- function no(d)"});
    // Only named declarations are added, namely foo and bar. The anonymous functions, print, the
    // function inside the long comment and the one after -- are left out.
    THighlight::SearchFunctions(*c);
    std::vector<std::string> names;
    for (const THighlightPtr& e : UserFunctionEntries) {
        names.push_back(e->cmd);
        EXPECT_EQ(e->lib, "User function");
        EXPECT_EQ(e->col, (std::array<int, 3>{0, 0, 100}));
        EXPECT_EQ(e->op, 2);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"foo", "bar"}));
    EXPECT_EQ(UserFunctionEntries[0]->help, (std::vector<std::string>{"(a, b)"}));
    // HighlightLineFlags holds each line's starting state: 0 for the two lines after --[[, up to
    // and including the line with ]].
    EXPECT_EQ(HighlightLineFlags, (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 1, 1}));
    // User entries are also appended to HighlightEntries, which is what makes foo coloured.
    EXPECT_EQ(HighlightEntries.back(), UserFunctionEntries.back());

    // The user's function is coloured like a word.
    TTextLinePtr call = TTextLine::Create();
    THighlight::HighlightScriptLine(*call, "foo(1)", 1);
    EXPECT_EQ(Runs(*call)[0], "foo|0,0,100|-1");

    // A new search replaces the entries; FreeUserFuncs removes them.
    const size_t before = HighlightEntries.size();
    // A second search replaces the two user entries instead of adding two more.
    THighlight::SearchFunctions(*c);
    EXPECT_EQ(HighlightEntries.size(), before);
    THighlight::FreeUserFuncs();
    EXPECT_EQ(HighlightEntries.size(), before - 2);
    EXPECT_TRUE(UserFunctionEntries.empty());
    THighlight::HighlightScriptLine(*call, "foo(1)", 1);
    EXPECT_EQ(Runs(*call)[0], "foo" + P);
}

TEST_F(Highlight, FastPassRedoesOnlyChangedLines)
{
    TContentPtr c = ContentOf({"end", "end"});
    THighlight::SearchFunctions(*c);
    c->LineList[1]->changed = 0;
    THighlight::HighlightScriptFast(*c);
    EXPECT_EQ(Runs(*c->LineList[0]), (std::vector<std::string>{"end" + K}));
    EXPECT_EQ(Items(c->LineList[1]->list), "[end]");
    EXPECT_EQ(c->LineList[0]->changed, 0);
    THighlight::HighlightScript(*c, 1, 20);
    EXPECT_EQ(Runs(*c->LineList[1]), (std::vector<std::string>{"end" + K}));
}

TEST_F(Highlight, AnEntryWithoutTextColoursNothing)
{
    // Entries with empty command text, whatever their op value, match nothing.
    THighlight::AddCommand("", {1, 2, 3}, 2, {}, "", 0, 0);
    THighlight::AddCommand("", {1, 2, 3}, 1, {}, "", 0, 0);
    TTextLinePtr line = TTextLine::Create();
    EXPECT_EQ(THighlight::HighlightScriptLine(*line, "a b", 1), 1);
    EXPECT_EQ(Runs(*line), (std::vector<std::string>{"a b" + P}));
}

TEST_F(Highlight, ABadLibraryIsLoggedOnce)
{
    TLog log;
    SetCurrentLog(&log);
    THighlight::Free();
    // The colour has two values instead of three, so the library is refused.
    WriteFile("bad.lib", "[color=1,2][op=2]\r\nfoo\r\n(a)\r\n");
    EXPECT_EQ(THighlight::AddLib(Path("bad.lib")), 0);
    EXPECT_EQ(THighlight::AddLib(Path("missing.lib")), 0);
    SetCurrentLog(nullptr);
    EXPECT_TRUE(HighlightEntries.empty());
    EXPECT_TRUE(SyntaxLibList.empty());
    size_t lines = 0;
    for (char c : log.debugData) lines += c == '\n';
    // Each failed library leaves exactly one log line.
    EXPECT_EQ(lines, 2u);
    EXPECT_NE(log.debugData.find("bad.lib"), std::string::npos);
    EXPECT_NE(log.debugData.find("missing.lib"), std::string::npos);
}

TEST_F(Highlight, BoundaryCharacters)
{
    EXPECT_EQ(THighlight::isCharExtraordinary("("), 1);
    EXPECT_EQ(THighlight::isCharExtraordinary(" "), 1);
    EXPECT_EQ(THighlight::isCharExtraordinary("\""), 1);
    EXPECT_EQ(THighlight::isCharExtraordinary("a"), 0);
    EXPECT_EQ(THighlight::isCharExtraordinary("1"), 0);
    // GetSpaces repeats the text the given number of times: 3 and "ab" give "ababab".
    EXPECT_EQ(THighlight::GetSpaces(3, "ab"), "ababab");
}

TEST_F(Highlight, LibraryHeaders)
{
    struct Case {
        std::string header;
        bool added;
        std::array<int, 3> col;
        int op;
    };
    // A header must be exactly two bracketed groups, each containing '='. The first holds three
    // integers and the second one integer; anything else, an empty header included, adds nothing.
    const Case cases[] = {
        {"[color=0,0,120][op=2]", true, {0, 0, 120}, 2},
        {"[a=1,2,3][b=1]", true, {1, 2, 3}, 1}, // the key names play no part
        {"[color=0,0][op=2]", false, {}, 0},
        {"[color=0,0,1,2][op=2]", false, {}, 0},
        {"[color=0,0,120][op2]", false, {}, 0},
        {"[color0,0,120][op=2]", false, {}, 0},
        {"[color=0,0,120][op=2][x=1]", false, {}, 0},
        {"[color=0,x,120][op=2]", false, {}, 0},
        {"", false, {}, 0},
    };
    for (const Case& c : cases) {
        THighlight::Free();
        WriteFile("h.lib", c.header + "\r\nfoo\r\n(a)~nHelp\r\n");
        EXPECT_EQ(THighlight::AddLib(Path("h.lib")), c.added ? 1 : 0) << c.header;
        ASSERT_EQ(HighlightEntries.size(), c.added ? 1u : 0u) << c.header;
        ASSERT_EQ(SyntaxLibList.size(), c.added ? 1u : 0u);
        if (!c.added) continue;
        EXPECT_EQ(HighlightEntries[0]->col, c.col);
        EXPECT_EQ(HighlightEntries[0]->op, c.op);
        EXPECT_EQ(SyntaxLibList[0]->Name, "h.lib");
    }
    THighlight::Free();
    EXPECT_EQ(THighlight::AddLib(Path("no-such.lib")), 0);
    EXPECT_TRUE(HighlightEntries.empty());
}

TEST_F(Highlight, LibraryBodies)
{
    THighlight::Free();
    // Both \n and \r\n end lines, and lines alternate between command and help text. "~n" splits
    // help lines, the whitespace-only command " " is kept, and a final command with no help line
    // gets one empty help entry.
    WriteFile("b.lib", "[c=1,2,3][o=1]\nfoo\n(a)~nFirst~nSecond\r\n \r\nblank\r\nlast");
    ASSERT_EQ(THighlight::AddLib(Path("b.lib")), 1);
    ASSERT_EQ(HighlightEntries.size(), 3u);
    EXPECT_EQ(HighlightEntries[0]->help, (std::vector<std::string>{"(a)", "First", "Second"}));
    EXPECT_EQ(HighlightEntries[1]->cmd, " ");
    EXPECT_EQ(HighlightEntries[2]->cmd, "last");
    EXPECT_EQ(HighlightEntries[2]->help, (std::vector<std::string>{""}));
    // SyntaxLibList keeps the raw help text, ~n markers included.
    EXPECT_EQ(SyntaxLibList[0]->commands[1][0], "(a)~nFirst~nSecond");
}

TEST_F(Highlight, EmbeddedLibrariesHoldTheirCommands)
{
    std::vector<std::pair<std::string, size_t>> counts;
    // commands[0] holds each library's command names and commands[1] their help texts.
    for (const TLibPtr& l : SyntaxLibList) counts.emplace_back(l->Name, l->commands[0].size());
    EXPECT_EQ(counts, (std::vector<std::pair<std::string, size_t>>{
                          {"quorvex.lib", 28}, {"callback.lib", 6}, {"basicfunctions.lib", 27},
                          {"coroutinemanipulation.lib", 6}, {"debuglibrary.lib", 14}, {"keywords.lib", 21},
                          {"mathematicalfunctions.lib", 30}, {"modules.lib", 9}, {"operatingsystem.lib", 11},
                          {"stringmanipulation.lib", 14}, {"tablemanipulation.lib", 5}, {"operators.lib", 22}}));
    for (const TLibPtr& l : SyntaxLibList)
        for (const std::string& help : l->commands[1]) EXPECT_NE(help.find("~n"), std::string::npos) << l->Name;
    // Sorting groups by colour in order of first appearance, names sorted inside.
    TLib::Sort();
    std::vector<std::string> names;
    for (const TLibPtr& l : SyntaxLibList) names.push_back(l->Name);
    EXPECT_EQ(names.front(), "quorvex.lib");
    EXPECT_EQ(names[2], "basicfunctions.lib");
    EXPECT_EQ(names.back(), "operators.lib");
}

} // namespace
