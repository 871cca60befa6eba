// Syntax libraries and the highlighting of Lua source in the script editor.
//
// A syntax library (TLib) is read from a .lib file: a header line
// "[color=R,G,B][op=N]", then pairs of lines, a command and its help line
// (the signature, "~n", description lines separated by "~n"). Every command
// becomes a highlight entry (THighlight) in HighlightEntries; the functions
// declared in the script become entries of their own (UserFunctionEntries).
//
// Entry classes (op): 0 a character coloured wherever it occurs (the double
// quote, the apostrophe); 1 an operator, coloured wherever it occurs, which
// also ends words (the blank " " only ends words); 2 a word, coloured where
// both its ends are word ends; 3 a word that also takes class-3 entries as
// its ends (the digits, so every digit of a number is coloured).
//
// Comments follow Lua: "--" comments out the rest of the line, unless a long
// bracket follows it ("--[[", "--[==["), which opens a block comment closed
// by the matching "]]" or "]==]". Strings are text between double quotes.
//
// HighlightLineFlags holds the state at the start of each line: 1 the line
// starts in code, 0 or below it starts inside a block comment whose bracket
// has -flag "=" signs. Lines are Latin-1 like all rich text.
//
// The highlighter belongs to the script editor: every editor sets it up when
// it is made (THighlight::LoadOnce), with the syntax libraries the program
// ships among its resources.
#pragma once

#include "gui/Content.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class TTextArea;

class TLib;
using TLibPtr = std::shared_ptr<TLib>;

class TLib {
public:
    std::string Name; // the file name, for example "keywords.lib"
    std::array<int, 3> col{};
    int op = 2;
    // [0] the commands, [1] their help lines as written, in file order.
    std::array<std::vector<std::string>, 2> commands;

    // A new library, appended to SyntaxLibList.
    static TLibPtr Create(const std::string& name, int r, int g, int b, int op);
    int AddCommand(const std::string& cmd, const std::string& help);
    // Adds every .lib file of a folder, then sorts the libraries.
    static int ReadIn(const std::string& folder);
    // Groups SyntaxLibList by colour (groups in order of first appearance),
    // each group sorted by name.
    static int Sort();
    static int _Compare(const TLib* a, const TLib* b);
};

struct THighlight;
using THighlightPtr = std::shared_ptr<THighlight>;

struct THighlight {
    std::string cmd;
    std::array<int, 3> col{};
    int op = 2;
    std::vector<std::string> help; // [0] the signature, then description lines
    std::string lib;               // library name; "User function"; "" for built-in entries
    int isvar = 0;

    // Reads a .lib file (a missing or malformed one is logged and adds
    // nothing). Returns 1 when the library was added, else 0.
    static int AddLib(const std::string& path);
    static THighlightPtr AddCommand(const std::string& cmd, const std::array<int, 3>& col, int op,
                                    std::vector<std::string> help, const std::string& lib, int userFunction,
                                    int isvar);
    // The built-in entries: the double quote, the apostrophe, the digits.
    static int AddBuiltInEntries();
    // Sets the highlighter up when it holds no entry (at first, or after
    // Free): sets the syntax colours, adds the built-in entries, then the
    // syntax libraries kSyntaxLibraries read from folder in that order.
    // Returns 1 when it set up, 0 when entries were there already.
    static int LoadOnce(const std::string& folder);
    // Empties HighlightEntries, UserFunctionEntries and SyntaxLibList.
    static int Free();
    static int FreeUserFuncs();
    // Recomputes HighlightLineFlags and the user functions of the text.
    static int SearchFunctions(TContent& content);
    static int SearchFunctions(TTextArea& area);
    // Re-highlights every line whose changed flag is set and clears it.
    static int HighlightScriptFast(TContent& content);
    static int HighlightScriptFast(TTextArea& area);
    // Highlights lines first .. first + count - 1.
    static int HighlightScript(TContent& content, int first, int count);
    static int HighlightScript(TTextArea& area, int first, int count);
    // The line's characters (runs and strings).
    static std::string getLineText(const TTextLine& line);
    // Rebuilds the line as coloured runs of text, which starts in the state
    // flag; returns the state at the line's end.
    static int HighlightScriptLine(TTextLine& line, const std::string& text, int flag);
    // The state at the end of a line of text that starts in state flag.
    static int LineEndFlag(const std::string& text, int flag);
    // s repeated n times.
    static std::string GetSpaces(int n, const std::string& s);
    // 1 when c is the command of a class-0 or class-1 entry (it ends words).
    static int isCharExtraordinary(const std::string& c);
};

// Line states of HighlightLineFlags.
inline bool InBlockComment(int flag) { return flag <= 0; }

// The syntax libraries the program ships, in the order they are read.
extern const std::array<const char*, 12> kSyntaxLibraries;
// Colours of plain code, comments, strings and the script's own functions.
extern std::array<int, 3> SyntaxColorString, SyntaxColorComment, SyntaxColorDefault, SyntaxColorUserFunction;

extern std::vector<TLibPtr> SyntaxLibList;
extern std::vector<THighlightPtr> HighlightEntries;
extern std::vector<THighlightPtr> UserFunctionEntries;
extern std::vector<int> HighlightLineFlags;
