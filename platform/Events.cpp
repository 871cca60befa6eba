/*
 * Keeps all queue state in one static reached through q(): the event deque, the emit hooks, the
 * timers, the hot-key tables and the installed pump, modal and idle callbacks. EmitEvent passes
 * each event through a copy of the hook chain before appending it, and takeFront is where every
 * handed-out event leaves the queue. waitUnless runs each wait: the modal wait, one pump pass when
 * a tick is overdue, CheckTimers, then a pump that waits no longer than the next tick. Timer ticks
 * are coalesced through the timer's pending flag, which the event's tickOf links back to.
 */
#include "platform/Events.h"

#include "platform/Clock.h"
#include "platform/EndSignals.h"

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

namespace {

// id is what RemoveHook matches and what fn receives first; context is handed back to fn
// unchanged.
struct THookEntry {
    int id;
    THookFunc fn;
    void* context;
    int priority;
};

struct TQueueState {
    std::deque<TEventPtr> queue;
    std::vector<THookEntry> hooks;   // sorted: priority descending, then age
    int nextHookId = 1;
    std::function<void(int64_t)> pump;
    std::function<void()> modalWait;
    std::function<void()> idleHook;
    std::function<void()> modalHook;
    int modalLoops = 0;
    std::vector<TTimerPtr> timers;
    // Keyed by (key, mods), so setting the same pair again replaces the earlier event.
    std::map<std::pair<int, int>, TEventPtr> hotKeys;
    struct TWindowHotKey {
        int key, mods;
        // Held weakly so a hot key does not keep its window alive; entries whose window is gone
        // are dropped by RemoveWindowHotKey.
        std::weak_ptr<TGuiObject> window;
        TEventPtr event;
    };
    std::vector<TWindowHotKey> windowHotKeys;
    // Keeps the event last handed out alive for CurrentEvent until the next take or
    // ResetEventQueue.
    TEventPtr current;
};

TQueueState& q()
{
    // A function-local static is built on first use, so a call made during another static's
    // initialisation still finds constructed state.
    static TQueueState s;
    return s;
}

TEventPtr takeFront()
{
    auto& s = q();
    if (s.queue.empty()) return nullptr;
    TEventPtr e = s.queue.front();
    s.queue.pop_front();
    // Clearing pending as the tick is taken lets CheckTimers emit the timer's next tick while this
    // one is being handled.
    if (auto t = e->tickOf.lock()) t->pending = false;
    s.current = e;
    return e;
}

double periodOf(const TTimer& t) { return 1000.0 / t.hz; }

// Runs the pump (which may be replaced while it runs); false without one.
bool runPump(int64_t waitMs)
{
    // The local copy keeps the running callable alive even if it calls SetEventPump itself.
    auto pump = q().pump;
    if (!pump) return false;
    pump(waitMs);
    return true;
}

} // namespace

std::string ObjectText(const TGuiObjectPtr& object)
{
    auto t = std::dynamic_pointer_cast<TTextObject>(object);
    return t ? t->text : std::string();
}

TEventPtr TEvent::Create(int id, TGuiObjectPtr source, int data, int mods, int x, int y, TGuiObjectPtr extra)
{
    auto e = std::make_shared<TEvent>();
    e->id = id;
    e->source = std::move(source);
    e->data = data;
    e->mods = mods;
    e->x = x;
    e->y = y;
    e->extra = std::move(extra);
    return e;
}

TEventPtr TEvent::Copy() const
{
    auto e = Create(id, source, data, mods, x, y, extra);
    e->time = time;
    e->tickOf = tickOf;
    return e;
}

void EmitEvent(const TEventPtr& event)
{
    if (!event) return;
    TEventPtr e = event;
    // Copy the chain: a hook may add or remove hooks.
    std::vector<THookEntry> hooks = q().hooks;
    for (const auto& h : hooks) {
        if (!h.fn) continue;
        // Each hook gets what the one before it returned; a null from any hook ends the chain and
        // nothing is queued.
        e = h.fn(h.id, e, h.context);
        if (!e) return;
    }
    // Marked only after the hooks, so a tick a hook dropped does not block that timer's later
    // ticks.
    if (auto t = e->tickOf.lock()) t->pending = true;
    q().queue.push_back(e);
}

void EmitEvent(int id, TGuiObjectPtr source, int data, int mods, int x, int y, TGuiObjectPtr extra)
{
    EmitEvent(TEvent::Create(id, std::move(source), data, mods, x, y, std::move(extra)));
}

namespace {
// WaitEvent that gives up (null) as soon as stop() says so, before it takes
// an event and after every pass of the pump.
TEventPtr waitUnless(bool (*stop)())
{
    bool asked = false;
    for (;;) {
        // Checked before and after the modal wait, so a signal that came while the toolkit blocked
        // there ends the loop before any event is taken.
        if (stop && stop()) return nullptr;
        if (auto wait = q().modalWait) wait();
        if (stop && stop()) return nullptr;
        // A tick already due means the handlers ran longer than a period: the
        // toolkit's waiting input is taken in first, or, while handlers run
        // long (frames of slow scripts), a tick would be due or an event
        // queued at every call and the toolkit would never be asked.
        if (!asked && MilliSecsToNextTick() == 0) runPump(0);
        CheckTimers();
        if (TEventPtr e = takeFront()) return e;
        // With no timer MilliSecsToNextTick is -1 and the pump waits without limit; without a pump
        // the wait ends with null. After the first pumped wait, asked skips the extra zero-wait
        // pump.
        if (!runPump(MilliSecsToNextTick())) return nullptr;
        asked = true;
    }
}

bool endRequested() { return EndSignalCaught() != 0; }
} // namespace

TEventPtr WaitEvent() { return waitUnless(nullptr); }

// The loop argument only makes the caller hold an open TModalLoop.
TEventPtr WaitModalEvent(const TModalLoop&) { return waitUnless(endRequested); }

TModalLoop::TModalLoop()
{
    // Counted before the hook runs, so the hook's OpenModalLoops already includes this loop.
    ++q().modalLoops;
    if (auto hook = q().modalHook) hook();
}

TModalLoop::~TModalLoop() { --q().modalLoops; }

int OpenModalLoops() { return q().modalLoops; }

void SetModalHook(std::function<void()> hook) { q().modalHook = std::move(hook); }

TEventPtr PollEvent()
{
    CheckTimers();
    if (q().queue.empty()) {
        runPump(0);
        // Ticks that came due while the pump ran are emitted before taking the front.
        CheckTimers();
    }
    return takeFront();
}

TEventPtr PeekEvent() { return q().queue.empty() ? nullptr : q().queue.front(); }
int CountEvents() { return int(q().queue.size()); }

bool EventQueued(int id, const TGuiObjectPtr& source)
{
    for (const auto& e : q().queue) if (e->id == id && e->source == source) return true;
    return false;
}

void FlushEvents(int id)
{
    auto& queue = q().queue;
    for (auto it = queue.begin(); it != queue.end();) {
        if (id == 0 || (*it)->id == id) {
            // Freeing pending lets a flushed timer tick again.
            if (auto t = (*it)->tickOf.lock()) t->pending = false;
            it = queue.erase(it);
        } else {
            ++it;
        }
    }
}

TEventPtr CurrentEvent() { return q().current; }

void SetEventPump(std::function<void(int64_t)> pump) { q().pump = std::move(pump); }
void SetModalWait(std::function<void()> wait) { q().modalWait = std::move(wait); }

int AddHook(THookFunc hook, void* context, int priority)
{
    auto& s = q();
    int id = s.nextHookId++;
    THookEntry entry{id, std::move(hook), context, priority};
    // Inserting before the first strictly lower priority keeps equal priorities in add order: with
    // hooks 5, 0, 0 a new 0 goes after both zeros.
    auto pos = std::find_if(s.hooks.begin(), s.hooks.end(), [&](const THookEntry& h) { return h.priority < priority; });
    s.hooks.insert(pos, std::move(entry));
    return id;
}

void RemoveHook(int hookId)
{
    auto& hooks = q().hooks;
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [&](const THookEntry& h) { return h.id == hookId; }),
                hooks.end());
}

void SetIdleHook(std::function<void()> hook) { q().idleHook = std::move(hook); }

void RunIdleHook()
{
    auto hook = q().idleHook;
    if (hook) hook();
}

TTimerPtr CreateTimer(double hz, TGuiObjectPtr source, TEventPtr custom)
{
    // The negated test also rejects NaN, not only zero and negatives.
    if (!(hz > 0)) return nullptr;
    auto t = std::make_shared<TTimer>();
    t->hz = hz;
    t->source = std::move(source);
    t->custom = std::move(custom);
    t->running = true;
    t->nextDue = double(MilliSecs()) + periodOf(*t);
    q().timers.push_back(t);
    return t;
}

void StopTimer(const TTimerPtr& timer)
{
    if (!timer) return;
    timer->running = false;
    auto& timers = q().timers;
    timers.erase(std::remove(timers.begin(), timers.end(), timer), timers.end());
    for (auto it = q().queue.begin(); it != q().queue.end();) {
        // Removes this timer's queued ticks whether plain or copies of its custom event.
        if ((*it)->tickOf.lock() == timer) it = q().queue.erase(it);
        else ++it;
    }
    timer->pending = false;
}

void CheckTimers()
{
    double now = double(MilliSecs());
    std::vector<TTimerPtr> timers = q().timers;   // a hook may stop or create timers
    for (const auto& t : timers) {
        if (!t->running || now < t->nextDue) continue;
        // Skip the periods that passed unseen: one tick stands for all of them.
        double period = periodOf(*t);
        t->nextDue += period;
        // With period 10, nextDue 100 and now 135, nextDue becomes 110, still past, so it is reset
        // to 145 and one tick stands for the missed ones.
        if (t->nextDue <= now) t->nextDue = now + period;
        // The due time still advances while a tick waits, so the waiting tick does not cause a
        // burst once it is taken.
        if (t->pending) continue;
        // A plain tick's source falls back to the timer itself.
        TEventPtr e = t->custom ? t->custom->Copy() : TEvent::Create(EVENT_TIMERTICK, t->source ? t->source : t);
        e->tickOf = t;
        ++t->ticks;
        EmitEvent(e);
    }
}

int64_t MilliSecsToNextTick()
{
    const auto& timers = q().timers;
    if (timers.empty()) return -1;
    double now = double(MilliSecs());
    double best = -1;
    for (const auto& t : timers) {
        double wait = t->nextDue - now;
        if (best < 0 || wait < best) best = wait;
    }
    if (best <= 0) return 0;
    // Fractions beyond a thousandth round up, so 2.3 ms becomes 3 and the pump does not return
    // just before the tick is due.
    return int64_t(best + 0.999);
}

void SetHotKeyEvent(int key, int mods, TEventPtr event)
{
    if (!event) {
        RemoveHotKey(key, mods);
        return;
    }
    q().hotKeys[{key, mods}] = std::move(event);
}

void RemoveHotKey(int key, int mods) { q().hotKeys.erase({key, mods}); }

TEventPtr HotKeyEvent(int key, int mods)
{
    auto it = q().hotKeys.find({key, mods});
    return it == q().hotKeys.end() ? nullptr : it->second;
}

void SetWindowHotKeyEvent(int key, int mods, const TGuiObjectPtr& window, TEventPtr event)
{
    // Removing first leaves at most one entry per key, mods and window, and prunes entries of
    // windows that are gone.
    RemoveWindowHotKey(key, mods, window);
    if (!event || !window) return;
    q().windowHotKeys.push_back({key, mods, window, std::move(event)});
}

void RemoveWindowHotKey(int key, int mods, const TGuiObjectPtr& window)
{
    auto& keys = q().windowHotKeys;
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [&](const TQueueState::TWindowHotKey& h) {
                                  auto w = h.window.lock();
                                  return !w || (h.key == key && h.mods == mods && w == window);
                              }),
               keys.end());
}

TEventPtr ActiveHotKeyEvent(int key, int mods, const TGuiObject* activeWindow)
{
    if (activeWindow) {
        for (const auto& h : q().windowHotKeys) {
            // The active window's own key wins; otherwise the program-wide table decides.
            if (h.key == key && h.mods == mods && h.window.lock().get() == activeWindow) return h.event;
        }
    }
    return HotKeyEvent(key, mods);
}

void ClearHotKeys()
{
    q().hotKeys.clear();
    q().windowHotKeys.clear();
}

void ResetEventQueue()
{
    auto& s = q();
    s.queue.clear();
    s.hooks.clear();
    // Timers still referenced elsewhere are marked stopped; the pump and modal wait stay
    // installed.
    for (auto& t : s.timers) t->running = false;
    s.timers.clear();
    s.hotKeys.clear();
    s.windowHotKeys.clear();
    s.current.reset();
    s.idleHook = nullptr;
    s.modalHook = nullptr;
}
