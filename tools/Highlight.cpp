/*
 * Colours the lines of a script editor and keeps the syntax entries the colouring uses: built-in
 * entries plus entries read from ".lib" files (a header, then command and help line pairs),
 * collected in HighlightEntries and grouped by TLib in SyntaxLibList. ScanLine classifies each
 * character as code, quote, string or comment and returns a per-line state, 1 for plain code or
 * the negated level of an open block comment. SearchFunctions must run first on a text: it records
 * each line's start state in HighlightLineFlags and adds one class-2 entry per declared function
 * name. HighlightScriptLine then paints a line from that state, using a TEntryIndex that is
 * rebuilt lazily whenever the entry list changes.
 */
#include "tools/Highlight.h"

#include "gui/TextArea.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "platform/TextCase.h"
#include "platform/TextCodec.h"
#include "platform/TextHelpers.h"

#include <algorithm>
#include <unordered_set>

// The libraries LoadOnce reads from its folder, in this order; entries added later colour over
// earlier ones, so the order sets priority where two libraries match the same text.
const std::array<const char*, 12> kSyntaxLibraries = {
    "quorvex.lib",          "callback.lib",           "basicfunctions.lib",        "coroutinemanipulation.lib",
    "debuglibrary.lib",     "keywords.lib",           "mathematicalfunctions.lib", "modules.lib",
    "operatingsystem.lib",  "stringmanipulation.lib", "tablemanipulation.lib",     "operators.lib",
};
// Colours for strings, comments, plain code and found user functions; LoadOnce puts these same
// values back each time it loads.
std::array<int, 3> SyntaxColorString{0, 100, 0}, SyntaxColorComment{100, 100, 100}, SyntaxColorDefault{0, 0, 0},
    SyntaxColorUserFunction{0, 0, 100};

std::vector<TLibPtr> SyntaxLibList;
std::vector<THighlightPtr> HighlightEntries;
std::vector<THighlightPtr> UserFunctionEntries;
std::vector<int> HighlightLineFlags;

namespace {
// The library name given to the entries SearchFunctions adds.
const char* const kUserFunction = "User function";
uint64_t g_entriesVersion = 1; // changes with every change of HighlightEntries

// ---- line scanning -------------------------------------------------------------------------

// What a character of a line is.
enum TCharKind : uint8_t { K_CODE, K_QUOTE, K_STRING, K_COMMENT };

// Length of a long bracket "[", "=" x level, "[" (or "]" ... "]" when close)
// at text[i], with its level; 0 when there is none.
size_t LongBracket(const std::string& text, size_t i, char edge, int& level)
{
    // Example: at "[==[" the loop stops at the third character, so level is 2 and the length is 4.
    if (i >= text.size() || text[i] != edge) return 0;
    size_t j = i + 1;
    while (j < text.size() && text[j] == '=') ++j;
    if (j >= text.size() || text[j] != edge) return 0;
    level = int(j - i - 1);
    return j - i + 1;
}

// End (one past) of the closing bracket of a level-level block comment at or
// after from; npos when the line has none.
size_t FindClose(const std::string& text, size_t from, int level)
{
    // Every ']' is tried, because one with the wrong number of '=' signs, such as "]=]" inside a
    // level-2 comment, does not close it and the search goes on.
    for (size_t i = text.find(']', from); i != std::string::npos; i = text.find(']', i + 1)) {
        int l = -1;
        const size_t n = LongBracket(text, i, ']', l);
        if (n && l == level) return i + n;
    }
    return std::string::npos;
}

// Classifies every character of the line; returns the state at its end.
int ScanLine(const std::string& text, int flag, std::vector<uint8_t>* kinds)
{
    // A block comment of level L is carried as the state -L, so level 0 gives 0, and 1 stands for
    // plain code. Strings never carry over to the next line.
    const size_t n = text.size();
    if (kinds) kinds->assign(n, K_CODE);
    auto mark = [&](size_t from, size_t to, TCharKind k) {
        if (kinds) std::fill(kinds->begin() + long(from), kinds->begin() + long(std::min(to, n)), k);
    };
    size_t i = 0;
    while (i < n) {
        // Inside a block comment only the matching closing bracket counts: quotes and "--" are
        // skipped.
        if (InBlockComment(flag)) {
            const size_t end = FindClose(text, i, -flag);
            if (end == std::string::npos) {
                mark(i, n, K_COMMENT);
                return flag;
            }
            mark(i, end, K_COMMENT);
            i = end;
            // After the close, the rest of the line is scanned again as plain code.
            flag = 1;
            continue;
        }
        const char c = text[i];
        if (c == '"') {
            const size_t close = text.find('"', i + 1);
            const size_t end = close == std::string::npos ? n : close;
            mark(i, i + 1, K_QUOTE);
            mark(i + 1, end, K_STRING);
            if (close != std::string::npos) mark(close, close + 1, K_QUOTE);
            // An unmatched quote turns the rest of the line into string; i becomes n + 1, which
            // ends the loop.
            i = end + 1;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            int level = 0;
            // "--" followed by a long bracket opens a block comment; without one, the rest of the
            // line is a comment and the next line starts as code.
            const size_t open = LongBracket(text, i + 2, '[', level);
            if (!open) {
                mark(i, n, K_COMMENT);
                return 1;
            }
            mark(i, i + 2 + open, K_COMMENT);
            i += 2 + open;
            // The next pass through the loop takes the block-comment branch and looks for the
            // close on this same line.
            flag = -level;
        } else {
            ++i;
        }
    }
    return flag;
}

// ---- entry index -----------------------------------------------------------------------------

struct TStyle {
    int r, g, b;
    float a;
    bool operator==(const TStyle& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// HighlightEntries arranged for the line highlighter, rebuilt when they change.
struct TEntryIndex {
    // Starts at 0 while g_entriesVersion starts at 1, so the first call to Index builds.
    uint64_t version = 0;
    // Single-character entries of class 0 or 1 act as word ends, for example "(" or "+" when a
    // library lists them.
    std::array<bool, 256> boundary{}; // characters that end words
    std::array<bool, 256> class3{};   // characters that are class-3 entries
    // Entries by first character: words (class 2), the others (1 and 3).
    std::array<std::vector<int>, 256> words, others;
    std::vector<int> class0;
    std::vector<int> style; // palette index per entry
    // Each entry takes the first palette index with the same colour, so an entry coloured like
    // plain code or like strings shares index 0 or 2. The comment style has alpha 0.75 and is
    // never shared.
    std::vector<TStyle> palette; // 0 plain code, 1 comment, 2 string, then the entries' colours

    int StyleOf(const TStyle& s)
    {
        for (size_t i = 0; i < palette.size(); ++i)
            if (palette[i] == s) return int(i);
        palette.push_back(s);
        return int(palette.size()) - 1;
    }

    void Build()
    {
        *this = TEntryIndex();
        version = g_entriesVersion;
        // Alpha -1 marks every style except the comment style.
        palette = {{SyntaxColorDefault[0], SyntaxColorDefault[1], SyntaxColorDefault[2], -1},
                   {SyntaxColorComment[0], SyntaxColorComment[1], SyntaxColorComment[2], 0.75f},
                   {SyntaxColorString[0], SyntaxColorString[1], SyntaxColorString[2], -1}};
        style.resize(HighlightEntries.size());
        for (size_t i = 0; i < HighlightEntries.size(); ++i) {
            const THighlight& e = *HighlightEntries[i];
            style[i] = StyleOf({e.col[0], e.col[1], e.col[2], -1});
            if (e.cmd.empty()) continue; // would match everywhere
            const auto first = static_cast<unsigned char>(e.cmd[0]);
            // Only single characters become word ends or class-3 neighbours. Longer class 0, 1 or
            // 3 entries are still matched, but they never end a word.
            if ((e.op == 0 || e.op == 1) && e.cmd.size() == 1) boundary[first] = true;
            if (e.op == 3 && e.cmd.size() == 1) class3[first] = true;
            // Class 0 matches anywhere, class 2 only as a whole word, class 1 at any position;
            // class 3 needs ends (or class-3 characters) on both sides. A class-1 " " entry is
            // only a word end and never a match of its own.
            if (e.op == 0) class0.push_back(int(i));
            else if (e.op == 2) words[first].push_back(int(i));
            else if ((e.op == 1 && e.cmd != " ") || e.op == 3) others[first].push_back(int(i));
        }
    }
};

TEntryIndex& Index()
{
    static TEntryIndex index;
    // Each entry change bumps the version, so the next call rebuilds the whole index from
    // HighlightEntries.
    if (index.version != g_entriesVersion) index.Build();
    return index;
}

// To be called after every change to HighlightEntries; otherwise Index keeps serving stale
// positions.
void EntriesChanged() { ++g_entriesVersion; }

// A match of an entry on a line.
struct TMatch {
    int entry;
    int pos, len;
};

// Reused between lines.
struct TLineWork {
    std::vector<uint8_t> kinds;
    std::vector<int> styles;
    std::vector<TMatch> matches;
    std::string words; // the text as the word search sees it
};

TLineWork& Work()
{
    // One shared set of buffers, so one HighlightScriptLine call has to finish before the next
    // begins.
    static TLineWork w;
    return w;
}

bool ContainsAt(const std::string& s, size_t pos, const std::string& sub)
{
    return pos + sub.size() <= s.size() && s.compare(pos, sub.size(), sub) == 0;
}

// The text without its double-quoted parts (an unmatched quote drops the rest).
std::string WithoutQuoted(const std::string& text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t q = text.find('"', i);
        if (q == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        out.append(text, i, q - i);
        const size_t close = text.find('"', q + 1);
        if (close == std::string::npos) break;
        i = close + 1;
    }
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The user function a line declares: its name and parameter list; false when none.
bool DeclaredFunction(const std::string& text, std::string& name, std::string& params)
{
    // A quick check on the raw text, so most lines skip the copy that WithoutQuoted makes.
    if (text.find("function ") == std::string::npos) return false;
    std::string t = WithoutQuoted(text);
    if (size_t cut = t.find("--"); cut != std::string::npos) t.resize(cut);
    const size_t f = t.find("function ");
    if (f == std::string::npos) return false;
    const size_t open = t.find('(', f), close = t.find(')', f);
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    // The name is the last blank-separated word between "function " and "(". Example: "local
    // function obj.run (a, b)" gives name "obj.run" and params "(a, b)". "function(a)" has no
    // "function " and is rejected. "x = function (a)" leaves no word there and gives false.
    const size_t limit = f + 9; // not into "function "
    size_t end = open;
    while (end > limit && IsBlank(t[end - 1])) --end;
    size_t start = end;
    while (start > limit && !IsBlank(t[start - 1])) --start;
    if (start == end) return false; // an anonymous function has no name
    name = t.substr(start, end - start);
    params = t.substr(open, close - open + 1);
    return true;
}

// One number of a header; false when the text is not one integer.
bool ReadNumber(const std::string& text, int& out)
{
    const std::optional<int> value = WholeInteger(text);
    if (value) out = *value;
    return value.has_value();
}

// Reads a header "[color=R,G,B][op=N]"; false when it is malformed.
bool ParseHeader(std::string header, std::array<int, 3>& col, int& op)
{
    // Example: "[color=0,0,255][op=2]" becomes "color=0,0,255]op=2]" and splits into
    // "color=0,0,255", "op=2" and a blank rest. Only the text after each '=' is read, not the key
    // names.
    header.erase(std::remove(header.begin(), header.end(), '['), header.end());
    const std::vector<std::string> parts = SplitText(header, "]");
    if (parts.size() != 3 || parts[2].find_first_not_of(" \t") != std::string::npos) return false;
    const size_t e0 = parts[0].find('='), e1 = parts[1].find('=');
    if (e0 == std::string::npos || e1 == std::string::npos) return false;
    const std::string rgb = parts[0].substr(e0 + 1);
    const std::vector<std::string> c = SplitText(rgb, ",");
    if (c.size() != 3) return false;
    for (size_t n = 0; n < 3; ++n)
        if (!ReadNumber(c[n], col[n])) return false;
    return ReadNumber(parts[1].substr(e1 + 1), op);
}
} // namespace

// ---- libraries ------------------------------------------------------------------------------

TLibPtr TLib::Create(const std::string& name, int r, int g, int b, int op)
{
    auto lib = std::make_shared<TLib>();
    lib->Name = name;
    lib->col = {r, g, b};
    lib->op = op;
    SyntaxLibList.push_back(lib);
    return lib;
}

int TLib::AddCommand(const std::string& cmd, const std::string& help)
{
    commands[0].push_back(cmd);
    commands[1].push_back(help);
    return 0;
}

int TLib::ReadIn(const std::string& folder)
{
    // Every ".lib" file in the folder is added, whatever its case ("X.LIB" too), as long as it is
    // a regular file. Files already loaded by LoadOnce are added again.
    const std::vector<std::string> names = ListDir(folder);
    for (const std::string& name : names) {
        const std::string lower = AsciiLowerCase(name);
        const std::string path = folder + "/" + name;
        if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".lib") == 0 && FileType(path) == FILETYPE_FILE)
            THighlight::AddLib(path);
    }
    return Sort();
}

int TLib::_Compare(const TLib* a, const TLib* b)
{
    if (!a || !b) return 0;
    return a->Name.compare(b->Name);
}

int TLib::Sort()
{
    // Libraries are grouped by colour, the groups in the order their colour first appears, and
    // each group is sorted by name. Example: A(red, "b"), B(blue, "a"), C(red, "a") gives C, A, B.
    // The order of HighlightEntries, and so the colouring priority, stays as it was.
    std::vector<TLibPtr> rest = SyntaxLibList, out;
    while (!rest.empty()) {
        const std::array<int, 3> col = rest.front()->col;
        std::vector<TLibPtr> group, others;
        for (const TLibPtr& l : rest) (l->col == col ? group : others).push_back(l);
        std::stable_sort(group.begin(), group.end(),
                         [](const TLibPtr& a, const TLibPtr& b) { return _Compare(a.get(), b.get()) < 0; });
        out.insert(out.end(), group.begin(), group.end());
        rest = std::move(others);
    }
    SyntaxLibList = std::move(out);
    return 0;
}

// ---- entries ----------------------------------------------------------------------------------

int THighlight::AddLib(const std::string& path)
{
    TBank bytes;
    if (!LoadBank(path, bytes)) {
        DebugLog("Syntax library " + path + " cannot be read");
        return 0;
    }
    // After the header, odd lines are commands and even lines are their help. A last command
    // without a help line gets empty help, and "~n" in a help line splits it into several lines.
    const std::vector<std::string> lines = SplitLines(std::string(bytes.begin(), bytes.end()));
    std::array<int, 3> col{};
    int op = 0;
    if (lines.empty() || !ParseHeader(lines[0], col, op)) {
        DebugLog("Syntax library " + path + " has no valid header");
        return 0;
    }
    const std::string name = StripDir(path);
    TLibPtr lib = TLib::Create(name, col[0], col[1], col[2], op);
    for (size_t i = 1; i < lines.size(); i += 2) {
        const std::string& cmd = lines[i];
        const std::string help = i + 1 < lines.size() ? lines[i + 1] : std::string();
        lib->AddCommand(cmd, help);
        // Every line is kept in the library's own command list, but only non-empty commands become
        // entries, since an empty one would match everywhere.
        if (!cmd.empty()) AddCommand(cmd, col, op, SplitText(help, "~n"), name, 0, 0);
    }
    return 1;
}

THighlightPtr THighlight::AddCommand(const std::string& cmd, const std::array<int, 3>& col, int op,
                                     std::vector<std::string> help, const std::string& lib, int userFunction,
                                     int isvar)
{
    auto e = std::make_shared<THighlight>();
    e->cmd = cmd;
    e->col = col;
    e->op = op;
    e->help = std::move(help);
    e->lib = lib;
    e->isvar = isvar;
    HighlightEntries.push_back(e);
    // User-function entries are also kept apart so FreeUserFuncs can take them out again.
    if (userFunction) UserFunctionEntries.push_back(e);
    EntriesChanged();
    return e;
}

int THighlight::AddBuiltInEntries()
{
    // Class 0, so these quote characters get their colour wherever they stand; ScanLine treats
    // only double quotes as strings, so text between single quotes keeps code colouring.
    AddCommand("\"", {0, 100, 0}, 0, {}, "", 0, 0);
    AddCommand("'", {255, 140, 120}, 0, {}, "", 0, 0);
    // Digits are class 3, each coloured on its own. Example: for "12" at line start, '1' matches
    // because the line start and the next digit count as ends, and '2' because the digit before it
    // and the line end count as ends.
    for (char d = '0'; d <= '9'; ++d) AddCommand(std::string(1, d), {50, 50, 0}, 3, {}, "", 0, 0);
    return 0;
}

int THighlight::LoadOnce(const std::string& folder)
{
    // Loads only when there are no entries yet; Free has to run before a second load. Returns 1
    // only when it loaded.
    if (!HighlightEntries.empty()) return 0;
    SyntaxColorString = {0, 100, 0};
    SyntaxColorComment = {100, 100, 100};
    SyntaxColorDefault = {0, 0, 0};
    SyntaxColorUserFunction = {0, 0, 100};
    AddBuiltInEntries();
    // The built-ins come first, so a library entry for the same text colours over them.
    for (const char* name : kSyntaxLibraries) AddLib(folder + "/" + name);
    return 1;
}

int THighlight::Free()
{
    HighlightEntries.clear();
    UserFunctionEntries.clear();
    SyntaxLibList.clear();
    EntriesChanged();
    return 0;
}

int THighlight::FreeUserFuncs()
{
    if (UserFunctionEntries.empty()) return 0;
    // The set holds raw pointers, so entries are removed by identity: an equal command from a
    // library stays.
    const std::unordered_set<const THighlight*> user = [] {
        std::unordered_set<const THighlight*> s;
        for (const THighlightPtr& e : UserFunctionEntries) s.insert(e.get());
        return s;
    }();
    HighlightEntries.erase(std::remove_if(HighlightEntries.begin(), HighlightEntries.end(),
                                          [&](const THighlightPtr& e) { return user.count(e.get()) > 0; }),
                           HighlightEntries.end());
    UserFunctionEntries.clear();
    EntriesChanged();
    return 0;
}

std::string THighlight::getLineText(const TTextLine& line)
{
    std::string out;
    // Items that are not characters add nothing to the text.
    for (const TLineItem& item : line.list)
        if (const std::string* s = item.Chars()) out += *s;
    return out;
}

std::string THighlight::GetSpaces(int n, const std::string& s)
{
    std::string out;
    // n of 0 or less gives an empty string.
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

int THighlight::isCharExtraordinary(const std::string& c)
{
    if (c.size() != 1) return 0;
    // Answers from the index, so it reflects the entries as they stand now.
    return Index().boundary[static_cast<unsigned char>(c[0])] ? 1 : 0;
}

int THighlight::LineEndFlag(const std::string& text, int flag) { return ScanLine(text, flag, nullptr); }

int THighlight::SearchFunctions(TContent& content)
{
    FreeUserFuncs();
    const size_t n = content.LineList.size();
    // Every element is overwritten in the loop below, so values kept from an earlier run do not
    // matter.
    HighlightLineFlags.resize(n, 0);
    std::unordered_set<std::string> words;
    // Names that already are words, or were declared earlier in the text, are not added again.
    for (const THighlightPtr& e : HighlightEntries)
        if (e->op == 2) words.insert(e->cmd);
    int state = 1;
    std::string text, name, params;
    for (size_t i = 0; i < n; ++i) {
        text.clear();
        for (const TLineItem& item : content.LineList[i]->list)
            if (const std::string* s = item.Chars()) text += *s;
        HighlightLineFlags[i] = state;
        // An empty line cannot change the state, so the scan is skipped and the next line starts
        // with the same state.
        if (text.empty()) continue;
        // A declaration is only looked for on lines that do not start inside a block comment.
        if (!InBlockComment(state) && DeclaredFunction(text, name, params) && words.insert(name).second)
            AddCommand(name, SyntaxColorUserFunction, 2, {params}, kUserFunction, 1, 0);
        state = ScanLine(text, state, nullptr);
    }
    return 0;
}

int THighlight::HighlightScriptLine(TTextLine& line, const std::string& text, int flag)
{
    TEntryIndex& index = Index();
    TLineWork& work = Work();
    const int endFlag = ScanLine(text, flag, &work.kinds);
    const size_t n = text.size();
    const std::vector<uint8_t>& kinds = work.kinds;
    std::vector<int>& st = work.styles;
    // Style indices into index.palette; 0 means plain code.
    st.assign(n, 0);

    // Characters of class 0, then the insides of strings.
    for (int e : index.class0) {
        // Class-0 entries colour even inside strings and comments; the loops below then repaint
        // those parts.
        const std::string& cmd = HighlightEntries[size_t(e)]->cmd;
        for (size_t p = text.find(cmd); p != std::string::npos; p = text.find(cmd, p + cmd.size()))
            for (size_t k = p; k < p + cmd.size(); ++k) st[k] = index.style[size_t(e)];
    }
    // What the word search sees: strings are blanks, comments end the text.
    std::string& w = work.words;
    // Blanking strings keeps words inside them from matching, and '\0' for comments both stops a
    // match there and counts as a word end.
    w.assign(text);
    for (size_t i = 0; i < n; ++i) {
        if (kinds[i] == K_STRING) st[i] = 2;
        if (kinds[i] == K_STRING || kinds[i] == K_QUOTE) w[i] = ' ';
        else if (kinds[i] == K_COMMENT) w[i] = '\0';
    }
    // The line's start and end count as word ends, as do comments and boundary characters.
    auto ends = [&](long i) {
        return i < 0 || size_t(i) >= n || w[size_t(i)] == '\0' || index.boundary[static_cast<unsigned char>(w[size_t(i)])];
    };
    auto ends3 = [&](long i) { return ends(i) || index.class3[static_cast<unsigned char>(w[size_t(i)])]; };
    std::vector<TMatch>& matches = work.matches;
    matches.clear();
    // Occurrences of one entry do not overlap: the search goes on after a match.
    auto after = [&](int e, int p) {
        // Searches backwards for the latest match of the same entry, so another match of that
        // entry may not start inside it.
        for (auto it = matches.rbegin(); it != matches.rend(); ++it)
            if (it->entry == e) return p >= it->pos + it->len;
        return true;
    };
    for (size_t p = 0; p < n; ++p) {
        const auto c = static_cast<unsigned char>(w[p]);
        if (c == 0) continue;
        // A word is only tried where the previous character ends a word, and it must also be
        // followed by an end.
        if (ends(long(p) - 1))
            for (int e : index.words[c]) {
                const std::string& cmd = HighlightEntries[size_t(e)]->cmd;
                if (ContainsAt(w, p, cmd) && ends(long(p + cmd.size())) && after(e, int(p)))
                    matches.push_back({e, int(p), int(cmd.size())});
            }
        for (int e : index.others[c]) {
            const THighlight& h = *HighlightEntries[size_t(e)];
            if (!ContainsAt(w, p, h.cmd) || !after(e, int(p))) continue;
            // Example: in "x12", '1' is not matched because 'x' is neither an end nor a class-3
            // character.
            if (h.op == 3 && !(ends3(long(p) - 1) && ends3(long(p + h.cmd.size())))) continue;
            matches.push_back({e, int(p), int(h.cmd.size())});
        }
    }
    // Later entries colour over earlier ones.
    std::stable_sort(matches.begin(), matches.end(), [](const TMatch& a, const TMatch& b) { return a.entry < b.entry; });
    // With the matches sorted by entry index, a later entry in HighlightEntries, such as a user
    // function, paints over an earlier one that overlaps it.
    for (const TMatch& m : matches)
        for (int k = m.pos; k < m.pos + m.len; ++k) st[size_t(k)] = index.style[size_t(m.entry)];
    // Comment colour is applied last and wins over every match.
    for (size_t i = 0; i < n; ++i)
        if (kinds[i] == K_COMMENT) st[i] = 1;

    TLineItems runs;
    // Neighbouring characters with the same style are merged into a single text item.
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && st[j] == st[i]) ++j;
        const TStyle& s = index.palette[size_t(st[i])];
        runs.emplace_back(TText::Create(text.substr(i, j - i), nullptr, s.r, s.g, s.b, s.a));
        i = j;
    }
    // An empty line still gets one empty item, coloured as a comment when it starts inside a block
    // comment.
    if (runs.empty()) {
        const TStyle& s = index.palette[InBlockComment(flag) ? 1 : 0];
        runs.emplace_back(TText::Create("", nullptr, s.r, s.g, s.b, s.a));
    }
    line.SetItems(std::move(runs));
    return endFlag;
}

namespace {
// Rows beyond the last SearchFunctions run start as plain code.
int FlagOf(size_t row) { return row < HighlightLineFlags.size() ? HighlightLineFlags[row] : 1; }
} // namespace

int THighlight::HighlightScriptFast(TContent& content)
{
    for (size_t i = 0; i < content.LineList.size(); ++i) {
        TTextLine& line = *content.LineList[i];
        // Only lines marked changed are redone. Their start states come from the last
        // SearchFunctions run, and the end state returned here is not stored, so a block comment
        // opened or closed by an edit reaches later lines only after SearchFunctions runs again.
        if (!line.changed) continue;
        HighlightScriptLine(line, getLineText(line), FlagOf(i));
        line.changed = 0;
    }
    return 0;
}

int THighlight::HighlightScript(TContent& content, int first, int count)
{
    // The range is clipped to the text, so a negative first or a count reaching past the end is
    // allowed; a count of 0 or less does nothing.
    const int last = std::min(content.LineCount(), first + count);
    for (int i = std::max(0, first); i < last; ++i) {
        TTextLine& line = *content.LineList[size_t(i)];
        HighlightScriptLine(line, getLineText(line), FlagOf(size_t(i)));
        line.changed = 0;
    }
    return 0;
}

int THighlight::SearchFunctions(TTextArea& area) { return SearchFunctions(*area.Content()); }
int THighlight::HighlightScriptFast(TTextArea& area) { return HighlightScriptFast(*area.Content()); }
int THighlight::HighlightScript(TTextArea& area, int first, int count)
{
    return HighlightScript(*area.Content(), first, count);
}
