// Scripted device types: TLuaDraft is a device type whose look, pins and
// behaviour come from a Lua 5.1 script (a file of the scripts folder, or a
// source carried inside a board file).
//
// The script describes its type through the functions registered in its Lua
// state (setMenuName ... console, see LuaDraft.cpp) and reacts through global
// callbacks: init() after loading, update(in1, ..., inN) once per simulation
// step and device (one result per output pin: nil and false give 0, anything
// else 1), close() when the type is destroyed, and onClick(), whileClick(),
// noClick() from the click hooks; init, close and the click callbacks are
// called only when the script defines them. All devices of a type share its one Lua
// state; per-device state belongs in the device's data word.
//
// Rights: a script of the user's own (scripts folder, script tab) runs with
// the standard libraries. A script that arrived inside a board file runs
// restricted: the base library without file loading and without binary
// chunks, string, table, math, coroutine and os.clock/time/date/difftime,
// nothing else; its TCP connections reach loopback addresses only. The test
// run of the script editor (TestCode) runs restricted as well; there the
// functions left out are present but do nothing and return nil, so that a
// script using them can still be tried.
//
// Limits, so that content from strangers cannot freeze or exhaust the
// program:
//  - No script text that begins with byte 27 (a precompiled chunk, which Lua
//    5.1 does not check) is loaded, whatever the rights: not as a type, not
//    in a test run, not through loadstring, load, loadfile or dofile.
//  - Every call into a script (compiling its source, chunk, init, update,
//    click callbacks, close) is stopped with the Lua error "script ran too
//    long" once it has run for LuaCallLimitMs of wall-clock time, whatever
//    it runs (Lua code, a coroutine, a library function; see ScriptPCall);
//    an update stopped so drives its outputs to 0 for that step. A type of
//    which kStopsToSuspend of the last kStopWindow calls were stopped is
//    suspended: its script is not called again (outputs 0) until the type is
//    replaced. A call stopped by its own limit always counts. A call stopped
//    by the end of the frame's budget counts when the type's account says
//    the stop is its own doing: the time its stopped calls ran in its recent
//    frames (the last kStopWindow frames it was called in, this one
//    included) comes, on average, to at least kStoppedSharePercent of the
//    frame's budget per frame. A type that runs on until it is stopped takes
//    whatever is left of every frame it runs in, so it reaches that even
//    behind types that take three quarters of each frame; a type that only
//    gets the last few milliseconds others leave, or is skipped, stays far
//    below it, and one whose calls end in time has no stopped time at all.
//  - Loading a type (Create) is no part of any frame: compiling, the top
//    level and init each may use LuaCallLimitMs, and loading all the scripts
//    of one board read (a board, an IC file, an undo snapshot) at most
//    kMaxBoardLoadMs, counted in the processor time of the loading thread
//    (a busy machine does not refuse honest content), with the clock's
//    kScriptWallCeiling times as long as a ceiling. A carried source longer
//    than kMaxCarriedSource, or one that runs past these times while
//    loading, refuses the whole board, naming the script and why. All the
//    scripts of one read share its one account: a source carried several
//    times is compiled and run once and its copies get its type; a source
//    whose type this run still holds (an undo, a redo, a paste, the same
//    board or IC again, a registered script of the same text) is not run
//    at all: the read takes that type and is charged nothing for it; and a
//    source that loaded before in this run but whose type is gone may take
//    up to the whole account in a stage, but its time is the read's like
//    any other's.
//  - Restricted states (carried scripts and test runs) hold at most
//    kRestrictedMemory each and kRestrictedMemoryTotal together, and every
//    library function they reach is bounded in one call
//    (script/LuaLibraryBounds.h).
//  - Calls into carried scripts take at most kFrameBudgetMs together per
//    frame (StartScriptFrame); once that is spent, the devices not yet called
//    are skipped and keep their outputs (one log line per type).
//  - console(), print() in restricted states and the logged error texts share
//    one limit: at most kConsoleLineBytes per line (cut with "...") and
//    kConsoleLinesPerSecond lines per type and second; the rest is counted in
//    one line, which the first frame after that second writes.
//  - Texts a script hands to the host are bounded before they are copied:
//    names, titles and identifiers at kMaxNameChars, captions and other texts
//    at kMaxTextChars (cut with "..."); those the type keeps count against
//    its state's memory cap.
//  - Whatever a call makes wait (connectTCP, sendTCP) waits at most the time
//    the call has left.
//  - connectTCP holds at most kMaxTypeSockets connections per type and
//    kMaxScriptSockets over all types; a connection its peer closed frees its
//    place for every type.
// The callbacks are looked up by raw access to the globals table, so a
// metatable on the globals runs no code outside a limited call.
//
// Texts cross to Lua as 8-bit characters: the UTF-8 strings of the program go
// in as Latin-1 bytes ("?" above U+00FF) and Lua strings come back one
// character per byte. Numbers from Lua are converted with ScriptInt.
//
// Lifetime: a type that is replaced or removed is destroyed (Destroy): close()
// runs, its sockets close, and it is dead from then on: Update drives 0 and
// nothing is drawn, so that any holder left (a chooser, an IC, a selection)
// stays harmless. Its Lua state is closed when the last reference goes.
//
// Everything runs on the program's one thread.
#pragma once

#include "circuit/Draft.h"
#include "script/ScriptRuntime.h"

#include "platform/Socket.h"

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;
class TDevice;
class TScriptedTypes;
class TLuaDraft;

// The type whose script is running; every registered function works on it.
extern TLuaDraft* LuaCurrentDraft;
// The device a callback runs for; null while loading and in init and close.
extern TDevice* LuaCurrentDevice;
// 1 while a test run is in effect: the functions that touch devices, channels
// or the network do nothing then. TestCode sets it and clears it when done.
extern int LuaTestMode;

// A Lua number as a 32-bit integer: NaN gives 0, values beyond the int32 range
// are clamped, the rest truncated towards zero.
int32_t ScriptInt(double value);

class TLuaDraft : public TDraft {
public:
    static constexpr int rightsFull = kScriptRightsFull;
    static constexpr int rightsRestricted = kScriptRightsRestricted;
    static constexpr int rightsTest = kScriptRightsTest;   // restricted, with the left-out functions as no-ops
    // Longest a single call into a script may run (LuaCallLimitMs starts so).
    static constexpr int64_t kMaxCallMs = kScriptCallMs;
    // Memory a restricted script's state may hold, and all of them together.
    static constexpr size_t kRestrictedMemory = kScriptRestrictedMemory;
    static constexpr size_t kRestrictedMemoryTotal = kScriptRestrictedMemoryTotal;
    // Time the calls into carried scripts may take together in one frame.
    static constexpr int64_t kFrameBudgetMs = kScriptFrameBudgetMs;
    // A type is suspended once kStopsToSuspend of its last kStopWindow calls
    // were stopped for running too long.
    static constexpr int kStopsToSuspend = 3;
    static constexpr int kStopWindow = 20;
    // Share of the frame's budget per frame that a type's stopped calls must
    // take, over its recent frames, before a stop at the frame's end counts
    // against it: above the leftovers of a frame others fill with honest
    // calls (a tenth or less), below what a loop behind them takes (a quarter
    // and more).
    static constexpr int kStoppedSharePercent = 15;
    // A type is also stopped by the time its calls went on past their
    // deadlines (a single operation the time limit cannot cut short),
    // however the calls are spaced: at once by one call kStopOverrunMs past
    // its deadline, and by overruns that add up to kOverrunBudgetMs, of which
    // kOverrunBudgetMs are forgiven every kOverrunWindowMs. An honest call
    // stopped at its deadline goes on for microseconds.
    static constexpr int64_t kStopOverrunMs = 1000;
    static constexpr int64_t kOverrunBudgetMs = 2000;
    static constexpr int64_t kOverrunWindowMs = 60000;
    // console(): longest text of one line, lines per type and second.
    static constexpr size_t kConsoleLineBytes = 4096;
    // Longest name, title or identifier, and longest caption, menu caption or
    // error text a script hands over (Latin-1 characters).
    static constexpr size_t kMaxNameChars = 256;
    static constexpr size_t kMaxTextChars = kScriptMaxTextChars;
    static constexpr int kConsoleLinesPerSecond = 100;
    // Open connections of one type and of all scripts together.
    static constexpr int kMaxTypeSockets = 8;
    static constexpr int kMaxScriptSockets = 64;
    // Most input (output) pins a script may add.
    static constexpr int kMaxPins = 1024;
    // Longest source a board may carry for one script (bytes as carried).
    static constexpr size_t kMaxCarriedSource = size_t(1) << 20;
    // Longest that loading the scripts of one board read may take together.
    static constexpr int64_t kMaxBoardLoadMs = 5000;
    // The error text of a call stopped for running too long.
    static constexpr const char* kTooLong = kScriptTooLong;

    // A type from a script source (UTF-8; the script sees its Latin-1 bytes).
    // Null when the source does not compile ("luaError ...") or its top level
    // fails or init runs too long ("luaError2 ..."), all logged; failure, when
    // given, gets the error text (with kTooLong in it for a load stopped for
    // time). rights: rightsFull or rightsRestricted.
    static std::shared_ptr<TLuaDraft> Create(const std::string& source, int rights = rightsFull,
                                             std::string* failure = nullptr);
    // A type without a state, for test runs (TestCode) and as a placeholder.
    TLuaDraft();
    ~TLuaDraft() override;
    TLuaDraft(const TLuaDraft&) = delete;
    TLuaDraft& operator=(const TLuaDraft&) = delete;

    std::string _name;    // chooser name (setMenuName)
    std::string _desc;    // chooser description (setMenuCaption)
    std::string _kind;    // chooser category word (setMenuKind)
    std::string id;       // type identifier (setID)
    std::string Name;     // title drawn on the body (setName)
    std::vector<int> invInputs, invOutputs;
    int _clickable = 0;
    int _icon = 0;
    std::string source;
    // 1 when the type came with a board file (set by the registering code).
    int extra = 0;
    // The script file, for error messages (set by the registering code).
    std::string filePath;

    int rights() const { return rights_; }
    bool dead() const { return dead_; }
    bool suspended() const { return suspended_; }
    lua_State* luaState() const { return L_; }

    // The defaults (no size, turnable, white, icon 16), then init(); an error
    // in init is ignored. 0 when init was stopped for running too long, else 1.
    int _getDefaultValues();
    // The test run of a script editor: a fresh state with test rights
    // (rightsTest) in test mode runs the chunk, init(), update(false, ...)
    // and close(), acting on this type, each under the time limit; init and
    // close only when the script defines them, update always. 1 when every
    // step passed; else 0 with the Lua error text, which keeps the form
    // [string "..."]:LINE: message (a call stopped for running too long:
    // kTooLong in the message). The message of a failed callback begins with
    // "in <name>: ", and has the line of the script the error came from when
    // Lua gave none (a library function's error).
    int TestCode(const std::string& source, std::string& error);
    // close(), the sockets closed, the type dead. Safe to call twice.
    int Destroy();
    // Logs "Error in lua device '<filePath>'(<_name>)[<text>]!", once per
    // distinct text until the type is replaced (a callback failing in every
    // frame would flood the log otherwise), under the console's line limits.
    // text is at most kMaxTextChars long (ScriptErrorText); the texts kept
    // count against the state's memory.
    void onError(const std::string& text);

    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    int clickAble() override { return _clickable; }
    std::string GetName() override { return Name; }
    std::string getID() override { return id; }
    std::vector<int> getInvertedInputsArr() override;
    std::vector<int> getInvertedOutputsArr() override;
    int onCreate(TDevice* device) override;
    void onClickFunc(TDevice* device) override;
    void whileClickFunc(TDevice* device) override;
    void noClickFunc(TDevice* device) override;
    // The script is called (and may report) whatever it defines.
    bool handlesNoClick() const override { return true; }
    // The default look in the device's own colour; nothing for a dead type.
    void Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device) override;
    // Ordinal comparison of the two chooser names; 0 for any other type.
    int Compare(TDraft& other);

    // connectTCP's bookkeeping: whether another connection may open (closed
    // ones are dropped first; a refusal is logged once), keeping a new one
    // under a fresh non-zero handle, closing one (an unknown handle: nothing).
    bool socketRoom();
    int keepSocket(TTcpSocketPtr socket);
    void closeSocket(int handle);

    // console() and print(): logs "lua draft '<_name>': " + text under the
    // line limits. bytes are Latin-1, as the script handed them over.
    void consoleLine(std::string_view bytes);
    // Once per frame (StartScriptFrame, which runs it once a type was
    // made): every type whose console second is over writes the count of
    // the lines it dropped in it.
    static void WriteConsoleCounts();

    // Connections of this type (connectTCP) by handle.
    std::map<int, TTcpSocketPtr> sockets;

private:
    lua_State* L_ = nullptr;
    int rights_ = rightsFull;
    bool dead_ = false;
    std::set<std::string> loggedErrors_;
    // One bit per call of the last kStopWindow, 1 for a stopped one.
    uint32_t stopHistory_ = 0;
    // The overruns held against the type (kOverrunBudgetMs), as of
    // overrunsAtNs (ScriptClockNs).
    int64_t overrunsNs_ = 0;
    int64_t overrunsAtNs_ = 0;
    bool suspended_ = false;
    // The account that decides whether a stop at the frame's end is held
    // against this type: for each of the last kStopWindow script frames it
    // was called in, the time its calls that were stopped for time ran.
    struct TFrameAccount {
        int64_t frame = -1;   // -1: no frame yet
        int64_t stoppedNs = 0;
    };
    std::array<TFrameAccount, kStopWindow> recentFrames_{};
    size_t currentFrame_ = 0;   // index of the newest entry
    // A skipped call (frame budget spent) was logged since the last call ran.
    int64_t lastSkipFrame_ = std::numeric_limits<int64_t>::min();   // last frame it was skipped in
    bool socketLimitLogged_ = false;
    int nextSocketHandle_ = 1;
    // console() lines of the current second and those dropped in it.
    int64_t consoleSecond_ = -1;
    int consoleLines_ = 0;
    int consoleDropped_ = 0;

    // ScriptPCall; records whether the call was stopped (account) and
    // suspends the type when too many of the last calls were, or they went
    // on too long past their deadlines (overrunStop). A call skipped
    // for the frame budget is logged once and returns kScriptNotCalled.
    int pcall(int nargs, int nresults);
    // Adds a finished call to the account of its frame; whether it was
    // stopped for time and that stop is held against the type.
    bool account(const TScriptCallReport& call, bool stoppedForTime);
    // Adds a finished call's overrun to the overruns held against the type;
    // the reason to stop the type, or "".
    std::string overrunStop(const TScriptCallReport& call);
    // Suspends the type (once) and logs why.
    void suspend(const std::string& why);
    // Whether one more line may be logged in this second (console, print,
    // errors); a refused one is counted.
    bool takeConsoleLine();
    void flushConsoleCount();
    // Drops the connections that are no longer connected.
    void dropClosedSockets();

    // Calls the global function `name` with no arguments in protected mode
    // for device; an error goes to onError when report is set. The error
    // text of a failed call, else "". A type that does not define `name`
    // (the raw global is nil) is not called: "".
    std::string callHook(const char* name, TDevice* device, bool report);
    void closeSockets();
};

// The scripted types of boards that run scripts: a source carried by a board
// body makes a restricted TLuaDraft (extra 1), or is the type this run still
// holds for the same text; a TLuaDraft is written as its source, and each
// read starts a script frame of its own.
TScriptedTypes& LuaScriptedTypes();
// The same for IC files read where nothing of them runs yet (the ics folder
// at start-up, an IC file before it is imported): the board an IC carries is
// kept unbuilt (TICDescription::deferredBoard), so none of its scripts loads
// until it is built with LuaScriptedTypes.
TScriptedTypes& LuaDeferringScriptedTypes();
