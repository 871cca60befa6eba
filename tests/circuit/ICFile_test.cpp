/*
 * Checks how an IC description is turned into bytes, written to a file and read back. It covers
 * the exact body bytes, round trips through files and streams, version markers with blocks the
 * reader skips, identifier rules, conversion of old uncompressed files, cut or corrupted input, a
 * failed save, long titles and a limit on inner work. Bodies come from IcBody or are built by hand
 * with TBytes, files go through SaveToFile and readFromFile, and raw bodies go through
 * ReadFromStream on a TBankStream. A saved file starts with the int 42 and a 42-byte header, so
 * the packed body begins at offset 46. Each fixture test puts two gate drafts into the registry
 * while a TRegistryGuard member is alive.
 */
#include "circuit/BoardEngine.h"
#include "circuit/Gates.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"
#include "circuit/Packing.h"

#include "CircuitTestUtil.h"
#include "FileTestSupport.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

namespace {


// Plain (not atomic) write: the tests write many small files.
void putFile(const std::string& path, const TBank& data)
{
    auto s = WriteStream(path);
    // ASSERT_TRUE returns only from this helper, so a failed open skips the write but lets the
    // calling test go on.
    ASSERT_TRUE(s);
    s->WriteBytes(data.data(), data.size());
}

TBank getFile(const std::string& path)
{
    TBank b;
    LoadBank(path, b);
    return b;
}

class ICFileTest : public ::testing::Test {
protected:
    // Kept as a member so it lasts for the whole test, around the registrations made in SetUp.
    TRegistryGuard guard;
    void SetUp() override
    {
        // Stores a two-input AND and a one-input delay under the IDs they report, so descriptions
        // that name such IDs can be built in these tests.
        for (TDraftPtr t : std::initializer_list<TDraftPtr>{TLogic::Create(2, TLogic::kindAnd, 0),
                                                            TLogic::Create(1, TLogic::kindDelay, 1)})
            draftRegistry[t->getID()] = t;
    }
};

TEST_F(ICFileTest, GoldenBodyOfTheInverter)
{
    TBytes e;
    // Four text lines come first and end with the identifier; every later count, flag and int must
    // come out of IcBody byte for byte.
    e.line("Inverter IC").line("inverts").line("!").line("$ic1000");
    e.byte(2).line("$logic2|1").i32(0).byte(0);
    e.byte(1).byte(1).byte(0).byte(0).byte(0);   // input inversions
    e.byte(1).byte(1).byte(1).byte(0).byte(0);   // output inversions
    e.byte(1).byte(1).byte(0).i32(0).i32(0).byte(0);
    e.byte(1).byte(1).byte(1).i32(0).i32(0).byte(0).byte(0);
    e.byte(1).i32(0).byte(0).byte(1).i32(1).byte(0);
    e.byte(1).line("a").byte(0).byte(1).i32(-1).byte(0).byte(1).i32(0).byte(0);
    // The trailing 43 is the version marker that bodyUpToMarker looks for; everything after it is
    // laid out for version 43.
    e.byte(1).line("q").byte(0).byte(1).i32(1).byte(0).byte(1).i32(0).byte(43);
    e.i32(0);                                    // diodes
    e.byte(0);                                   // no board
    e.byte(1).i32(1).line("").line("");          // texts
    e.byte(1).line("");                          // author
    e.byte(1).i32(-2).i32(-2);                   // category, icon
    e.byte(1).i32(4).i32(0);                     // cycles
    e.byte(0).byte(0).byte(0).byte(0);
    // The body ends with two int sizes and three colour bytes, the same fields the version tests
    // write through sizeAndColour.
    e.i32(2).i32(2).byte(255).byte(255).byte(255);
    // Comparing as strings makes a failure print both byte sequences.
    EXPECT_EQ(BankToString(IcBody(*InverterDescription())), BankToString(e.b));
}

// Builds the inverter plus a second device with non-default data, inversions, texts, wires,
// diodes, cycles, category, icon, author, colour and size, so that each optional part of the body
// is written.
std::shared_ptr<TICDescription> richDescription(bool withBoard)
{
    auto d = InverterDescription("$ic42");
    d->circuit()->deviceID.push_back("$logic0|2");
    d->circuit()->deviceData.push_back(-7);
    d->circuit()->invertedInputs.push_back({1, 0});
    d->circuit()->invertedOutputs.push_back({0});
    d->circuit()->deviceCreationInfo = {"ci0", "ci1"};
    // The first state text is left empty so that an empty entry has to survive the round trip.
    d->circuit()->deviceStateInfo = {"", "si1"};
    d->circuit()->wireBelongs.push_back({{0, 0, 1}, {0, 1, 1}});
    d->circuit()->wireBelongs.push_back({{1, 0, 1}});
    d->circuit()->wireState = {0, 1, 0, 1};
    d->circuit()->diodeBelongs = {{1, 2}, {3, 0}};
    d->updateCycles = 3;
    d->kat = 4;
    d->icon = 2;
    d->author = "someone";
    d->colR = 9;
    d->width = 3;
    d->Height = 5;
    // The board holds one gate at (2, 3) with its input 0 on a net that has one wire; the round
    // trip later checks one device and an outputList of size 1 on the first net.
    if (withBoard) {
        TTestBoard tb;
        TWireComplex* n = tb.net();
        TDevice* g = tb.place(draftRegistry["$logic0|2"], 2, 3);
        TTestBoard::in(g, 0, n);
        n->addWire(0, 0, 1, 0);
        d->circuit()->circuitData = tb.board;
        // Two connection records, so conData is not empty when it is compared after reading.
        d->circuit()->conData = {{0, 0, 1, 0}, {1, 0, 2, 3}};
    }
    return d;
}

TEST_F(ICFileTest, FilesAndStreamsRoundTrip)
{
    struct Case {
        const char* name;
        std::shared_ptr<TICDescription> d;
    };
    // Used only after the loop, to check how a body whose text lists were cleared reads back.
    auto noTexts = InverterDescription("$ic5");
    noTexts->circuit()->deviceCreationInfo.clear();
    noTexts->circuit()->deviceStateInfo.clear();
    const Case cases[] = {
        {"inverter", InverterDescription()},
        {"rich", richDescription(false)},
        {"rich with board", richDescription(true)},
    };
    for (const Case& c : cases) {
        TBank body = IcBody(*c.d);
        // Each case saves over the same scratch file.
        const std::string path = ScratchFile("rt.ic");
        // Collects log messages so a failed read can print them with the assertion.
        TCapturedLog log;
        ASSERT_EQ(c.d->SaveToFile(path), 1) << c.name;
        TBank file = getFile(path);
        TBankStream fs(file);
        EXPECT_EQ(fs.ReadInt(), 42) << c.name;
        EXPECT_EQ(fs.ReadString(42), TICDescription::icFileHeader);
        // The packed body starts after the 4-byte length and the 42-byte header, at 4 + 42 = 46,
        // and must unpack to exactly what IcBody gives.
        auto unpacked = UnpackBank(file.data() + 46, file.size() - 46);
        ASSERT_TRUE(unpacked);
        EXPECT_EQ(*unpacked, body) << c.name;

        auto r = std::make_shared<TICDescription>();
        ASSERT_EQ(r->readFromFile(path, FakeScriptedTypes()), 1) << c.name << "\n" << log.text();
        // Writing the read description out again and getting the same bytes shows that reading
        // kept every serialised field.
        EXPECT_EQ(IcBody(*r), body) << c.name;
        EXPECT_EQ(r->Name, c.d->Name);
        EXPECT_EQ(r->id, c.d->id);
        EXPECT_EQ(r->circuit()->deviceID, c.d->circuit()->deviceID);
        EXPECT_EQ(r->circuit()->deviceData, c.d->circuit()->deviceData);
        EXPECT_EQ(r->circuit()->invertedInputs, c.d->circuit()->invertedInputs);
        EXPECT_EQ(r->circuit()->wireBelongs, c.d->circuit()->wireBelongs);
        EXPECT_EQ(r->circuit()->wireState, c.d->circuit()->wireState);
        EXPECT_EQ(r->circuit()->diodeBelongs, c.d->circuit()->diodeBelongs);
        EXPECT_EQ(r->circuit()->deviceStateInfo, c.d->circuit()->deviceStateInfo);
        EXPECT_EQ(r->updateCycles, c.d->updateCycles);
        EXPECT_EQ(r->kat, c.d->kat);
        EXPECT_EQ(r->icon, c.d->icon);
        EXPECT_EQ(r->author, c.d->author);
        EXPECT_EQ(r->circuit()->conData, c.d->circuit()->conData);
        EXPECT_EQ(r->width, c.d->width);
        EXPECT_EQ(r->colR, c.d->colR);
        // Only the presence of a board is compared, because the board's objects are rebuilt on
        // reading.
        EXPECT_EQ(bool(r->circuit()->circuitData), bool(c.d->circuit()->circuitData));
        if (r->circuit()->circuitData) {
            EXPECT_EQ(r->circuit()->circuitData->deviceList.size(), 1u);
            EXPECT_EQ(r->circuit()->circuitData->wireComplexList[0]->outputList.size(), 1u);
        }
    }
    // Texts missing from a description are written empty.
    auto r = std::make_shared<TICDescription>();
    TBankStream s(IcBody(*noTexts));
    ASSERT_EQ(r->ReadFromStream(&s, FakeScriptedTypes()), 1);
    // The inverter has one device, so its cleared creation texts come back as a single empty
    // string.
    EXPECT_EQ(r->circuit()->deviceCreationInfo, std::vector<std::string>{""});
    // A null stream is refused with 0 for both reading and saving.
    EXPECT_EQ(r->ReadFromStream(nullptr, FakeScriptedTypes()), 0);
    EXPECT_EQ(r->SaveToStream(nullptr), 0);
}

// Rows 13-21 of the inverter's body take 50 bytes; its version marker sits just before.
TBank bodyUpToMarker(const TICDescription& d)
{
    TBank b = IcBody(d);
    // The marker is 51 bytes from the end: the marker itself plus the 50 bytes after it; the
    // EXPECT catches any change to that tail.
    const size_t marker = b.size() - 51;
    EXPECT_EQ(b[marker], 43);
    // Keeps only what comes before the marker, so each test can append its own version byte and
    // blocks.
    return TBank(b.begin(), b.begin() + int64_t(marker));
}

// Also requires the stream to be fully used, even when a failure is expected. A reader that stops
// early or reads past its declared blocks fails here.
std::shared_ptr<TICDescription> readIc(const TBank& body, int expected = 1)
{
    auto d = std::make_shared<TICDescription>();
    TBankStream s(body);
    EXPECT_EQ(d->ReadFromStream(&s, FakeScriptedTypes()), expected);
    EXPECT_TRUE(s.Eof());
    return d;
}

TEST_F(ICFileTest, VersionsAndSkippableBlocks)
{
    auto inv = InverterDescription();
    TBank head = bodyUpToMarker(*inv);
    // Writes width 4, height 6 and colour 1, 2, 3, which each case checks to show the reader
    // stayed aligned up to the end.
    auto sizeAndColour = [](TBytes& t) { t.i32(4).i32(6).byte(1).byte(2).byte(3); };

    {   // Version 0: size and colour follow the marker at once.
        TBytes t;
        // Marker 0 reads no optional block: no diodes, empty author, category and icon -2, one
        // update cycle and one empty creation text.
        t.bytes(head).byte(0);
        sizeAndColour(t);
        auto d = readIc(t.b);
        EXPECT_TRUE(d->circuit()->diodeBelongs.empty());
        EXPECT_EQ(d->author, "");
        EXPECT_EQ(d->kat, -2);
        EXPECT_EQ(d->icon, -2);
        EXPECT_EQ(d->updateCycles, 1);
        EXPECT_EQ(d->circuit()->deviceCreationInfo, std::vector<std::string>{""});
        EXPECT_EQ(d->width, 4);
        EXPECT_EQ(d->Height, 6);
        EXPECT_EQ(d->colB, 3);
    }
    {   // Version 42: diodes only.
        TBytes t;
        // One diode whose first field is 1, then the no-board flag, then the size and colour
        // fields directly.
        t.bytes(head).byte(42).i32(1).i32(1).i32(0).byte(0);
        sizeAndColour(t);
        auto d = readIc(t.b);
        ASSERT_EQ(d->circuit()->diodeBelongs.size(), 1u);
        EXPECT_EQ(d->circuit()->diodeBelongs[0].from, 1);
        EXPECT_EQ(d->updateCycles, 1);
        EXPECT_EQ(d->width, 4);
    }
    {   // Version 43 with a longer cycles block and a reserved block to skip.
        TBytes t;
        // No diodes and no board; the texts, author and category flags are clear.
        t.bytes(head).byte(43).i32(0).byte(0).byte(0).byte(0).byte(0);
        // The cycles block declares 8 bytes: cycles = 3 is taken from the first four, and the
        // other four must be skipped to stay aligned.
        t.byte(1).i32(8).i32(3).i32(0x55555555);
        // The first of the four trailing flags is set with a 5-byte block of 9s that is skipped;
        // the other three stay clear.
        t.byte(1).i32(5).byte(9).byte(9).byte(9).byte(9).byte(9).byte(0).byte(0).byte(0);
        sizeAndColour(t);
        auto d = readIc(t.b);
        EXPECT_EQ(d->updateCycles, 3);
        EXPECT_EQ(d->width, 4);
        EXPECT_EQ(d->colG, 2);
    }
    {   // More text pairs than devices: all are read, the extra ones dropped.
        TBytes t;
        t.bytes(head).byte(43).i32(0).byte(0);
        // Three text pairs for a body with one device: all six lines are read, but only the first
        // pair is kept.
        t.byte(1).i32(3).line("a").line("b").line("c").line("d").line("e").line("f");
        // Clear flags for author, category, cycles and the four trailing blocks.
        t.byte(0).byte(0).byte(0).byte(0).byte(0).byte(0).byte(0);
        sizeAndColour(t);
        auto d = readIc(t.b);
        EXPECT_EQ(d->circuit()->deviceCreationInfo, std::vector<std::string>{"a"});
        EXPECT_EQ(d->circuit()->deviceStateInfo, std::vector<std::string>{"b"});
        EXPECT_EQ(d->width, 4);
    }
    {   // Negative block lengths are refused, not sought backwards.
        for (int block : {0, 1}) {
            TBytes t;
            t.bytes(head).byte(43).i32(0).byte(0).byte(0).byte(0).byte(0);
            // Block 0 declares a cycles block of 2 bytes, fewer than the four the value takes;
            // block 1 sets the first trailing flag with length -4. Both must throw TReadError.
            if (block == 0)
                t.byte(1).i32(2).i32(3);
            else
                t.byte(0).byte(1).i32(-4);
            t.byte(0).byte(0).byte(0).byte(0);
            sizeAndColour(t);
            auto d = std::make_shared<TICDescription>();
            TBankStream s(t.b);
            EXPECT_THROW(d->ReadFromStream(&s, FakeScriptedTypes()), TReadError) << block;
        }
    }
}

TEST_F(ICFileTest, IdentifierMustBeAnICIdentifier)
{
    EXPECT_TRUE(TICDescription::IsICIdentifier("$ic123"));
    EXPECT_TRUE(TICDescription::IsICIdentifier("$ic-5"));
    // Only "$ic" followed by an optional minus and at least one digit, with nothing after, is
    // accepted.
    for (const char* bad : {"$ic", "$ic-", "$logic0|2", "$ic12a", "ic12", "../x", ""})
        EXPECT_FALSE(TICDescription::IsICIdentifier(bad)) << bad;

    TCapturedLog log;
    auto d = InverterDescription("$logic0|2");
    // A body whose identifier is not an IC identifier reads as 0 but is still fully used, as
    // readIc requires.
    readIc(IcBody(*d), 0);
    EXPECT_TRUE(log.contains("has no valid IC identifier"));

    std::string a = TICDescription::NewIdentifier(), b = TICDescription::NewIdentifier();
    EXPECT_NE(a, b);
    EXPECT_TRUE(TICDescription::IsICIdentifier(a));
    // The digits after the three-character "$ic" prefix are compared with the current epoch
    // milliseconds, allowing one minute.
    const int64_t ms = std::stoll(a.substr(3));
    EXPECT_NEAR(double(ms), double(EpochMilliSecs()), 60000.0);
    EXPECT_NE(TICDescription::Create()->id, TICDescription::Create()->id);
}

TEST_F(ICFileTest, OldUncompressedFileIsConvertedOnce)
{
    const std::string path = ScratchFile("old.ic");
    auto inv = InverterDescription();
    // Writes a bare body with no length or header, as an uncompressed file.
    putFile(path, IcBody(*inv));
    TCapturedLog log;
    auto d = std::make_shared<TICDescription>();
    ASSERT_EQ(d->readFromFile(path, FakeScriptedTypes()), 1) << log.text();
    EXPECT_TRUE(log.contains("IC '" + path + "' isn't compressed yet! I'll do this now..."));
    TBank now = getFile(path);
    ASSERT_GE(now.size(), 46u);
    // After conversion the file starts with 42 as a four-byte little-endian int and then the
    // header, like a file from SaveToFile.
    EXPECT_EQ(BankToString(TBank(now.begin(), now.begin() + 4)), std::string("\x2A\0\0\0", 4));
    EXPECT_EQ(BankToString(TBank(now.begin() + 4, now.begin() + 46)), TICDescription::icFileHeader);

    log.clear();
    auto again = std::make_shared<TICDescription>();
    ASSERT_EQ(again->readFromFile(path, FakeScriptedTypes()), 1);
    // A second read logs nothing, so the file is converted only once.
    EXPECT_TRUE(log.text().empty()) << log.text();
    EXPECT_EQ(IcBody(*again), IcBody(*inv));

    // A file with more than one old body in it is not taken, nor rewritten.
    TBank two = IcBody(*inv);
    // One extra byte after a full body makes the file hold more than one body's worth; it is
    // refused and left unchanged.
    two.push_back(7);
    putFile(path, two);
    EXPECT_EQ(std::make_shared<TICDescription>()->readFromFile(path, FakeScriptedTypes()), 0);
    EXPECT_EQ(getFile(path), two);
}

TEST_F(ICFileTest, CutAndCorruptFilesFailAndStayAsTheyWere)
{
    const std::string good = ScratchFile("good.ic");
    ASSERT_EQ(richDescription(true)->SaveToFile(good), 1);
    TBank file = getFile(good);
    const std::string path = ScratchFile("cut.ic");
    // Every prefix shorter than the whole file, including the empty file, must fail, log something
    // and leave the file as it was.
    for (size_t cut = 0; cut < file.size(); ++cut) {
        TBank part(file.begin(), file.begin() + int64_t(cut));
        putFile(path, part);
        TCapturedLog log;
        EXPECT_EQ(std::make_shared<TICDescription>()->readFromFile(path, FakeScriptedTypes()), 0) << cut;
        EXPECT_FALSE(log.text().empty()) << cut;
        EXPECT_EQ(getFile(path), part) << cut;
        if (cut == 0) {
            EXPECT_TRUE(log.contains("Unexpected end@" + path));
        }
    }
    // Bytes are flipped only from offset 46, the packed body; each flip must be refused without
    // the file being rewritten.
    for (size_t i = 46; i < file.size(); ++i) {
        TBank c = file;
        c[i] ^= 0xA5;
        putFile(path, c);
        TCapturedLog log;
        EXPECT_EQ(std::make_shared<TICDescription>()->readFromFile(path, FakeScriptedTypes()), 0) << i;
        EXPECT_EQ(getFile(path), c) << i;
    }
    // A file that does not exist also reads as 0.
    EXPECT_EQ(std::make_shared<TICDescription>()->readFromFile(ScratchFile("missing.ic"), FakeScriptedTypes()), 0);
}

// Every cut and flipped byte of a body read from a stream raises or reads, never crashes.
TEST_F(ICFileTest, CorruptBodiesNeverCrash)
{
    TBank body = IcBody(*richDescription(true));
    for (size_t i = 0; i < body.size(); ++i) {
        for (int variant = 0; variant < 2; ++variant) {
            // Variant 0 is the first i bytes of the body; variant 1 is the whole body with byte i
            // flipped.
            TBank c = variant ? body : TBank(body.begin(), body.begin() + int64_t(i));
            if (variant) c[i] ^= 0xFF;
            TCapturedLog log;
            auto d = std::make_shared<TICDescription>();
            TBankStream s(c);
            try {
                // Only TReadError is caught; any other exception fails the test.
                d->ReadFromStream(&s, FakeScriptedTypes());
            } catch (const TReadError&) {
            }
            // Whatever was read builds safely or not at all.
            auto v = d->generateVirtualDraft();
            if (v) {
                // Four inputs held at 1 and four output slots; Update is called with no device.
                std::vector<int> in(4, 1), out(4, 0);
                v->Update(in, out, nullptr);
            }
        }
    }
}

TEST_F(ICFileTest, FailedSaveLeavesTheOldFile)
{
    const std::string dir = ScratchFile("folder.ic");
    CreateDir(dir);
    TCapturedLog log;
    // Saving onto a directory path fails with 0, logs, and leaves the directory in place.
    EXPECT_EQ(InverterDescription()->SaveToFile(dir), 0);
    EXPECT_TRUE(DirExists(dir));
    EXPECT_TRUE(log.contains("Can't save IC to"));
}

TEST_F(ICFileTest, TwoICsWithTheSameLongTitleGetTwoFiles)
{
    std::string umlauts;
    // 120 two-byte UTF-8 characters, 240 bytes in all.
    for (int i = 0; i < 120; ++i) umlauts += "\xC3\xA4";
    for (const std::string& title : {std::string(200, 'T'), std::string(400, 'T'), umlauts}) {
        const std::string dir = ScratchFile("long_titles");
        DeleteDir(dir, true);
        ASSERT_TRUE(CreateDir(dir, true));
        std::vector<std::string> names;
        // The two identifiers differ only in their last digit, so only the identifier can make the
        // file names different.
        for (const char* id : {"$ic1765000000001", "$ic1765000000002"}) {
            auto desc = InverterDescription();
            desc->Name = title;
            desc->id = id;
            const std::string name = desc->fileName();
            // Each name is at most 200 bytes, ends in "_" + id + ".ic", and starts with the
            // title's first 10 bytes; for the umlaut title these are five whole characters.
            EXPECT_LE(name.size(), 200u);
            EXPECT_EQ(name.substr(name.size() - std::string(id).size() - 4), std::string("_") + id + ".ic");
            EXPECT_EQ(name.substr(0, 10), title.substr(0, 10));
            ASSERT_EQ(desc->SaveToFile(dir + "/" + name), 1);
            names.push_back(name);
        }
        EXPECT_NE(names[0], names[1]);
        // Two entries in the directory show that the second save did not overwrite the first.
        EXPECT_EQ(ListDir(dir).size(), 2u) << title.size();
        DeleteDir(dir, true);
    }
}

} // namespace

namespace {

TEST_F(ICFileTest, AnICFileBeyondTheTypeLimitsIsRefused)
{
    auto big = InverterDescription("$ic4242");
    big->circuit()->deviceID.assign(300, "$logic2|1");
    // 300 devices times 1000 cycles gives 300,000 inner steps; the file saves but reading refuses
    // it with the counts in the log.
    big->updateCycles = 1000; // 300,000 inner steps per step
    const std::string path = ScratchFile("toomuchwork.ic");
    ASSERT_EQ(big->SaveToFile(path), 1);
    TCapturedLog log;
    TICDescription d;
    EXPECT_EQ(d.readFromFile(path, FakeScriptedTypes()), 0);
    EXPECT_TRUE(log.contains("IC '$ic4242' refused: 300 inner devices times 1000 inner cycles")) << log.text();
    // The same circuit at 100 cycles is a type like any other.
    big->updateCycles = 100;
    ASSERT_EQ(big->SaveToFile(path), 1);
    TICDescription fine;
    EXPECT_EQ(fine.readFromFile(path, FakeScriptedTypes()), 1);
}

} // namespace
