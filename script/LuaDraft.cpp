// TLuaDraft: loading, the test run, the per-step call, the click callbacks,
// error reporting, drawing and the scripted types of board files.
#include "script/LuaDraft.h"

#include "circuit/Device.h"
#include "circuit/ScriptedTypes.h"
#include "circuit/SignalRules.h"
#include "circuit/WireComplex.h"
#include "script/LuaScriptApi.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Stream.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <string_view>
#include <unordered_map>

TLuaDraft* LuaCurrentDraft = nullptr;
TDevice* LuaCurrentDevice = nullptr;
int LuaTestMode = 0;

namespace {

// Makes a type and device current for one call into a script and puts the
// previous ones back afterwards, so that nothing points at a type that goes.
class TCurrentScope {
public:
    TCurrentScope(TLuaDraft* draft, TDevice* device) : draft_(LuaCurrentDraft), device_(LuaCurrentDevice)
    {
        LuaCurrentDraft = draft;
        LuaCurrentDevice = device;
    }
    ~TCurrentScope()
    {
        LuaCurrentDraft = draft_;
        LuaCurrentDevice = device_;
    }
    TCurrentScope(const TCurrentScope&) = delete;
    TCurrentScope& operator=(const TCurrentScope&) = delete;

private:
    TLuaDraft* draft_;
    TDevice* device_;
};

// The error handler of a restricted chunk (no debug library): the message as it is.
int plainMessage(lua_State* L)
{
    lua_settop(L, 1);
    return 1;
}

// Pushes debug.traceback, or plainMessage where there is no debug library.
void pushTraceback(lua_State* L)
{
    PushRawGlobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "traceback");
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (lua_isfunction(L, -1)) return;
    }
    lua_pop(L, 1);
    lua_pushcfunction(L, plainMessage);
}

// Compiles a source (under a call's deadline) as a chunk named by its own
// text, so that errors read [string "<first line>..."]:LINE: message. A
// precompiled chunk is refused. 0 with the chunk on the stack.
int loadSource(lua_State* L, const std::string& source)
{
    const std::string bytes = Utf8ToLatin1(source);
    return CompileScript(L, bytes, bytes.c_str());
}

// The error handler of the test run's callbacks: the message names the
// callback (upvalue 1) after the position of the error, which is Lua's own
// when the message has one, else the line of the script the error came from
// (a library function's error has none), else nothing.
int callbackError(lua_State* L)
{
    const std::string callback = lua_tostring(L, lua_upvalueindex(1));
    std::string message;
    if (lua_isstring(L, 1)) {
        size_t len = 0;
        const char* s = lua_tolstring(L, 1, &len);
        // Longer than any shown text: ScriptErrorText cuts it with "...".
        message.assign(s, std::min(len, TLuaDraft::kMaxTextChars + 1));
    } else {
        message = std::string("(error object is a ") + luaL_typename(L, 1) + " value)";
    }
    std::string source, position;
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sl", &ar) || ar.currentline <= 0) continue;
        source = ar.short_src;
        position = source + ":" + std::to_string(ar.currentline) + ":";
        break;
    }
    // A position the message begins with: the chunk's name, ":", digits, ":".
    if (!source.empty() && message.compare(0, source.size() + 1, source + ":") == 0) {
        const size_t digits = message.find_first_not_of("0123456789", source.size() + 1);
        if (digits != std::string::npos && digits > source.size() + 1 && message[digits] == ':') {
            position = message.substr(0, digits + 1);
            message.erase(0, digits + 1);
            if (!message.empty() && message[0] == ' ') message.erase(0, 1);
        }
    }
    message = (position.empty() ? "" : position + " ") + "in " + callback + ": " + message;
    lua_pushlstring(L, message.data(), message.size());
    return 1;
}

// Calls the global callback name with the nargs arguments false and nresults
// results, as a test run does: a callback the script does not define is not
// called (true), except update, which the program calls every step. False
// with the error text on the stack (callbackError's form) when it failed.
bool tryCallback(lua_State* L, const char* name, int nargs, int nresults)
{
    PushRawGlobal(L, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        if (std::string_view(name) != "update") return true;
        lua_pushfstring(L, "the script defines no function %s", name);
        return false;
    }
    lua_pushstring(L, name);
    lua_pushcclosure(L, ScriptGuarded<callbackError>, 1);
    lua_insert(L, -2);
    const int handler = lua_gettop(L) - 1;
    for (int i = 0; i < nargs; ++i) lua_pushboolean(L, 0);
    const bool ok = ScriptPCall(L, nargs, nresults, handler) == 0;
    lua_remove(L, handler);
    return ok;
}

// Open connections of all scripts together.
int openScriptSockets = 0;

// Every TLuaDraft alive, for what one type's limits need of all of them (the
// connections of all scripts, the console counts the frame writes).
std::set<TLuaDraft*>& liveTypes()
{
    // Never destroyed: types held by statics end after it would. Made with
    // the first type, which is when the console counts begin to matter.
    static auto* types = [] {
        AtScriptFrameStart(&TLuaDraft::WriteConsoleCounts);
        return new std::set<TLuaDraft*>;
    }();
    return *types;
}

// Most distinct error texts one type logs.
constexpr size_t kMaxLoggedErrors = 64;

} // namespace

std::shared_ptr<TLuaDraft> TLuaDraft::Create(const std::string& source, int rights, std::string* failure)
{
    auto d = std::make_shared<TLuaDraft>();
    d->rights_ = rights == rightsRestricted ? rightsRestricted : rightsFull;
    d->source = source;
    d->L_ = NewScriptState(d->rights_);
    if (!d->L_) return nullptr;
    lua_State* L = d->L_;
    TCurrentScope scope(d.get(), nullptr);
    const TScriptLoading load(kMaxBoardLoadMs);
    auto failed = [&](const char* what) {
        const std::string text = ScriptErrorText(L);
        DebugLog(what + text);
        if (failure) *failure = text;
        return nullptr;   // the destructor closes the state
    };
    if (loadSource(L, source) != 0) return failed("luaError: ");
    // [handler, chunk, handler]: the handler is the chunk's one argument too.
    pushTraceback(L);
    lua_insert(L, 1);
    lua_pushvalue(L, 1);
    if (ScriptPCall(L, 1, LUA_MULTRET, 1) != 0) return failed("luaError2: ");
    lua_settop(L, 0);
    if (!d->_getDefaultValues()) {
        DebugLog("luaError2: init: " + std::string(kTooLong));
        if (failure) *failure = kTooLong;
        return nullptr;
    }
    return d;
}

TLuaDraft::TLuaDraft() { liveTypes().insert(this); }

TLuaDraft::~TLuaDraft()
{
    liveTypes().erase(this);
    closeSockets();
    CloseScriptState(L_);
}

int TLuaDraft::_getDefaultValues()
{
    width = 0;
    Height = 0;
    turnable = 1;
    colR = colG = colB = 255;
    _icon = 16;
    return callHook("init", nullptr, false).find(kTooLong) == std::string::npos ? 1 : 0;
}

bool TLuaDraft::account(const TScriptCallReport& call, bool stoppedForTime)
{
    const int64_t frame = ScriptFrameNumber();
    if (recentFrames_[currentFrame_].frame != frame) {
        currentFrame_ = (currentFrame_ + 1) % recentFrames_.size();
        recentFrames_[currentFrame_] = {frame, 0};
    }
    if (!stoppedForTime) return false;
    recentFrames_[currentFrame_].stoppedNs += call.ranNs;
    if (!call.cutByFrame) return true;
    // The frame's end came first: the stop counts when the type's stopped
    // calls took their share of its recent frames.
    int64_t stoppedNs = 0;
    int64_t frames = 0;
    for (const TFrameAccount& f : recentFrames_) {
        if (f.frame < 0) continue;
        stoppedNs += f.stoppedNs;
        ++frames;
    }
    return stoppedNs * 100 >= frames * LuaFrameBudgetMs * 1000000 * kStoppedSharePercent;
}

int TLuaDraft::pcall(int nargs, int nresults)
{
    const int r = ScriptPCall(L_, nargs, nresults, 0);
    if (r == kScriptNotCalled) {
        // Once for each run of frames in which the type is skipped.
        const int64_t frame = ScriptFrameNumber();
        if (lastSkipFrame_ < frame - 1)
            DebugLog("Lua device '" + filePath + "'(" + _name + ") was skipped: " + kFrameSpent);
        lastSkipFrame_ = frame;
        return r;
    }
    const TScriptCallReport call = ScriptLastCall();
    const bool stopped = account(call, r != 0 && ScriptErrorText(L_).find(kTooLong) != std::string::npos);
    stopHistory_ = ((stopHistory_ << 1) | (stopped ? 1u : 0u)) & ((1u << kStopWindow) - 1);
    const std::string overran = overrunStop(call);
    if (stopped && std::popcount(stopHistory_) >= kStopsToSuspend)
        suspend("it ran too long " + std::to_string(kStopsToSuspend) + " times in its last " +
                std::to_string(kStopWindow) + " calls");
    else if (!overran.empty())
        suspend(overran);
    return r;
}

namespace {
std::string milliseconds(int64_t ns) { return std::to_string(ns / 1000000) + " ms"; }
} // namespace

std::string TLuaDraft::overrunStop(const TScriptCallReport& call)
{
    const int64_t now = ScriptClockNs();
    const int64_t windowNs = kOverrunWindowMs * 1000000;
    const int64_t elapsed = std::clamp<int64_t>(now - overrunsAtNs_, 0, windowNs);
    overrunsNs_ = std::max<int64_t>(0, overrunsNs_ - elapsed * kOverrunBudgetMs / kOverrunWindowMs);
    overrunsAtNs_ = now;
    overrunsNs_ += call.overrunNs;
    if (call.overrunNs >= kStopOverrunMs * 1000000)
        return "a call went on " + milliseconds(call.overrunNs) + " past its deadline";
    if (overrunsNs_ >= kOverrunBudgetMs * 1000000)
        return "its calls went on " + milliseconds(overrunsNs_) + " past their deadlines";
    return "";
}

void TLuaDraft::suspend(const std::string& why)
{
    if (suspended_) return;
    suspended_ = true;
    DebugLog("Lua device '" + filePath + "'(" + _name + ") is stopped: " + why);
}

std::string TLuaDraft::callHook(const char* name, TDevice* device, bool report)
{
    if (dead_ || !L_ || suspended()) return "";
    TCurrentScope scope(this, device);
    const int base = lua_gettop(L_);
    PushRawGlobal(L_, name);
    if (lua_isnil(L_, -1)) {
        lua_settop(L_, base);
        return "";
    }
    const int r = pcall(0, 0);
    std::string error;
    if (r != 0 && r != kScriptNotCalled) error = ScriptErrorText(L_);
    if (!error.empty() && report) onError(error);
    lua_settop(L_, base);
    return error;
}

int TLuaDraft::TestCode(const std::string& text, std::string& error)
{
    error.clear();
    TCurrentScope scope(this, nullptr);
    LuaTestMode = 1;
    lua_State* L = NewScriptState(rightsTest);
    if (!L) {
        LuaTestMode = 0;
        error = "cannot make a Lua state";
        return 0;
    }
    bool ok = loadSource(L, text) == 0;
    if (ok) {
        pushTraceback(L);
        ok = ScriptPCall(L, 1, LUA_MULTRET, 0) == 0;
    }
    // The callbacks as the running program calls them: init and close only
    // when the script defines them, update with one false per input.
    if (ok) {
        lua_settop(L, 0);
        ok = tryCallback(L, "init", 0, 0);
    }
    if (ok) {
        const int n = countInputs();
        ok = lua_checkstack(L, n + countOutputs() + 2) != 0;
        if (!ok) lua_pushliteral(L, "too many pins");
        ok = ok && tryCallback(L, "update", n, countOutputs());
    }
    if (ok) {
        lua_settop(L, 0);
        ok = tryCallback(L, "close", 0, 0);
    }
    if (!ok) error = ScriptErrorText(L);
    CloseScriptState(L);
    LuaTestMode = 0;
    return ok ? 1 : 0;
}

int TLuaDraft::Destroy()
{
    if (dead_) return 0;
    callHook("close", nullptr, false);
    closeSockets();
    flushConsoleCount();
    dead_ = true;
    return 0;
}

void TLuaDraft::dropClosedSockets()
{
    for (auto it = sockets.begin(); it != sockets.end();) {
        if (it->second->Connected()) {
            ++it;
        } else {
            it = sockets.erase(it);
            --openScriptSockets;
        }
    }
}

bool TLuaDraft::socketRoom()
{
    // Connections their peers have closed free their places, those of other
    // types as well.
    if (int(sockets.size()) >= kMaxTypeSockets) dropClosedSockets();
    if (openScriptSockets >= kMaxScriptSockets)
        for (TLuaDraft* type : liveTypes()) type->dropClosedSockets();
    if (int(sockets.size()) < kMaxTypeSockets && openScriptSockets < kMaxScriptSockets) {
        socketLimitLogged_ = false;
        return true;
    }
    if (!socketLimitLogged_)
        DebugLog("Lua device '" + filePath + "'(" + _name + ") cannot open more connections (at most " +
                 std::to_string(kMaxTypeSockets) + " per type and " + std::to_string(kMaxScriptSockets) +
                 " for all scripts)");
    socketLimitLogged_ = true;
    return false;
}

int TLuaDraft::keepSocket(TTcpSocketPtr socket)
{
    // Handles count up and skip 0 and any still in use.
    int handle = nextSocketHandle_;
    while (handle <= 0 || sockets.count(handle)) handle = handle <= 0 ? 1 : handle + 1;
    nextSocketHandle_ = handle == std::numeric_limits<int>::max() ? 1 : handle + 1;
    sockets[handle] = std::move(socket);
    ++openScriptSockets;
    return handle;
}

void TLuaDraft::closeSocket(int handle)
{
    if (sockets.erase(handle)) --openScriptSockets;
}

void TLuaDraft::closeSockets()
{
    openScriptSockets -= int(sockets.size());
    sockets.clear();
}

bool TLuaDraft::takeConsoleLine()
{
    const int64_t second = MilliSecs() / 1000;
    if (second != consoleSecond_) {
        flushConsoleCount();
        consoleSecond_ = second;
        consoleLines_ = 0;
    }
    if (consoleLines_ >= kConsoleLinesPerSecond) {
        ++consoleDropped_;
        return false;
    }
    ++consoleLines_;
    return true;
}

void TLuaDraft::consoleLine(std::string_view bytes)
{
    if (takeConsoleLine()) DebugLog("lua draft '" + _name + "': " + BoundedScriptText(bytes, kConsoleLineBytes));
}

void TLuaDraft::WriteConsoleCounts()
{
    const int64_t second = MilliSecs() / 1000;
    for (TLuaDraft* type : liveTypes())
        if (type->consoleDropped_ > 0 && type->consoleSecond_ != second) type->flushConsoleCount();
}

void TLuaDraft::flushConsoleCount()
{
    if (consoleDropped_ > 0)
        DebugLog("lua draft '" + _name + "': " + std::to_string(consoleDropped_) +
                 " more console lines in one second were not logged");
    consoleDropped_ = 0;
}

namespace {
// An error text begins with the position Lua gives it, the chunk named by
// its own text ([string "function init() ..."]:5:); the log names the
// script by its file (or identifier) instead, keeping the line.
std::string atScript(const std::string& text, const std::string& script)
{
    if (text.rfind("[string \"", 0) != 0) return text;
    for (size_t at = text.find("\"]:"); at != std::string::npos; at = text.find("\"]:", at + 1)) {
        const size_t digits = at + 3, end = text.find_first_not_of("0123456789", digits);
        if (end != std::string::npos && end > digits && text[end] == ':') return script + ":" + text.substr(digits);
    }
    return text;
}
} // namespace

void TLuaDraft::onError(const std::string& text)
{
    // A call stopped for running too long says where it stood; it counts once.
    const std::string key = text.find(kTooLong) != std::string::npos ? kTooLong : text;
    if (loggedErrors_.count(key)) return;
    if (loggedErrors_.size() >= kMaxLoggedErrors) return;
    if (!takeConsoleLine()) return;
    if (L_) ScriptHoldHostBytes(L_, 0, key.size(), true);
    loggedErrors_.insert(key);
    DebugLog("Error in lua device '" + filePath + "'(" + _name + ")[" + atScript(text, filePath.empty() ? id : filePath) +
             "]!");
    if (loggedErrors_.size() == kMaxLoggedErrors)
        DebugLog("Further errors of lua device '" + filePath + "' are not logged");
}

int TLuaDraft::Update(std::span<const int> in, std::span<int> out, TDevice* device)
{
    const int nOut = int(out.size());
    // out holds what the outputs drove in the last step: kept only by a call
    // that was not made.
    auto drive0 = [&] {
        std::fill(out.begin(), out.end(), 0);
        return nOut;
    };
    if (dead_ || !L_ || suspended()) return drive0();
    TCurrentScope scope(this, device);
    const int base = lua_gettop(L_);
    if (!lua_checkstack(L_, int(in.size()) + nOut + 2)) return drive0();
    PushRawGlobal(L_, "update");
    for (int v : in) lua_pushboolean(L_, v == 1);
    const int r = pcall(int(in.size()), nOut);
    if (r == kScriptNotCalled) {
        // Not called: the outputs keep what they drove in the last step.
    } else if (r != 0) {
        drive0();
        onError(ScriptErrorText(L_));
    } else {
        for (int i = 0; i < nOut; ++i) out[size_t(i)] = lua_toboolean(L_, base + 1 + i) ? 1 : 0;
    }
    lua_settop(L_, base);
    return nOut;
}

std::vector<int> TLuaDraft::getInvertedInputsArr()
{
    std::vector<int> v(size_t(countInputs()), 0);
    for (size_t i = 0; i < v.size() && i < invInputs.size(); ++i) v[i] = invInputs[i] != 0;
    return v;
}

std::vector<int> TLuaDraft::getInvertedOutputsArr()
{
    std::vector<int> v(size_t(countOutputs()), 0);
    for (size_t i = 0; i < v.size() && i < invOutputs.size(); ++i) v[i] = invOutputs[i] != 0;
    return v;
}

int TLuaDraft::onCreate(TDevice* device)
{
    if (!device) return 0;
    device->_r = colR;
    device->_g = colG;
    device->_b = colB;
    device->_n = Name;
    return 0;
}

void TLuaDraft::onClickFunc(TDevice* device) { callHook("onClick", device, true); }
void TLuaDraft::whileClickFunc(TDevice* device) { callHook("whileClick", device, true); }
void TLuaDraft::noClickFunc(TDevice* device) { callHook("noClick", device, true); }

void TLuaDraft::Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device)
{
    if (dead_) return;
    if (!device) {
        TDraft::Draw(x, y, zoomX, zoomY, tileW, tileH, device);
        return;
    }
    // Drawn in the device's own colour; the type keeps its own.
    const int r = colR, g = colG, b = colB;
    colR = device->_r;
    colG = device->_g;
    colB = device->_b;
    TDraft::Draw(x, y, zoomX, zoomY, tileW, tileH, device);
    colR = r;
    colG = g;
    colB = b;
}

int TLuaDraft::Compare(TDraft& other)
{
    auto* o = dynamic_cast<TLuaDraft*>(&other);
    if (!o) return 0;
    const int c = _name.compare(o->_name);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Most bytes kept of the sources loaded before (each with its type's
// place); later ones load under the limits of a first load, and only the
// registry finds their types again.
constexpr size_t kMaxAcceptedBytes = size_t(64) << 20;

TScriptedTypes& LuaScriptedTypes()
{
    class TLuaTypes final : public TScriptedTypes {
    public:
        TBuilt create(const std::string& source) override
        {
            const std::string name = scriptLabel(source);
            if (source.size() > TLuaDraft::kMaxCarriedSource)
                return refused("the carried script " + name + " is larger than " +
                               std::to_string(TLuaDraft::kMaxCarriedSource >> 20) + " MiB");
            // A source carried again in the same read is the type of its first
            // copy: it is neither compiled nor run again.
            if (auto made = made_.find(source); made != made_.end()) return made->second;
            // A source whose type this run still holds (an undo, a redo, a
            // paste, the same board or IC again, a script of the user's own
            // of the same text) is that type, as it stands (a stopped or
            // suspended one stays so): nothing runs, nothing is charged.
            if (std::shared_ptr<TLuaDraft> held = heldType(source)) {
                const TBuilt built{held, held, ""};
                made_.emplace(std::string_view(held->source), built);
                return built;
            }
            if (read_.spent()) return refused(slowBoard(name));
            // A source that loaded before in this run and whose type is gone
            // may take longer than a new one in each stage (a machine slower
            // now than then does not refuse it), but like every other its
            // time is the read's.
            const bool known = loaded_.count(source) != 0;
            std::string failure;
            std::shared_ptr<TLuaDraft> t;
            {
                const TScriptLoading board(read_, known ? TLuaDraft::kMaxBoardLoadMs : 0);
                t = TLuaDraft::Create(source, TLuaDraft::rightsRestricted, &failure);
            }
            if (!t && IsPrecompiledScript(source)) refuse("a script is precompiled Lua (bytecode)");
            if (!t && failure.find(TLuaDraft::kTooLong) != std::string::npos)
                return refused(read_.spent() || known ? slowBoard(name)
                                                      : "the carried script " + name + " took longer than " +
                                                            std::to_string(LuaCallLimitMs) + " ms to load");
            TBuilt built;
            if (t) {
                remember(t);
                t->extra = 1;
                built = {t, t, ""};
                made_.emplace(std::string_view(t->source), built);
            } else {
                failedSources_.push_back(std::make_unique<std::string>(source));
                made_.emplace(std::string_view(*failedSources_.back()), built);
            }
            return built;
        }
        std::optional<std::string> sourceOf(TDraft& type) override
        {
            if (auto* s = dynamic_cast<TLuaDraft*>(&type)) return s->source;
            return std::nullopt;
        }
        // Loading the scripts of one read has a time of its own, which every
        // script the read loads shares.
        void beginRead() override
        {
            StartScriptFrame();
            forgetMade();
            read_ = TScriptBudget::starting(TLuaDraft::kMaxBoardLoadMs);
        }
        void endRead() override { forgetMade(); }

    private:
        TScriptBudget read_;
        // Every source loaded in this run (up to kMaxAcceptedBytes) with the
        // type it made last, for as long as something holds that type.
        std::unordered_map<std::string, std::weak_ptr<TLuaDraft>> loaded_;
        size_t acceptedBytes_ = 0;
        // What each source of the read in progress built (keys view the
        // type's source, or the copy kept of one that built nothing).
        std::unordered_map<std::string_view, TBuilt> made_;
        std::vector<std::unique_ptr<std::string>> failedSources_;
        // The live scripted types of the registry by source, each under its
        // own identifier, gathered once in a read when first needed.
        std::unordered_map<std::string_view, std::shared_ptr<TLuaDraft>> registered_;
        bool registeredGathered_ = false;

        void forgetMade()
        {
            made_.clear();
            failedSources_.clear();
            registered_.clear();
            registeredGathered_ = false;
        }
        void remember(const std::shared_ptr<TLuaDraft>& type)
        {
            if (auto it = loaded_.find(type->source); it != loaded_.end()) {
                it->second = type;
                return;
            }
            // The entry keeps the text and, once its type is gone, the
            // type's storage.
            const size_t bytes = type->source.size() + sizeof(TLuaDraft);
            if (acceptedBytes_ + bytes > kMaxAcceptedBytes) return;
            loaded_.emplace(type->source, type);
            acceptedBytes_ += bytes;
        }
        // The type this run holds for source, if any that is not dead: the
        // one it made last, else a registered one of that text. A registered
        // type found so is the one the read gives the devices of its
        // identifier anyway (the registry comes first), whatever its rights.
        std::shared_ptr<TLuaDraft> heldType(const std::string& source)
        {
            if (auto it = loaded_.find(source); it != loaded_.end()) {
                if (std::shared_ptr<TLuaDraft> t = it->second.lock(); t && !t->dead()) return t;
            }
            if (!registeredGathered_) {
                registeredGathered_ = true;
                for (const auto& [id, type] : draftRegistry) {
                    auto script = std::dynamic_pointer_cast<TLuaDraft>(type);
                    if (script && !script->dead() && script->getID() == id)
                        registered_.emplace(std::string_view(script->source), script);
                }
            }
            auto it = registered_.find(source);
            return it != registered_.end() ? it->second : nullptr;
        }

        // The reader refuses the board with this text (and logs it); the
        // user's notice says the same.
        TBuilt refused(const std::string& why)
        {
            refuse(why);
            return {nullptr, nullptr, why};
        }
        static std::string slowBoard(const std::string& name)
        {
            return "its carried scripts took longer than " + std::to_string(TLuaDraft::kMaxBoardLoadMs) +
                   " ms to load (stopped at " + name + ")";
        }
    };
    static TLuaTypes types;
    return types;
}

TScriptedTypes& LuaDeferringScriptedTypes()
{
    class TDeferring final : public TScriptedTypes {
    public:
        // An IC body's scripts are all on its carried board, which is kept
        // unbuilt; a body read through these types meets no other.
        TBuilt create(const std::string& source) override { return LuaScriptedTypes().create(source); }
        std::optional<std::string> sourceOf(TDraft& type) override { return LuaScriptedTypes().sourceOf(type); }
        void beginRead() override {}
        bool defersCarriedBoards() const override { return true; }
    };
    static TDeferring types;
    return types;
}
