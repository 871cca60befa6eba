/*
 * Checks the gate types from circuit/Gates against small reference models: logic gates, delay
 * lines, the constant, adders, select converters and multiplexers. Most tests call a type's Update
 * directly through run. run fills the outputs with a -7 sentinel and trims them to the count
 * Update reports, so each test checks both the values and how many outputs were written. bits and
 * oneHot build little-endian input words and the expected one-hot outputs. State a type keeps per
 * device, such as a delay's history in stateInfo or a converter's data word, lives on the TDevice
 * passed to Update, so a test reuses one device across its calls in order. Board tests wire a
 * TTestSource to the gate through nets and read the output net after stepping, and the geometry
 * tests walk every catalogued variant in four rotations.
 */
#include "CircuitTestUtil.h"

#include "circuit/FastRandom.h"
#include "circuit/Gates.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace {

std::vector<int> run(TDraft& t, const std::vector<int>& in, TDevice* device)
{
    // -7 is not a logic level, so an output that Update leaves unwritten fails the comparison
    // instead of passing as 0.
    std::vector<int> out(size_t(t.countOutputs()), -7);
    // Update returns how many outputs it produced, and trimming to that count also checks the
    // count: ConstantDrivesFourOnes expects exactly four.
    int n = t.Update(in, out, device);
    out.resize(size_t(n));
    return out;
}

std::vector<int> bits(int v, int n)
{
    std::vector<int> b;
    // Bit i of v goes to index i, least significant first: bits(6, 3) gives {0, 1, 1}. Select
    // words throughout the file are built this way.
    for (int i = 0; i < n; ++i) b.push_back((v >> i) & 1);
    return b;
}

std::vector<int> oneHot(int v, int n)
{
    std::vector<int> o(size_t(n), 0);
    // A value outside 0..n-1 leaves all zeros, which is why oneHot(-1, 4) means no output is high.
    if (v >= 0 && v < n) o[size_t(v)] = 1;
    return o;
}

TEST(Logic, GatesAgainstAReference)
{
    TFastRandom rnd;
    rnd.setSeed(5);
    for (int kind : {TLogic::kindAnd, TLogic::kindOr, TLogic::kindXor}) {
        for (int n = 1; n <= 64; ++n) {
            auto t = TLogic::Create(n, kind, 0);
            auto d = TDevice::Create(t, 0, 0);
            // The all-zero and all-one words are always included, so every kind sees both
            // extremes, even for n = 1.
            std::vector<std::vector<int>> vectors = {std::vector<int>(size_t(n), 0), std::vector<int>(size_t(n), 1)};
            for (int r = 0; r < 20; ++r) {
                std::vector<int> v;
                // Mostly ones, so that AND sees both results.
                for (int i = 0; i < n; ++i) v.push_back(rnd.GetIntIn(0, r % 2 ? 1 : 40) != 0);
                vectors.push_back(v);
            }
            for (const auto& v : vectors) {
                int ones = int(std::count(v.begin(), v.end(), 1));
                // AND gives 1 only when every input is 1, OR gives 1 when any input is 1, and XOR
                // gives the parity of the number of ones.
                int expected = kind == TLogic::kindAnd ? ones == n : kind == TLogic::kindOr ? ones > 0 : ones % 2;
                EXPECT_EQ(run(*t, v, d.get()), std::vector<int>{expected}) << kind << " n=" << n;
            }
        }
    }
    // Three ones give 1, so XOR is parity over all inputs, not "exactly one input high".
    auto xor3 = TLogic::Create(3, TLogic::kindXor, 0);
    auto d = TDevice::Create(xor3, 0, 0);
    EXPECT_EQ(run(*xor3, {1, 1, 1}, d.get()), std::vector<int>{1});
}

TEST(Logic, InvertedVariantsShareTheIdentifierAndStartInverted)
{
    struct Case {
        int inCons, kind, inv;
        const char* id;
        const char* title;
        int width, height, transistors;
    } cases[] = {
        {2, TLogic::kindAnd, 1, "$logic0|2", "&", 2, 3, 4},
        {3, TLogic::kindAnd, 0, "$logic0|3", "&", 2, 4, 6},
        {5, TLogic::kindOr, 1, "$logic1|5", "\u22651", 2, 6, 0},
        {2, TLogic::kindXor, 1, "$logic4|2", "=1", 2, 3, 0},
        {1, TLogic::kindDelay, 1, "$logic2|1", "1", 2, 2, 1},
        {16, TLogic::kindDelay, 0, "$logic2|16", "16", 2, 2, 1},
        {0, TLogic::kindConst, 0, "$logic3|0", "S", 2, 2, 0},
    };
    for (const auto& c : cases) {
        auto t = TLogic::Create(c.inCons, c.kind, c.inv);
        // The identifier holds only the kind number and input count, so the inverted and plain
        // variants share it and inversion lives on the device.
        EXPECT_EQ(t->getID(), c.id);
        EXPECT_EQ(t->GetName(), c.title);
        EXPECT_EQ(t->width, c.width);
        // AND, OR and XOR are one row taller than their input count (3 inputs give height 4),
        // while delays and the constant stay 2 high whatever their length.
        EXPECT_EQ(t->Height, c.height);
        EXPECT_EQ(t->countTransistors(nullptr), c.transistors) << c.id;
        EXPECT_EQ(t->turnable, 1);
        EXPECT_EQ(t->clickAble(), 0);
        auto d = TDevice::Create(t, 0, 0);
        // A device starts with every output inverted exactly when the type was created with inv =
        // 1, and never with an inverted input.
        EXPECT_EQ(d->invertedOutputs, std::vector<int>(size_t(t->countOutputs()), c.inv)) << c.id;
        EXPECT_EQ(d->invertedInputs, std::vector<int>(size_t(t->countInputs()), 0));
    }
}

TEST(Logic, ConstantDrivesFourOnes)
{
    auto t = TLogic::Create(0, TLogic::kindConst, 0);
    EXPECT_EQ(t->countInputs(), 0);
    // The constant keeps no device state, so a null device is enough.
    EXPECT_EQ(run(*t, {}, nullptr), (std::vector<int>{1, 1, 1, 1}));
}

TEST(Logic, NandOnABoard)
{
    TTestBoard tb;
    auto src = TTestSource::Create(2);
    TDevice* s = tb.place(src);
    // inv = 1 makes this AND a NAND through its inverted output.
    TDevice* nand = tb.place(TLogic::Create(2, TLogic::kindAnd, 1));
    TWireComplex* a = tb.net();
    TWireComplex* b = tb.net();
    TWireComplex* q = tb.net();
    TTestBoard::out(s, 0, a);
    TTestBoard::out(s, 1, b);
    TTestBoard::in(nand, 0, a);
    TTestBoard::in(nand, 1, b);
    TTestBoard::out(nand, 0, q);
    for (int v = 0; v < 4; ++v) {
        // Only v = 3 drives both a and b high, so that is the one case where q must go low.
        s->data = v;
        tb.step(2);
        EXPECT_EQ(q->GetState, v == 3 ? 0 : 1) << v;
    }
}

// A delay line of length L on a board: source -> delay -> net.
TEST(Logic, DelayLinesAgainstAReferenceQueue)
{
    for (int L : {1, 2, 3, 4, 8, 64, 1024}) {
        TTestBoard tb;
        auto src = TTestSource::Create(1);
        TDevice* s = tb.place(src);
        TDevice* delay = tb.place(TLogic::Create(L, TLogic::kindDelay, 0));
        TWireComplex* a = tb.net();
        TWireComplex* q = tb.net();
        TTestBoard::out(s, 0, a);
        TTestBoard::in(delay, 0, a);
        TTestBoard::out(delay, 0, q);
        TFastRandom rnd;
        rnd.setSeed(L);
        std::vector<int> fed;   // source value of step t (1-based) at index t
        // Index 0 is a placeholder, so fed[t] is the value set at step t.
        fed.push_back(0);
        // 3 L + 20 steps run the line past its length several times, so stored entries are
        // overwritten and not just filled once.
        for (int t = 1; t <= 3 * L + 20; ++t) {
            s->data = rnd.GetIntIn(0, 1);
            fed.push_back(s->data);
            tb.step();
            // An input change shows on the output net L steps later.
            int expected = t - L >= 1 ? fed[size_t(t - L)] : 0;
            // With L = 3, the check at t = 5 expects the value fed at step 2. Until t exceeds L
            // the line is still empty and reads 0.
            ASSERT_EQ(q->GetState, expected) << "L=" << L << " t=" << t;
        }
        if (L >= 2) {
            // The device stores only L - 1 entries, although on a board the output lags by L
            // steps.
            EXPECT_EQ(delay->stateInfo.size(), size_t(L - 1));
        }
    }
}

TEST(Logic, DelayHistoryIsNewestFirstAndResetsOnAWrongLength)
{
    auto t = TLogic::Create(4, TLogic::kindDelay, 0);
    auto d = TDevice::Create(t, 0, 0);
    // Trace for L = 4: each call outputs the last (oldest) of three characters, reading a blank as
    // 0, then puts the input in front and drops the oldest. The history starts blank, so this call
    // gives 0 and stores "1  ".
    EXPECT_EQ(run(*t, {1}, d.get()), std::vector<int>{0});
    EXPECT_EQ(d->stateInfo, "1  ");
    EXPECT_EQ(run(*t, {0}, d.get()), std::vector<int>{0});
    EXPECT_EQ(run(*t, {0}, d.get()), std::vector<int>{0});
    EXPECT_EQ(d->stateInfo, "001");
    // The 1 from the first call has reached the end of "001" after two more calls, so it comes out
    // now.
    EXPECT_EQ(run(*t, {0}, d.get()), std::vector<int>{1});
    // A loaded board continues from its stored history.
    d->stateInfo = "110";
    // "110" outputs its last character, 0, and becomes "011".
    EXPECT_EQ(run(*t, {0}, d.get()), std::vector<int>{0});
    EXPECT_EQ(d->stateInfo, "011");
    EXPECT_EQ(run(*t, {0}, d.get()), std::vector<int>{1});
    // A history of another length starts over with blanks.
    d->stateInfo = "11111";
    // "11111" has five entries instead of three, so it is replaced by blanks before the step: the
    // output is 0 and the history becomes "1  ".
    EXPECT_EQ(run(*t, {1}, d.get()), std::vector<int>{0});
    EXPECT_EQ(d->stateInfo, "1  ");
}

TEST(Adder, FullAndHalfTables)
{
    auto full = TAdder::Create(1);
    auto half = TAdder::Create(0);
    EXPECT_EQ(full->getID(), "$adder1");
    EXPECT_EQ(half->getID(), "$adder0");
    EXPECT_EQ(full->GetName(), "VA");
    EXPECT_EQ(half->GetName(), "HA");
    EXPECT_EQ(full->countInputs(), 3);
    EXPECT_EQ(half->countInputs(), 2);
    EXPECT_EQ(full->output_cap, (std::vector<std::string>{"\u00dc", "S"}));
    for (int v = 0; v < 8; ++v) {
        auto in = bits(v, 3);
        int s = in[0] + in[1] + in[2];
        // Outputs are carry then sum. Inputs 1, 1, 1 give s = 3 and so {1, 1}.
        EXPECT_EQ(run(*full, in, nullptr), (std::vector<int>{s / 2, s % 2})) << v;
        if (v < 4) {
            // For v < 4, the first two bits cover all four half-adder inputs.
            in.resize(2);
            s = in[0] + in[1];
            EXPECT_EQ(run(*half, in, nullptr), (std::vector<int>{s / 2, s % 2})) << v;
        }
    }
}

TEST(Converter, PlainIsOneHotOnTheSelectValue)
{
    for (int n = 1; n <= 6; ++n) {
        auto t = TConverter::Create(n, TConverter::kindPlain);
        auto d = TDevice::Create(t, 0, 0);
        EXPECT_EQ(t->getID(), "$converter0|" + std::to_string(n));
        EXPECT_EQ(t->countOutputs(), 1 << n);
        // The height is one row per output line plus one: n = 3 gives 8 outputs and height 9.
        EXPECT_EQ(t->Height, (1 << n) + 1);
        for (int v = 0; v < (1 << n); ++v) EXPECT_EQ(run(*t, bits(v, n), d.get()), oneHot(v, 1 << n));
        // The plain kind leaves data positive, whereas the edge kind's data is negative while F is
        // high.
        EXPECT_GT(d->data, 0);
    }
}

TEST(Converter, LatchedAndEdgeTriggeredAgainstAModel)
{
    TFastRandom rnd;
    rnd.setSeed(11);
    for (int kind : {TConverter::kindLatched, TConverter::kindEdge})
        for (int n = 1; n <= 4; ++n) {
            auto t = TConverter::Create(n, kind);
            EXPECT_EQ(t->input_cap.back(), kind == TConverter::kindLatched ? "C" : "F");
            auto d = TDevice::Create(t, 0, 0);
            int sel = 0;
            bool armed = true;
            for (int step = 0; step < 300; ++step) {
                int v = rnd.GetIntIn(0, (1 << n) - 1);
                // Control is high on roughly three steps in four.
                int ctl = rnd.GetIntIn(0, 3) == 0 ? 0 : 1;
                if (step % 50 > 40) ctl = 1;   // long high phases
                auto in = bits(v, n);
                in.push_back(ctl);
                // In the latched model, the selection follows the inputs while C is high and holds
                // while it is low.
                if (kind == TConverter::kindLatched) {
                    if (ctl) sel = v;
                } else if (ctl) {
                    // Only the first high step after a low one captures. armed starts true, so a
                    // high first step captures too.
                    if (armed) sel = v;
                    armed = false;
                } else {
                    armed = true;
                }
                ASSERT_EQ(run(*t, in, d.get()), oneHot(sel, 1 << n)) << kind << " n=" << n << " step " << step;
                if (kind == TConverter::kindEdge) {
                    // The sign of data mirrors F: it is negative exactly while F is high.
                    ASSERT_EQ(d->data < 0, ctl == 1);
                }
            }
        }
}

TEST(Converter, EdgeTriggeredBasics)
{
    auto t = TConverter::Create(2, TConverter::kindEdge);
    auto d = TDevice::Create(t, 0, 0);
    // New: m0 before any edge.
    EXPECT_EQ(run(*t, {1, 1, 0}, d.get()), oneHot(0, 4));
    EXPECT_EQ(run(*t, {1, 0, 1}, d.get()), oneHot(1, 4));   // rising F takes 1
    EXPECT_EQ(run(*t, {1, 1, 1}, d.get()), oneHot(1, 4));   // held high: nothing new
    EXPECT_EQ(d->data, -2);
    EXPECT_EQ(run(*t, {1, 1, 0}, d.get()), oneHot(1, 4));
    EXPECT_EQ(run(*t, {1, 1, 1}, d.get()), oneHot(3, 4));
    // A damaged data word selects nothing and does not crash.
    d->data = INT_MIN;
    EXPECT_EQ(run(*t, {0, 0, 0}, d.get()), oneHot(-1, 4));
    EXPECT_EQ(d->data, INT_MAX);
}

TEST(Multiplexer, ExhaustiveMuxAndDemux)
{
    for (int n = 1; n <= 4; ++n) {
        const int lines = 1 << n;
        auto mux = TMultiplexer::Create(n, 0);
        auto demux = TMultiplexer::Create(n, 1);
        EXPECT_EQ(mux->getID(), "$multiplexer" + std::to_string(n) + "|0");
        EXPECT_EQ(demux->getID(), "$multiplexer" + std::to_string(n) + "|1");
        EXPECT_EQ(mux->GetName(), std::to_string(n) + "-MUX");
        EXPECT_EQ(demux->GetName(), std::to_string(n) + "-DEMUX");
        // n + 1 never exceeds 5 for n <= 4, so the mux is always 5 columns wide and the demux 6.
        EXPECT_EQ(mux->width, std::max(n + 1, 5));
        EXPECT_EQ(demux->width, std::max(n + 1, 6));
        EXPECT_EQ(mux->countInputs(), n + lines);
        EXPECT_EQ(demux->countOutputs(), lines);
        // Input n is the first pin after the n select pins: the first data line "a" on a mux and
        // the enable "e" on a demux.
        EXPECT_EQ(mux->getInputCap(n), "a");
        EXPECT_EQ(demux->getInputCap(n), "e");
        // Demux outputs are lettered from "A", so n = 2 gives "D" for the last of four.
        EXPECT_EQ(demux->getOutputCap(lines - 1), std::string(1, char('A' + lines - 1)));
        for (int v = 0; v < lines; ++v) {
            // Every data word is tried, which is 65536 per select value for n = 4.
            for (int data = 0; data < (1 << lines); ++data) {
                auto in = bits(v, n);
                auto d = bits(data, lines);
                in.insert(in.end(), d.begin(), d.end());
                // The select bits come first and the data lines after them, so data bit v is the
                // expected output.
                ASSERT_EQ(run(*mux, in, nullptr), std::vector<int>{d[size_t(v)]}) << n << " " << v << " " << data;
            }
            for (int e = 0; e <= 1; ++e) {
                auto in = bits(v, n);
                in.push_back(e);
                std::vector<int> expected(size_t(lines), 0);
                // Only line v carries e, and every other output stays 0.
                expected[size_t(v)] = e;
                ASSERT_EQ(run(*demux, in, nullptr), expected);
            }
        }
    }
    // Worked examples: select (1,0) picks "b"; value 3 copies e to "D".
    auto mux = TMultiplexer::Create(2, 0);
    EXPECT_EQ(run(*mux, {1, 0, 0, 1, 0, 0}, nullptr), std::vector<int>{1});
    auto demux = TMultiplexer::Create(2, 1);
    EXPECT_EQ(run(*demux, {1, 1, 1}, nullptr), (std::vector<int>{0, 0, 0, 1}));
}

// Lists the variants that the geometry test walks: AND and OR for 2..64 inputs, plain and
// inverted; two-input XOR both ways; the inverted unit delay; delays of each power of two up to
// 1024; the constant; both adders; every converter kind for 1..6 selects; and multiplexers in both
// directions for 1..4.
std::vector<TDraftPtr> catalogueVariants()
{
    std::vector<TDraftPtr> all;
    for (int n = 2; n <= 64; ++n)
        for (int inv = 0; inv <= 1; ++inv) {
            all.push_back(TLogic::Create(n, TLogic::kindAnd, inv));
            all.push_back(TLogic::Create(n, TLogic::kindOr, inv));
        }
    all.push_back(TLogic::Create(2, TLogic::kindXor, 0));
    all.push_back(TLogic::Create(2, TLogic::kindXor, 1));
    all.push_back(TLogic::Create(1, TLogic::kindDelay, 1));
    for (int L = 1; L <= 1024; L *= 2) all.push_back(TLogic::Create(L, TLogic::kindDelay, 0));
    all.push_back(TLogic::Create(0, TLogic::kindConst, 0));
    all.push_back(TAdder::Create(0));
    all.push_back(TAdder::Create(1));
    for (int n = 1; n <= 6; ++n)
        for (int k = 0; k <= 2; ++k) all.push_back(TConverter::Create(n, k));
    for (int n = 1; n <= 4; ++n) {
        all.push_back(TMultiplexer::Create(n, 0));
        all.push_back(TMultiplexer::Create(n, 1));
    }
    return all;
}

TEST(GatesGeometry, EveryVariantsPinsLieOnTheBodyEdgeAndNeverCoincide)
{
    for (const auto& t : catalogueVariants()) {
        for (int rot = 0; rot < 4; ++rot) {
            // Size and pin places are queried with the rotated device, so each of the four turns
            // is checked.
            auto d = TDevice::Create(t, 0, 0, rot);
            const int w = t->getWidth(d.get()), h = t->getHeight(d.get());
            // The body spans w columns from -(w / 2): w = 5 gives left -2 and right 3, and w = 2
            // gives -1 and 1.
            const int left = -(w / 2), right = left + w, top = -(h / 2), bottom = top + h;
            std::set<std::pair<int, int>> seen;
            auto check = [&](int x, int y, const char* kind, int i) {
                SCOPED_TRACE(testing::Message() << t->getID() << " rot " << rot << " " << kind << " " << i);
                EXPECT_TRUE(left <= x && x <= right && top <= y && y <= bottom);
                EXPECT_TRUE(x == left || x == right || y == top || y == bottom) << x << "," << y;
                // Inputs and outputs share one set, so an input placed on an output's spot also
                // fails.
                EXPECT_TRUE(seen.insert({x, y}).second) << "pins coincide at " << x << "," << y;
            };
            for (int i = 0; i < t->countInputs(); ++i)
                check(t->getInputXPos(i, d.get()), t->getInputYPos(i, d.get()), "input", i);
            for (int i = 0; i < t->countOutputs(); ++i)
                check(t->getOutputXPos(i, d.get()), t->getOutputYPos(i, d.get()), "output", i);
        }
    }
}

TEST(GatesGeometry, StoredPositionsOfTheTable)
{
    auto and3 = TLogic::Create(3, TLogic::kindAnd, 0);
    // Three inputs sit on the left edge x = -1 of a 2-wide body, centred on y 0.
    EXPECT_EQ(and3->input_ypos, (std::vector<int>{-1, 0, 1}));
    EXPECT_EQ(and3->input_xpos, (std::vector<int>{-1, -1, -1}));
    auto dec = TConverter::Create(2, TConverter::kindLatched);
    // The select pins sit at -2 and -1 and the control pin at 1, which leaves y 0 free on the
    // input side.
    EXPECT_EQ(dec->input_ypos, (std::vector<int>{-2, -1, 1}));
    EXPECT_EQ(dec->output_ypos, (std::vector<int>{-1, 0, 1, 2}));
    auto mux = TMultiplexer::Create(2, 0);
    // Select pins on top at places 1 and 2 of a 5 x 5 body: x = 0 and 1 at rot 0.
    EXPECT_EQ(mux->getInputXPos(0), 0);
    EXPECT_EQ(mux->getInputXPos(1), 1);
    EXPECT_EQ(mux->getInputYPos(0), -2);
    // Select pins are captioned with their index digit, so pin 1 reads "1", while pin 2 (the first
    // data line) reads "a".
    EXPECT_EQ(mux->getInputCap(1), "1");
}

} // namespace
