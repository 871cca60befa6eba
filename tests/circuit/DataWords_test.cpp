// Every built-in kind, and a user IC's inner devices, take any data word and
// any state text a board file holds: read through the board reader, written
// back unchanged, stepped with their inputs low and high, clicked and drawn.
// The sanitizer build fails on any overflow on the way.
#include "CircuitTestUtil.h"
#include "DrawTestSupport.h"
#include "FileTestSupport.h"

#include "circuit/BuiltInDrafts.h"
#include "circuit/ComPort.h"
#include "circuit/KeyNames.h"
#include "circuit/LoadedDraft.h"
#include "platform/Audio.h"
#include "platform/Stream.h"
#include "tests/support/QuietSerialPort.h"

#include <climits>
#include <iterator>

namespace {

// Plays nothing.
class TSilentAudio : public TAudio {
public:
    TSoundPtr LoadSound(const std::vector<uint8_t>&, int, bool) override { return nullptr; }
    TChannelPtr CueSound(const TSoundPtr&) override { return nullptr; }
    bool Available() const override { return false; }
};

// Every kind with each of its variants that counts differently.
const char* const kTypeIds[] = {
    "$led255|0|0", "$led-1|-1|-1", "$digital0255|0|0", "$digital1-1|-1|-1", "$soundemitter440",
    "$soundemitter-1", "$ticker500", "$ticker1", "$ticker0", "$ticker-500", "$logic0|3", "$logic1|3",
    "$logic2|1", "$logic2|4", "$logic3|0", "$logic4|2", "$adder0", "$adder1", "$converter0|3", "$converter1|3",
    "$converter2|3", "$multiplexer2|0", "$multiplexer2|1", "$counter1", "$counter4", "$counter30",
    "$shiftregister1", "$shiftregister3", "$swich0", "$swich1", "$switch0|1", "$switch1|1",
    "$keycontrolledswitchv1_65", "$wireless1|5", "$wireless0|5", "$comport0", "$comport2", "$comport3",
    "$comport6", "$ram", "$ram1", "$ram2", "$ram3", "$ram4", "$ram5", "$ram|1", "$ram4|2",
};

// The extremes, the words next to them, and the limits the kinds count to
// (a 4-bit and a 30-bit counter's top, a flip-flop's four states).
const int kWords[] = {
    INT_MIN, INT_MIN + 1, -65536, -4, -3, -2, -1, 0, 1, 2, 3, 4, 15, 16,
    255, 256, (1 << 30) - 1, 1 << 30, INT_MAX - 2, INT_MAX - 1, INT_MAX,
};

// State texts: none, short, of another kind's length, foreign bytes, long.
const std::string kStates[] = {"", "1", "01", std::string("1\xff\x80 0", 5), std::string(300, '1')};

class DataWords : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        InitKeyNames();
        for (TImagePtr* v : {&PicsSwitch, &PicsLed, &PicsDigital, &PicsShift, &PicsSpeaker}) TPics::forceImageLoad(*v);
        SetAudio(std::make_unique<TSilentAudio>());
        TComm::setBackend(std::make_unique<TQuietPort>());
    }
    void TearDown() override
    {
        TComm::setBackend(nullptr);
        SetAudio(nullptr);
        DrawingTest::TearDown();
    }

    static TBank Written(TBoardEngine& board)
    {
        TBankStream out;
        board.WriteToStream(out);
        return out.Bank();
    }
    static TBoardEnginePtr Read(const TBank& bytes)
    {
        auto board = TBoardEngine::Create(NoScriptedTypes());
        TBankStream in(bytes);
        if (!board->ReadFromStream(in)) {
            board->Destroy();
            return nullptr;
        }
        return board;
    }

    // Steps, clicks and draws the device with all its inputs on one net
    // driven by a switch, low and high by turns.
    void Exercise(TBoardEngine& board, TDevice& d)
    {
        auto lever = TDevice::Create(TDraftTool::getOrMakeDraft("$swich1"), 60, 60);
        board.deviceList.push_back(lever);
        auto net = TWireComplex::Create();
        board.wireComplexList.push_back(net);
        TTestBoard::out(lever.get(), 0, net.get());
        for (size_t p = 0; p < d.inputs.size(); ++p) TTestBoard::in(&d, int(p), net.get());
        for (int step = 0; step < 6; ++step) {
            lever->data = (step / 2) % 2;
            board.updateDevices();
            d.Update();
        }
        d.mouseOver();
        d.onClick();
        d.whileClick();
        d.noClick();
        // Clicks on the cells of a shift register, and beside them.
        for (int mx = 120; mx <= 320; mx += 20)
            for (int my = 120; my <= 300; my += 60) d.draft->_callOnClickAtSegFunc(mx, my, 20, 20, &d);
        board.updateDevices();
        for (int skin : {0, 1}) d.Draw(40, 40, 1, 1, 20, 20, skin);
        d.draft->DrawGhost(40, 40, 1, 1, 20, 20);
    }
};

TEST_F(DataWords, EveryKindTakesEveryWordAndStateFromAFile)
{
    for (const char* id : kTypeIds) {
        const TDraftPtr type = TDraftTool::getOrMakeDraft(id);
        ASSERT_TRUE(type) << id;
        for (size_t w = 0; w < std::size(kWords); ++w) {
            // Each word with one of the state texts, each text with several words.
            const int word = kWords[w];
            const std::string& state = kStates[w % std::size(kStates)];
            {
                SCOPED_TRACE(std::string(id) + " data " + std::to_string(word) + " state of " +
                             std::to_string(state.size()));
                auto board = TBoardEngine::Create(NoScriptedTypes());
                TDevicePtr placed = TDevice::Create(type, 10, 10);
                placed->data = word;
                placed->stateInfo = state;
                board->deviceList.push_back(placed);
                const TBank bytes = Written(*board);
                board->Destroy();

                TBoardEnginePtr read = Read(bytes);
                ASSERT_TRUE(read);
                ASSERT_EQ(read->deviceList.size(), 1u);
                TDevice& d = *read->deviceList[0];
                // The reader takes the word as it stands, and so it is saved again.
                EXPECT_EQ(d.data, word);
                EXPECT_EQ(Written(*read), bytes);

                Exercise(*read, d);
                TBoardEnginePtr again = Read(Written(*read));
                EXPECT_TRUE(again);
                if (again) again->Destroy();
                read->Destroy();
            }
        }
    }
}

// A user IC's board record carries its inner devices' words; the IC's own
// description carries them too. Both reach the inner lamps, counters,
// flip-flops and selectors as they stand.
TEST_F(DataWords, AUserICsInnerDevicesTakeEveryWord)
{
    TRegistryGuard registry;
    const char* const inner[] = {"$led255|0|0", "$counter4", "$ram3", "$converter2|2", "$ticker-500",
                                 "$shiftregister2", "$digital0255|0|0", "$swich1"};
    for (int word : kWords) {
        SCOPED_TRACE("data " + std::to_string(word));
        TTestBoard flat;
        TWireComplex* in = flat.net();
        for (const char* id : inner) {
            TDevice* d = flat.place(TDraftTool::getOrMakeDraft(id));
            d->data = word;
            for (size_t p = 0; p < d->inputs.size(); ++p) TTestBoard::in(d, int(p), in);
        }
        const std::string icId = "$ic" + std::to_string(uint32_t(word) % 100000 + 700000);
        auto ic = TLoadedDraft::Create(flatten(*flat.board, {in}, {}, icId));
        ASSERT_TRUE(ic);
        TDraftTool::registerDraft(ic);

        auto board = TBoardEngine::Create(NoScriptedTypes());
        TDevicePtr placed = TDevice::Create(ic, 10, 10);
        board->deviceList.push_back(placed);
        TVDraft* v = ic->generateVirtualDraft(placed.get());
        ASSERT_TRUE(v);
        for (const auto& vd : v->vDevices) EXPECT_EQ(vd->device->data, word);
        const TBank bytes = Written(*board);
        board->Destroy();

        TBoardEnginePtr read = Read(bytes);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->deviceList.size(), 1u);
        EXPECT_EQ(Written(*read), bytes);
        Exercise(*read, *read->deviceList[0]);
        read->Destroy();
        flat.board->Destroy();
    }
}

} // namespace
