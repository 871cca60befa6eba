// The program's one event queue. Event records carry an id, a source object,
// data, modifier flags, a position and an extra object. Everything that
// happens (keys, mouse, windows, gadgets, menus, timers, hot keys) is emitted
// into it; the program takes events out one at a time with WaitEvent.
//
// EmitEvent runs the emit hooks first, in priority order (highest first); a
// hook may replace the event or drop it by returning null. Timers tick from
// inside WaitEvent/PollEvent and keep at most one tick per timer waiting in
// the queue, so a busy program never sees a backlog of ticks; WaitEvent lets
// the toolkit deliver its waiting input whenever a tick is overdue, so
// handlers that run long never shut input out. The queue does
// not know about any toolkit: the GUI layer installs a pump that waits for
// and handles the toolkit's own events, and those handlers call EmitEvent.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Base of everything an event may carry as source or extra.
class TGuiObject : public std::enable_shared_from_this<TGuiObject> {
public:
    virtual ~TGuiObject() = default;
};
using TGuiObjectPtr = std::shared_ptr<TGuiObject>;

// A text carried as an event's extra (dropped file, open-file request) or
// as a menu item's extra or context.
class TTextObject : public TGuiObject {
public:
    explicit TTextObject(std::string t) : text(std::move(t)) {}
    static std::shared_ptr<TTextObject> Create(const std::string& t) { return std::make_shared<TTextObject>(t); }
    std::string text;
};
// The text of an object when it is a TTextObject, else "".
std::string ObjectText(const TGuiObjectPtr& object);

enum TEventId : int {
    EVENT_NONE = 0,
    EVENT_APPSUSPEND = 257,
    EVENT_APPRESUME = 258,
    EVENT_APPTERMINATE = 259,
    EVENT_APPOPENFILE = 260,        // extra = path
    EVENT_KEYDOWN = 513,            // data = virtual-key code
    EVENT_KEYUP = 514,
    EVENT_KEYCHAR = 515,            // data = character code (8, 9, 13, 27, Ctrl+letter 1-26 included)
    EVENT_KEYREPEAT = 516,
    EVENT_MOUSEDOWN = 1025,         // data = 1 left, 2 right, 3 middle; x, y
    EVENT_MOUSEUP = 1026,
    EVENT_MOUSEMOVE = 1027,
    EVENT_MOUSEWHEEL = 1028,        // data = notches, positive away from the user
    EVENT_MOUSEENTER = 1029,
    EVENT_MOUSELEAVE = 1030,
    EVENT_TIMERTICK = 2049,
    EVENT_GADGETACTION = 8193,
    EVENT_GADGETPAINT = 8194,
    EVENT_GADGETSELECT = 8195,      // a list's selection changed; data = index
    EVENT_GADGETLOSTFOCUS = 8196,   // a text field or area, or the canvas, lost the keyboard focus
    EVENT_GADGETGOTFOCUS = 8197,    // the canvas got the keyboard focus
    EVENT_WINDOWMOVE = 16385,
    EVENT_WINDOWSIZE = 16386,
    EVENT_WINDOWCLOSE = 16387,
    EVENT_WINDOWACTIVATE = 16388,
    EVENT_WINDOWACCEPT = 16389,     // one dropped file; extra = path
    EVENT_MENUACTION = 32769,       // data = tag; source = menu item or null
};

enum TModifier : int { MODIFIER_SHIFT = 1, MODIFIER_CONTROL = 2, MODIFIER_OPTION = 4, MODIFIER_SYSTEM = 8 };

class TTimer;

class TEvent : public TGuiObject {
public:
    static std::shared_ptr<TEvent> Create(int id, TGuiObjectPtr source = nullptr, int data = 0, int mods = 0, int x = 0,
                                          int y = 0, TGuiObjectPtr extra = nullptr);
    std::shared_ptr<TEvent> Copy() const;

    int id = 0;
    TGuiObjectPtr source;
    int data = 0;
    int mods = 0;
    int x = 0, y = 0;
    TGuiObjectPtr extra;
    // When the input behind the event happened, on the MilliSecs() clock, for
    // the mouse buttons the toolkit stamps and for the hot keys and menu
    // actions that keys make; 0 where it is not known (the time the event is
    // taken stands for it then).
    int64_t time = 0;
    // The timer whose tick this is (set by the queue; used for coalescing).
    std::weak_ptr<TTimer> tickOf;
};
using TEventPtr = std::shared_ptr<TEvent>;

// ---- queue -----------------------------------------------------------------

// Runs the emit hooks and appends what they return to the queue.
void EmitEvent(const TEventPtr& event);
// Convenience: creates and emits an event.
void EmitEvent(int id, TGuiObjectPtr source = nullptr, int data = 0, int mods = 0, int x = 0, int y = 0,
               TGuiObjectPtr extra = nullptr);
// The oldest event; waits (pumping the toolkit) until there is one. When a
// timer tick is due as it is called, it pumps once without waiting first, so
// the toolkit's input queues ahead of that tick and behind the events already
// queued.
// Without a pump installed, returns null when nothing is queued. May be called
// again while a handler of an earlier event runs (dialog loops).
TEventPtr WaitEvent();
// A modal loop: a question, notice, requester, menu or dialog that waits for
// its answer while the handler that opened it still runs. Every such loop
// runs while a TModalLoop lives. Opening one runs the modal hook (see
// SetModalHook): the owner of recorded input (a press waiting for its
// release, a press or release the next frame would act on) gives it up, so
// that nothing the loop runs (frames drawn behind a question, handlers fed
// from a dialog's loop) acts again on the input that opened the loop.
class TModalLoop {
public:
    TModalLoop();
    ~TModalLoop();
    TModalLoop(const TModalLoop&) = delete;
    TModalLoop& operator=(const TModalLoop&) = delete;
};
// How many modal loops are open (nested ones count).
int OpenModalLoops();
// The hook run as each modal loop opens (null: none).
void SetModalHook(std::function<void()> hook);

// WaitEvent for a modal loop of the program's own: null, as when nothing can
// arrive any more, once the program has been asked from outside to end (a
// caught SIGTERM or SIGHUP, platform/EndSignals.h), also when the signal
// comes while it waits, so the window closes as cancelled and the frame loop
// can end the program.
TEventPtr WaitModalEvent(const TModalLoop& loop);
// The oldest event after one pass of the toolkit without waiting, or null.
TEventPtr PollEvent();
// The oldest event without taking it out, or null.
TEventPtr PeekEvent();
int CountEvents();
// Whether an event with that id and source waits in the queue.
bool EventQueued(int id, const TGuiObjectPtr& source);
// Removes every queued event with that id (0: every event).
void FlushEvents(int id = 0);
// The event most recently returned by WaitEvent or PollEvent.
TEventPtr CurrentEvent();

// The toolkit's pump: handles the toolkit's pending events, waiting at most
// waitMs milliseconds for one when none is pending (-1: wait without limit,
// 0: do not wait). Null uninstalls it.
void SetEventPump(std::function<void(int64_t waitMs)> pump);
// Called by WaitEvent before it hands out anything: the toolkit blocks here
// (pumping) while a modal menu loop is open, so no event, not even a due
// timer tick, is handled behind an open menu.
void SetModalWait(std::function<void()> wait);

// ---- hooks -----------------------------------------------------------------

// Called as hook(hookId, event, context); returns the event to queue, a
// replacement, or null to drop it.
using THookFunc = std::function<TEventPtr(int hookId, const TEventPtr& event, void* context)>;
// Returns the hook's id. Higher priority runs first; equal priorities run in
// the order they were added.
int AddHook(THookFunc hook, void* context = nullptr, int priority = 0);
void RemoveHook(int hookId);

// The idle hook: called while a menu or a blocking system dialog is open.
void SetIdleHook(std::function<void()> hook);
void RunIdleHook();

// ---- timers ----------------------------------------------------------------

class TTimer : public TGuiObject {
public:
    double hz = 0;
    TGuiObjectPtr source;
    TEventPtr custom;         // emitted instead of a plain tick when set
    int ticks = 0;            // ticks emitted so far
    bool running = false;
    bool pending = false;     // a tick of this timer waits in the queue
    double nextDue = 0;       // in MilliSecs()
};
using TTimerPtr = std::shared_ptr<TTimer>;

// A timer emitting hz ticks per second: EVENT_TIMERTICK with the given source
// (the timer itself when null), or a copy of the custom event. The first tick
// is due one period after creation.
TTimerPtr CreateTimer(double hz, TGuiObjectPtr source = nullptr, TEventPtr custom = nullptr);
void StopTimer(const TTimerPtr& timer);
// Emits the ticks that are due; WaitEvent and PollEvent call it.
void CheckTimers();
// Milliseconds until the next tick is due (0 when one is due; -1 without a timer).
int64_t MilliSecsToNextTick();

// ---- hot keys --------------------------------------------------------------

// While a window of the program is active, pressing key (a virtual-key code)
// with exactly these modifiers emits a copy of event instead of reaching the
// focused gadget. A null event removes the hot key.
void SetHotKeyEvent(int key, int mods, TEventPtr event);
void RemoveHotKey(int key, int mods);
TEventPtr HotKeyEvent(int key, int mods);
// A hot key of one window: it acts only while that window (a window gadget) is
// the active window, and there it comes before a program-wide hot key of the
// same key. Other windows' gadgets keep the key. A null event removes it.
void SetWindowHotKeyEvent(int key, int mods, const TGuiObjectPtr& window, TEventPtr event);
void RemoveWindowHotKey(int key, int mods, const TGuiObjectPtr& window);
// The hot key in force for key and mods while activeWindow is the active
// window (null: none of the program's): its own, else the program-wide one.
TEventPtr ActiveHotKeyEvent(int key, int mods, const TGuiObject* activeWindow);
// Removes program-wide and window hot keys.
void ClearHotKeys();

// Forgets queued events, hooks, timers and hot keys (tests).
void ResetEventQueue();
