// The device catalogue: the built-in entries, the registry after start-up,
// the IC and script folders, user ICs in their categories, and the five board
// callbacks.
#include "app/App.h"
#include "app/Catalogue.h"

#include "circuit/BoardEngine.h"
#include "circuit/CreationInfo.h"
#include "circuit/FlipFlops.h"
#include "circuit/Gates.h"
#include "circuit/ICDescription.h"
#include "circuit/ICFileScan.h"
#include "circuit/KeyNames.h"
#include "circuit/KeyTable.h"
#include "circuit/Lamps.h"
#include "circuit/LoadedDraft.h"
#include "circuit/ScriptedTypes.h"
#include "circuit/Switches.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Localization.h"
#include "platform/Resources.h"
#include "platform/Stream.h"
#include "platform/qt/Gui.h"
#include "script/LuaDraft.h"
#include "tools/DraftTool.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>

#include "platform/qt/GuiPrivate.h"
#include "tests/support/AppRig.h"
#include "tests/support/ICChain.h"
#include "tools/AppToolNumbers.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {

template <class T> std::shared_ptr<T> as(const TDraftPtr& d) { return std::dynamic_pointer_cast<T>(d); }

std::map<std::string, TCatalogueEntry> byName(const std::vector<TCatalogueEntry>& entries)
{
    std::map<std::string, TCatalogueEntry> out;
    for (const auto& e : entries) out[e.name] = e;
    return out;
}

// A small IC description (two inputs, one output) to write as a fixture.
std::shared_ptr<TICDescription> icDesc(const std::string& id, const std::string& name, int kat = -2, int icon = -2)
{
    auto d = TICDescription::Create();
    d->id = id;
    d->Name = name;
    d->info = name + " info";
    d->kat = kat;
    d->icon = icon;
    d->width = 2;
    d->Height = 2;
    return d;
}

// The rows of a chooser list, as stored.
std::vector<std::string> rows(const TGadgetPtr& list)
{
    std::vector<std::string> out;
    if (!list) return out;
    for (int i = 0; i < list->CountItems(); ++i) out.push_back(list->ItemText(i));
    return out;
}
bool hasRow(const TGadgetPtr& list, const std::string& text)
{
    auto r = rows(list);
    return std::find(r.begin(), r.end(), text) != r.end();
}

std::vector<std::string> ids(const std::string& prefix, std::initializer_list<int> values, const std::string& suffix = "")
{
    std::vector<std::string> out;
    for (int v : values) out.push_back(prefix + std::to_string(v) + suffix);
    return out;
}
std::vector<std::string> idRange(const std::string& prefix, int from, int to, const std::string& suffix = "")
{
    std::vector<std::string> out;
    for (int v = from; v <= to; ++v) out.push_back(prefix + std::to_string(v) + suffix);
    return out;
}
std::vector<std::string> colourIds(const std::string& prefix)
{
    return {prefix + "255|100|100", prefix + "255|255|100", prefix + "100|255|100",
            prefix + "100|100|255", prefix + "255|255|255", prefix + "255|100|255",
            prefix + "100|240|255", prefix + "255|180|100", prefix + "-1|-1|-1"};
}
std::vector<std::string> names(const std::string& name, size_t n) { return std::vector<std::string>(n, name); }

// The built-in entries in the chooser's order: where each stands, what it
// places and how the row starts.
struct Row {
    const char* name;
    int category, icon, force;
    const char* defaultData;                 // data text of the variant the row starts on; null: not checked
    std::vector<std::string> ids;            // one per variant, or the single type's
    std::vector<std::string> variantNames;   // empty: not checked
    int defaultVariant;
    std::vector<std::string> inputs, outputs;   // pin captions of the type the row starts on
    const char* title;                          // its GetName
};

std::vector<Row> catalogueRows()
{
    const std::vector<std::string> colours{"{{de_colred}}",   "{{de_colyellow}}",    "{{de_colgreen}}",
                                           "{{de_colblue}}",  "{{de_colwhite}}",     "{{de_colpink}}",
                                           "{{de_colturquois}}", "{{de_colorange}}", "{{de_colmanual}}"};
    std::vector<std::string> timeNames = names("{{de_timems}}", 7);
    for (int i = 0; i < 6; ++i) timeNames.push_back("{{de_timesec}}");
    std::vector<std::string> randomNames{"{{de_randominf}}"};
    randomNames.insert(randomNames.end(), timeNames.begin(), timeNames.end());
    timeNames.push_back("{{de_timemanual}}");
    std::vector<std::string> keyIds = idRange("$keycontrolledswitchv1_", 48, 57);
    for (const auto& id : idRange("$keycontrolledswitchv1_", 65, 90)) keyIds.push_back(id);
    std::vector<std::string> noteIds =
        ids("$soundemitter", {131, 147, 165, 175, 196, 220, 247, 262, 294, 330, 349, 392, 440, 494, 523, 587, 659,
                              698, 784, 880, 988, -1});
    const std::vector<std::string> decoderNames{"1x2", "2x4", "3x8", "4x16", "5x32", "6x64"};

    const std::vector<std::string> four(4, "");
    return {
        {"{{de_pushbutton}}", katIdxEmitter, -2, 0, nullptr, {"$swich0"}, {}, 0, {}, four, nullptr},
        {"{{de_leverkey}}", katIdxEmitter, -2, 0, nullptr, {"$swich1"}, {}, 0, {}, four, nullptr},
        {"{{de_shorton}}", katIdxEmitter, -2, 0, nullptr, {"$switch0|1"}, {}, 0, {}, four, nullptr},
        {"{{de_constantem}}", katIdxEmitter, -2, 0, nullptr, {"$logic3|0"}, {}, 0, {}, four, "S"},
        {"{{de_timeemitter}}", katIdxEmitter, -2, 0, "1",
         ids("$ticker", {5, 10, 25, 50, 100, 250, 500, 1000, 2000, 4000, 5000, 8000, 10000, 1}),
         timeNames, 7, {}, four, "T"},
        {"{{de_randomemitter}}", katIdxEmitter, -2, 0, "1",
         ids("$ticker", {0, -5, -10, -25, -50, -100, -250, -500, -1000, -2000, -4000, -5000, -8000, -10000}),
         randomNames, 8, {}, four, "R"},
        {"{{de_keyboardkey}}", katIdxEmitter, -2, 0, "0", keyIds, names("{{de_keyx}}", 36), 0, {}, four, nullptr},
        {"{{de_led}}", katIdxFeedback, -2, 0, nullptr, colourIds("$led"), colours, 0, four, {}, "LED"},
        {"{{de_dialanalog}}", katIdxFeedback, -2, 0, nullptr, colourIds("$digital1"), colours, 0, names("", 7), {}, ""},
        {"{{de_dialdigital}}", katIdxFeedback, -2, 0, nullptr,
         colourIds("$digital0"), colours, 0, names("", 4), {}, ""},
        {"{{de_noteplayer}}", katIdxSoundFeedback, -2, 0, nullptr, noteIds, {}, 12, four, {}, "a"},
        {"{{de_andlogic}}", katIdxLogic, -2, 0, "2",
         idRange("$logic0|", 2, 64), names("{{de_inputs}}", 63), 0, {"", ""}, {""}, "&"},
        {"{{de_orlogic}}", katIdxLogic, 9, 0, "2",
         idRange("$logic1|", 2, 64), names("{{de_inputs}}", 63), 0, {"", ""}, {""}, "\u22651"},
        {"{{de_xorlogic}}", katIdxLogic, 11, 0, nullptr, {"$logic4|2"}, {}, 0, {"", ""}, {""}, "=1"},
        {"{{de_inverter}}", katIdxLogic, 10, 1, nullptr, {"$logic2|1"}, {}, 0, {""}, {""}, "1"},
        {"{{de_delayer}}", katIdxLogic, 15, 1, "1",
         ids("$logic2|", {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024}), names("{{de_delay}}", 11), 0,
         {""}, {""}, "1"},
        {"{{de_nandlogic}}", katIdxLogic, 13, 0, "2",
         idRange("$logic0|", 2, 64), names("{{de_inputs}}", 63), 0, {"", ""}, {""}, "&"},
        {"{{de_norlogic}}", katIdxLogic, 14, 0, "2",
         idRange("$logic1|", 2, 64), names("{{de_inputs}}", 63), 0, {"", ""}, {""}, "\u22651"},
        {"{{de_xnorlogic}}", katIdxLogic, 17, 1, nullptr, {"$logic4|2"}, {}, 0, {"", ""}, {""}, "=1"},
        {"{{de_halfadder}}", katIdxAdder, -2, 0, nullptr, {"$adder0"}, {}, 0, {}, {}, nullptr},
        {"{{de_fulladder}}", katIdxAdder, -2, 0, nullptr, {"$adder1"}, {}, 0, {}, {}, nullptr},
        {"{{de_rsff}}", katIdxRam, -2, 0, nullptr,
         {"$ram", "$ram1", "$ram4"}, {"{{de_rsff}}", "{{de_rsffc}}", "{{de_rsfff}}"}, 0, {"S", "R"},
         {"1", "0"}, "------"},
        {"{{de_srff}}", katIdxRam, -2, 0, nullptr,
         {"$ram|1", "$ram1|1", "$ram4|1"}, {"{{de_srff}}", "{{de_srffc}}", "{{de_srfff}}"}, 0,
         {"S", "R"}, {"1", "0"}, "------"},
        {"{{de_dff}}", katIdxRam, -2, 0, nullptr,
         {"$ram3", "$ram2", "$ram5"}, {"{{de_tff}}", "{{de_dffc}}", "{{de_dfff}}"}, 1, {"D", "C"},
         {"1", "0"}, "------"},
        {"{{de_decoder}}", katIdxDecoder, -2, 0, nullptr,
         idRange("$converter0|", 1, 6), decoderNames, 2, {}, {}, nullptr},
        {"{{de_decoderc}}", katIdxDecoder, -2, 0, nullptr,
         idRange("$converter1|", 1, 6), decoderNames, 2, {}, {}, nullptr},
        {"{{de_decoderf}}", katIdxDecoder, -2, 0, nullptr,
         idRange("$converter2|", 1, 6), decoderNames, 2, {}, {}, nullptr},
        {"{{de_multiplexer}}", katIdxDecoder, -2, 0, "1",
         idRange("$multiplexer", 1, 4, "|0"), names("{{de_muxsep}}", 4), 0, {}, {}, nullptr},
        {"{{de_demultiplexer}}", katIdxDecoder, -2, 0, "1",
         idRange("$multiplexer", 1, 4, "|1"), names("{{de_demuxsep}}", 4), 0, {}, {}, nullptr},
        {"{{de_shifter}}", katIdxCounter, -2, 0, "4",
         idRange("$shiftregister", 1, 32), names("{{de_stacks}}", 32), 3, {"a", "move", "b"},
         {"A", "B"}, ""},
        {"{{de_counter}}", katIdxCounter, -2, 0, "4", idRange("$counter", 1, 28), names("{{de_bit}}", 28), 3,
         {"+", "-", "S", "R", "d0", "d1", "d2", "d3"}, {"q0", "q1", "q2", "q3"}, ""},
        {"{{de_wirelesssend}}", katIdxIO, -2, 0, "1",
         idRange("$wireless1|", 0, 63), names("{{de_wirelesschan}}", 64), 0, four, {}, "S"},
        {"{{de_wirelessrec}}", katIdxIO, -2, 0, "1",
         idRange("$wireless0|", 0, 63), names("{{de_wirelesschan}}", 64), 0, {}, four, "R"},
        {"{{de_comport}}", katIdxIO, -2, 0, nullptr, idRange("$comport", 0, 6),
         {"DTR (%dat%)", "RTS (%dat%)", "TxD (%dat%)", "CTS (%dat%)", "DSR (%dat%)", "RI (%dat%)", "DCD (%dat%)"}, 0,
         four, {}, "COM0"},
    };
}

} // namespace

// ---- the built-in entries ------------------------------------------------------------

TEST(CatalogueTable, EntriesCategoriesIconsAndDefaults)
{
    SetLocalizationLanguage(nullptr);
    auto entries = BuiltInCatalogue();
    ASSERT_EQ(entries.size(), 34u);
    EXPECT_EQ(entries.front().name, "{{de_pushbutton}}");
    EXPECT_EQ(entries.back().name, "{{de_comport}}");
    for (const auto& e : entries) {
        if (e.single) {
            EXPECT_TRUE(e.variantNames.empty()) << e.name;
            continue;
        }
        EXPECT_EQ(e.variantNames.size(), e.variantTypes.size()) << e.name;
        EXPECT_TRUE(e.dataTexts.empty() || e.dataTexts.size() == e.variantTypes.size()) << e.name;
        EXPECT_GE(e.defaultVariant, 0) << e.name;
        EXPECT_LT(e.defaultVariant, int(e.variantTypes.size())) << e.name;
        for (const auto& t : e.variantTypes) EXPECT_TRUE(t) << e.name;
    }

    auto table = byName(entries);
    for (const Row& c : catalogueRows()) {
        ASSERT_TRUE(table.count(c.name)) << c.name;
        const auto& e = table[c.name];
        EXPECT_EQ(e.category, c.category) << c.name;
        EXPECT_EQ(e.icon, c.icon) << c.name;
        EXPECT_EQ(e.force, c.force) << c.name;
        const size_t variants = c.ids.size() == 1 ? 0 : c.ids.size();   // one identifier: a single type
        EXPECT_EQ(e.variantTypes.size(), variants) << c.name;
        TDraftPtr def = variants ? e.variantTypes[size_t(c.defaultVariant)] : e.single;
        ASSERT_TRUE(def) << c.name;
        EXPECT_EQ(e.defaultVariant, c.defaultVariant) << c.name;
        EXPECT_EQ(def->getID(), c.ids.at(variants ? size_t(c.defaultVariant) : 0)) << c.name;
        if (c.defaultData) {
            EXPECT_EQ(e.dataTexts.at(size_t(c.defaultVariant)), c.defaultData) << c.name;
        }
    }

    // Time emitter: 7 ms rows, 6 second rows, the manual clock last.
    const auto& time = table["{{de_timeemitter}}"];
    EXPECT_EQ(time.variantNames[6], "{{de_timems}}");
    EXPECT_EQ(time.variantNames[7], "{{de_timesec}}");
    EXPECT_EQ(time.variantNames[13], "{{de_timemanual}}");
    EXPECT_EQ(as<TTicker>(time.variantTypes[7])->Time, 1000);
    EXPECT_EQ(as<TTicker>(time.variantTypes[13])->Time, 1);
    EXPECT_EQ(time.dataTexts[13], "");
    // Random generator: "as often as possible" first, then the periods negated.
    const auto& random = table["{{de_randomemitter}}"];
    EXPECT_EQ(random.variantNames[0], "{{de_randominf}}");
    EXPECT_EQ(as<TTicker>(random.variantTypes[0])->Time, 0);
    EXPECT_EQ(as<TTicker>(random.variantTypes[8])->Time, -1000);
    EXPECT_EQ(as<TTicker>(random.variantTypes[13])->Time, -10000);
    EXPECT_EQ(random.dataTexts[13], "10");
    // Key emitter: digits then letters, each named by KeyNames.
    const auto& keys = table["{{de_keyboardkey}}"];
    std::vector<int> codes;
    for (int c = 48; c <= 57; ++c) codes.push_back(c);
    for (int c = 65; c <= 90; ++c) codes.push_back(c);
    for (size_t i = 0; i < codes.size(); ++i) {
        auto sw = as<TSwich>(keys.variantTypes[i]);
        ASSERT_TRUE(sw);
        EXPECT_EQ(sw->Key, codes[i]);
        EXPECT_EQ(sw->checkAble, 0);
        EXPECT_EQ(sw->hit, 0);
        EXPECT_EQ(keys.dataTexts[i], KeyName(codes[i]));
        EXPECT_FALSE(keys.dataTexts[i].empty());
        EXPECT_EQ(keys.variantNames[i], "{{de_keyx}}");
    }
    // Lamps and dials share the colour table; the last colour is asked for at placement.
    const int colours[9][3] = {{255, 100, 100}, {255, 255, 100}, {100, 255, 100}, {100, 100, 255}, {255, 255, 255},
                               {255, 100, 255}, {100, 240, 255}, {255, 180, 100}, {-1, -1, -1}};
    for (const char* name : {"{{de_led}}", "{{de_dialanalog}}", "{{de_dialdigital}}"}) {
        const auto& e = table[name];
        EXPECT_EQ(e.variantNames[0], "{{de_colred}}") << name;
        EXPECT_EQ(e.variantNames[8], "{{de_colmanual}}") << name;
        EXPECT_TRUE(e.dataTexts.empty()) << name;
    }
    for (int i = 0; i < 9; ++i) {
        auto led = as<TLed>(table["{{de_led}}"].variantTypes[size_t(i)]);
        ASSERT_TRUE(led);
        EXPECT_EQ((std::vector<int>{led->r, led->g, led->b}),
                  (std::vector<int>{colours[i][0], colours[i][1], colours[i][2]}));
        auto dial = as<TDigital>(table["{{de_dialanalog}}"].variantTypes[size_t(i)]);
        ASSERT_TRUE(dial);
        EXPECT_EQ(dial->analog, 1);
        EXPECT_EQ(as<TDigital>(table["{{de_dialdigital}}"].variantTypes[size_t(i)])->analog, 0);
    }
    EXPECT_TRUE(table["{{de_led}}"].variantTypes[8]->useExternalCreationInfo());
    // Note player: A4 is 440 Hz, the manual tone last; without a language B is "B".
    const auto& notes = table["{{de_noteplayer}}"];
    EXPECT_EQ(notes.variantNames[0], "C3");
    EXPECT_EQ(notes.variantNames[6], "B3");
    EXPECT_EQ(notes.variantNames[12], "A4");
    EXPECT_EQ(notes.variantNames[20], "B5");
    EXPECT_EQ(notes.variantNames[21], "{{de_notemanual}}");
    auto a4 = as<TSoundEmitter>(notes.variantTypes[12]);
    EXPECT_EQ(a4->hz, 440);
    EXPECT_EQ(a4->desc, "a");
    EXPECT_EQ(as<TSoundEmitter>(notes.variantTypes[0])->desc, "_c");
    EXPECT_EQ(as<TSoundEmitter>(notes.variantTypes[20])->desc, ".b");
    EXPECT_EQ(as<TSoundEmitter>(notes.variantTypes[21])->hz, -1);
    EXPECT_EQ(as<TSoundEmitter>(notes.variantTypes[21])->desc, "m");
    // Gates: 2 to 64 inputs; the inverted ones start with the output inverted.
    const auto& nand = table["{{de_nandlogic}}"];
    EXPECT_EQ(as<TLogic>(nand.variantTypes[62])->inCons, 64);
    EXPECT_EQ(as<TLogic>(nand.variantTypes[0])->invOutput, 1);
    EXPECT_EQ(as<TLogic>(table["{{de_andlogic}}"].variantTypes[0])->invOutput, 0);
    EXPECT_EQ(table["{{de_delayer}}"].dataTexts[10], "1024");
    EXPECT_EQ(as<TLogic>(table["{{de_delayer}}"].variantTypes[10])->inCons, 1024);
    EXPECT_EQ(table["{{de_decoder}}"].variantNames[2], "3x8");
    EXPECT_EQ(as<TConverter>(table["{{de_decoder}}"].variantTypes[2])->inCons, 3);
    EXPECT_EQ(as<TShiftRegister>(table["{{de_shifter}}"].variantTypes[3])->stacks, 4);
    EXPECT_EQ(as<TCounter>(table["{{de_counter}}"].variantTypes[3])->ports, 4);
    EXPECT_EQ(table["{{de_dff}}"].variantNames, (std::vector<std::string>{"{{de_tff}}", "{{de_dffc}}", "{{de_dfff}}"}));
}

// Every row of the chooser as the user meets it: identifiers of all variants,
// the variant names, and pins and title of the variant the row starts on.
TEST(CatalogueTable, EveryRowPlacesTheDeviceItIsNamedFor)
{
    SetLocalizationLanguage(nullptr);
    const std::vector<Row> table = catalogueRows();
    auto entries = BuiltInCatalogue();
    ASSERT_EQ(entries.size(), table.size());
    for (size_t r = 0; r < entries.size(); ++r) {
        const Row& want = table[r];
        const TCatalogueEntry& e = entries[r];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(e.name, want.name);
        std::vector<std::string> got;
        for (const auto& t : e.single ? std::vector<TDraftPtr>{e.single} : e.variantTypes) got.push_back(t->getID());
        EXPECT_EQ(got, want.ids);
        if (!want.variantNames.empty()) {
            EXPECT_EQ(e.variantNames, want.variantNames);
        }
        EXPECT_EQ(e.defaultVariant, want.defaultVariant);
        TDraftPtr start = e.single ? e.single : e.variantTypes.at(size_t(e.defaultVariant));
        if (!want.inputs.empty() || !want.outputs.empty()) {
            EXPECT_EQ(start->input_cap, want.inputs);
            if (!want.outputs.empty()) {
                EXPECT_EQ(start->output_cap, want.outputs);
            }
        }
        if (want.title) {
            EXPECT_EQ(start->GetName(), want.title);
        }
    }
    // The D row's variants: the toggle flip-flop under its own name, then
    // the two D flip-flops; none of the D ones has a single input.
    const auto& d = entries[23];
    EXPECT_EQ(as<TRam>(d.variantTypes[0])->kind, TRam::kindT);
    EXPECT_EQ(as<TRam>(d.variantTypes[1])->kind, TRam::kindD);
    EXPECT_EQ(as<TRam>(d.variantTypes[2])->kind, TRam::kindEdgeD);
    EXPECT_EQ(d.variantTypes[2]->input_cap, (std::vector<std::string>{"D", "F"}));
    // Channels count from 1 in the chooser; the serial lines say their direction.
    const auto& send = entries[31];
    EXPECT_EQ(send.dataTexts.front(), "1");
    EXPECT_EQ(send.dataTexts.back(), "64");
    const auto& com = entries[33];
    const std::string out = LocalizeString("{{de_comport_out}}"), in = LocalizeString("{{de_comport_in}}");
    EXPECT_EQ(com.dataTexts, (std::vector<std::string>{out, out, out, in, in, in, in}));
    for (const auto& e : {entries[31], entries[32], entries[33]}) EXPECT_EQ(e.category, katIdxIO);
}

TEST(CatalogueTable, NoteNamesFollowTheLanguage)
{
    auto german = TLanguage::FromBytes("[LanguageDefinition]\r\nLanguageID\t= T (T)\r\nLanguageUse = False\r\n"
                                       "de_noteb = \"h\"\r\n");
    ASSERT_TRUE(german);
    SetLocalizationLanguage(german);
    auto table = byName(BuiltInCatalogue());
    SetLocalizationLanguage(nullptr);
    const auto& notes = table["{{de_noteplayer}}"];
    EXPECT_EQ(notes.variantNames[6], "H3");
    EXPECT_EQ(notes.variantNames[13], "H4");
    EXPECT_EQ(as<TSoundEmitter>(notes.variantTypes[6])->desc, "_h");
    EXPECT_EQ(as<TSoundEmitter>(notes.variantTypes[13])->desc, "h");
    EXPECT_EQ(as<TSoundEmitter>(notes.variantTypes[13])->hz, 494);
}

TEST(CatalogueTable, NoteNameOfBFollowsALaterLanguageChange)
{
    RegisterEmbeddedResources();
    auto german = TLanguage::Load("incbin::lang/german.lng");
    auto english = TLanguage::Load("incbin::lang/english.lng");
    ASSERT_TRUE(german && english);
    SetLocalizationMode(true);
    SetLocalizationLanguage(german);
    auto table = byName(BuiltInCatalogue());
    const auto& names = table["{{de_noteplayer}}"].variantNames;
    ASSERT_EQ(names.size(), 22u);
    std::vector<std::string> shown[2];
    for (int i : {6, 13, 20}) shown[0].push_back(LocalizeString(names[size_t(i)]));
    SetLocalizationLanguage(english);   // as the first start's language question does
    for (int i : {6, 13, 20}) shown[1].push_back(LocalizeString(names[size_t(i)]));
    EXPECT_EQ(LocalizeString(names[12]), "A4");
    SetLocalizationLanguage(nullptr);
    SetLocalizationMode(false);
    EXPECT_EQ(shown[0], (std::vector<std::string>{"H3", "H4", "H5"}));
    EXPECT_EQ(shown[1], (std::vector<std::string>{"B3", "B4", "B5"}));
}

// ---- the catalogue on an application with a chooser -------------------------------------

namespace {

// A bare application with a main window, a chooser and the File menu's script
// submenu, in a fresh program folder.
class CatalogueApp : public AppRig {
protected:
    // Every question is answered Yes.
    CatalogueApp()
        : AppRig({.makeApp = false, .scratch = TScratchUse::workingFolder, .confirmAnswer = 1, .proceedAnswer = 1})
    {
    }
    void SetUp() override
    {
        RegisterEmbeddedResources();
        AppRig::SetUp();
        draftRegistry.clear();
    }
    void TearDown() override
    {
        endApp();
        draftRegistry.clear();
        while (PollEvent()) {}
        AppRig::TearDown();
    }
    void makeApp()
    {
        app = bareApp();
        app->resourceDir = "incbin::res";
        app->Window = CreateWindow("", 0, 0, 640, 480, nullptr, WINDOW_TITLEBAR | WINDOW_MENU | WINDOW_HIDDEN);
        ASSERT_TRUE(app->Window);
        app->draftTool = TDraftTool::Create(app->Window, app, app->resourceDir);
        ASSERT_TRUE(app->draftTool);
        auto file = CreateMenu("{{wm_file}}", tagNone, app->Window->WindowMenu());
        app->menuUndo = CreateMenu("{{wma_undo}}", tagUndo, file);
        app->menuRedo = CreateMenu("{{wma_redo}}", tagRedo, file);
        app->menuLastOpenedLua = CreateMenu("{{le_luafiles}}", tagNone, file);
        CreateMenu("stale", tagOpenRecent, app->menuLastOpenedLua);
    }
    void writeIC(const std::string& path, const std::shared_ptr<TICDescription>& d) { ASSERT_EQ(d->SaveToFile(path), 1); }
    void writeText(const std::string& path, const std::string& text)
    {
        ASSERT_TRUE(AtomicWriteFile(path, TBank(text.begin(), text.end())));
    }
    size_t logPos(const std::string& t) const { return log.debugData.find(t); }
};

// Texts resolve in English while it lives; the previous language comes back.
struct TEnglishTexts {
    TEnglishTexts()
    {
        SetLocalizationLanguage(TLanguage::Load("incbin::lang/english.lng"));
        SetLocalizationMode(true);
    }
    ~TEnglishTexts()
    {
        SetLocalizationMode(on);
        SetLocalizationLanguage(language);
    }
    const bool on = LocalizationMode();
    const TLanguagePtr language = LocalizationLanguage();
};

} // namespace

TEST_F(CatalogueApp, StartUpCreatesTheChooserAndFillsTheRegistry)
{
    writeText("cfg.ini", "[General]\r\n");
    SetRequestFactoryMaker(nullptr);
    app = TApp::Create();
    ASSERT_TRUE(app->draftTool);
    EXPECT_FALSE(logHas("Cannot create draft tool!"));
    EXPECT_TRUE(app->katExIC);
    EXPECT_TRUE(DirExists("ics"));
    EXPECT_TRUE(DirExists("scripts"));
    auto nand = as<TLogic>(TDraftTool::getDraft("$logic0|2"));
    ASSERT_TRUE(nand);
    EXPECT_EQ(nand->invOutput, 1);
    ASSERT_TRUE(app->menuLastOpenedLua);
    EXPECT_FALSE(app->menuLastOpenedLua->Enabled());
    EXPECT_FALSE(app->draftTool->Active());
    // Types that ask for parameters have their panels.
    auto manualLamp = TDraftTool::getDraft(TLed::Create(-1, -1, -1)->getID());
    ASSERT_TRUE(manualLamp);
    EXPECT_EQ(manualLamp->useExternalRequestFactories().size(), 1u);
}

TEST_F(CatalogueApp, FreshFolderGetsBothFoldersAndTheRegistryIsFilled)
{
    makeApp();
    app->generateDraftElements();
    EXPECT_TRUE(DirExists("ics"));
    EXPECT_TRUE(DirExists("scripts"));
    for (const auto& kat : katTable(*app)) EXPECT_TRUE(kat);
    EXPECT_EQ(app->draftTool->kindNames.size(), 12u);   // "All" and the eleven categories
    EXPECT_EQ(app->draftTool->gadgets().itemAll->CountItems(), 34);
    EXPECT_EQ(app->katLogic->CountItems(), 8);
    EXPECT_EQ(app->katIO->CountItems(), 3);

    // Inverted gates share the plain gate's identifier; the later entry holds it.
    struct Case {
        const char* id;
        int kind, inCons, invOutput;
    } gates[] = {{"$logic0|2", TLogic::kindAnd, 2, 1},  {"$logic0|64", TLogic::kindAnd, 64, 1},
                 {"$logic1|2", TLogic::kindOr, 2, 1},   {"$logic4|2", TLogic::kindXor, 2, 1},
                 {"$logic2|1", TLogic::kindDelay, 1, 0}, {"$logic2|1024", TLogic::kindDelay, 1024, 0},
                 {"$logic3|0", TLogic::kindConst, 0, 0}};
    for (const auto& c : gates) {
        auto logic = as<TLogic>(TDraftTool::getDraft(c.id));
        ASSERT_TRUE(logic) << c.id;
        EXPECT_EQ(logic->kind, c.kind) << c.id;
        EXPECT_EQ(logic->inCons, c.inCons) << c.id;
        EXPECT_EQ(logic->invOutput, c.invOutput) << c.id;
    }
    for (const char* id : {"$swich0", "$swich1", "$switch0|1", "$ticker1", "$ticker0", "$ticker-10000",
                           "$keycontrolledswitchv1_90", "$led-1|-1|-1", "$digital0100|240|255", "$soundemitter-1",
                           "$adder1", "$ram", "$ram4|1", "$ram5", "$converter2|6", "$multiplexer4|1",
                           "$shiftregister32", "$counter28"})
        EXPECT_TRUE(TDraftTool::getDraft(id)) << id;
    // No scripted types: the submenu is emptied and disabled.
    EXPECT_TRUE(app->menuLastOpenedLua->Children().empty());
    EXPECT_FALSE(app->menuLastOpenedLua->Enabled());
}

TEST_F(CatalogueApp, FoldersAreReadScriptsFirstAndTheFirstICOfAnIdentifierWins)
{
    ASSERT_TRUE(CreateDir("ics", false));
    ASSERT_TRUE(CreateDir("scripts", false));
    writeIC("ics/b_second.ic", icDesc("$ic5", "Second"));
    writeIC("ics/a_first.ic", icDesc("$ic5", "First"));
    writeIC("ics/c_adder.ic", icDesc("$ic6", "Adder IC", 4));
    writeText("ics/readme.txt", "not an IC at all");
    writeText("scripts/x.lua", "-- a script");
    writeText("scripts/y.txt", "-- not a script");
    makeApp();
    app->generateDraftElements();

    auto five = as<TLoadedDraft>(TDraftTool::getDraft("$ic5"));
    ASSERT_TRUE(five);
    EXPECT_EQ(five->dsc->Name, "First");
    EXPECT_EQ(five->extra, 0);
    EXPECT_TRUE(logHas("Draft '$ic5' already loaded"));
    EXPECT_TRUE(hasRow(app->katUDIC, "First"));
    EXPECT_FALSE(hasRow(app->katUDIC, "Second"));
    EXPECT_TRUE(hasRow(app->katAdder, "Adder IC"));
    // The text file is skipped with the IC reader's own log line.
    EXPECT_TRUE(logHas("ics/readme.txt"));
    EXPECT_EQ(TDraftTool::getDraft("$ic6")->getID(), "$ic6");
    // Scripts come first (an IC may hold a scripted device); only ".lua" files count.
    ASSERT_TRUE(logHas("scripts/x.lua"));
    EXPECT_FALSE(logHas("scripts/y.txt"));
    EXPECT_LT(logPos("scripts/x.lua"), logPos("Draft '$ic5' already loaded"));
    EXPECT_FALSE(app->menuLastOpenedLua->Enabled());
}

TEST_F(CatalogueApp, ALargeICIsScannedForTheChooserAndItsCircuitReadWhenItIsChosen)
{
    ASSERT_TRUE(CreateDir("ics", false));
    const int n = 40000;
    writeIC("ics/a_chain.ic", ChainDescription(n, "$ic8001"));
    writeIC("ics/b_small.ic", icDesc("$ic8002", "Small"));
    // An IC whose input pin names a net it does not have is never offered.
    auto broken = icDesc("$ic8003", "Broken");
    broken->circuit()->wireBelongs = {{}};
    broken->circuit()->wireState = {0};
    broken->inputWires = {5};
    writeIC("ics/c_broken.ic", broken);
    makeApp();
    app->generateDraftElements();
    // The frames read what the start left, a slice each.
    for (int frame = 0; frame < 100000 && !app->icScan.done(); ++frame) app->loadPendingICs();
    ASSERT_TRUE(app->icScan.done());

    auto chain = as<TLoadedDraft>(TDraftTool::getDraft("$ic8001"));
    ASSERT_TRUE(chain) << log.debugData;
    EXPECT_TRUE(hasRow(app->katAdder, "Chain 40000"));
    EXPECT_NE(chain->dsc->circuitInFile(), nullptr);
    EXPECT_EQ(TLoadedDraft::innerWork(*chain->dsc), int64_t(n) * 2);
    EXPECT_TRUE(TDraftTool::getDraft("$ic8002"));
    EXPECT_FALSE(TDraftTool::getDraft("$ic8003"));
    EXPECT_FALSE(hasRow(app->katUDIC, "Broken"));
    EXPECT_TRUE(logHas("IC '$ic8003' refused: an input names net 5 of 1"));

    // Chosen for placing: the circuit comes from the file in the frames;
    // the IC is placed when it is read.
    app->addNewBoard(nullptr, 0);
    app->selectMode(toolDevice, chain);
    EXPECT_NE(app->board->modeDevice_Draft.get(), chain.get());
    for (int frame = 0; frame < 100000 && app->icRead; ++frame) app->continueICRead();
    EXPECT_EQ(chain->dsc->circuitInFile(), nullptr);
    EXPECT_EQ(chain->dsc->circuit()->deviceID.size(), size_t(n));
    EXPECT_EQ(app->board->modeDevice_Draft.get(), chain.get());

    // One whose file went away meanwhile is refused with a notice, not placed.
    writeIC("ics/d_late.ic", ChainDescription(n, "$ic8004"));
    app->icScan.begin("ics");
    for (int frame = 0; frame < 100000 && !app->icScan.done(); ++frame) app->loadPendingICs();
    auto late = as<TLoadedDraft>(TDraftTool::getDraft("$ic8004"));
    ASSERT_TRUE(late);
    ASSERT_TRUE(DeleteFile("ics/d_late.ic"));
    app->selectMode(toolDevice, late);
    for (int frame = 0; frame < 100000 && app->icRead; ++frame) app->continueICRead();
    EXPECT_NE(late->dsc->circuitInFile(), nullptr);
    EXPECT_NE(app->board->modeDevice_Draft.get(), late.get());
    EXPECT_TRUE(logHas("IC '$ic8004' cannot be used"));
    ASSERT_FALSE(dialogs->notices.empty());
    EXPECT_EQ(dialogs->notices.back(), "Sorry, I cannot read this IC! Check debug.txt for more info.");
}

// A frame that has used its time of itself (the first frames after the
// start draw everything anew) adds one piece of a large IC to it, not a
// whole slice: the file takes as many such frames as it has pieces.
TEST_F(CatalogueApp, AFrameThatUsedItsTimeReadsOnePieceOfTheScan)
{
    ASSERT_TRUE(CreateDir("ics", false));
    writeIC("ics/a_chain.ic", ChainDescription(40000, "$ic8101"));
    TICFileScan alone("ics/a_chain.ic");
    int calls = 0;
    while (!alone.readFor(0) && ++calls < 100000) {
    }
    const int pieces = alone.pieces();
    ASSERT_GT(pieces, 2);
    ASSERT_TRUE(alone.take());

    makeApp();
    app->generateDraftElements();
    app->icScan.begin("ics");
    int frames = 0;
    while (!app->icScan.done() && frames < 100000) {
        app->loadPendingICs(TICFolderScan::kFrameMs);
        ++frames;
    }
    EXPECT_EQ(frames, pieces);
    EXPECT_TRUE(TDraftTool::getDraft("$ic8101"));
    // A quick frame reads on for its slice.
    EXPECT_EQ(TICFolderScan::sliceAfter(0), TICFolderScan::kSliceMs);
}

// The percentage a status line of an IC being read names ("... 42 % ...").
int statusPercent(const std::string& line)
{
    const size_t at = line.find(" %");
    size_t from = at;
    while (from > 0 && std::isdigit(static_cast<unsigned char>(line[from - 1]))) --from;
    return at == std::string::npos || from == at ? -1 : std::stoi(line.substr(from, at - from));
}

// Placing a large IC whose circuit is still in its file, or opening its
// board: the frames read the circuit and, for placing, build its running
// circuit, one piece a frame that used its time; the status line says how
// far, and the IC is placed (or its board opened) when it is done. The
// chooser asking again for what it shows lets the read go on; Escape drops
// it, and so does closing the tab it was asked on.
TEST_F(CatalogueApp, ALargeICIsReadInTheFramesBeforeItIsPlacedOrItsBoardOpened)
{
    const TEnglishTexts english;
    ASSERT_TRUE(CreateDir("ics", false));
    auto withBoard = ChainDescription(40000, "$ic8202");
    withBoard->Name = "Chain with its board";
    withBoard->circuit()->circuitData = TBoardEngine::Create(NoScriptedTypes());
    withBoard->circuit()->circuitData->deviceList.push_back(
        TDevice::Create(TLogic::Create(2, TLogic::kindAnd, 0), 3, 4));
    writeIC("ics/a_place.ic", ChainDescription(40000, "$ic8201"));
    writeIC("ics/b_open.ic", withBoard);
    writeIC("ics/c_built.ic", ChainDescription(40000, "$ic8203"));
    TICFileScan alone("ics/a_place.ic", TICFileScan::TWhat::circuit);
    for (int calls = 0; !alone.readFor(0) && calls < 100000; ++calls) {
    }
    const int pieces = alone.pieces();
    ASSERT_GT(pieces, 4);
    ASSERT_TRUE(alone.take());
    makeApp();
    app->generateDraftElements();
    for (int frame = 0; frame < 100000 && !app->icScan.done(); ++frame) app->loadPendingICs();
    auto place = as<TLoadedDraft>(TDraftTool::getDraft("$ic8201"));
    auto open = as<TLoadedDraft>(TDraftTool::getDraft("$ic8202"));
    auto built = as<TLoadedDraft>(TDraftTool::getDraft("$ic8203"));
    ASSERT_TRUE(place && open && built) << log.debugData;
    app->addNewBoard(nullptr, 0);

    // Escape: the read is dropped, nothing is placed, the circuit stays in its file.
    app->selectMode(toolDevice, place);
    ASSERT_TRUE(app->icRead);
    app->continueICRead(TICFolderScan::kFrameMs);
    app->performMenuAction(tagToolDefault, nullptr);
    EXPECT_FALSE(app->icRead);
    EXPECT_TRUE(logHas("The circuit of IC '$ic8201' is not read on: another tool was chosen"));
    EXPECT_NE(place->dsc->circuitInFile(), nullptr);
    EXPECT_NE(app->board->modeDevice_Draft.get(), place.get());

    // Closing the tab it was asked on.
    app->selectMode(toolDevice, place);
    ASSERT_TRUE(app->icRead);
    ASSERT_EQ(app->menClose(1), 0);
    app->addNewBoard(nullptr, 0);
    app->continueICRead(TICFolderScan::kFrameMs);
    EXPECT_FALSE(app->icRead);
    EXPECT_TRUE(logHas("The circuit of IC '$ic8201' is not read on: its tab was closed"));
    EXPECT_NE(place->dsc->circuitInFile(), nullptr);

    // Another device chosen instead.
    app->selectMode(toolDevice, place);
    ASSERT_TRUE(app->icRead);
    const TDraftPtr gate = TDraftTool::getDraft(TLogic::Create(2, TLogic::kindAnd, 0)->getID());
    ASSERT_TRUE(gate);
    app->selectMode(toolDevice, gate);
    EXPECT_FALSE(app->icRead);
    EXPECT_TRUE(logHas("The circuit of IC '$ic8201' is not read on: another was asked for"));
    EXPECT_EQ(app->board->modeDevice_Draft.get(), gate.get());

    // Escape while the running circuit is built after the read: nothing is
    // kept or placed; the circuit read stays.
    app->selectMode(toolDevice, built);
    for (int frame = 0; frame < pieces - 1; ++frame) app->continueICRead(TICFolderScan::kFrameMs);
    ASSERT_TRUE(app->icRead);
    EXPECT_EQ(built->dsc->circuitInFile(), nullptr);
    app->continueICRead(TICFolderScan::kFrameMs);
    ASSERT_TRUE(app->icRead);
    app->performMenuAction(tagToolDefault, nullptr);
    EXPECT_FALSE(app->icRead);
    EXPECT_FALSE(built->hasBuilt());
    EXPECT_NE(app->board->modeDevice_Draft.get(), built.get());
    EXPECT_TRUE(logHas("The circuit of IC '$ic8203' is read"));
    EXPECT_FALSE(logHas("The running circuit of IC '$ic8203' is built"));

    // Chosen again, the circuit being here: its running circuit is built in
    // the frames (the first slice when chosen), then the IC placed.
    app->selectMode(toolDevice, built);
    for (int frames = 0; app->icRead && frames < 100000; ++frames) {
        EXPECT_NE(app->getHintText().front().find("Reading IC Chain 40000"), std::string::npos);
        app->continueICRead(TICFolderScan::kFrameMs);
    }
    EXPECT_TRUE(built->hasBuilt());
    EXPECT_EQ(app->board->modeDevice_Draft.get(), built.get());
    EXPECT_TRUE(logHas("Building the running circuit of IC '$ic8203'"));
    EXPECT_TRUE(logHas("The running circuit of IC '$ic8203' is built"));
    // Another tool chosen, then the IC again: placed at once with what was
    // kept. Another IC built for placing drops it (below).
    app->performMenuAction(tagToolDefault, nullptr);
    EXPECT_TRUE(built->hasBuilt());
    app->selectMode(toolDevice, built);
    EXPECT_FALSE(app->icRead);
    EXPECT_EQ(app->board->modeDevice_Draft.get(), built.get());

    // Placed when read and its running circuit built: one piece a frame,
    // the status line rising to the end; the device placed takes it.
    int buildPieces = 0;
    {
        auto alone = ChainDescription(40000, "$ic8299");
        TRunningCircuitBuild build(*alone, *alone->circuit(), true);
        while (!build.buildFor(0) && build.pieces() < 100000) {
        }
        buildPieces = build.pieces();
    }
    app->selectMode(toolDevice, place);
    EXPECT_FALSE(built->hasBuilt());
    std::vector<int> percents;
    int frames = 0;
    for (; app->icRead && frames < 100000; ++frames) {
        const std::string status = app->getHintText().front();
        EXPECT_NE(status.find("Reading IC Chain 40000"), std::string::npos) << status;
        percents.push_back(statusPercent(status));
        if (frames == 2) app->selectMode(toolDevice, place);   // the chooser asks again
        app->continueICRead(TICFolderScan::kFrameMs);
    }
    // The first piece was read when the IC was chosen; the build took a
    // piece a frame after the read.
    EXPECT_EQ(frames, pieces - 1 + buildPieces);
    ASSERT_GT(percents.size(), size_t(4));
    EXPECT_GT(percents.front(), 0);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_GT(percents.back(), 50);
    EXPECT_EQ(place->dsc->circuitInFile(), nullptr);
    EXPECT_EQ(place->dsc->deviceCount(), 40000);
    EXPECT_EQ(app->board->modeDevice_Draft.get(), place.get());
    EXPECT_EQ(app->curMode, toolDevice);
    EXPECT_EQ(app->getHintText().front().find("Reading IC"), std::string::npos) << app->getHintText().front();
    ASSERT_TRUE(place->hasBuilt());
    const TDevicePtr placed = app->board->addDevice(place, 10, 10, 0, "");
    ASSERT_TRUE(placed);
    app->board->updateDevices();
    EXPECT_TRUE(TLoadedDraft::virtualDraftOf(placed.get()));
    EXPECT_FALSE(place->hasBuilt());

    // A click placing another copy, nothing being kept: the click places
    // nothing; its running circuit is built in the frames, then the copy is
    // placed where it was clicked with it. Escape drops such a click.
    TBoardEngine& b = *app->board;
    const auto clickFree = [&](int from) {
        for (int px = from; px < from + 4000; px += 40) {
            b.Update(px, px, 0, 0, 0, 0);
            if (b.modeDevice_buildable) {
                b.Update(px, px, 1, 1, 0, 0);
                b.Update(px, px, 0, 0, 0, 0);
                return true;
            }
        }
        return false;
    };
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "escape" : "built");
        if (escape) app->selectMode(toolDevice, place);
        ASSERT_EQ(b.modeDevice_Draft.get(), place.get());
        const size_t devices = b.deviceList.size();
        ASSERT_TRUE(clickFree(escape ? 900 : 1800));
        const int tx = b.tx, ty = b.ty;
        ASSERT_TRUE(app->icRead);
        EXPECT_EQ(b.deviceList.size(), devices);
        if (escape) {
            app->continueICRead(TICFolderScan::kFrameMs);
            app->performMenuAction(tagToolDefault, nullptr);
            EXPECT_FALSE(app->icRead);
            EXPECT_EQ(b.deviceList.size(), devices);
            EXPECT_FALSE(place->hasBuilt());
            app->selectMode(toolDevice, place);
            for (frames = 0; app->icRead && frames < 100000; ++frames) app->continueICRead(TICFolderScan::kFrameMs);
            b.Update(0, 0, 0, 0, 0, 0);
            ASSERT_TRUE(place->hasBuilt());
            ASSERT_TRUE(clickFree(900));   // takes what was kept: placed at once
            EXPECT_FALSE(app->icRead);
            EXPECT_EQ(b.deviceList.size(), devices + 1);
            continue;
        }
        for (frames = 0; app->icRead && frames < 100000; ++frames) {
            EXPECT_NE(app->getHintText().front().find("Reading IC Chain 40000"), std::string::npos);
            app->continueICRead(TICFolderScan::kFrameMs);
        }
        EXPECT_GT(frames, 4);
        ASSERT_EQ(b.deviceList.size(), devices + 1);
        const TDevicePtr copy = b.deviceList.back();
        EXPECT_EQ(copy->draft.get(), place.get());
        EXPECT_EQ(std::make_pair(copy->xPos, copy->yPos), std::make_pair(tx, ty));
        b.updateDevices();
        EXPECT_TRUE(TLoadedDraft::virtualDraftOf(copy.get()));
        EXPECT_FALSE(place->hasBuilt());
        EXPECT_EQ(app->board->modeDevice_Draft.get(), place.get());
    }

    // Its board opened when read, in a tab of its own.
    const int tabs = app->tabCount();
    ASSERT_TRUE(app->readICCircuitFirst(open, TICCircuitRead::TPurpose::openBoard, ""));
    EXPECT_EQ(app->tabCount(), tabs);
    for (frames = 0; app->icRead && frames < 100000; ++frames) app->continueICRead(TICFolderScan::kFrameMs);
    EXPECT_GT(frames, 4);
    EXPECT_EQ(open->dsc->circuitInFile(), nullptr);
    EXPECT_EQ(app->tabCount(), tabs + 1);
    EXPECT_EQ(app->board->deviceList.size(), size_t(1));
    // A circuit that is here goes on at once.
    EXPECT_FALSE(app->readICCircuitFirst(open, TICCircuitRead::TPurpose::openBoard, ""));
}

// A board opened with a large IC on it: the IC's running circuit is built in
// the frames (the frame the open makes takes a slice), the status line saying
// how far, and the board does not step
// until it is done. Escape drops the build and pauses the board, which
// builds it again when it runs; closing the tab drops it too.
TEST_F(CatalogueApp, ABoardOpenedWithALargeICWaitsForItsCircuitBuiltInTheFrames)
{
    const TEnglishTexts english;
    makeApp();
    auto desc = ChainDescription(40000, "$ic8401");
    auto type = TLoadedDraft::Create(desc);
    draftRegistry[desc->id] = type;
    {
        TBoardEnginePtr b = TBoardEngine::Create(NoScriptedTypes());
        b->addDevice(type, 5, 5, 0, "");
        b->updateDevices();
        for (const char* name : {"large.qvx2", "large2.qvx2", "large3.qvx2"}) ASSERT_EQ(b->writeToFile(name, 1), 1);
    }
    TICBuildInPieces pieces(100);
    const auto icOf = [&] { return app->board->deviceList.empty() ? nullptr : app->board->deviceList.front().get(); };
    const auto frame = [&] {
        app->board->Update(0, 0, 0, 0, 0, 0);
        app->continueICRead(TICFolderScan::kFrameMs);
    };
    const auto buildInFrames = [&] {
        int frames = 0;
        for (; !app->icBuildTabs.empty() && frames < 100000; ++frames) {
            EXPECT_FALSE(TLoadedDraft::virtualDraftOf(icOf()));
            EXPECT_NE(app->getHintText().front().find("Reading IC Chain 40000: "), std::string::npos)
                << app->getHintText().front();
            frame();
        }
        return frames;
    };

    app->menOpen("large.qvx2");
    ASSERT_EQ(app->tabCount(), 1);
    ASSERT_TRUE(icOf());
    app->board->paused = 0;
    frame();
    ASSERT_EQ(app->icBuildTabs.size(), 1u) << log.debugData;
    EXPECT_GT(buildInFrames(), 20);
    EXPECT_TRUE(TLoadedDraft::virtualDraftOf(icOf()));
    EXPECT_EQ(app->getHintText().front().find("Reading IC"), std::string::npos);
    EXPECT_TRUE(logHas("The board waits while the running circuit of IC 'Chain 40000' is built"));
    EXPECT_TRUE(logHas("The running circuits of the board's ICs are built in "));

    // Escape: dropped, the board paused; running again, it builds again.
    app->menOpen("large2.qvx2");
    ASSERT_EQ(app->tabCount(), 2);
    app->board->paused = 0;
    frame();
    frame();
    ASSERT_EQ(app->icBuildTabs.size(), 1u);
    app->performMenuAction(tagToolDefault, nullptr);
    EXPECT_TRUE(app->icBuildTabs.empty());
    EXPECT_TRUE(logHas("The running circuit of IC '$ic8401' is not built on: another tool was chosen; its board "
                       "is paused"));
    EXPECT_EQ(app->board->paused, 1);
    frame();
    EXPECT_TRUE(app->icBuildTabs.empty());
    EXPECT_FALSE(TLoadedDraft::virtualDraftOf(icOf()));
    app->menPause(1);
    frame();
    EXPECT_GT(buildInFrames(), 20);
    EXPECT_TRUE(TLoadedDraft::virtualDraftOf(icOf()));

    // Closing the tab.
    app->menOpen("large3.qvx2");
    app->board->paused = 0;
    frame();
    ASSERT_EQ(app->icBuildTabs.size(), 1u);
    ASSERT_EQ(app->menClose(1), 0);
    app->continueICRead(TICFolderScan::kFrameMs);
    EXPECT_TRUE(app->icBuildTabs.empty());
    EXPECT_TRUE(logHas("The running circuits of a board's ICs are not built on: its tab was closed"));
}

// An IC whose circuit, as its file announces it, would take more memory than
// one IC may have is refused with a notice before anything of it is read.
TEST_F(CatalogueApp, AnICTooLargeForTheMemoryIsRefusedBeforeItIsRead)
{
    const TEnglishTexts english;
    ASSERT_TRUE(CreateDir("ics", false));
    writeIC("ics/a_chain.ic", ChainDescription(40000, "$ic8301"));
    makeApp();
    app->generateDraftElements();
    for (int frame = 0; frame < 100000 && !app->icScan.done(); ++frame) app->loadPendingICs();
    auto chain = as<TLoadedDraft>(TDraftTool::getDraft("$ic8301"));
    ASSERT_TRUE(chain);
    const TICDescription::TCircuitInFile* inFile = chain->dsc->circuitInFile();
    ASSERT_NE(inFile, nullptr);
    const int64_t needed = inFile->memoryBytes();
    EXPECT_GT(inFile->bodyBytes, 40000 * 20);
    EXPECT_EQ(inFile->devices, 40000);
    app->addNewBoard(nullptr, 0);

    struct Case {
        const char* name;
        int64_t bound;
        bool refused;
    };
    for (const Case& c : {Case{"one byte too many", needed - 1, true}, Case{"just fits", needed, false}}) {
        dialogs->notices.clear();
        log.debugData.clear();
        app->icMemoryBound = c.bound;
        app->selectMode(toolDevice, chain);
        if (c.refused) {
            EXPECT_FALSE(app->icRead) << c.name;
            ASSERT_EQ(dialogs->notices.size(), size_t(1)) << c.name;
            const int64_t MiB = int64_t(1) << 20;
            const std::string notice = dialogs->notices.back();
            EXPECT_NE(notice.find("IC Chain 40000 is not read"), std::string::npos) << notice;
            EXPECT_NE(notice.find(std::to_string((needed + MiB - 1) / MiB) + " MiB"), std::string::npos) << notice;
            EXPECT_TRUE(logHas("IC '$ic8301' is not read: its circuit would take about")) << c.name;
            EXPECT_FALSE(logHas("Reading the circuit of IC")) << c.name;
            EXPECT_NE(chain->dsc->circuitInFile(), nullptr) << c.name;
            EXPECT_NE(app->board->modeDevice_Draft.get(), chain.get()) << c.name;
        } else {
            EXPECT_TRUE(dialogs->notices.empty()) << c.name;
            ASSERT_TRUE(app->icRead) << c.name;
            for (int frame = 0; app->icRead && frame < 100000; ++frame) app->continueICRead();
            EXPECT_EQ(app->board->modeDevice_Draft.get(), chain.get()) << c.name;
        }
    }
    // The bound a user may be assumed to have: half the machine's memory.
    EXPECT_GE(TICCircuitRead::MemoryBound(), int64_t(512) << 20);
}

TEST_F(CatalogueApp, UserICsLandInTheirCategoryWithTheirIcon)
{
    makeApp();
    app->generateDraftElements();
    ASSERT_EQ(katIconCount(*app), 20);
    const auto kats = katTable(*app);
    struct Case {
        int kat, icon, carried;
        int expectKat;    // index into katTable
        int expectIcon;   // -2: the category's icon
    } cases[] = {
        {4, 3, 0, katIdxAdder, 3},     {11, 3, 0, katIdxUDIC, 3},  {-1, 3, 0, katIdxUDIC, 3},
        {10, 3, 0, katIdxExIC, 3},     {10, 3, 1, katIdxExIC, 3},  {4, 3, 1, katIdxExIC, 3},
        {0, 19, 0, katIdxEmitter, 19}, {0, 20, 0, katIdxEmitter, -2}, {0, -1, 0, katIdxEmitter, -2},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = "$ic" + std::to_string(100 + n);
        const std::string name = "IC " + std::to_string(n++);
        auto d = app->_addUDIC(icDesc(id, name, c.kat, c.icon), c.carried);
        ASSERT_TRUE(d) << name;
        EXPECT_EQ(TDraftTool::getDraft(id), d) << name;
        EXPECT_EQ(as<TLoadedDraft>(d)->extra, c.carried) << name;
        const TGadgetPtr& list = kats[size_t(c.expectKat)];
        ASSERT_TRUE(hasRow(list, name)) << name;
        for (const auto& other : kats) {
            if (other != list) {
                EXPECT_FALSE(hasRow(other, name)) << name;
            }
        }
        const int want = c.expectIcon == -2 ? kKatInfo[c.expectKat].icon : c.expectIcon;
        auto r = rows(list);
        const int row = int(std::find(r.begin(), r.end(), name) - r.begin());
        EXPECT_EQ(list->ItemIcon(row), want) << name;
    }

    // A taken identifier is refused and the first type stays.
    auto first = TDraftTool::getDraft("$ic100");
    log.debugData.clear();
    EXPECT_FALSE(app->_addUDIC(icDesc("$ic100", "Again", 4), 0));
    EXPECT_TRUE(logHas("Draft '$ic100' already loaded"));
    EXPECT_EQ(TDraftTool::getDraft("$ic100"), first);
    EXPECT_FALSE(hasRow(app->katAdder, "Again"));
    // A title from a file is shown as written, never as a program text.
    ASSERT_TRUE(app->_addUDIC(icDesc("$ic200", "{{kat_all}}", 3), 0));
    auto r = rows(app->katLogic);
    const int row = int(std::find(r.begin(), r.end(), "{{kat_all}}") - r.begin());
    ASSERT_LT(row, int(r.size()));
    EXPECT_EQ(app->katLogic->ItemShownText(row), "{{kat_all}}");
}

TEST_F(CatalogueApp, ScriptsOfTheFolderLandInTheirCategoryAndTheMenu)
{
    // The menu texts are resolved here.
    const TEnglishTexts english;
    ASSERT_TRUE(CreateDir("scripts", false));
    auto script = [](const std::string& id, const std::string& name, const std::string& kind) {
        return "function init() setID('" + id + "') setMenuName('" + name + "') setMenuKind('" + kind +
               "') setMenuCaption('" + name + " tip') setSize(2, 2) addOutputRight('', 0, 0) end";
    };
    writeText("scripts/b.lua", script("$s1", "Zeta", "logic"));
    writeText("scripts/a.lua", script("$s2", "Alpha", "Logic"));
    writeText("scripts/c.lua", script("$s3", "Mid", "counter"));
    writeText("scripts/d.lua", script("$logic0|2", "Not a gate", "logic"));   // a built-in identifier
    writeText("scripts/e.lua", script("$s1", "Second", "logic"));            // taken by b.lua
    writeText("scripts/f.lua", "function init(");
    writeText("scripts/g.lua", "function init() setMenuName('no id') end");
    makeApp();
    app->generateDraftElements();

    auto zeta = std::dynamic_pointer_cast<TLuaDraft>(TDraftTool::getDraft("$s1"));
    ASSERT_TRUE(zeta);
    EXPECT_EQ(zeta->_name, "Zeta");
    EXPECT_EQ(zeta->filePath, "scripts/b.lua");
    EXPECT_EQ(zeta->extra, 0);
    EXPECT_EQ(zeta->rights(), TLuaDraft::rightsFull);
    EXPECT_TRUE(hasRow(app->katLogic, "Zeta"));
    EXPECT_TRUE(hasRow(app->katUDIC, "Alpha"));   // kind words match exactly
    EXPECT_TRUE(hasRow(app->katCounter, "Mid"));
    EXPECT_FALSE(hasRow(app->katLogic, "Second"));
    EXPECT_TRUE(as<TLogic>(TDraftTool::getDraft("$logic0|2")));
    EXPECT_TRUE(logHas("Draft '$logic0|2' already loaded (not a script"));
    EXPECT_TRUE(logHas("luaError: "));
    EXPECT_TRUE(logHas("Device script 'scripts/f.lua' does not make a device type"));
    EXPECT_TRUE(logHas("Lua script 'scripts/g.lua' (no id) has no identifier"));

    // The submenu lists the registered scripts by name, each opening its file.
    ASSERT_TRUE(app->menuLastOpenedLua->Enabled());
    std::vector<std::string> texts, paths;
    for (const auto& item : app->menuLastOpenedLua->Children()) {
        texts.push_back(item->Text());
        paths.push_back(ObjectText(item->context));
        EXPECT_EQ(item->tag, tagOpenRecent);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Alpha (a.lua)", "Mid (c.lua)", "Zeta (b.lua)"}));
    EXPECT_EQ(paths, (std::vector<std::string>{"scripts/a.lua", "scripts/c.lua", "scripts/b.lua"}));

    // A script a board carried goes to its category too, marked as carried.
    app->addNewBoard(nullptr, 0);
    auto carried = TLuaDraft::Create(script("$s9", "Carried", "adder"), TLuaDraft::rightsRestricted);
    ASSERT_TRUE(carried);
    app->board->_addLua(carried);
    EXPECT_EQ(TDraftTool::getDraft("$s9"), carried);
    EXPECT_EQ(carried->extra, 1);
    EXPECT_TRUE(hasRow(app->katAdder, "Carried"));
    EXPECT_FALSE(app->_addLuaObj(nullptr, 0));
}

TEST_F(CatalogueApp, ImportingAnICReportsSuccessOnlyWhenItIsRegistered)
{
    // The success notice names the file through its text, so texts are resolved here.
    const TEnglishTexts english;
    makeApp();
    app->generateDraftElements();
    writeIC(dir + "/new.ic", icDesc("$ic300", "New IC"));
    app->_openLuaOrICFile(dir + "/new.ic");
    EXPECT_TRUE(FileExists("ics/new.ic"));
    EXPECT_TRUE(as<TLoadedDraft>(TDraftTool::getDraft("$ic300")));
    ASSERT_EQ(dialogs->notices.size(), 1u);
    EXPECT_NE(dialogs->notices[0].find("new.ic"), std::string::npos);

    // Another file with the same identifier: refused, not copied, reported as a failure.
    writeIC(dir + "/other.ic", icDesc("$ic300", "Other IC"));
    app->_openLuaOrICFile(dir + "/other.ic");
    EXPECT_FALSE(FileExists("ics/other.ic"));
    EXPECT_TRUE(logHas("Draft '$ic300' already loaded"));
    ASSERT_EQ(dialogs->notices.size(), 2u);
    EXPECT_EQ(dialogs->notices[1].find("other.ic"), std::string::npos);
    EXPECT_EQ(as<TLoadedDraft>(TDraftTool::getDraft("$ic300"))->dsc->Name, "New IC");
}

// An IC whose carried board holds a script that never ends: neither the
// import question nor the start-up runs it; the import asks first (yes
// imports, no leaves ics/ alone); opening the IC's board builds it then and
// is refused with the reason.
TEST_F(CatalogueApp, AnICCarryingScriptsIsImportedOnlyWhenTheUserAgreesAndLoadsNothingUntilItsBoardOpens)
{
    const TEnglishTexts english;
    makeApp();
    app->generateDraftElements();
    auto endless = std::make_shared<TLuaDraft>();
    endless->id = "$endless";
    endless->source = "while true do end";
    auto desc = icDesc("$ic500", "Scripted IC");
    desc->circuit()->circuitData = TBoardEngine::Create(LuaScriptedTypes());
    desc->circuit()->circuitData->addDevice(endless, 0, 0, 0, "");
    writeIC(dir + "/scripted.ic", desc);
    desc->circuit()->circuitData->deviceList.clear();

    struct Case {
        int answer;
        bool imported;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        const size_t asked = dialogs->questions.size();
        dialogs->answers.push_back(c.answer);
        app->_openLuaOrICFile(dir + "/scripted.ic");
        ASSERT_EQ(dialogs->questions.size(), asked + 1) << c.answer;
        EXPECT_NE(dialogs->questions.back().find("scripted.ic"), std::string::npos) << dialogs->questions.back();
        EXPECT_NE(dialogs->questions.back().find(" 1 Lua script on its board"), std::string::npos) << dialogs->questions.back();
        EXPECT_EQ(FileExists("ics/scripted.ic"), c.imported) << c.answer;
        EXPECT_EQ(bool(TDraftTool::getDraft("$ic500")), c.imported) << c.answer;
    }
    EXPECT_TRUE(logHas("carries scripts and was not imported"));
    EXPECT_FALSE(logHas("ms to load"));

    auto ic = as<TLoadedDraft>(TDraftTool::getDraft("$ic500"));
    ASSERT_TRUE(ic && ic->dsc);
    EXPECT_FALSE(ic->dsc->circuit()->circuitData);
    EXPECT_TRUE(ic->dsc->hasBoard());
    const size_t notices = dialogs->notices.size();
    app->menOpenBoard(nullptr, ic->dsc);
    ASSERT_EQ(dialogs->notices.size(), notices + 1);
    EXPECT_NE(dialogs->notices.back().find("took longer than 250 ms to load"), std::string::npos)
        << dialogs->notices.back();
    EXPECT_TRUE(ic->dsc->hasBoard());   // kept as it was, to be written back unchanged
}

TEST_F(CatalogueApp, ACarriedICIsInstalledByTheImport)
{
    makeApp();
    app->generateDraftElements();
    app->addNewBoard(nullptr, 0);
    auto desc = icDesc("$ic400", "Carried", 4);
    app->board->_addIC(desc);   // as a board file being read hands it over
    auto carried = as<TLoadedDraft>(TDraftTool::getDraft("$ic400"));
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->extra, 1);
    EXPECT_TRUE(hasRow(app->katExIC, "Carried"));
    int ics = 0, luas = 0;
    app->addDrafts({desc}, {}, 0, 1, 0, ics, luas);
    EXPECT_EQ(ics, 1);
    auto installed = as<TLoadedDraft>(TDraftTool::getDraft("$ic400"));
    ASSERT_TRUE(installed);
    EXPECT_NE(installed, carried);
    EXPECT_EQ(installed->extra, 0);
    EXPECT_FALSE(hasRow(app->katExIC, "Carried"));
    EXPECT_TRUE(hasRow(app->katAdder, "Carried"));
    EXPECT_TRUE(FileExists("ics/Carried_$ic400.ic"));
}

// A board using an installed IC and one it carried: every edit's snapshot
// carries both bodies, and undo and redo take the registered types again
// (nothing handed to the catalogue, so nothing refused as loaded already).
TEST_F(CatalogueApp, UndoAndRedoTakeTheRegisteredICsAgain)
{
    makeApp();
    ASSERT_TRUE(CreateDir("ics", false));
    writeIC("ics/installed.ic", icDesc("$ic710", "Installed"));
    app->generateDraftElements();
    app->addNewBoard(nullptr, 0);
    app->board->_addIC(icDesc("$ic711", "Carried"));   // as a board file being read hands it over
    auto installed = as<TLoadedDraft>(TDraftTool::getDraft("$ic710"));
    auto carried = as<TLoadedDraft>(TDraftTool::getDraft("$ic711"));
    ASSERT_TRUE(installed && carried);
    ASSERT_EQ(carried->extra, 1);
    TBoardEnginePtr b = app->board;
    b->willChange("build device");
    b->addDevice(installed, 0, 0, 0, "");
    b->willChange("build device");
    b->addDevice(carried, 6, 0, 0, "");
    b->willChange("build device");
    b->addDevice(TDraftTool::getDraft("$logic0|2"), 12, 0, 0, "");
    log.debugData.clear();

    using TDescs = std::vector<std::shared_ptr<TICDescription>>;
    ASSERT_EQ(b->undoChange(), 1);
    EXPECT_EQ(b->descList, (TDescs{installed->dsc, carried->dsc}));
    ASSERT_EQ(b->undoChange(), 1);
    EXPECT_EQ(b->descList, TDescs{installed->dsc});
    ASSERT_EQ(b->redoChange(), 1);
    ASSERT_EQ(b->redoChange(), 1);
    EXPECT_EQ(b->descList, (TDescs{installed->dsc, carried->dsc}));
    ASSERT_EQ(b->deviceList.size(), 3u);
    EXPECT_EQ(b->deviceList[0]->draft, installed);
    EXPECT_EQ(b->deviceList[1]->draft, carried);
    EXPECT_FALSE(logHas("already loaded")) << log.debugData;
    EXPECT_EQ(TDraftTool::getDraft("$ic711"), carried);
    EXPECT_EQ(carried->extra, 1);
}

// ---- the board callbacks ---------------------------------------------------------------

TEST_F(CatalogueApp, CallbacksIgnoreAContextThatIsNoApplication)
{
    makeApp();
    app->generateDraftElements();
    app->addNewBoard(nullptr, 0);
    app->menuUndo->Enable();
    app->menuRedo->Enable();
    app->Window->SetText("untouched");   // the app's own title update would replace it
    const size_t registered = draftRegistry.size();

    struct NotAnApp {
        int x = 7;
    } other;
    std::string text = "neither";
    TApp* gone = startCopy();
    endCopy(gone);   // a freed application is no context either
    currentApp = app;
    SetKeyTable(&app->keyVar_down);
    for (void* ctx : {static_cast<void*>(&other), static_cast<void*>(&text), static_cast<void*>(nullptr),
                      static_cast<void*>(gone)}) {
        TApp::_editCap(nullptr, ctx);
        TApp::_addIC(icDesc("$ic500", "Foreign"), ctx);
        TApp::_changedFunc(ctx);
        TApp::_setUndoRedo(ctx, 0, 0);
        TApp::_addLua(nullptr, ctx);
    }
    EXPECT_EQ(draftRegistry.size(), registered);
    EXPECT_FALSE(TDraftTool::getDraft("$ic500"));
    EXPECT_TRUE(app->menuUndo->Enabled());
    EXPECT_TRUE(app->menuRedo->Enabled());
    EXPECT_EQ(other.x, 7);
    EXPECT_EQ(text, "neither");
    EXPECT_EQ(app->Window->Text(), "untouched");
}

TEST_F(CatalogueApp, CallbacksActOnTheApplication)
{
    makeApp();
    app->generateDraftElements();
    app->addNewBoard(nullptr, 0);
    ASSERT_TRUE(app->board);
    EXPECT_EQ(app->board->modeWire_rect, 1);
    // A new board has nothing to undo or redo.
    EXPECT_FALSE(app->menuUndo->Enabled());
    EXPECT_FALSE(app->menuRedo->Enabled());
    TApp::_setUndoRedo(app, 1, 0);
    EXPECT_TRUE(app->menuUndo->Enabled());
    EXPECT_FALSE(app->menuRedo->Enabled());
    TApp::_setUndoRedo(app, 0, 1);
    EXPECT_FALSE(app->menuUndo->Enabled());
    EXPECT_TRUE(app->menuRedo->Enabled());

    // The changed flag shows as "*" in the title (the board calls _changedFunc).
    EXPECT_EQ(app->Window->Text().find('*'), std::string::npos);
    app->board->setChanged(1);
    EXPECT_NE(app->Window->Text().find('*'), std::string::npos);
    app->board->setChanged(0);
    EXPECT_EQ(app->Window->Text().find('*'), std::string::npos);

    // No caption tool yet: a null caption is handed on to nothing, quietly.
    log.debugData.clear();
    TApp::_editCap(nullptr, app);
    EXPECT_TRUE(log.debugData.empty());
}

// ---- the chooser command and dispatch ------------------------------------------------

TEST_F(CatalogueApp, ChooserCommandTogglesAndOtherEventsReachIt)
{
    makeApp();
    app->generateDraftElements();
    app->startDraftSelector();   // no board: nothing
    EXPECT_FALSE(app->draftTool->Active());
    app->addNewBoard(nullptr, 0);
    app->curMode = toolDefault;
    app->startDraftSelector();
    EXPECT_TRUE(app->draftTool->Active());
    EXPECT_EQ(app->curMode, toolDevice);
    app->startDraftSelector();
    EXPECT_FALSE(app->draftTool->Active());

    // The chooser's own close event comes through the dispatcher.
    app->startDraftSelector();
    ASSERT_TRUE(app->draftTool->Active());
    app->OnEvent(TEvent::Create(EVENT_WINDOWCLOSE, app->draftTool->gadgets().Window));
    EXPECT_FALSE(app->draftTool->Active());

    // Teardown destroys the chooser.
    auto tool = app->draftTool;
    app->Destroy();
    app = nullptr;
    EXPECT_TRUE(!tool->gadgets().Window || tool->gadgets().Window->Freed());
}

TEST_F(CatalogueApp, ALanguageChangeRefreshesTheChooser)
{
    makeApp();
    app->generateDraftElements();
    // A new IC goes to the top of "All" until the list is sorted again.
    ASSERT_TRUE(app->_addUDIC(icDesc("$ic600", "zzz last"), 0));
    ASSERT_EQ(app->draftTool->gadgets().itemAll->ItemText(0), "zzz last");
    auto lang = TLanguage::FromBytes("[LanguageDefinition]\r\nLanguageID\t= T (T)\r\nLanguageUse = False\r\n"
                                     "kat_emitter = \"Sources\"\r\n");
    ASSERT_TRUE(lang);
    const bool mode = LocalizationMode();
    SetLocalizationMode(true);
    app->changeLanguage(lang);
    const int n = app->draftTool->gadgets().itemAll->CountItems();
    EXPECT_EQ(app->draftTool->gadgets().itemAll->ItemText(n - 1), "zzz last");
    EXPECT_EQ(LocalizeString(app->draftTool->gadgets().kindBox->ItemText(1)), "Sources");
    SetLocalizationLanguage(nullptr);
    SetLocalizationMode(mode);
}

// ---- boards read back on the catalogue alone ---------------------------------------------

// Every example board opens on the types the program registers at start-up,
// without making any type from its identifier.
TEST_F(CatalogueApp, EveryExampleBoardOpensOnTheCatalogue)
{
    makeApp();
    ASSERT_EQ(app->generateDraftElements(), 0);
    const std::string folder = std::string(QV_SOURCE_DIR) + "/docs/examples";
    int boards = 0;
    for (const auto& name : ListDir(folder)) {
        const std::string path = folder + "/" + name;
        if (FileType(path) != FILETYPE_FILE) continue;
        SCOPED_TRACE(path);
        log.debugData.clear();
        auto board = TBoardEngine::Create(LuaScriptedTypes());
        EXPECT_EQ(board->readFromFile(path), 1) << log.debugData;
        EXPECT_FALSE(board->deviceList.empty());
        EXPECT_FALSE(logHas("Missed draft"));
        EXPECT_FALSE(logHas("made from its identifier"));
        board->Destroy();
        ++boards;
    }
    EXPECT_GE(boards, 1);
}

// What the chooser and its placement dialog can leave on a board (every
// variant, with colours, times and tones of the user's own) reads back after
// a restart, type and creation information alike.
TEST_F(CatalogueApp, EveryPlacementChoiceReadsBackAfterARestart)
{
    makeApp();
    ASSERT_EQ(app->generateDraftElements(), 0);
    struct TPlaced {
        std::string id, info;
    };
    std::vector<TPlaced> placed;
    auto board = TBoardEngine::Create(LuaScriptedTypes());
    int n = 0;
    auto place = [&](const TDraftPtr& type, const std::string& info) {
        ASSERT_TRUE(type);
        const TDraftPtr registered = TDraftTool::getDraft(type->getID());
        ASSERT_TRUE(registered) << type->getID();
        auto d = TDevice::Create(registered, 40 * (n % 25), 300 * (n / 25), 0);
        d->creationInfo = info;
        board->deviceList.push_back(d);
        placed.push_back({type->getID(), info});
        ++n;
    };
    // Answers of the placement dialog for the types that ask.
    const std::map<std::string, std::vector<std::string>> answers = {
        {"$led-1|-1|-1", {"230,40,40", "0,0,0", "255,255,255"}},
        {"$digital0-1|-1|-1", {"255,40,40", "12,34,56"}},
        {"$digital1-1|-1|-1", {"250,170,0"}},
        {"$ticker1", {"300,700", "1,1", "10000,20000"}},
        {"$soundemitter-1", {"523,40", "20,100", "15000,1"}},
    };
    for (const auto& e : BuiltInCatalogue())
        for (const auto& t : e.single ? std::vector<TDraftPtr>{e.single} : e.variantTypes) {
            auto it = answers.find(t->getID());
            if (it == answers.end()) {
                EXPECT_FALSE(t->useExternalCreationInfo()) << t->getID() << " asks but has no answers here";
                place(t, "");
                continue;
            }
            EXPECT_TRUE(t->useExternalCreationInfo()) << t->getID();
            for (const auto& info : it->second) place(t, info);
        }
    const std::string path = dir + "/choices.qvx2";
    ASSERT_EQ(board->writeToFile(path, 1), 1);
    board->Destroy();

    // A new start: a fresh registry filled as the program fills it.
    app->Destroy();
    app = nullptr;
    draftRegistry.clear();
    makeApp();
    ASSERT_EQ(app->generateDraftElements(), 0);
    log.debugData.clear();
    auto read = TBoardEngine::Create(LuaScriptedTypes());
    ASSERT_EQ(read->readFromFile(path), 1) << log.debugData;
    EXPECT_FALSE(logHas("made from its identifier"));
    ASSERT_EQ(read->deviceList.size(), placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(read->deviceList[i]->draft->getID(), placed[i].id);
        EXPECT_EQ(read->deviceList[i]->creationInfo, placed[i].info) << placed[i].id;
    }
    read->Destroy();
}

// At the chooser's first size every device name, every variant and the use
// button can be read in full, in both languages of the program.
TEST_F(CatalogueApp, TheChooserShowsItsTextsInFullAtItsFirstSize)
{
    writeText("cfg.ini", "[General]\r\n");
    app = TApp::Create();
    ASSERT_TRUE(app->draftTool);
    auto tool = app->draftTool;
    tool->run();
    const bool mode = LocalizationMode();
    SetLocalizationMode(true);
    for (const char* file : {"english.lng", "german.lng"}) {
        auto lang = TLanguage::Load(std::string(QV_SOURCE_DIR) + "/lang/" + file);
        ASSERT_TRUE(lang) << file;
        app->changeLanguage(lang);
        QCoreApplication::processEvents();
        auto fits = [](QWidget* w, const std::string& text, int room) {
            return QFontMetrics(w->font()).horizontalAdvance(ToQString(text)) <= room;
        };
        // A row's icon (24 pixels) with its gaps and the frame take 40 pixels.
        const int rowMargin = 40;
        auto* use = qobject_cast<QPushButton*>(GadgetWidget(tool->gadgets().cmdUse));
        ASSERT_TRUE(use);
        EXPECT_GE(use->width(), use->sizeHint().width()) << file;
        for (int k = 1; k < tool->gadgets().kindBox->CountItems(); ++k) {
            EXPECT_TRUE(fits(GadgetWidget(tool->gadgets().kindBox), LocalizeString(tool->gadgets().kindBox->ItemText(k)),
                             tool->gadgets().kindBox->Width() - rowMargin))
                << file << ": " << LocalizeString(tool->gadgets().kindBox->ItemText(k));
            tool->gadgets().kindBox->SelectItem(k);
            tool->OnEvent(TEvent::Create(EVENT_GADGETSELECT, tool->gadgets().kindBox, k));
            const TGadgetPtr list = tool->gadgets().currentBox;
            for (int r = 0; r < list->CountItems(); ++r) {
                list->SelectItem(r);
                tool->OnEvent(TEvent::Create(EVENT_GADGETSELECT, list, r));
                EXPECT_TRUE(fits(GadgetWidget(list), list->ItemShownText(r), list->Width() - rowMargin))
                    << file << ": " << list->ItemShownText(r);
                auto* combo = qobject_cast<QComboBox*>(GadgetWidget(tool->gadgets().combo));
                ASSERT_TRUE(combo);
                if (!tool->gadgets().combo->Enabled()) continue;
                for (int v = 0; v < tool->gadgets().combo->CountItems(); ++v)
                    EXPECT_TRUE(fits(combo, tool->gadgets().combo->ItemShownText(v), tool->gadgets().combo->Width() - 32))
                        << file << ": " << tool->gadgets().combo->ItemShownText(v);
            }
        }
    }
    SetLocalizationLanguage(nullptr);
    SetLocalizationMode(mode);
}
