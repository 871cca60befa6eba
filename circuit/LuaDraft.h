// Scripted device types: TLuaDraft is a device type whose look, pins and
// behaviour come from a Lua 5.1 script (a file of the scripts folder, or a
// source carried inside a board file).
//
// The script describes its type through the functions registered in its Lua
// state (setMenuName ... console, see LuaDraft.cpp) and reacts through global
// callbacks: init() after loading, update(in1, ..., inN) once per simulation
// step and device (one result per output pin: nil and false give 0, anything
// else 1), close() when the type is destroyed, and onClick(), whileClick(),
// noClick() from the click hooks. All devices of a type share its one Lua
// state; per-device state belongs in the device's data word.
//
// Rights: a script of the user's own (scripts folder, script tab) runs with
// the standard libraries. A script that arrived inside a board file runs
// restricted: the base library without file loading and without binary
// chunks, string, table, math, coroutine and os.clock/time/date/difftime,
// nothing else; its memory is capped (kRestrictedMemory) and its TCP
// connections reach loopback addresses only. The test run of the script
// editor (TestCode) runs restricted as well; there the functions left out
// are present but do nothing and return nil, so that a script using them
// can still be tried.
//
// Every call into a script (chunk, init, update, click callbacks, close) is
// stopped with the Lua error "script ran too long" once it has run for
// kMaxCallMs; an update stopped so drives its outputs to 0 for that step. A
// type whose calls are stopped kMaxTimeouts times in a row is suspended: its
// script is not called again (outputs 0) until the type is replaced, so that
// a script that always loops cannot slow the program down to a crawl.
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

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

struct lua_State;
class TDevice;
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
    static constexpr int rightsFull = 0;
    static constexpr int rightsRestricted = 1;
    static constexpr int rightsTest = 2;   // restricted, with the left-out functions as no-ops
    // Longest a single call into a script may run.
    static constexpr int64_t kMaxCallMs = 250;
    // Memory a restricted script's state may hold.
    static constexpr size_t kRestrictedMemory = size_t(64) << 20;
    // Calls in a row stopped for running too long that suspend the type.
    static constexpr int kMaxTimeouts = 3;
    // Most input (output) pins a script may add.
    static constexpr int kMaxPins = 1024;
    // The error text of a call stopped for running too long.
    static constexpr const char* kTooLong = "script ran too long";

    // A type from a script source (UTF-8; the script sees its Latin-1 bytes).
    // Null when the source does not load ("luaError ...") or its top level
    // fails ("luaError2 ..."), both logged. rights: rightsFull or rightsRestricted.
    static std::shared_ptr<TLuaDraft> Create(const std::string& source, int rights = rightsFull);
    // A type without a state, for test runs (TestCode) and as a placeholder.
    TLuaDraft() = default;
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
    bool suspended() const { return timeouts_ >= kMaxTimeouts; }
    lua_State* luaState() const { return L_; }

    // The defaults (no size, turnable, white, icon 16), then init(); an error
    // in init is ignored.
    int _getDefaultValues();
    // The test run of a script editor: a fresh state with test rights
    // (rightsTest) in test mode runs the chunk, init(), update(false, ...)
    // and close(), acting on this type, each under the time limit. 1 when
    // every step passed; else 0 with the Lua error text, which keeps the form
    // [string "..."]:LINE: message (a call stopped for running too long:
    // kTooLong as the message).
    int TestCode(const std::string& source, std::string& error);
    // close(), the sockets closed, the type dead. Safe to call twice.
    int Destroy();
    // Logs "Error in lua device '<filePath>'(<_name>)[<text>]!", once per
    // distinct text until the type is replaced (a callback failing in every
    // frame would flood the log otherwise).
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
    // The default look in the device's own colour; nothing for a dead type.
    void Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device) override;
    // Ordinal comparison of the two chooser names; 0 for any other type.
    int Compare(TDraft& other);

    // Socket handles of this type (connectTCP): handle -> descriptor.
    std::map<int, int> sockets;

private:
    lua_State* L_ = nullptr;
    int rights_ = rightsFull;
    bool dead_ = false;
    std::set<std::string> loggedErrors_;
    int timeouts_ = 0;

    // lua_pcall under the time limit; counts the calls stopped in a row.
    int pcall(int nargs, int nresults);

    // Calls the global function `name` with no arguments in protected mode
    // for device; an error goes to onError when report is set.
    void callHook(const char* name, TDevice* device, bool report);
    void closeSockets();
};

// Installs the board reader's hooks: a source carried by a board body makes a
// restricted TLuaDraft (extra 1), and a TLuaDraft is written as its source.
void InstallScriptedTypeHooks();
