/*
 * Checks the multi-touch tracker, whose static state merges mouse buttons, system touch contacts,
 * screen taps and simulated points into the list that TMultiTouch::Get returns. The fixture
 * injects a clock that returns its own now field and a log that captures messages. TearDown shuts
 * down both touch classes, so no points or settings carry over into the next test. Taps appear
 * only when the first Init argument is 1. Mouse points are smoothed, so each Get moves them part
 * of the way to the latest position.
 */
#include "gui/Touch.h"

#include "platform/DebugLog.h"

#include <gtest/gtest.h>

namespace {

class TouchTest : public ::testing::Test {
protected:
    int64_t now = 1000;
    TLog log;
    void SetUp() override
    {
        SetCurrentLog(&log);
        // Get stamps points with this clock, so a test sets now to choose the time a point
        // reports.
        TMultiTouch::SetClock([this] { return now; });
    }
    void TearDown() override
    {
        // Both classes keep static state, so each test must Deinit them before the clock and log
        // go away.
        TMultiTouch::Deinit();
        TVirtualTouchPoint::Deinit();
        TMultiTouch::SetClock(nullptr);
        SetCurrentLog(nullptr);
    }
    static std::vector<int> Ids(const std::vector<TTouchPointPtr>& points)
    {
        std::vector<int> ids;
        for (const auto& p : points) ids.push_back(p->id);
        return ids;
    }
};

TEST_F(TouchTest, GetBeforeInitIsAnEmptyListAndOneLogLine)
{
    EXPECT_TRUE(TMultiTouch::Get().empty());
    size_t n = 0;
    // Counts every copy of the message, to show the warning is logged once, not once per call.
    for (size_t at = log.debugData.find("Multitouch is not initiated!"); at != std::string::npos;
         at = log.debugData.find("Multitouch is not initiated!", at + 1))
        ++n;
    EXPECT_EQ(n, 1u);
    // Deinit without a prior Init returns 0.
    EXPECT_EQ(TMultiTouch::Deinit(), 0);
}

TEST_F(TouchTest, InitStartsMouseOnlyMode)
{
    EXPECT_EQ(TMultiTouch::Init(1, 1), 1);
    EXPECT_EQ(TMultiTouch::Initiated(), 1);
    EXPECT_EQ(TMultiTouch::IsMultiTouchAble(), 0);
    EXPECT_TRUE(TMultiTouch::Get().empty());
}

TEST_F(TouchTest, SmoothingHalvesTheDistanceToTheTargetAtEveryGet)
{
    TMultiTouch::Init(0, 1);
    // _RegMouseInput takes a button, x, y and a down flag. A press at (0, 0) and a move to (64,
    // 32) make each Get halve the remaining distance: x goes 32, 48, 56, 60, and y is always half
    // of x.
    TMultiTouch::_RegMouseInput(1, 0, 0, 1);
    TMultiTouch::_RegMouseInput(1, 64, 32, 1);
    const float xs[] = {32, 48, 56, 60};
    for (float x : xs) {
        auto points = TMultiTouch::Get();
        ASSERT_EQ(points.size(), 1u);
        EXPECT_FLOAT_EQ(points[0]->GetX(), x);
        EXPECT_FLOAT_EQ(points[0]->GetY(), x / 2);
        EXPECT_EQ(points[0]->getID(), -10);
        EXPECT_TRUE(points[0]->FlagMove());
    }
}

TEST_F(TouchTest, MouseButtonsMapToIdsAndReleaseDropsThePoint)
{
    TMultiTouch::Init(0, 1);
    TMultiTouch::_RegMouseInput(1, 5, 5, 1);
    // Button n gets id -10 * n, so button 1 is -10 and button 4, read as 3, is -30. Button 5 is
    // ignored.
    TMultiTouch::_RegMouseInput(4, 5, 5, 1);   // counts as button 3
    EXPECT_EQ(Ids(TMultiTouch::Get()), (std::vector<int>{-10, -30}));
    auto p = TMultiTouch::_ContainsTouchPoint(-10);
    EXPECT_EQ(p->GetFlags(), TMultiTouch::flagsMouseNew);
    EXPECT_EQ(p->GetExtraInfo(), 1);
    // Releasing button 1 removes its point at the next Get.
    TMultiTouch::_RegMouseInput(1, 6, 6, 0);
    EXPECT_EQ(Ids(TMultiTouch::Get()), (std::vector<int>{-30}));
    TMultiTouch::_RegMouseInput(5, 6, 6, 1);   // no such button
    EXPECT_EQ(Ids(TMultiTouch::Get()), (std::vector<int>{-30}));
}

TEST_F(TouchTest, ATapIsListedByExactlyTwoGetsAndNeverTakesASystemId)
{
    TMultiTouch::Init(1, 0);
    TTouchInputRecord contact;
    contact.id = 0;
    contact.x = 1000;
    contact.y = 2000;
    // The contact at (1000, 2000) reads back with x 10, one hundredth of the raw value.
    TMultiTouch::_RegTouchInputs({contact});
    // The tap gets tapID, appears in exactly two Gets and then is gone, separate from the system
    // contact.
    TMultiTouch::_RegTouchscreenHit(40, 50);
    auto first = TMultiTouch::Get();
    EXPECT_EQ(Ids(first), (std::vector<int>{0, TMultiTouch::tapID}));
    EXPECT_EQ(TMultiTouch::_ContainsTouchPoint(0)->GetX(), 10);   // the system contact is its own point
    EXPECT_EQ(Ids(TMultiTouch::Get()), (std::vector<int>{0, TMultiTouch::tapID}));
    EXPECT_EQ(Ids(TMultiTouch::Get()), (std::vector<int>{0}));
    EXPECT_TRUE(TMultiTouch::_ContainsTouchPoint(TMultiTouch::tapID) == nullptr);
}

TEST_F(TouchTest, TapsNeedTheirSwitch)
{
    TMultiTouch::Init(0, 1);
    TMultiTouch::_RegTouchscreenHit(40, 50);
    EXPECT_TRUE(TMultiTouch::Get().empty());
}

TEST_F(TouchTest, WhileASystemContactIsDownTheMouseAddsNoPoint)
{
    TMultiTouch::Init(0, 1);
    TTouchInputRecord contact;
    contact.id = 3;
    TMultiTouch::_RegTouchInputs({contact});
    // While contact 3 is down, pressing the mouse adds no point.
    TMultiTouch::_RegMouseInput(1, 5, 5, 1);
    EXPECT_EQ(Ids(TMultiTouch::Get()), (std::vector<int>{3}));
}

TEST_F(TouchTest, SimulatedPointsCountDownFromMinusOneHundredAndDisableDropsThem)
{
    TMultiTouch::Init(0, 0);
    // Create returns null until TVirtualTouchPoint::Init has run.
    EXPECT_EQ(TVirtualTouchPoint::Create(1, 1), nullptr);   // not initiated
    TVirtualTouchPoint::Init();
    auto a = TVirtualTouchPoint::Create(1, 2);
    auto b = TVirtualTouchPoint::Create(3, 4);
    auto c = TVirtualTouchPoint::Create(5, 6);
    EXPECT_EQ(a->tp->id, -100);
    EXPECT_EQ(b->tp->id, -101);
    EXPECT_EQ(c->tp->id, -102);
    now = 2000;
    auto points = TMultiTouch::Get();
    EXPECT_EQ(Ids(points), (std::vector<int>{-100, -101, -102}));
    // Get stamps each point with the injected clock, here 2000.
    EXPECT_EQ(points[0]->getTime(), 2000);
    // A disabled point drops out of Get. Enabling it marks it new again (FlagNew 2). remove()
    // takes c away for good and leaves 2 points.
    b->Disable();
    EXPECT_EQ(Ids(TMultiTouch::Get()), (std::vector<int>{-100, -102}));
    b->Enable();
    EXPECT_EQ(b->tp->FlagNew(), 2);   // new again
    c->remove();
    EXPECT_EQ(TVirtualTouchPoint::count(), 2);
    EXPECT_EQ(Ids(TMultiTouch::Get()), (std::vector<int>{-100, -101}));
}

TEST_F(TouchTest, CopyTakesANewPointsCounterTargetAndSmoothing)
{
    TTouchPoint p;
    p.id = 7;
    p._n = 0;
    p._x = 30;
    p._y = 40;
    p.x = 3;
    p.y = 4;
    p.smoothing = 0;
    p.Flags = 800;
    p.Active = 1;
    // The copy keeps id, x, y, Flags and Active, but sets _n to 2, _x and _y to 0 and smoothing to
    // 1, whatever the source held.
    auto copy = p._Copy();
    EXPECT_EQ(copy->id, 7);
    EXPECT_EQ(copy->x, 3);
    EXPECT_EQ(copy->y, 4);
    EXPECT_EQ(copy->Flags, 800);
    EXPECT_EQ(copy->Active, 1);
    EXPECT_EQ(copy->_n, 2);
    EXPECT_EQ(copy->_x, 0);
    EXPECT_EQ(copy->_y, 0);
    EXPECT_EQ(copy->smoothing, 1);
}

TEST_F(TouchTest, TheHookFollowsTheMouseThroughTheEventQueue)
{
    TMultiTouch::Init(0, 1);
    // Down at x 10, then a move to 30, passed through the event queue. After one Get, smoothing
    // places the point halfway: 10 + (30 - 10) / 2 = 20.
    EmitEvent(TEvent::Create(EVENT_MOUSEDOWN, nullptr, 1, 0, 10, 10));
    EmitEvent(TEvent::Create(EVENT_MOUSEMOVE, nullptr, 0, 0, 30, 10));
    FlushEvents();
    auto points = TMultiTouch::Get();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_FLOAT_EQ(points[0]->GetX(), 20);
    // The mouse-up removes the point, so the next Get is empty.
    EmitEvent(TEvent::Create(EVENT_MOUSEUP, nullptr, 1, 0, 30, 10));
    FlushEvents();
    EXPECT_TRUE(TMultiTouch::Get().empty());
}

} // namespace
