#include "platform/Clock.h"
#include "platform/EndSignals.h"
#include "platform/Events.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

class EventQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEventQueue();
        SetEventPump(nullptr);
        SetMilliSecsSource([this] { return now; });
    }
    void TearDown() override
    {
        ResetEventQueue();
        SetEventPump(nullptr);
        SetMilliSecsSource(nullptr);
    }
    std::vector<int> drainIds()
    {
        std::vector<int> ids;
        while (TEventPtr e = PollEvent()) ids.push_back(e->id);
        return ids;
    }
    int64_t now = 1000;
};

} // namespace

TEST_F(EventQueue, FifoOrderAndFields)
{
    auto src = std::make_shared<TGuiObject>();
    EmitEvent(EVENT_KEYDOWN, src, 65, MODIFIER_SHIFT, 1, 2);
    EmitEvent(EVENT_MENUACTION, nullptr, 9);
    EmitEvent(EVENT_WINDOWACCEPT, src, 0, 0, 0, 0, TTextObject::Create("/tmp/a.qvx2"));
    EXPECT_EQ(CountEvents(), 3);
    EXPECT_EQ(PeekEvent()->id, EVENT_KEYDOWN);
    TEventPtr e = WaitEvent();
    EXPECT_EQ(e->id, EVENT_KEYDOWN);
    EXPECT_EQ(e->source, src);
    EXPECT_EQ(e->data, 65);
    EXPECT_EQ(e->mods, MODIFIER_SHIFT);
    EXPECT_EQ(e->x, 1);
    EXPECT_EQ(e->y, 2);
    EXPECT_EQ(CurrentEvent(), e);
    EXPECT_EQ(WaitEvent()->data, 9);
    EXPECT_EQ(ObjectText(WaitEvent()->extra), "/tmp/a.qvx2");
    EXPECT_EQ(WaitEvent(), nullptr);   // nothing queued and no pump
}

TEST_F(EventQueue, HooksRunByPriorityAndMayDropOrReplace)
{
    std::vector<std::string> calls;
    int ctx = 0;
    int low = AddHook([&](int, const TEventPtr& e, void*) { calls.push_back("low"); return e; });
    AddHook([&](int, const TEventPtr& e, void* c) {
        calls.push_back("high");
        EXPECT_EQ(c, &ctx);
        return e;
    }, &ctx, 10000);
    AddHook([&](int, const TEventPtr& e, void*) {
        calls.push_back("drop");
        return e->id == EVENT_MOUSEMOVE ? nullptr : e;
    });
    AddHook([&](int, const TEventPtr& e, void*) -> TEventPtr {
        calls.push_back("replace");
        if (e->id != EVENT_KEYUP) return e;
        return TEvent::Create(EVENT_KEYDOWN, nullptr, e->data);
    }, nullptr, 5);

    EmitEvent(EVENT_MOUSEMOVE);
    EXPECT_EQ(calls, (std::vector<std::string>{"high", "replace", "low", "drop"}));
    EXPECT_EQ(CountEvents(), 0);   // hooks ran at emit time, the event was dropped

    EmitEvent(EVENT_KEYUP, nullptr, 13);
    TEventPtr e = PollEvent();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->id, EVENT_KEYDOWN);
    EXPECT_EQ(e->data, 13);

    RemoveHook(low);
    calls.clear();
    EmitEvent(EVENT_TIMERTICK);
    EXPECT_EQ(calls, (std::vector<std::string>{"high", "replace", "drop"}));
}

TEST_F(EventQueue, TimerTicksCoalesce)
{
    auto src = std::make_shared<TGuiObject>();
    TTimerPtr t = CreateTimer(10, src);   // every 100 ms
    ASSERT_TRUE(t);
    EXPECT_EQ(MilliSecsToNextTick(), 100);
    EXPECT_EQ(PollEvent(), nullptr);
    now += 1000;   // ten periods pass while nobody takes events
    CheckTimers();
    CheckTimers();
    EXPECT_EQ(CountEvents(), 1);
    TEventPtr e = PollEvent();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->id, EVENT_TIMERTICK);
    EXPECT_EQ(e->source, src);
    EXPECT_EQ(PollEvent(), nullptr);   // the backlog was not kept
    now += 100;
    EXPECT_EQ(PollEvent()->id, EVENT_TIMERTICK);
    EXPECT_EQ(t->ticks, 2);

    // A custom event template (a paint event for a canvas).
    auto canvas = std::make_shared<TGuiObject>();
    TTimerPtr paint = CreateTimer(30, nullptr, TEvent::Create(EVENT_GADGETPAINT, canvas));
    now += 100;
    std::vector<int> ids = drainIds();
    EXPECT_EQ(ids, (std::vector<int>{EVENT_TIMERTICK, EVENT_GADGETPAINT}));

    // A tick dropped by a hook does not block later ticks.
    int hook = AddHook([](int, const TEventPtr& ev, void*) { return ev->id == EVENT_TIMERTICK ? nullptr : ev; });
    StopTimer(paint);
    now += 100;
    EXPECT_EQ(PollEvent(), nullptr);
    RemoveHook(hook);
    now += 100;
    EXPECT_EQ(PollEvent()->id, EVENT_TIMERTICK);

    StopTimer(t);
    now += 1000;
    EXPECT_EQ(PollEvent(), nullptr);
    EXPECT_EQ(MilliSecsToNextTick(), -1);
    EXPECT_EQ(CreateTimer(0), nullptr);
}

TEST_F(EventQueue, WaitEventPumpsAndIsReentrant)
{
    // A fake toolkit: each pump call delivers the next scripted event.
    std::vector<int> script = {EVENT_MENUACTION, EVENT_GADGETACTION, EVENT_WINDOWCLOSE};
    size_t next = 0;
    std::vector<int64_t> waits;
    SetEventPump([&](int64_t waitMs) {
        waits.push_back(waitMs);
        if (next < script.size()) EmitEvent(script[next++]);
    });

    std::vector<int> order;
    // The handler of the first event runs a dialog loop of its own.
    TEventPtr first = WaitEvent();
    ASSERT_EQ(first->id, EVENT_MENUACTION);
    EmitEvent(EVENT_KEYDOWN, nullptr, 1);   // emitted by the handler before its loop
    for (;;) {
        TEventPtr e = WaitEvent();
        order.push_back(e->id);
        if (e->id == EVENT_WINDOWCLOSE) break;
    }
    EXPECT_EQ(order, (std::vector<int>{EVENT_KEYDOWN, EVENT_GADGETACTION, EVENT_WINDOWCLOSE}));
    EXPECT_EQ(waits, (std::vector<int64_t>{-1, -1, -1}));

    // With a timer the pump is asked to wait no longer than the next tick.
    CreateTimer(4);
    waits.clear();
    SetEventPump([&](int64_t waitMs) {
        waits.push_back(waitMs);
        now += waitMs;
    });
    EXPECT_EQ(WaitEvent()->id, EVENT_TIMERTICK);
    EXPECT_EQ(waits, (std::vector<int64_t>{250}));
}

// Each modal loop, nested ones too, runs the modal hook once as it opens,
// before anything the loop waits for can run.
TEST_F(EventQueue, OpeningAModalLoopRunsTheModalHookOnce)
{
    std::vector<int> depths;
    SetModalHook([&] { depths.push_back(OpenModalLoops()); });
    EXPECT_EQ(OpenModalLoops(), 0);
    {
        TModalLoop outer;
        EmitEvent(EVENT_GADGETACTION);
        EXPECT_EQ(WaitModalEvent(outer)->id, EVENT_GADGETACTION);
        {
            TModalLoop inner;
            EXPECT_EQ(OpenModalLoops(), 2);
        }
        EXPECT_EQ(OpenModalLoops(), 1);
    }
    EXPECT_EQ(OpenModalLoops(), 0);
    EXPECT_EQ(depths, (std::vector<int>{1, 2}));
    SetModalHook(nullptr);
    TModalLoop unhooked;
    EXPECT_EQ(depths.size(), 2u);
}

// Asked from outside to end, a modal loop's wait gives up: at once when the
// request came before, and as soon as the toolkit's wait returns when it
// comes while the loop waits (a loop without events would wait forever).
// The program's own wait takes no notice: its frame loop serves the request.
TEST_F(EventQueue, AModalWaitGivesUpOnAnEndSignal)
{
    CatchEndSignals();
    int pumps = 0;
    SetEventPump([&](int64_t) {
        if (++pumps == 2) std::raise(SIGTERM);   // the toolkit's wait is woken by the signal
    });
    TModalLoop loop;
    EXPECT_EQ(WaitModalEvent(loop), nullptr);
    EXPECT_EQ(pumps, 2);
    EXPECT_EQ(WaitModalEvent(loop), nullptr);
    EXPECT_EQ(pumps, 2);

    EmitEvent(EVENT_TIMERTICK);
    EXPECT_EQ(WaitModalEvent(loop), nullptr);
    EXPECT_EQ(WaitEvent()->id, EVENT_TIMERTICK);
    ForgetEndSignal();
    EmitEvent(EVENT_GADGETACTION);
    EXPECT_EQ(WaitModalEvent(loop)->id, EVENT_GADGETACTION);
    std::signal(SIGHUP, SIG_DFL);
}

TEST_F(EventQueue, HandlersThatRunLongStillLetInputIn)
{
    // Every handler but the key's takes 100 ms (a frame of slow scripts), so
    // the ticks of a 60 Hz timer are always due; besides, each handled event
    // may queue another (a window opening under the pointer), so that the
    // queue is never empty. A key pressed once three events were handled
    // comes before the next tick, behind what was queued before it.
    struct Case {
        const char* what;
        bool chain;
        size_t before;   // events handled before the key
    } cases[] = {{"ticks", false, 3}, {"ticks and events queueing events", true, 5}};
    for (const Case& c : cases) {
        ResetEventQueue();
        auto window = std::make_shared<TGuiObject>();
        int handled = 0;
        bool pressed = false;
        SetEventPump([&](int64_t waitMs) {
            if (waitMs > 0) now += waitMs;
            if (handled >= 3 && !pressed) {
                pressed = true;
                EmitEvent(EVENT_KEYDOWN, window, 'N');
            }
        });
        ASSERT_TRUE(CreateTimer(60, window));
        if (c.chain) EmitEvent(EVENT_MOUSEENTER, window);
        std::vector<int> ids;
        while (ids.size() < 8) {
            TEventPtr e = WaitEvent();
            ASSERT_TRUE(e) << c.what;
            ids.push_back(e->id);
            if (e->id == EVENT_KEYDOWN) break;
            ++handled;
            now += 100;
            if (c.chain) EmitEvent(EVENT_MOUSEENTER, window);
        }
        EXPECT_EQ(ids.size(), c.before + 1) << c.what;
        EXPECT_EQ(ids.back(), EVENT_KEYDOWN) << c.what;
    }
}

TEST_F(EventQueue, HotKeysAndFlush)
{
    TEventPtr tool = TEvent::Create(EVENT_MENUACTION, nullptr, 17);
    SetHotKeyEvent(112, 0, tool);
    EXPECT_EQ(HotKeyEvent(112, 0), tool);
    EXPECT_EQ(HotKeyEvent(112, MODIFIER_CONTROL), nullptr);
    SetHotKeyEvent(112, 0, nullptr);
    EXPECT_EQ(HotKeyEvent(112, 0), nullptr);

    EmitEvent(EVENT_KEYDOWN);
    EmitEvent(EVENT_MOUSEMOVE);
    EmitEvent(EVENT_KEYDOWN);
    FlushEvents(EVENT_KEYDOWN);
    EXPECT_EQ(drainIds(), (std::vector<int>{EVENT_MOUSEMOVE}));

    int idle = 0;
    SetIdleHook([&] { ++idle; });
    RunIdleHook();
    EXPECT_EQ(idle, 1);
}
