// The device catalogue: the chooser's categories and built-in entries, the
// user ICs of the "ics" folder, the device scripts of the "scripts" folder,
// the registration of ICs and scripts that arrive later (IC tool, imports,
// board files) and the File menu's submenu of imported scripts.
#include "app/Catalogue.h"
#include "app/App.h"

#include "circuit/ComPort.h"
#include "circuit/FlipFlops.h"
#include "circuit/Gates.h"
#include "circuit/ICDescription.h"
#include "circuit/KeyNames.h"
#include "circuit/Lamps.h"
#include "circuit/LoadedDraft.h"
#include "circuit/Switches.h"
#include "circuit/WirelessChannels.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Localization.h"
#include "platform/Stream.h"
#include "platform/TextCase.h"
#include "platform/qt/Gui.h"
#include "script/LuaDraft.h"

#include <algorithm>
#include <cctype>

// Rows are in the order katTable returns the category gadgets; generateDraftElements creates
// category i from row i, passing its name key, tooltip key and icon number to addKind.
const TKatInfo kKatInfo[katCount] = {
    {"{{kat_emitter}}", "{{kat_emitter_dsc}}", 1}, {"{{kat_fb}}", "{{kat_fb_dsc}}", 2},
    {"{{kat_fbsound}}", "{{kat_fbsound_dsc}}", 18}, {"{{kat_logic}}", "{{kat_logic_dsc}}", 3},
    {"{{kat_adder}}", "{{kat_adder_dsc}}", 4},     {"{{kat_ram}}", "{{kat_ram_dsc}}", 5},
    {"{{kat_decoder}}", "{{kat_decoder_dsc}}", 12}, {"{{kat_counter}}", "{{kat_counter_dsc}}", 6},
    {"{{kat_io}}", "{{kat_io_dsc}}", 19},          {"{{kat_udic}}", "{{kat_udic_dsc}}", 7},
    {"{{kat_exic}}", "{{kat_exic_dsc}}", 8},
};

namespace {

// An entry with one type and no variants; the icon -2 is also the value _addUDIC gives an IC whose
// icon is out of range.
TCatalogueEntry single(const std::string& name, int category, TDraftPtr type, int icon = -2, int force = 0)
{
    TCatalogueEntry e;
    e.name = name;
    e.category = category;
    e.icon = icon;
    e.force = force;
    e.single = std::move(type);
    return e;
}

TCatalogueEntry group(const std::string& name, int category, std::vector<std::string> names,
                      std::vector<TDraftPtr> types, std::vector<std::string> data, int defaultVariant, int icon = -2,
                      int force = 0)
{
    // variantNames, variantTypes and dataTexts run in parallel, one element per variant, although
    // dataTexts may be empty; defaultVariant indexes them.
    TCatalogueEntry e;
    e.name = name;
    e.category = category;
    e.icon = icon;
    e.force = force;
    e.variantNames = std::move(names);
    e.variantTypes = std::move(types);
    e.dataTexts = std::move(data);
    e.defaultVariant = defaultVariant;
    return e;
}

// One name repeated for every data text (variants that differ by their parameter only).
std::vector<std::string> repeated(const std::string& name, size_t n) { return std::vector<std::string>(n, name); }

std::string upper(std::string s)
{
    // Each byte goes to std::toupper as unsigned char, because a negative char value is not
    // allowed there.
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct TColour {
    const char* name;
    int r, g, b;
};
// Lamps and displays; the manual colour is asked for at placement.
constexpr TColour kColours[] = {
    {"{{de_colred}}", 255, 100, 100},       {"{{de_colyellow}}", 255, 255, 100}, {"{{de_colgreen}}", 100, 255, 100},
    {"{{de_colblue}}", 100, 100, 255},      {"{{de_colwhite}}", 255, 255, 255},  {"{{de_colpink}}", 255, 100, 255},
    {"{{de_colturquois}}", 100, 240, 255},  {"{{de_colorange}}", 255, 180, 100}, {"{{de_colmanual}}", -1, -1, -1},
};

// Logic gates with n = 2 .. 64 inputs.
TCatalogueEntry gates(const std::string& name, int kind, int inverted, int icon)
{
    std::vector<TDraftPtr> types;
    std::vector<std::string> data;
    // This gives 63 variants, 2 to 64 inputs, with data texts "2" to "64"; default variant 0 is
    // the two-input gate.
    for (int n = 2; n <= 64; ++n) {
        types.push_back(TLogic::Create(n, kind, inverted));
        data.push_back(std::to_string(n));
    }
    auto names = repeated("{{de_inputs}}", types.size());
    return group(name, katIdxLogic, names, types, data, 0, icon);
}

} // namespace

std::vector<TCatalogueEntry> BuiltInCatalogue()
{
    InitKeyNames();
    std::vector<TCatalogueEntry> out;

    // ---- emitters
    out.push_back(single("{{de_pushbutton}}", katIdxEmitter, TSwich::Create(0, 0, -1)));
    out.push_back(single("{{de_leverkey}}", katIdxEmitter, TSwich::Create(1, 0, -1)));
    out.push_back(single("{{de_shorton}}", katIdxEmitter, TSwich::Create(0, 1, -1)));
    out.push_back(single("{{de_constantem}}", katIdxEmitter, TLogic::Create(0, TLogic::kindConst, 0)));
    {
        // Periods below 1000 are shown in ms and the rest in seconds, so the data for 1000 is "1";
        // the last entry, period 1 with empty data, is the manual one.
        const int times[14] = {5, 10, 25, 50, 100, 250, 500, 1000, 2000, 4000, 5000, 8000, 10000, 1};
        const char* data[14] = {"5", "10", "25", "50", "100", "250", "500", "1", "2", "4", "5", "8", "10", ""};
        std::vector<std::string> names, dats;
        std::vector<TDraftPtr> types;
        for (int i = 0; i < 14; ++i) {
            names.push_back(i < 7 ? "{{de_timems}}" : i < 13 ? "{{de_timesec}}" : "{{de_timemanual}}");
            dats.push_back(data[i]);
            types.push_back(TTicker::Create(times[i]));
        }
        // Default 7 is the entry with period 1000.
        out.push_back(group("{{de_timeemitter}}", katIdxEmitter, names, types, dats, 7));

        // The random generator: "as often as possible", then the first 13 periods as negative times.
        std::vector<std::string> rNames{"{{de_randominf}}"}, rDats{""};
        std::vector<TDraftPtr> rTypes{TTicker::Create(0)};
        // This gives 14 variants: Create(0), then -5 through -10000. Default 8 is times[7]
        // negated, -1000.
        for (int i = 0; i < 13; ++i) {
            rNames.push_back(names[size_t(i)]);
            rDats.push_back(dats[size_t(i)]);
            rTypes.push_back(TTicker::Create(-times[i]));
        }
        out.push_back(group("{{de_randomemitter}}", katIdxEmitter, rNames, rTypes, rDats, 8));
    }
    {
        std::vector<TDraftPtr> types;
        std::vector<std::string> dats;
        auto addKey = [&](int code) {
            types.push_back(TSwich::Create(0, 0, code));
            dats.push_back(KeyName(code));
        };
        // Ten codes and then 26 make 36 variants, each with KeyName's text as its data;
        // InitKeyNames is called at the top of BuiltInCatalogue, before any KeyName here.
        for (int code = 48; code <= 57; ++code) addKey(code);
        for (int code = 65; code <= 90; ++code) addKey(code);
        out.push_back(group("{{de_keyboardkey}}", katIdxEmitter, repeated("{{de_keyx}}", types.size()), types, dats, 0));
    }

    // ---- visual output
    {
        std::vector<std::string> names;
        std::vector<TDraftPtr> leds, analog, binary;
        // The nine colours give nine variants in each of the three groups; the manual colour
        // passes -1 for red, green and blue.
        for (const auto& c : kColours) {
            names.push_back(c.name);
            leds.push_back(TLed::Create(c.r, c.g, c.b));
            analog.push_back(TDigital::Create(1, c.r, c.g, c.b));
            binary.push_back(TDigital::Create(0, c.r, c.g, c.b));
        }
        out.push_back(group("{{de_led}}", katIdxFeedback, names, leds, {}, 0));
        out.push_back(group("{{de_dialanalog}}", katIdxFeedback, names, analog, {}, 0));
        out.push_back(group("{{de_dialdigital}}", katIdxFeedback, names, binary, {}, 0));
    }

    // ---- audio output: three octaves C3..B5 (B is "H" in German), then the manual tone
    {
        // The active language's name of the note B ("h" in German); "b" without one.
        const TLanguagePtr lang = LocalizationLanguage();
        // Text looks the key up in the language itself, so an empty result or a missing language
        // falls back to "b".
        std::string b = lang ? lang->Text("de_noteb") : std::string();
        if (b.empty()) b = "b";
        const std::string letters[7] = {"c", "d", "e", "f", "g", "a", AsciiLowerCase(b)};
        // The name of B stays a key where the language has it, so that the
        // chooser shows it in whatever language is active later.
        const std::string bName =
            lang && !lang->Text("de_notebname").empty() ? std::string("{{de_notebname}}") : upper(b);
        const int hz[3][7] = {{131, 147, 165, 175, 196, 220, 247},
                              {262, 294, 330, 349, 392, 440, 494},
                              {523, 587, 659, 698, 784, 880, 988}};
        const char* descPrefix[3] = {"_", "", "."};
        std::vector<std::string> names;
        std::vector<TDraftPtr> types;
        for (int octave = 0; octave < 3; ++octave)
            for (int n = 0; n < 7; ++n) {
                // For example, octave 1 with n 0 gives the name "C4" and Create(262, "c"). Octave
                // 0 prefixes "_" and octave 2 prefixes ".", so with no language, n 6 in octave 2
                // is Create(988, ".b").
                names.push_back((n == 6 ? bName : upper(letters[n])) + std::to_string(octave + 3));
                types.push_back(TSoundEmitter::Create(hz[octave][n], descPrefix[octave] + letters[n]));
            }
        names.push_back("{{de_notemanual}}");
        types.push_back(TSoundEmitter::Create(-1, "m"));
        // That makes 22 variants, seven per octave plus the manual tone; default 12 is octave 1
        // with n 5, the 440 Hz note.
        out.push_back(group("{{de_noteplayer}}", katIdxSoundFeedback, names, types, {}, 12));
    }

    // ---- logic. Gates with an inverted output share the identifier of the
    // plain gate (the inversion is stored per device): the later entry's
    // variants take the identifier over, and the forced singles do too.
    out.push_back(gates("{{de_andlogic}}", TLogic::kindAnd, 0, -2));
    out.push_back(gates("{{de_orlogic}}", TLogic::kindOr, 0, 9));
    out.push_back(single("{{de_xorlogic}}", katIdxLogic, TLogic::Create(2, TLogic::kindXor, 0), 11));
    // A one-input delay gate with its output inverted; force 1 makes registerEntry register it
    // without a chooser even when its identifier is taken.
    out.push_back(single("{{de_inverter}}", katIdxLogic, TLogic::Create(1, TLogic::kindDelay, 1), 10, 1));
    {
        std::vector<TDraftPtr> types;
        std::vector<std::string> dats;
        for (int i = 0; i <= 10; ++i) {
            // Eleven variants with delays 1, 2, 4 up to 1024 (1 << 0 to 1 << 10); the default is
            // 1.
            types.push_back(TLogic::Create(1 << i, TLogic::kindDelay, 0));
            dats.push_back(std::to_string(1 << i));
        }
        out.push_back(group("{{de_delayer}}", katIdxLogic, repeated("{{de_delay}}", types.size()), types, dats, 0, 15,
                            1));
    }
    out.push_back(gates("{{de_nandlogic}}", TLogic::kindAnd, 1, 13));
    out.push_back(gates("{{de_norlogic}}", TLogic::kindOr, 1, 14));
    out.push_back(single("{{de_xnorlogic}}", katIdxLogic, TLogic::Create(2, TLogic::kindXor, 1), 17, 1));

    // ---- adders
    out.push_back(single("{{de_halfadder}}", katIdxAdder, TAdder::Create(0)));
    out.push_back(single("{{de_fulladder}}", katIdxAdder, TAdder::Create(1)));

    // ---- flip-flops: plain, clock-controlled, flank-controlled
    auto flipFlop = [&](const std::string& key, const std::string& plainKey, int k0, int k1, int k2, int srStyle,
                        int defaultVariant) {
        // Each group has three variants, keyed plainKey, key + "c" and key + "f": "de_rsff" gives
        // "{{de_rsff}}", "{{de_rsffc}}" and "{{de_rsfff}}".
        out.push_back(group("{{" + key + "}}", katIdxRam, {"{{" + plainKey + "}}", "{{" + key + "c}}", "{{" + key + "f}}"},
                            {TRam::Create(k0, srStyle), TRam::Create(k1, srStyle), TRam::Create(k2, srStyle)}, {},
                            defaultVariant));
    };
    // The RS and SR groups differ only in srStyle, 0 or 1.
    flipFlop("de_rsff", "de_rsff", TRam::kindRS, TRam::kindClockedRS, TRam::kindEdgeRS, 0, 0);
    flipFlop("de_srff", "de_srff", TRam::kindRS, TRam::kindClockedRS, TRam::kindEdgeRS, 1, 0);
    // The D group's unclocked member is the toggle flip-flop: it is named for
    // what it is, and the row starts on the clocked D flip-flop.
    flipFlop("de_dff", "de_tff", TRam::kindT, TRam::kindD, TRam::kindEdgeD, 0, 1);

    // ---- decoders and multiplexers
    const std::vector<std::string> decoderNames{"1x2", "2x4", "3x8", "4x16", "5x32", "6x64"};
    const char* decoderKeys[3] = {"{{de_decoder}}", "{{de_decoderc}}", "{{de_decoderf}}"};
    // Three groups, one per kind, each with six converters for n 1 to 6, named "1x2" to "6x64";
    // default 2 is "3x8".
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<TDraftPtr> types;
        for (int n = 1; n <= 6; ++n) types.push_back(TConverter::Create(n, kind));
        out.push_back(group(decoderKeys[kind], katIdxDecoder, decoderNames, types, {}, 2));
    }
    // The multiplexer comes first, then the demultiplexer, with four variants each and the data
    // "1" to "4".
    for (int demux = 0; demux < 2; ++demux) {
        std::vector<TDraftPtr> types;
        std::vector<std::string> dats;
        for (int n = 1; n <= 4; ++n) {
            types.push_back(TMultiplexer::Create(n, demux));
            dats.push_back(std::to_string(n));
        }
        out.push_back(group(demux ? "{{de_demultiplexer}}" : "{{de_multiplexer}}", katIdxDecoder,
                            repeated(demux ? "{{de_demuxsep}}" : "{{de_muxsep}}", 4), types, dats, 0));
    }

    // ---- counters
    {
        std::vector<TDraftPtr> shifters, counters;
        std::vector<std::string> shiftDats, counterDats;
        for (int n = 1; n <= 32; ++n) {
            shifters.push_back(TShiftRegister::Create(n));
            shiftDats.push_back(std::to_string(n));
        }
        for (int n = 1; n <= 28; ++n) {
            counters.push_back(TCounter::Create(n));
            counterDats.push_back(std::to_string(n));
        }
        // There are 32 shift registers and 28 counters; default 3 is n 4 in both groups.
        out.push_back(group("{{de_shifter}}", katIdxCounter, repeated("{{de_stacks}}", 32), shifters, shiftDats, 3));
        out.push_back(group("{{de_counter}}", katIdxCounter, repeated("{{de_bit}}", 28), counters, counterDats, 3));
    }

    // ---- input and output
    for (int sender = 1; sender >= 0; --sender) {
        std::vector<TDraftPtr> types;
        std::vector<std::string> dats;
        for (int c = 0; c < maxChannels; ++c) {
            types.push_back(TWireless::Create(sender, c));
            dats.push_back(std::to_string(c + 1));
        }
        out.push_back(group(sender ? "{{de_wirelesssend}}" : "{{de_wirelessrec}}", katIdxIO,
                            repeated("{{de_wirelesschan}}", size_t(maxChannels)), types, dats, 0));
    }
    {
        const char* lines[TComPort::kindCount] = {"DTR", "RTS", "TxD", "CTS", "DSR", "RI", "DCD"};
        const std::string outText = LocalizeString("{{de_comport_out}}"), inText = LocalizeString("{{de_comport_in}}");
        std::vector<TDraftPtr> types;
        std::vector<std::string> names, dats;
        // Kinds 0 to 2 get the out text as their data and the other four get the in text; both
        // texts are localised here rather than left as keys.
        for (int k = 0; k < TComPort::kindCount; ++k) {
            types.push_back(TComPort::Create(k));
            names.push_back(std::string(lines[k]) + " (%dat%)");
            dats.push_back(k <= 2 ? outText : inText);
        }
        out.push_back(group("{{de_comport}}", katIdxIO, names, types, dats, 0));
    }
    return out;
}

// ---- the application side ------------------------------------------------------------

std::array<TGadgetPtr, katCount> katTable(const TApp& app)
{
    // Built-in entries, IC descriptions and script kinds all index this array by category number,
    // so its order has to match kKatInfo and the fields array in generateDraftElements.
    return {app.katEmitter, app.katFeedback, app.katSoundFeedback, app.katLogic, app.katAdder, app.katRam,
            app.katDecoder, app.katCounter,  app.katIO,            app.katUDIC,  app.katExIC};
}

int katIconCount(TApp& app)
{
    // A katIcons value below zero means the strip is not loaded yet. A failed load stores 0, so it
    // is not retried, and every IC icon then counts as out of range.
    if (app.katIcons < 0) {
        auto strip = TIconStrip::Load(app.resourceDir + "/kats.png");
        app.katIcons = strip ? strip->Count() : 0;
        if (!strip) DebugLog("Cannot read the category icons '" + app.resourceDir + "/kats.png'");
    }
    return app.katIcons;
}

namespace {

// Registers one built-in entry. Without a chooser (it could not be created)
// the types still go into the registry, so that boards can be read.
void registerEntry(TDraftTool* chooser, const TGadgetPtr& category, const TCatalogueEntry& e)
{
    if (chooser) {
        // With a chooser, every entry goes through addDraft, single and grouped alike.
        chooser->addDraft(e.name, "", e.icon, category, e.single, 0, e.variantNames, e.variantTypes, e.force,
                          e.dataTexts, e.defaultVariant);
        return;
    }
    if (e.single) {
        // Without a chooser, a single is registered only when forced or when its identifier is
        // free, while every non-null variant is registered regardless.
        if (e.force || !TDraftTool::getDraft(e.single->getID())) TDraftTool::registerDraft(e.single);
        return;
    }
    for (const auto& t : e.variantTypes)
        if (t) TDraftTool::registerDraft(t);
}

} // namespace

// The order matters: categories first, then built-ins, then scripts, then ICs, then the scripts
// menu, and finally one chooser rebuild.
int TApp::generateDraftElements()
{
    TGadgetPtr* fields[katCount] = {&katEmitter, &katFeedback, &katSoundFeedback, &katLogic, &katAdder, &katRam,
                                    &katDecoder, &katCounter,  &katIO,            &katUDIC,  &katExIC};
    if (!draftTool) DebugLog("No device chooser: the device types are registered without it");
    // Without a chooser every category gadget is null, and the registration functions fall back to
    // the registry alone.
    for (int i = 0; i < katCount; ++i)
        *fields[i] = draftTool ? draftTool->addKind(kKatInfo[i].name, kKatInfo[i].tip, kKatInfo[i].icon) : nullptr;

    const auto kats = katTable(*this);
    for (const auto& entry : BuiltInCatalogue()) registerEntry(draftTool.get(), kats[size_t(entry.category)], entry);

    // Scripts before ICs: an IC built from a scripted device then finds its type.
    if (!DirExists(scriptsFolder)) CreateDir(scriptsFolder, false);
    for (const auto& name : ListDir(scriptsFolder)) {
        const std::string path = std::string(scriptsFolder) + "/" + name;
        // Only regular files whose name is longer than four characters and ends in ".lua" are
        // loaded, so a file named just ".lua" is skipped.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0 && FileType(path) == FILETYPE_FILE)
            _loadLuaDraft(path);
    }
    // ListDir is sorted by name, so of two ICs with one identifier the first by name wins.
    if (!DirExists(icsFolder)) CreateDir(icsFolder, false);
    // Only the first kStartMs of the IC folder scan runs here; loadPendingICs reads the rest in
    // later slices.
    icScan.begin(icsFolder);
    icScan.readFor(TICFolderScan::kStartMs, [this](const TICDescriptionPtr& desc) { _addUDIC(desc, 0); });

    rebuildImportedLuaMenu();
    // The chooser is rebuilt once, after all the registrations.
    if (draftTool) draftTool->rebuild();
    return 0;
}

void TApp::loadPendingICs(int64_t frameWorkMs)
{
    if (icScan.done()) return;
    // The slice's length comes from how long the frame's own work took; the chooser is rebuilt
    // only when this slice read at least one IC.
    const size_t read = icScan.readFor(TICFolderScan::sliceAfter(frameWorkMs),
                                       [this](const TICDescriptionPtr& desc) { _addUDIC(desc, 0); });
    if (read > 0 && draftTool) draftTool->rebuild();
}

std::shared_ptr<TDraft> TApp::_loadDescDraft(const std::string& path)
{
    // A null result comes from a failed create or read, or from _addUDIC refusing the IC.
    auto desc = TICDescription::Create();
    // The board an IC carries is built when it is opened (its scripts load then).
    if (!desc || !desc->readFromFile(path, LuaDeferringScriptedTypes())) return nullptr;   // the reader logged why
    return _addUDIC(desc, 0);
}

std::shared_ptr<TLuaDraft> TApp::_loadLuaDraft(const std::string& path)
{
    TBank bytes;
    if (!LoadBank(path, bytes)) {
        DebugLog("Cannot read device script '" + path + "'");
        return nullptr;
    }
    // The script is 8-bit text: each byte one character.
    std::string text = Latin1ToUtf8(std::string(bytes.begin(), bytes.end()));
    // Scripts read from the scripts folder are created with full rights.
    auto type = TLuaDraft::Create(text, TLuaDraft::rightsFull);
    if (!type) {
        DebugLog("Device script '" + path + "' does not make a device type");
        return nullptr;
    }
    // filePath is set before registering, so the log messages and the scripts menu can show it.
    type->filePath = path;
    // installed 1 stores extra 0 and passes 0 as addDraft's carried flag.
    if (!_addLuaObj(type, 1)) return nullptr;
    return type;
}

std::shared_ptr<TDraft> TApp::registerUserIC(const std::shared_ptr<TICDescription>& desc)
{
    return _addUDIC(desc, 0);
}

std::shared_ptr<TDraft> TApp::_addUDIC(const std::shared_ptr<TICDescription>& desc, int carried)
{
    // Three cases are refused with null: a null description, an empty identifier, or an identifier
    // already registered.
    if (!desc) return nullptr;
    if (desc->id.empty()) {
        DebugLog("IC '" + desc->Name + "' has no identifier");
        return nullptr;
    }
    if (TDraftTool::getDraft(desc->id)) {
        DebugLog("Draft '" + desc->id + "' already loaded");
        return nullptr;
    }
    const auto kats = katTable(*this);
    // For example, kat 3 puts the IC in kats[3]; kat -1 or 11 falls back to katUDIC, and a carried
    // IC always goes to katExIC.
    TGadgetPtr category = (desc->kat >= 0 && desc->kat < katCount) ? kats[size_t(desc->kat)] : katUDIC;
    if (carried == 1) category = katExIC;
    // katIconCount loads the icon strip on first use; an icon outside the strip becomes -2.
    const int icon = (desc->icon >= 0 && desc->icon < katIconCount(*this)) ? desc->icon : -2;

    auto draft = TLoadedDraft::Create(desc);
    if (!draft) {
        DebugLog("Unable to create ic from description (" + desc->id + ")!");
        return nullptr;
    }
    if (draftTool) {
        // The chooser shows the rows of user types as written (title and
        // description come from a file and never resolve to program texts).
        draftTool->addDraft(desc->Name, desc->info, icon, category, draft, carried, {}, {}, 0, {}, 0);
    } else {
        TDraftTool::registerDraft(draft);
    }
    // The chooser or the registry may have refused the type (too large, for one).
    if (TDraftTool::getDraft(desc->id) != draft) {
        DebugLog("Draft '" + desc->id + "' was not registered");
        return nullptr;
    }
    // extra records the carried flag only after registration has succeeded.
    draft->extra = carried;
    return draft;
}

int luaKatIndex(const std::string& kind)
{
    // Matching is exact and case-sensitive; any other kind, such as "Logic" or "sound", lands in
    // the user IC category.
    static const std::pair<const char*, int> words[] = {
        {"emitter", katIdxEmitter}, {"feedback", katIdxFeedback}, {"logic", katIdxLogic},
        {"adder", katIdxAdder},     {"ram", katIdxRam},           {"decoder", katIdxDecoder},
        {"counter", katIdxCounter},
    };
    for (const auto& [word, index] : words)
        if (kind == word) return index;
    return katIdxUDIC;
}

std::shared_ptr<TDraft> TApp::_addLuaObj(const std::shared_ptr<TLuaDraft>& object, int installed)
{
    if (!object) return nullptr;
    const std::string id = object->getID();
    if (id.empty()) {
        DebugLog("Lua script '" + object->filePath + "' (" + object->_name + ") has no identifier");
        return nullptr;
    }
    // A type registered already (a read that found it loaded) stays as it is.
    TDraftPtr taken = TDraftTool::getDraft(id);
    // Registering the same object again just returns it, so a repeated call changes nothing.
    if (taken == object) return object;
    // A script never takes the place of a built-in type, an IC or another script.
    if (taken) {
        // The message adds a note naming the refused file when the type holding the identifier is
        // not a script.
        DebugLog("Draft '" + id + "' already loaded" +
                 (dynamic_cast<TLuaDraft*>(taken.get()) ? "" : " (not a script: lua script '" + object->filePath +
                                                                   "' refused)"));
        return nullptr;
    }
    const auto kats = katTable(*this);
    const TGadgetPtr category = kats[size_t(luaKatIndex(object->_kind))];
    // Without a chooser or a category gadget, the script goes to the registry only.
    if (draftTool && category) {
        // With 1 - installed, a script from the scripts folder passes 0 and any other script
        // passes 1; extra gets the same value below.
        draftTool->addDraft(object->_name, object->_desc, object->_icon, category, object, 1 - installed, {}, {}, 0,
                            {}, 0);
    } else {
        TDraftTool::registerDraft(object);
    }
    if (TDraftTool::getDraft(id) != object) {
        DebugLog("Draft '" + id + "' was not registered");
        return nullptr;
    }
    object->extra = 1 - installed;
    return object;
}

int TApp::rebuildImportedLuaMenu()
{
    if (!menuLastOpenedLua) return 0;
    for (const auto& item : menuLastOpenedLua->Children()) item->Free();
    std::vector<std::shared_ptr<TLuaDraft>> scripts;
    // Every script type in draftRegistry is listed, whether installed or not.
    for (const auto& [id, type] : draftRegistry)
        if (auto s = std::dynamic_pointer_cast<TLuaDraft>(type)) scripts.push_back(s);
    // With no scripts, the submenu is left empty and disabled.
    if (scripts.empty()) {
        menuLastOpenedLua->Disable();
        if (Window) Window->UpdateWindowMenu();
        return 0;
    }
    menuLastOpenedLua->Enable();
    // stable_sort keeps the registry order among scripts that Compare calls equal.
    std::stable_sort(scripts.begin(), scripts.end(),
                     [](const auto& a, const auto& b) { return a->Compare(*b) < 0; });
    for (const auto& s : scripts) {
        std::string text = LocalizeString("{{le_luafile}}");
        text = ReplacePlaceholder(text, "dat1", s->_name);
        text = ReplacePlaceholder(text, "dat2", StripDir(s->filePath));
        auto item = CreateMenu(text, tagOpenRecent, menuLastOpenedLua);
        if (!item) continue;
        // The script's path is kept as both the item's extra and its context.
        item->extra = TTextObject::Create(s->filePath);
        item->context = item->extra;
        setFileTypeIcon(item, 1);
    }
    // The window menu is refreshed after the items change, as in the empty case.
    if (Window) Window->UpdateWindowMenu();
    return 0;
}
