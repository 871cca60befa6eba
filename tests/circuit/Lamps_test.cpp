/*
 * Tests the lamp, the segment display and the tone emitter types. Table cases check identifiers,
 * pins and sizes, and which types ask the user for parameters; direct `Update` calls check the
 * data each device takes. The `ToneTest` fixture puts a recording audio backend in place and
 * empties `SoundSampleCache` around each test, so the recorded load, cue, volume, pan, resume and
 * stop calls can be counted from zero. The last test renders a real tone through SDL's disk driver
 * and finds its pitch with a Goertzel scan.
 */
#include "CircuitTestUtil.h"

#include "circuit/Lamps.h"
#include "platform/Audio.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

namespace {

// Packs inputs into an int, input i at bit i, with any nonzero value counting as 1; for example
// {1,0,1} gives 5.
int bitsOf(const std::vector<int>& in)
{
    int v = 0, i = 0;
    for (int x : in) v |= (x != 0) << i++;
    return v;
}

TEST(Lamps, IdentifiersNamesAndPins)
{
    // One row per type: the display made with 1 has seven inputs and the one made with 0 has four,
    // while lamps and tones keep four pins, no outputs and a 2x2 body.
    struct Case {
        TDraftPtr type;
        const char* id;
        const char* name;
        int inputs, width, height, turnable, invisibleOutput;
        const char* lastInfo;
    } cases[] = {
        {TLed::Create(255, 100, 100), "$led255|100|100", "LED", 4, 2, 2, 1, 0, "255,255,255"},
        {TLed::Create(-1, -1, -1), "$led-1|-1|-1", "LED", 4, 2, 2, 1, 0, "255,255,255"},
        {TDigital::Create(1, 255, 100, 100), "$digital1255|100|100", "", 7, 5, 8, 0, 0, "255,255,255"},
        {TDigital::Create(0, -1, -1, -1), "$digital0-1|-1|-1", "", 4, 5, 8, 0, 0, "255,255,255"},
        {TSoundEmitter::Create(440, "a'"), "$soundemitter440", "a'", 4, 2, 2, 0, 1, "440,100"},
        {TSoundEmitter::Create(-1, "manual"), "$soundemitter-1", "manual", 4, 2, 2, 0, 1, "440,100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.type->getID(), c.id);
        EXPECT_EQ(c.type->GetName(), c.name) << c.id;
        EXPECT_EQ(c.type->countInputs(), c.inputs) << c.id;
        EXPECT_EQ(c.type->countOutputs(), 0) << c.id;
        EXPECT_EQ(c.type->width, c.width) << c.id;
        EXPECT_EQ(c.type->Height, c.height) << c.id;
        EXPECT_EQ(c.type->turnable, c.turnable) << c.id;
        EXPECT_EQ(c.type->invisibleOutput, c.invisibleOutput) << c.id;
        EXPECT_EQ(c.type->clickAble(), 0) << c.id;
        EXPECT_EQ(c.type->lastCreationInfo, c.lastInfo) << c.id;
        // Every input carries a caption, so the caption list must be as long as the pin count.
        EXPECT_EQ(c.type->input_cap.size(), size_t(c.inputs)) << c.id;
    }
    // The display's inputs run down its left edge.
    auto seg = TDigital::Create(1, 0, 0, 0);
    // The seven pins sit at x -3 and y -3..3, one per row from the top.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(seg->input_xpos[size_t(i)], -3);
        EXPECT_EQ(seg->input_ypos[size_t(i)], i - 3);
    }
}

// The lamp cases ask whenever any colour part is -1, while the display asks only in the case with
// all three at -1; a tone asks only for frequency -1.
TEST(Lamps, WhichTypesAskForParameters)
{
    struct Case {
        TDraftPtr type;
        int asks;
    } cases[] = {
        {TLed::Create(255, 255, 255), 0}, {TLed::Create(-1, -1, -1), 1}, {TLed::Create(-1, 255, 0), 1},
        {TLed::Create(0, 0, -1), 1},      {TDigital::Create(0, -1, -1, -1), 1},
        {TDigital::Create(0, -1, 255, 0), 0}, {TDigital::Create(1, 0, 0, 0), 0},
        {TSoundEmitter::Create(440, ""), 0},  {TSoundEmitter::Create(-1, ""), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.type->useExternalCreationInfo(), c.asks) << c.type->getID();
}

TEST(Lamps, LampLightsWhileAnyInputIsHighAndTakesItsColour)
{
    auto t = TLed::Create(-1, -1, -1);
    auto d = TDevice::Create(t, 0, 0);
    // Because the type's colours are all -1, the device's own creation info supplies the colour.
    d->creationInfo = "0,255,0;";
    struct Row {
        std::vector<int> in;
        int data;
    } rows[] = {{{0, 0, 0, 0}, 0}, {{0, 1, 0, 0}, 1}, {{1, 1, 1, 1}, 1}, {{0, 0, 0, 1}, 1}, {{0, 0, 0, 0}, 0}, {{0, 0, 0, 0}, 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(t->Update(r.in, {}, d.get()), 0);
        EXPECT_EQ(d->data, r.data);
    }
    int r, g, b;
    t->lampColor(d.get(), r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 255, 0}));
    // A type with fixed colours reports its own colours and ignores the device's creation info.
    TLed::Create(255, 180, 100)->lampColor(d.get(), r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 180, 100}));

    // On a board the lamp shows its input net one step after the net took it.
    TTestBoard tb;
    auto src = TTestSource::Create(1);
    TDevice* s = tb.place(src);
    TDevice* lamp = tb.place(TLed::Create(255, 255, 255));
    TWireComplex* w = tb.net();
    TTestBoard::out(s, 0, w);
    // Input pin 2 is wired, which shows that a pin other than the first also lights the lamp.
    TTestBoard::in(lamp, 2, w);
    std::vector<int> seen;
    for (int data : {1, 0, 0, 1, 1, 0, 0}) {
        s->data = data;
        tb.step();
        seen.push_back(lamp->data);
    }
    // The lamp lags its net by one step: source data 1 at the first step shows up as 1 only at the
    // second.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 0, 0, 1, 1, 0}));
}

TEST(Lamps, HexDisplayShowsAllSixteenDigits)
{
    const int masks[16] = {95, 3, 121, 115, 39, 118, 126, 71, 127, 119, 111, 62, 92, 59, 124, 108};
    auto t = TDigital::Create(0, 255, 255, 255);
    auto d = TDevice::Create(t, 0, 0);
    for (int v = 0; v < 16; ++v) {
        // Input 0 is the least significant bit of the digit.
        std::vector<int> in = {v & 1, (v >> 1) & 1, (v >> 2) & 1, (v >> 3) & 1};
        EXPECT_EQ(t->Update(in, {}, d.get()), 0);
        EXPECT_EQ(d->data, masks[v]) << v;
    }
    // {0,0,0,1} is digit 8 and {0,0,1,1} is digit 12, giving masks[8] and masks[12].
    t->Update(std::vector<int>{0, 0, 0, 1}, {}, d.get());
    EXPECT_EQ(d->data, 127);
    t->Update(std::vector<int>{0, 0, 1, 1}, {}, d.get());
    EXPECT_EQ(d->data, 92);
}

TEST(Lamps, SegmentDisplayLightsOneSegmentPerInput)
{
    auto t = TDigital::Create(1, -1, -1, -1);
    auto d = TDevice::Create(t, 0, 0);
    struct Row {
        std::vector<int> in;
    } rows[] = {{{0, 0, 0, 0, 0, 1, 0}}, {{1, 1, 1, 1, 1, 1, 1}}, {{0, 0, 0, 0, 0, 0, 0}}, {{1, 0, 1, 0, 1, 0, 1}}};
    for (const auto& r : rows) {
        t->Update(r.in, {}, d.get());
        EXPECT_EQ(d->data, bitsOf(r.in));
    }
    t->Update(std::vector<int>{0, 0, 0, 0, 0, 1, 0}, {}, d.get());
    // Only input 5 high gives 1 << 5 = 32.
    EXPECT_EQ(d->data, 32);
    d->creationInfo = "10,20,30;";
    int r, g, b;
    t->segmentColor(d.get(), r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{10, 20, 30}));
    // A type's fixed colour parts, a -1 among them, pass through unchanged.
    TDigital::Create(1, -1, 255, 0)->segmentColor(d.get(), r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{-1, 255, 0}));
}

TEST(Tones, SampleBytes)
{
    std::vector<uint8_t> s = TSoundEmitter::sampleBytes(440);
    // The frame count is 96000 divided by the frequency, truncated: 96000 / 440 = 218.18 gives 218
    // bytes.
    ASSERT_EQ(s.size(), 218u);
    EXPECT_EQ((std::vector<int>(s.begin(), s.begin() + 5)), (std::vector<int>{127, 133, 141, 148, 156}));
    EXPECT_GE(*std::min_element(s.begin(), s.end()), 50);
    EXPECT_LE(*std::max_element(s.begin(), s.end()), 233);
    struct Case {
        int f;
        size_t frames;
    } cases[] = {{1, 96000}, {100, 960}, {1000, 96}, {20000, 4}, {0, 96000}, {-3, 96000}, {30000, 4}, {100000, 4}};
    for (const auto& c : cases) {
        std::vector<uint8_t> v = TSoundEmitter::sampleBytes(c.f);
        EXPECT_EQ(v.size(), c.frames) << c.f;
        EXPECT_GE(*std::min_element(v.begin(), v.end()), 7) << c.f;
        EXPECT_LE(*std::max_element(v.begin(), v.end()), 247) << c.f;
    }
}

// Tone tests play into a recording audio backend and start with an empty
// sample cache.
class ToneTest : public ::testing::Test {
protected:
    // Points into the backend that `SetAudio` owns, so it is valid only between `SetUp` and
    // `TearDown`.
    TRecordingAudio* rec = nullptr;
    void SetUp() override
    {
        // Cached samples from an earlier test would hide the load calls these tests count.
        SoundSampleCache.clear();
        auto a = std::make_unique<TRecordingAudio>();
        rec = a.get();
        SetAudio(std::move(a));
    }
    void TearDown() override
    {
        SoundSampleCache.clear();
        SetAudio(nullptr);
    }
    // Drives input pin 1 alone, high or low, and checks that `Update` returns 0.
    static void step(TDevice* d, int high)
    {
        std::vector<int> in(4, 0);
        in[1] = high;
        EXPECT_EQ(d->draft->Update(in, {}, d), 0);
    }
    // The call names recorded from index `from` on, in order.
    std::vector<std::string> whats(size_t from = 0) const
    {
        std::vector<std::string> w;
        for (size_t i = from; i < rec->calls.size(); ++i) w.push_back(rec->calls[i].what);
        return w;
    }
    // The volumes set, in order, from call index `from`.
    std::vector<float> volumes(size_t from = 0) const
    {
        std::vector<float> v;
        for (size_t i = from; i < rec->calls.size(); ++i)
            if (rec->calls[i].what == "volume") v.push_back(rec->calls[i].value);
        return v;
    }
};

// Two type objects of one frequency share the cache entry keyed "440", so the sample is generated
// and loaded once.
TEST_F(ToneTest, SecondTypeOfAFrequencyReusesTheCachedSample)
{
    auto a = TSoundEmitter::Create(440, "a");
    auto b = TSoundEmitter::Create(440, "A");
    TSoundPtr sa = a->_generateSample(440);
    TSoundPtr sb = b->_generateSample(440);
    ASSERT_TRUE(sa);
    EXPECT_EQ(sa, sb);
    EXPECT_EQ(b->sample, sa);
    EXPECT_EQ(rec->loaded.size(), 1u);
    EXPECT_EQ(SoundSampleCache.count("440"), 1u);
    ASSERT_EQ(rec->loaded[0].size(), 218u);
    EXPECT_EQ(rec->loaded[0], TSoundEmitter::sampleBytes(440));
    // Devices of both types sound without loading again.
    auto da = TDevice::Create(a, 0, 0), db = TDevice::Create(b, 0, 0);
    step(da.get(), 1);
    step(db.get(), 1);
    EXPECT_EQ(rec->loaded.size(), 1u);
    // Each device still cues a channel of its own even though the sample is shared.
    EXPECT_EQ(rec->channelsCued, 2);
}

TEST_F(ToneTest, FadesInOverTwentyStepsAndOutOverForty)
{
    auto t = TSoundEmitter::Create(440, "a");
    auto d = TDevice::Create(t, 0, 0);
    step(d.get(), 0);
    EXPECT_TRUE(rec->calls.empty()) << "nothing is cued before the first high input";
    step(d.get(), 1);
    // The first high input loads the sample, cues a channel, sets its volume and pan, then resumes
    // it.
    ASSERT_EQ(whats(), (std::vector<std::string>{"load", "cue", "volume", "pan", "resume"}));
    EXPECT_EQ(rec->calls[2].value, 0.0f);
    auto* c = TSoundEmitter::containerOf(d.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->on, 1);
    EXPECT_EQ(c->hz, 440);
    // Each high step raises the volume by 0.025 up to 0.5, so the 21st volume, index 20, is the
    // first at the cap.
    for (int i = 2; i <= 20; ++i) step(d.get(), 1);
    EXPECT_FLOAT_EQ(c->vol, 0.5f);
    for (int i = 21; i <= 30; ++i) step(d.get(), 1);
    std::vector<float> in = volumes();
    ASSERT_EQ(in.size(), 30u);
    for (size_t k = 0; k < in.size(); ++k) EXPECT_NEAR(in[k], std::min(0.025f * float(k), 0.5f), 1e-5) << k;

    const size_t mark = rec->calls.size();
    // Each low step lowers the level by 0.0125, so 0.5 reaches 0 at the 40th step; the five steps
    // after it keep setting 0.
    for (int i = 1; i <= 45; ++i) {
        step(d.get(), 0);
        if (i == 40) {
            EXPECT_EQ(c->vol, 0.0f);
        }
    }
    EXPECT_EQ(c->on, 0);
    std::vector<float> out = volumes(mark);
    ASSERT_EQ(out.size(), 45u);
    for (size_t k = 0; k < out.size(); ++k)
        EXPECT_NEAR(out[k], std::max(0.5f - 0.0125f * float(k + 1), 0.0f), 1e-5) << k;
    EXPECT_EQ(out.back(), 0.0f);
    // A faded channel keeps playing at volume 0 rather than being stopped.
    for (const auto& call : rec->calls) EXPECT_NE(call.what, "stop") << "the channel plays on silently";

    // Sounding again uses the same channel and fades in from silence.
    step(d.get(), 1);
    // Sounding again resumes the channel already cued instead of cueing another.
    EXPECT_EQ(rec->channelsCued, 1);
    EXPECT_EQ(rec->calls.back().what, "resume");

    // Destroying the device stops its channel and drops its container.
    d->Destroy();
    EXPECT_EQ(rec->calls.back().what, "stop");
    EXPECT_EQ(d->obj, nullptr);
}

TEST_F(ToneTest, VolumeFallsWithThePositionInTheView)
{
    auto t = TSoundEmitter::Create(440, "a");
    auto centre = TDevice::Create(t, 0, 0);
    auto corner = TDevice::Create(t, 0, 0);
    corner->currentPan = 1.0f;
    corner->currentPanY = 1.0f;
    auto far = TDevice::Create(t, 0, 0);
    far->currentPan = -7.0f;
    far->currentPanY = 0.5f;
    // Returns the last volume one high step set, or -1 if that step set none.
    auto lastVolume = [&](TDevice* d) {
        size_t from = rec->calls.size();
        step(d, 1);
        std::vector<float> v = volumes(from);
        return v.empty() ? -1.0f : v.back();
    };
    float a = 0, b = 0, f = 0;
    // The three devices step in turn, so each gets ten high steps: 0.025 * 9 = 0.225 at the
    // centre.
    for (int i = 0; i < 10; ++i) {
        a = lastVolume(centre.get());
        b = lastVolume(corner.get());
        f = lastVolume(far.get());
    }
    EXPECT_NEAR(a, 0.225f, 1e-5);
    EXPECT_NEAR(b, a / 2, 1e-5);
    EXPECT_NEAR(f, a / 4.5f, 1e-5);
    // The pan goes to the channel clamped into -1..1.
    float lastPan = 0;
    // The third device cued, the far one, owns channel 2; its pan of -7 arrives as -1.
    for (const auto& call : rec->calls)
        if (call.what == "pan" && call.channel == 2) lastPan = call.value;
    EXPECT_EQ(lastPan, -1.0f);
}

TEST_F(ToneTest, MuteSilencesUntilTheNextStep)
{
    TTestBoard tb;
    TDevice* d = tb.place(TSoundEmitter::Create(440, "a"));
    TWireComplex* w = tb.net();
    TTestBoard::in(d, 0, w);
    // Ten high steps through the net leave the fade part way up.
    for (int i = 0; i < 10; ++i) {
        w->GetState = 1;
        d->Update();
    }
    size_t mark = rec->calls.size();
    tb.board->muteDevices();
    // Muting sets volume 0 and nothing else.
    ASSERT_EQ(whats(mark), (std::vector<std::string>{"volume"}));
    EXPECT_EQ(rec->calls.back().value, 0.0f);
    w->GetState = 1;
    d->Update();
    // The next step sets the fading level again: the eleventh step gives 0.025 * 10 = 0.25.
    EXPECT_NEAR(volumes(mark).back(), 0.25f, 1e-5);
    // Muted while fading out, the next step restores the fading level.
    mark = rec->calls.size();
    tb.board->muteDevices();   // once per frame only
    // A second mute in the same frame makes no call, because `onMute` is still set.
    EXPECT_EQ(rec->calls.size(), mark);
    tb.board->onMute = 0;      // the next frame
    tb.board->muteDevices();
    w->GetState = 0;
    d->Update();
    std::vector<float> v = volumes(mark);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_NEAR(v[1], 0.2625f, 1e-5);
}

// Three emitters on one net, two of them at 440, get three channels, and closing stops each one
// once.
TEST_F(ToneTest, ClosingTheBoardStopsEveryChannelOnce)
{
    auto board = std::make_unique<TTestBoard>();
    std::vector<TDevicePtr> tones;   // held here: the board lets go of its devices
    TWireComplex* w = board->net();
    for (int hz : {440, 880, 440}) {
        TDevice* d = board->place(TSoundEmitter::Create(hz, ""));
        TTestBoard::in(d, 3, w);
        tones.push_back(board->board->deviceList.back());
    }
    w->GetState = 1;
    for (const auto& d : tones) d->Update();
    EXPECT_EQ(rec->channelsCued, 3);
    // `Shutdown` followed by `Destroy` must stop channels 0, 1 and 2 exactly once, with no repeat.
    board->board->Shutdown();
    board->board->Destroy();
    int stops = 0;
    std::set<int> stopped;
    for (const auto& call : rec->calls)
        if (call.what == "stop") {
            ++stops;
            stopped.insert(call.channel);
        }
    EXPECT_EQ(stops, 3);
    EXPECT_EQ(stopped, (std::set<int>{0, 1, 2}));
    for (const auto& d : tones) {
        EXPECT_EQ(d->obj, nullptr);
        EXPECT_EQ(d->notValid, 1);
    }
}

TEST_F(ToneTest, ChangingTheTypeStopsTheOldChannelFirst)
{
    auto a = TSoundEmitter::Create(440, "a");
    auto b = TSoundEmitter::Create(880, "a''");
    auto d = TDevice::Create(a, 0, 0);
    step(d.get(), 1);
    step(d.get(), 1);
    const size_t mark = rec->calls.size();
    // Swapping the device's type makes the next step stop channel 0 before loading and cueing the
    // new sample on channel 1.
    d->draft = b;
    step(d.get(), 1);
    std::vector<std::string> w = whats(mark);
    ASSERT_GE(w.size(), 3u);
    EXPECT_EQ(w[0], "stop");
    EXPECT_EQ(rec->calls[mark].channel, 0);
    EXPECT_EQ(w[1], "load");
    EXPECT_EQ(w[2], "cue");
    EXPECT_EQ(rec->calls[mark + 2].channel, 1);
    // 96000 / 880 = 109.09 gives 109 bytes.
    EXPECT_EQ(rec->loaded.back().size(), 109u);
    auto* c = TSoundEmitter::containerOf(d.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->hz, 880);
    EXPECT_EQ(c->sourceDraft, b.get());
    // Another type object of the same frequency also gets a channel of its own.
    auto b2 = TSoundEmitter::Create(880, "a''");
    d->draft = b2;
    const size_t mark2 = rec->calls.size();
    // A different type object at the same frequency also stops the old channel, even on a low
    // step; nothing new is cued.
    step(d.get(), 0);
    EXPECT_EQ(whats(mark2), (std::vector<std::string>{"stop"}));
}

TEST_F(ToneTest, ManualToneReadsFrequencyAndLevelLeniently)
{
    auto t = TSoundEmitter::Create(-1, "");
    struct Case {
        const char* info;
        int hz;
        float level;
        size_t frames;
        const char* title;
    } cases[] = {
        {"0,150;", 1, 1.0f, 96000, "0"},      {"1000,-5;", 1000, 0.0f, 96, "1000"},
        {"440,100;", 440, 1.0f, 218, "440"},  {"300,50", 300, 0.5f, 320, "300"},
        {"96001,100", 20000, 1.0f, 4, "96001"}, {"", 1, 0.0f, 96000, "0"},
    };
    for (const auto& c : cases) {
        auto d = TDevice::Create(t, 0, 0);
        d->creationInfo = c.info;
        int f;
        float level;
        t->toneOf(d.get(), f, level);
        EXPECT_EQ(f, c.hz) << c.info;
        EXPECT_EQ(level, c.level) << c.info;
        EXPECT_EQ(t->title(d.get()), c.title) << c.info;
        const size_t mark = rec->calls.size();
        for (int i = 0; i < 3; ++i) step(d.get(), 1);
        std::vector<float> v = volumes(mark);
        ASSERT_EQ(v.size(), 3u) << c.info;
        // After three high steps the volume is 0.025 * 2 scaled by the level.
        EXPECT_NEAR(v[2], 0.05f * c.level, 1e-6) << c.info;
        ASSERT_FALSE(rec->loaded.empty());
        const auto* cont = TSoundEmitter::containerOf(d.get());
        ASSERT_TRUE(cont);
        EXPECT_EQ(cont->hz, c.hz);
        EXPECT_EQ(TSoundEmitter::sampleBytes(c.hz).size(), c.frames);
        // Each case's device is destroyed so that its channel is stopped before the next case.
        d->Destroy();
    }
    // The 96001 case stored its sample under the clamped key "20000".
    EXPECT_EQ(SoundSampleCache.count("20000"), 1u);
    // A fixed type above the range plays the highest tone.
    auto high = TSoundEmitter::Create(50000, "");
    EXPECT_EQ(high->getID(), "$soundemitter50000");
    auto d = TDevice::Create(high, 0, 0);
    step(d.get(), 1);
    EXPECT_EQ(TSoundEmitter::containerOf(d.get())->hz, 20000);
    // The clamped type takes the very sample object held in the cache.
    EXPECT_EQ(high->sample, SoundSampleCache["20000"]);
}

// Power of one frequency in a signal (Goertzel).
double power(const std::vector<int16_t>& s, size_t from, size_t n, double hz, double rate)
{
    // Goertzel coefficient for `hz` at sample rate `rate`; the result is the squared magnitude of
    // that frequency over samples from..from+n, which must lie inside `s`.
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / rate);
    double a = 0, b = 0;
    for (size_t i = from; i < from + n; ++i) {
        double c = double(s[i]) + k * a - b;
        b = a;
        a = c;
    }
    return a * a + b * b - k * a * b;
}

long fileSize(const std::string& path)
{
    // Opening at the end makes `tellg` the file size; a file that can't be opened counts as 0.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? long(in.tellg()) : 0;
}

TEST(ToneOutput, A440DeviceSoundsAt440Hz)
{
    const std::string file = ScratchFile("tone_device_disk.raw");
    // Removing the old file makes its size reflect this run alone.
    std::remove(file.c_str());
    // The disk driver writes the mixed output to the file named by the next variable.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    SoundSampleCache.clear();
    SetAudio(nullptr);   // close any device opened before, so the disk driver is the one opened
    SetAudio(CreateSDLAudio());
    ASSERT_TRUE(Audio().Available());
    {
        auto t = TSoundEmitter::Create(440, "a'");
        auto d = TDevice::Create(t, 0, 0);
        std::vector<int> in = {1, 0, 0, 0};
        // Twenty-five steps with pin 0 high get past the twenty-step fade-in.
        for (int i = 0; i < 25; ++i) t->Update(in, {}, d.get());
        // Waits up to 10 seconds for 36000 frames of two 16-bit samples, 4 bytes each.
        for (int waited = 0; waited < 10000 && fileSize(file) < 36000L * 4; waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        d->Destroy();
    }
    SoundSampleCache.clear();
    SetAudio(nullptr);
    // Later tests then open the dummy driver, not the disk one.
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::vector<int16_t> left;
    std::ifstream inFile(file, std::ios::binary);
    int16_t frame[2];
    while (inFile.read(reinterpret_cast<char*>(frame), sizeof frame)) left.push_back(frame[0]);
    size_t first = 0;
    while (first < left.size() && std::abs(left[first]) < 500) ++first;
    const size_t n = 12000;   // a quarter second: 4 Hz resolution
    ASSERT_GT(left.size(), first + n + 480) << "too little sound was rendered";
    // A further 480 samples, 10 ms at 48 kHz, skip the start of the fade-in.
    const size_t from = first + 480;
    double bestHz = 0, best = -1;
    // Scans 100..2000 Hz in 2 Hz steps and keeps the strongest frequency.
    for (double hz = 100; hz <= 2000; hz += 2) {
        double p = power(left, from, n, hz, 48000.0);
        if (p > best) {
            best = p;
            bestHz = hz;
        }
    }
    // The tolerance of 4 Hz matches the resolution of a quarter-second window.
    EXPECT_NEAR(bestHz, 440.0, 4.0);
}

} // namespace
