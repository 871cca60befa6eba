/*
 * Checks the switch, key and clock sources and the helpers they read: the lenient number reader
 * for creation info, the injected key table, the type identifiers, names, pin offsets, labels and
 * picture frames. The fixture points the key table, the millisecond clock, the published speed,
 * the scaled-time flag, the mouse flag and the shared random seed at values the tests control, and
 * puts them back afterwards. Devices are stepped either alone through their type's Update or on a
 * test board, where nets carry the outputs. runFrames turns a string of mouse frames into click
 * calls, each followed by a number of steps. TStepRecorder logs what a board step hands to one
 * input.
 */
#include "CircuitTestUtil.h"

#include "circuit/CreationInfo.h"
#include "circuit/FastRandom.h"
#include "circuit/KeyTable.h"
#include "circuit/Switches.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

namespace {

// Injects the clock, the key table, the board's published speed and mouse
// state, and the shared random seed; puts everything back afterwards.
class SourceTest : public ::testing::Test {
protected:
    // Value-initialised, so no key is down until a test sets one.
    TKeyTable keys{};
    // The injected clock returns this, so a test sets it before each step it wants at a given
    // time.
    int64_t now = 0;

    void SetUp() override
    {
        SetKeyTable(&keys);
        // The lambda reads the member through this, so later changes to now are seen; TearDown
        // removes it before the fixture goes away.
        SetMilliSecsSource([this] { return now; });
        SimulationSpeedGlobal = 1.0f;
        ScaledTimeFlag = 0;
        MouseHeldGlobal = 0;
        // The same seed in SetUp and TearDown gives every random test a known starting generator
        // and leaves it that way for the next test.
        SetRandomSeed(0);
    }
    void TearDown() override
    {
        SetKeyTable(nullptr);
        SetMilliSecsSource({});
        SimulationSpeedGlobal = 1.0f;
        ScaledTimeFlag = 0;
        MouseHeldGlobal = 0;
        SetRandomSeed(0);
    }

    // One step of the device; all four outputs must carry the same value.
    static int step(TDevice* d)
    {
        // Filled with -7, a value no source writes in these tests, so a slot that Update leaves
        // untouched breaks the all-equal check.
        std::vector<int> out(4, -7);
        // Sources have no inputs, so the input span is empty; the return value is the number of
        // outputs written.
        int n = d->draft->Update({}, out, d);
        EXPECT_EQ(n, 4);
        for (int v : out) EXPECT_EQ(v, out[0]);
        return out[0];
    }
};

// The index picks a comma-separated field; a missing field or one that is not a number gives 0,
// leading spaces and a sign are allowed, trailing text and ';' end the number, and values outside
// int clamp to INT_MAX or INT_MIN, so "abc,7" gives 0 at index 0 and 7 at index 1.
TEST(CreationInfo, NumbersAreReadLeniently)
{
    struct Case {
        const char* info;
        int index;
        int value;
    } cases[] = {
        {"440,100;", 0, 440}, {"440,100;", 1, 100}, {"300,700;", 1, 700}, {"500", 0, 500},
        {"500", 1, 0},        {"0,0", 1, 0},        {" -5,x", 0, -5},     {"1000,-5;", 1, -5},
        {"", 0, 0},           {"abc,7", 0, 0},      {"abc,7", 1, 7},      {"1,2,3", 2, 3},
        {"1,2,3", 3, 0},      {"99999999999", 0, INT_MAX}, {"-99999999999", 0, INT_MIN}, {"+12ms", 0, 12},
    };
    for (const auto& c : cases) EXPECT_EQ(CreationInfoInt(c.info, c.index), c.value) << c.info << " #" << c.index;
}

// Codes 0 to 255 are read from the table; 256, -1 and any code once the table is null read as up.
TEST(KeyTable, ReadsTheInjectedTableAndNothingOutsideIt)
{
    TKeyTable keys{};
    keys[65] = 1;
    keys[255] = 1;
    SetKeyTable(&keys);
    EXPECT_TRUE(KeyIsDown(65));
    EXPECT_TRUE(KeyIsDown(255));
    EXPECT_FALSE(KeyIsDown(66));
    EXPECT_FALSE(KeyIsDown(256));
    EXPECT_FALSE(KeyIsDown(-1));
    SetKeyTable(nullptr);
    EXPECT_FALSE(KeyIsDown(65));
}

// A switch with key -1 gets "$swich" plus its first argument, or "$switch0|1" when the second
// argument is set; with a key the identifier carries only the code. A ticker is "$ticker" plus its
// time, named "T" when the time is positive and "R" when it is zero or negative.
TEST(Sources, IdentifiersNamesAndGeometry)
{
    struct Case {
        TDraftPtr type;
        const char* id;
        const char* name;
        int clickable;
    } cases[] = {
        {TSwich::Create(0, 0, -1), "$swich0", "Schalter", 1},
        {TSwich::Create(1, 0, -1), "$swich1", "Schalter", 1},
        {TSwich::Create(0, 1, -1), "$switch0|1", "Schalter", 1},
        {TSwich::Create(0, 0, 65), "$keycontrolledswitchv1_65", "Schalter", 1},
        {TSwich::Create(0, 1, 48), "$keycontrolledswitchv1_48", "Schalter", 1},
        {TTicker::Create(1000), "$ticker1000", "T", 0},
        {TTicker::Create(-250), "$ticker-250", "R", 0},
        {TTicker::Create(1), "$ticker1", "T", 0},
        {TTicker::Create(0), "$ticker0", "R", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.type->getID(), c.id);
        EXPECT_EQ(c.type->GetName(), c.name) << c.id;
        EXPECT_EQ(c.type->clickAble(), c.clickable) << c.id;
        EXPECT_EQ(c.type->countInputs(), 0);
        ASSERT_EQ(c.type->countOutputs(), 4);
        EXPECT_EQ(c.type->width, 2);
        EXPECT_EQ(c.type->Height, 2);
        EXPECT_EQ(c.type->turnable, 0);
        // Output pins sit one cell from the centre: (1,0), (0,1), (-1,0), (0,-1) for outputs 0 to
        // 3.
        int xs[] = {1, 0, -1, 0}, ys[] = {0, 1, 0, -1};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(c.type->getOutputXPos(i), xs[i]);
            EXPECT_EQ(c.type->getOutputYPos(i), ys[i]);
        }
    }
}

// A time of at least 1000 ms in magnitude is shown in whole seconds and anything less in
// milliseconds, with the sign dropped; time 1 shows its creation info without the ';', uses size 8
// instead of 13 and asks for external creation info.
TEST(Sources, TickerCreationInfoAndLabels)
{
    struct Case {
        int time;
        const char* info;
        const char* label;
        int size;
        int asks;
    } cases[] = {
        {1000, "", "1s", 13, 0},  {10000, "", "10s", 13, 0}, {-5000, "", "5s", 13, 0},
        {250, "", "250ms", 13, 0}, {-5, "", "5ms", 13, 0},    {999, "", "999ms", 13, 0},
        {1, "300,700;", "300,700", 8, 1}, {0, "", "", 13, 0},
    };
    for (const auto& c : cases) {
        auto t = TTicker::Create(c.time);
        auto d = TDevice::Create(t, 0, 0);
        d->creationInfo = c.info;
        EXPECT_EQ(t->timeLabel(d.get()), c.label) << c.time;
        EXPECT_EQ(t->timeLabelSize(), c.size) << c.time;
        EXPECT_EQ(t->useExternalCreationInfo(), c.asks) << c.time;
        EXPECT_EQ(t->lastCreationInfo, "500,500");
    }
    // INT_MIN is 2147483648 ms in magnitude, shown as 2147483s, so negating it does not overflow
    // and the seconds are rounded down.
    EXPECT_EQ(TTicker::Create(INT_MIN)->timeLabel(nullptr), "2147483s");
}

TEST(Sources, SwitchFrames)
{
    struct Case {
        int checkAble, hit, key, data, hover, frame;
    } cases[] = {
        {0, 0, -1, 0, 0, 0}, {0, 0, -1, 1, 0, 1},  {0, 0, -1, 0, 1, 2},  {1, 0, -1, 1, 1, 7},
        {0, 1, -1, 2, 0, 9}, {1, 1, -1, 1, 1, 13}, {0, 0, 65, 0, 1, 12}, {0, 0, 65, 1, 0, 13},
    };
    for (const auto& c : cases) {
        auto t = TSwich::Create(c.checkAble, c.hit, c.key);
        auto d = TDevice::Create(t, 0, 0);
        d->data = c.data;
        d->hover = c.hover;
        EXPECT_EQ(t->frameFor(d.get()), c.frame) << c.checkAble << c.hit << c.key << c.data << c.hover;
        // The ghost frame is 4 for a checkable switch and 0 otherwise, whatever the other fields.
        EXPECT_EQ(t->ghostFrame(), 4 * c.checkAble);
    }
}

// Frames of mouse input, each followed by `speed` steps: 'c' click (press
// and hold), 'h' hold, 'r' released (no click).
std::vector<std::vector<int>> runFrames(TDevice* d, const std::string& frames, int speed)
{
    // Each frame is a list of the out[0] values of its steps; a speed of 0 records an empty list
    // but still sends the mouse calls.
    std::vector<std::vector<int>> seen;
    for (char f : frames) {
        if (f == 'c') {
            // A click is also a held frame, so whileClick follows onClick in the same frame.
            d->onClick();
            d->whileClick();
        } else if (f == 'h') {
            d->whileClick();
        } else {
            d->noClick();
        }
        std::vector<int> steps;
        for (int i = 0; i < speed; ++i) {
            std::vector<int> out(4, -7);
            d->draft->Update({}, out, d);
            steps.push_back(out[0]);
        }
        seen.push_back(steps);
    }
    return seen;
}

TEST_F(SourceTest, ToggleSwitchAndPushButton)
{
    using V = std::vector<std::vector<int>>;
    auto toggle = TDevice::Create(TSwich::Create(1, 0, -1), 0, 0);
    // The toggle flips on each click and keeps its value through holds and releases: "rchrrcrc"
    // gives 0, 1, 1, 1, 1, 0, 0, 1.
    EXPECT_EQ(runFrames(toggle.get(), "rchrrcrc", 2), (V{{0, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {1, 1}}));
    auto button = TDevice::Create(TSwich::Create(0, 0, -1), 0, 0);
    // The push button is high while pressed or held and low once released.
    EXPECT_EQ(runFrames(button.get(), "rchhrrch", 2), (V{{0, 0}, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {1, 1}, {1, 1}}));
}

TEST_F(SourceTest, PulseKeyGivesOneStepPerClickAtEverySpeed)
{
    for (int speed : {1, 3, 5}) {
        auto d = TDevice::Create(TSwich::Create(0, 1, -1), 0, 0);
        // "rchhrc": only the first step after each click is high; holding does not repeat the
        // pulse.
        auto seen = runFrames(d.get(), "rchhrc", speed);
        std::vector<int> zero(size_t(speed), 0), pulse = zero;
        pulse[0] = 1;
        EXPECT_EQ(seen, (std::vector<std::vector<int>>{zero, pulse, zero, zero, zero, pulse})) << speed;
    }
    // Paused: pressed and released before any step, the pulse is lost.
    auto d = TDevice::Create(TSwich::Create(0, 1, -1), 0, 0);
    // The same device is used across these calls, so its press state carries over from one
    // runFrames call to the next.
    EXPECT_EQ(runFrames(d.get(), "crr", 0).size(), 3u);
    EXPECT_EQ(runFrames(d.get(), "r", 5), (std::vector<std::vector<int>>{{0, 0, 0, 0, 0}}));
    // Paused while held: the pulse waits for the first step.
    EXPECT_EQ(runFrames(d.get(), "ch", 0).size(), 2u);
    // The press made with no steps is kept until the next step, which gives 1, 0, 0 at speed 3.
    EXPECT_EQ(runFrames(d.get(), "h", 3), (std::vector<std::vector<int>>{{1, 0, 0}}));
}

// Records the value on its single input in every step.
class TStepRecorder : public TFeatureDraft {
public:
    // A 2 by 2 type with one input on the left side and no outputs.
    TStepRecorder()
    {
        width = 2;
        Height = 2;
        _AddConInput(0, "", SIDE_LEFT);
    }
    int Update(std::span<const int> in, std::span<int>, TDevice*) override
    {
        // Records in[0] and returns 0, since it writes no outputs.
        seen.push_back(in[0]);
        return 0;
    }
    int clickAble() override { return 0; }
    std::string GetName() override { return "rec"; }
    std::string getID() override { return "$testrecorder"; }
    std::vector<int> seen;
};

TEST_F(SourceTest, PulseKeyOnABoardAtSpeedFive)
{
    TTestBoard tb;
    TDevice* key = tb.place(TSwich::Create(0, 1, -1));
    auto rec = std::make_shared<TStepRecorder>();
    TDevice* r = tb.place(rec);
    TWireComplex* w = tb.net();
    TTestBoard::out(key, 3, w);
    TTestBoard::in(r, 0, w);
    tb.board->setSimulationSpeed(5);
    key->onClick();
    key->whileClick();
    // Over two board updates the key is clicked once and then held, and at speed 5 the recorder is
    // stepped ten times.
    tb.board->Update(0, 0, 1, 1, 0, 0);
    key->whileClick();
    tb.board->Update(0, 0, 0, 1, 0, 0);
    // The recorder sees the net one step after the key drove it.
    EXPECT_EQ(rec->seen, (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SourceTest, KeySwitchFollowsItsKeyAndAHeldButtonInEveryMode)
{
    TTestBoard tb;
    auto type = TSwich::Create(0, 0, 65);
    TDevice* d = tb.place(type);
    TWireComplex* w = tb.net();
    TTestBoard::out(d, 0, w);
    // In wire mode the board sends no noClick, so only the whileClick calls made in frame show the
    // button as held.
    tb.board->currentMode = TBoardEngine::modeWire;   // no no-click is ever sent here
    auto frame = [&](int keyDown, int held) {
        keys[65] = uint8_t(keyDown);
        if (held) d->whileClick();
        tb.board->Update(0, 0, 0, held, 0, 0);
        // Each update here makes one step, so the net shows what that step drove.
        return w->GetState;   // what the one step of this update drove
    };
    struct Row {
        int key, held, out;
    } rows[] = {{0, 0, 0}, {1, 0, 1}, {1, 0, 1}, {0, 0, 0}, {0, 1, 1}, {0, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}};
    int i = 0;
    for (const auto& r : rows) {
        EXPECT_EQ(frame(r.key, r.held), r.out) << "row " << i;
        ++i;
    }
    // Another key does nothing; a code beyond the table is never down.
    keys[66] = 1;
    EXPECT_EQ(step(d), 0);
    auto far = TDevice::Create(TSwich::Create(0, 0, 300), 0, 0);
    EXPECT_EQ(step(far.get()), 0);
}

TEST_F(SourceTest, KeySwitchKeepsItsKeyThroughItsIdentifier)
{
    // The registry is copied and restored at the end, so the entries added here do not stay behind
    // for other tests.
    const auto saved = draftRegistry;
    for (int code : {48, 65, 90}) {
        auto t = TSwich::Create(0, 0, code);
        draftRegistry[t->getID()] = t;
    }
    auto d = TDevice::Create(TSwich::Create(0, 0, 65), 0, 0);
    // What a board file keeps of the device: its type's identifier.
    const std::string stored = d->draft->getID();
    // Looking up only the stored identifier gives back a switch that still has key 65.
    auto reloaded = std::dynamic_pointer_cast<TSwich>(TDraftTool::getDraft(stored));
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->Key, 65);
    auto again = TDevice::Create(reloaded, 0, 0);
    keys[65] = 1;
    EXPECT_EQ(step(again.get()), 1);
    draftRegistry = saved;
}

TEST_F(SourceTest, SquareWaveUnscaledAndScaled)
{
    auto d = TDevice::Create(TTicker::Create(1000), 0, 0);
    struct Row {
        int64_t now;
        int scaled;
        float speed;
        int out;
    } rows[] = {
        {0, 0, 1, 1},    {500, 0, 1, 1},   {501, 0, 1, 0},  {999, 0, 1, 0},   {1000, 0, 1, 1},
        {-1, 0, 1, 0},   {-500, 0, 1, 1},  {250, 1, 2, 1},  {251, 1, 2, 0},   {500, 1, 2, 1},
        {1000, 1, 0.5f, 1}, {1001, 1, 0.5f, 1}, {1003, 1, 0.5f, 0}, {251, 0, 2, 1},
        // A month of uptime: still exact to the millisecond, also scaled.
        {2592000000LL + 500, 0, 1, 1}, {2592000000LL + 501, 0, 1, 0},
        {2592000000LL + 250, 1, 2, 1}, {2592000000LL + 251, 1, 2, 0},
        {1099511627000LL + 500, 1, 1, 1}, {1099511627000LL + 501, 1, 1, 0},
    };
    for (const auto& r : rows) {
        now = r.now;
        ScaledTimeFlag = r.scaled;
        SimulationSpeedGlobal = r.speed;
        EXPECT_EQ(step(d.get()), r.out) << r.now << " scaled " << r.scaled << " x" << r.speed;
    }
    // A 5 ms clock a month after start, scaled at speed 1.
    auto fast = TDevice::Create(TTicker::Create(5), 0, 0);
    ScaledTimeFlag = 1;
    SimulationSpeedGlobal = 1.0f;
    std::vector<int> seen;
    for (int64_t t = 2592000000LL; t < 2592000000LL + 10; ++t) {
        now = t;
        seen.push_back(step(fast.get()));
    }
    // At 5 ms with scaled time, phases 0, 1 and 2 are high and 3 and 4 are low, since the high
    // part runs to half the period, 2.5.
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 1, 0, 0, 1, 1, 1, 0, 0}));
}

// The clock kernel's memo of its last phase: readings in the same and the
// next millisecond, jumps both ways, negative times and scaled time between
// them all give what the clock's own rule gives.
TEST_F(SourceTest, SquareWaveThroughItsMemoMatchesTheRule)
{
    struct Move {
        int64_t by;   // added to the time before the reading
        int scaled;
    } moves[] = {{0, 0},  {1, 0}, {1, 0},   {0, 0},   {1, 0},    {2, 0}, {1, 0},     {-1, 0}, {1, 0},
                 {-7, 0}, {1, 0}, {1, 1},   {1, 1},   {1, 0},    {1, 0}, {1000003, 0}, {1, 0}, {-2000011, 0},
                 {1, 0},  {1, 0}, {0, 1},   {1, 0},   {-1, 0},   {1, 0}};
    // Small periods of both parities and a large one, each starting at zero, just below zero and a
    // month into the clock.
    for (int period : {2, 3, 5, 38, 1000}) {
        for (int64_t start : {int64_t(0), int64_t(-4), int64_t(2592000000LL)}) {
            TTicker::TPhaseMemo memo;
            now = start;
            // Speed 2 gives scaled readings a different phase from unscaled ones, so each switch
            // of the flag makes the memo jump.
            SimulationSpeedGlobal = 2.0f;
            for (int round = 0; round < 3 * period; ++round) {
                for (const Move& m : moves) {
                    now += m.by;
                    ScaledTimeFlag = m.scaled;
                    const int want = TTicker::squareWave(period);
                    ASSERT_EQ(TTicker::squareWave(period, memo), want)
                        << "period " << period << " at " << now << " scaled " << m.scaled;
                }
            }
        }
    }
}

TEST_F(SourceTest, ManualClockReadsItsTimesFromTheCreationInfo)
{
    auto t = TTicker::Create(1);
    auto d = TDevice::Create(t, 0, 0);
    auto wave = [&](const char* info, std::initializer_list<int64_t> times) {
        d->creationInfo = info;
        std::vector<int> seen;
        for (int64_t x : times) {
            now = x;
            seen.push_back(step(d.get()));
        }
        return seen;
    };
    // "300,700;" is high for 300 ms, including the 300th, then low for 700, so the period is 1000;
    // "200,50" repeats every 250.
    EXPECT_EQ(wave("300,700;", {0, 300, 301, 999, 1000, 1300, 1301}), (std::vector<int>{1, 1, 0, 0, 1, 1, 0}));
    EXPECT_EQ(wave("200,50", {0, 200, 201, 249, 250}), (std::vector<int>{1, 1, 0, 0, 1}));
    // A high or low time below 1 acts as 1, and a missing low time is read as 0 and so also acts
    // as 1.
    for (auto [a, b] : {std::pair{"0,0", "1,1"}, std::pair{"500", "500,1"}, std::pair{"-7,3;", "1,3"}}) {
        for (int64_t x = 0; x < 20; ++x) {
            auto ra = wave(a, {x}), rb = wave(b, {x});
            EXPECT_EQ(ra, rb) << a << " vs " << b << " at " << x;
        }
    }
    // Scaled by the speed like the fixed clocks.
    ScaledTimeFlag = 1;
    SimulationSpeedGlobal = 2.0f;
    // At speed 2, time 150 is phase 300 and still high, 151 is phase 302 and low, and 500 is phase
    // 1000, the start of the next period.
    EXPECT_EQ(wave("300,700;", {150, 151, 499, 500}), (std::vector<int>{1, 0, 0, 1}));
}

TEST_F(SourceTest, RandomEveryStepDrawsFromTheSharedGenerator)
{
    TTestBoard tb;
    TDevice* d = tb.place(TTicker::Create(0));
    TWireComplex* plain = tb.net();
    TWireComplex* inverted = tb.net();
    TTestBoard::out(d, 0, plain);
    TTestBoard::out(d, 1, inverted);
    // Output 1 is inverted on the device, so its net must always hold the opposite of output 0.
    d->invertedOutputs[1] = 1;
    SetRandomSeed(1234);
    std::vector<int> seen, seenInv;
    for (int i = 0; i < 64; ++i) {
        tb.step();
        seen.push_back(plain->GetState);
        seenInv.push_back(inverted->GetState);
    }
    TFastRandom ref;
    ref.setSeed(1234);
    std::vector<int> expected, expectedInv;
    for (int i = 0; i < 64; ++i) {
        // Each step takes exactly one GetIntIn(0, 1) from the shared generator, so a generator
        // seeded the same way predicts the sequence.
        expected.push_back(ref.GetIntIn(0, 1));
        expectedInv.push_back(1 - expected.back());
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(seenInv, expectedInv);
    // Guards against a stuck output passing because the reference happened to agree with it.
    EXPECT_NE(std::count(seen.begin(), seen.end(), 1), 0);
    EXPECT_NE(std::count(seen.begin(), seen.end(), 0), 0);
}

TEST_F(SourceTest, RandomPerPeriodDrawsOnceAndHoldsTheBit)
{
    TTestBoard tb;
    TDevice* d = tb.place(TTicker::Create(-1000));
    TWireComplex* plain = tb.net();
    TWireComplex* inverted = tb.net();
    TTestBoard::out(d, 0, plain);
    TTestBoard::out(d, 2, inverted);
    // Outputs 0 and 2 carry the same held bit, the second one inverted.
    d->invertedOutputs[2] = 1;
    SetRandomSeed(77);
    TFastRandom ref;
    ref.setSeed(77);
    // Ten periods, stepped at several points in each; a draw per period.
    for (int period = 0; period < 10; ++period) {
        const int bit = ref.GetIntIn(0, 1);
        for (int64_t at : {0, 1, 250, 500, 501, 750, 999}) {
            now = period * 1000 + at;
            tb.step();
            EXPECT_EQ(plain->GetState, bit) << period << "/" << at;
            EXPECT_EQ(inverted->GetState, 1 - bit) << period << "/" << at;
        }
    }
    // Exactly ten draws were made: the shared generator is where ref is.
    EXPECT_EQ(RandomInt(0, INT_MAX - 1), ref.GetIntIn(0, INT_MAX - 1));
}

TEST_F(SourceTest, RandomPerPeriodPlacedInTheSecondHalfWaitsForTheNextPeriod)
{
    // Speed 2, flag off: the phase is scaled anyway, so the 1000 ms period
    // passes in 500 ms of the clock.
    SimulationSpeedGlobal = 2.0f;
    ScaledTimeFlag = 0;
    SetRandomSeed(3);
    TFastRandom ref;
    ref.setSeed(3);
    auto d = TDevice::Create(TTicker::Create(-1000), 0, 0);
    now = 300;   // scaled phase 600: second half
    EXPECT_EQ(step(d.get()), 0);
    now = 499;
    EXPECT_EQ(step(d.get()), 0);
    now = 500;   // next period
    int bit = ref.GetIntIn(0, 1);
    EXPECT_EQ(step(d.get()), bit);
    now = 900;
    EXPECT_EQ(step(d.get()), bit);
    // Bits drawn until both values were seen: each is held through its period.
    std::set<int> values{bit};
    // Each period lasts 500 ms of the clock here, so period p begins at p times 500.
    for (int64_t p = 2; p < 40; ++p) {
        bit = ref.GetIntIn(0, 1);
        values.insert(bit);
        for (int64_t at : {0, 200, 300, 499}) {
            now = p * 500 + at;
            EXPECT_EQ(step(d.get()), bit) << p << "/" << at;
        }
    }
    EXPECT_EQ(values.size(), 2u);
}

} // namespace
