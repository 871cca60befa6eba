// Writes the seed corpora of the fuzz targets: small boards, ICs, INI and
// language files, packed banks and pictures, all made here.
//   make_seeds <corpus folder>     (tests/fuzz/corpus)
#include "FuzzSupport.h"

#include "../circuit/CircuitTestUtil.h"
#include "../circuit/FileTestSupport.h"

#include "circuit/BoardEngine.h"
#include "circuit/Caption.h"
#include "circuit/Device.h"
#include "circuit/Diode.h"
#include "circuit/FlipFlops.h"
#include "circuit/Gates.h"
#include "circuit/ICDescription.h"
#include "circuit/Lamps.h"
#include "circuit/LoadedDraft.h"
#include "circuit/Packing.h"
#include "circuit/Switches.h"
#include "circuit/WireComplex.h"
#include "platform/FileSystem.h"
#include "platform/INIFile.h"
#include "platform/Pixmap.h"
#include "platform/Stream.h"
#include "script/LuaDraft.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace std::string_view_literals;

namespace {

std::string root;

// A scripted two-input gate, the shape of the scripts boards carry.
constexpr const char* kScriptedGate =
    "function init() setID('$seedgate') setMenuName('gate') setSize(2, 3)\n"
    "  addInputLeft('a', 0, 0) addInputLeft('b', 1, 0) addOutputRight('q', 0, 0) end\n"
    "n = 0 function update(a, b) n = n + 1 setData(n) return a ~= b end\n"
    "function close() end function onClick() end function whileClick() end function noClick() end\n";

// Where a seed goes; the target's folder is made.
std::string path(const std::string& target, const std::string& name)
{
    const std::string dir = root + "/" + target;
    if (!DirExists(dir)) CreateDir(dir, true);
    return dir + "/" + name;
}

void put(const std::string& target, const std::string& name, const TBank& bytes)
{
    if (!AtomicWriteFile(path(target, name), bytes)) {
        std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
        std::exit(1);
    }
}

void put(const std::string& target, const std::string& name, std::string_view text)
{
    put(target, name, TBank(text.begin(), text.end()));
}


// The circuit tests' inverter IC, with an author and two inner cycles.
std::shared_ptr<TICDescription> inverterIC()
{
    auto d = InverterDescription("$ic1000");
    d->author = "fuzz seeds";
    d->updateCycles = 2;
    return d;
}

// Places the registered type of the kind's identifier, so that the board
// uses what the fuzz targets register.
TDevice* place(TTestBoard& b, const TDraftPtr& kind, int x, int y, int rot = 0)
{
    TDraftPtr type = TDraftTool::getDraft(kind->getID());
    if (!type) {
        std::fprintf(stderr, "no type %s\n", kind->getID().c_str());
        std::exit(1);
    }
    return b.place(type, x, y, rot);
}

// The identifiers of the lever switch and the lamp the targets register.
std::string leverID() { return TSwich::Create(1, 0, -1)->getID(); }
std::string lampID() { return TLed::Create(255, 100, 100)->getID(); }

TWireComplex* net(TTestBoard& b, int sx, int sy, int ex, int ey)
{
    TWireComplex* w = b.net();
    w->addWire(sx, sy, ex, ey);
    return w;
}

// A lever switch through an AND gate into a lamp, a constant into a counter,
// an inverter IC, a caption and a diode.
TBoardEnginePtr sampleBoard(bool withIC)
{
    TTestBoard b;
    TDevice* lever = place(b, TSwich::Create(1, 0, -1), 0, 0);
    TDevice* source = place(b, TLogic::Create(0, TLogic::kindConst, 0), 0, 5);
    TDevice* gate = place(b, TLogic::Create(2, TLogic::kindAnd, 0), 5, 0, 1);
    TDevice* lamp = place(b, TLed::Create(255, 100, 100), 10, 0);
    TDevice* counter = place(b, TCounter::Create(2), 5, 5);
    TWireComplex* a = net(b, 1, 0, 4, 0);
    TWireComplex* c = net(b, 1, 5, 4, 5);
    TWireComplex* q = net(b, 6, 0, 9, 0);
    TTestBoard::out(lever, 0, a);
    TTestBoard::in(gate, 0, a);
    TTestBoard::out(source, 0, c);
    TTestBoard::in(gate, 1, c);
    TTestBoard::in(counter, 0, c);
    TTestBoard::out(gate, 0, q);
    TTestBoard::in(lamp, 0, q);
    gate->invertedInputs = {0, 1};
    lever->creationInfo = "lever";
    if (withIC) {
        auto type = TLoadedDraft::Create(inverterIC());
        TDraftTool::registerDraft(type);
        TDevice* ic = place(b, type, 15, 0);
        TTestBoard::in(ic, 0, q);
        TWireComplex* nq = net(b, 16, 0, 18, 0);
        TTestBoard::out(ic, 0, nq);
        b.board->diodeList.push_back(TDiode::Create(12, 2, 0, q, nq));
    }
    auto cap = TCaption::Create();
    cap->txt = "Seed board\n~ two lines";
    cap->xPos = 2;
    cap->yPos = -3;
    cap->Size = 1;
    cap->align = 0.5f;
    cap->colR = 20;
    cap->bShadow = 1;
    b.board->captionList.push_back(cap);
    b.board->creationDate = "14 Dec 2026";
    b.board->creationTime = "09:05:03";
    for (int i = 0; i < 3; ++i) b.board->updateDevices();
    return b.board;
}

// Nets crossing one another with diodes, which the edit oracle's wires merge.
TBoardEnginePtr diodeBoard()
{
    TTestBoard b;
    auto type = [](const TDraftPtr& kind) { return TDraftTool::getDraft(kind->getID()); };
    PlaceCrossingNetsWithDiodes(b, type(TSwich::Create(1, 0, -1)), type(TLogic::Create(0, TLogic::kindConst, 0)),
                                type(TLogic::Create(2, TLogic::kindAnd, 0)), type(TLed::Create(255, 100, 100)));
    for (int i = 0; i < 3; ++i) b.board->updateDevices();
    return b.board;
}

void boards()
{
    put("board", "empty.qvx2", "");
    auto plain = sampleBoard(false);
    plain->writeToFile(path("board", "gates.qvx2"), 1);
    plain->writeToFile(path("board", "gates-plain.qvx"), 0);
    auto withIC = sampleBoard(true);
    withIC->writeToFile(path("board", "ic.qvx2"), 1);
    withIC->writeToFile(path("board", "ic-plain.qvx"), 0);
    // A board carrying a scripted gate, driven by the lever.
    TTestBoard scripted;
    auto gate = std::make_shared<TLuaDraft>();
    gate->source = kScriptedGate;
    gate->id = "$seedgate";
    gate->_AddConInput(0, "a", TDraft::SIDE_LEFT);
    gate->_AddConInput(1, "b", TDraft::SIDE_LEFT);
    gate->_AddConOutput(0, "q", TDraft::SIDE_RIGHT);
    TDevice* lever = place(scripted, TSwich::Create(1, 0, -1), 0, 0);
    TDevice* g = scripted.place(gate, 4, 0);
    TWireComplex* a = net(scripted, 1, 0, 3, 0);
    TTestBoard::out(lever, 0, a);
    TTestBoard::in(g, 0, a);
    scripted.board->writeToFile(path("board", "script.qvx2"), 1);
    scripted.board->deviceList.clear();
    // Hand-made bodies of two levers and a lamp: sound, and with links the
    // reader refuses (both levers drive the lamp's net; the lamp's input on
    // two nets).
    put("board", "levers-lamp.qvx", SwitchesAndLampBody(TLinkShape::sound, leverID(), lampID()));
    put("board", "two-drivers.qvx", SwitchesAndLampBody(TLinkShape::twoDrivers, leverID(), lampID()));
    put("board", "input-on-two-nets.qvx", SwitchesAndLampBody(TLinkShape::inputOnTwoNets, leverID(), lampID()));
    // A diode from a net into itself (refused), and diodes between nets the
    // edit oracle merges.
    put("board", "self-diode.qvx", SwitchesAndLampBody(TLinkShape::selfDiode, leverID(), lampID()));
    diodeBoard()->writeToFile(path("board", "diodes.qvx2"), 1);
}

// Scripts as boards carry them: a gate, one using the string and table
// functions, a coroutine, one that fails, one that loops, one that hands
// math.max thousands of long texts of digits.
void scripts()
{
    put("script", "gate.lua", kScriptedGate);
    put("script", "strings.lua",
        "function init() setID('$s') addInputLeft('a', 0, 0) addOutputRight('q', 0, 0) end\n"
        "t = {} function update(a) local s = string.format('%d-%s', #t, tostring(a))\n"
        "table.insert(t, s:upper()) if #t > 4 then table.remove(t, 1) end\n"
        "return s:find('%-(%a+)') ~= nil, string.gsub(s, '%d', 'x') end");
    put("script", "coroutine.lua",
        "co = coroutine.wrap(function() while true do coroutine.yield(1) end end)\n"
        "function init() setID('$c') addOutput('q', 1, 0, 0) end function update() return co() end");
    put("script", "error.lua", "function init() error('no') end function update() return nil + 1 end");
    put("script", "loop.lua", "function init() setID('$l') end function update() while true do end end");
    put("script", "long-numbers.lua",
        "d = string.rep('7', 2 * 2^20)\n"
        "function init() setID('$n') addOutput('q', 1, 0, 0) L = {} for i = 1, 7900 do L[i] = d end end\n"
        "function update() return math.max(unpack(L)) > 0 end");
}

void ics()
{
    auto ic = inverterIC();
    ic->SaveToFile(path("ic", "inverter.ic"));
    TBankStream body;
    ic->SaveToStream(&body);
    put("ic", "inverter-old.ic", body.Bank());   // an old, uncompressed file
    auto carrying = inverterIC();
    carrying->id = "$ic2000";
    carrying->circuit()->circuitData = sampleBoard(false);
    carrying->SaveToFile(path("ic", "carried-board.ic"));
    // An IC carrying the hand-made board whose levers both drive one net.
    auto broken = inverterIC();
    broken->id = "$ic3000";
    const std::string header = TICDescription::icFileHeader;
    TBytes file;
    file.i32(int32_t(header.size())).bytes(TBank(header.begin(), header.end()));
    file.bytes(*PackBank(IcBodyCarrying(*broken, SwitchesAndLampBody(TLinkShape::twoDrivers, leverID(), lampID()))));
    put("ic", "carried-two-drivers.ic", file.b);
    // An IC carrying the board of crossing nets with diodes.
    auto withDiodes = inverterIC();
    withDiodes->id = "$ic4000";
    withDiodes->circuit()->circuitData = diodeBoard();
    withDiodes->SaveToFile(path("ic", "carried-diodes.ic"));
}

void inis()
{
    put("ini", "settings.ini",
        "[Board]\r\nskin=1\r\nbackground color=255,243,200\r\n\r\n[General]\r\nlanguage=English (English)\r\n"
        "show fps=false\r\n\r\n[Proxy]\r\nhost=\r\nport=8080\r\n\r\n[Window]\r\nstate=restored\r\n");
    put("ini", "odd.ini",
        "# comment\n  [G]\n\tkey = value \n\t[Proxy]=1\n\x01#x=2\n[]\nno equals\n[a]b]\nk=v\0[H]\nj=w\n"sv);
    put("ini", "latin1.ini", "[\xC4rger]\nk=\xE9t\xE9\n[\xE4rger]\nj=2\n");
}

void languages()
{
    const std::string text = "[LanguageDefinition]\r\nLanguageID=Test (Test)\r\nLanguageVersion=1\r\n"
                             "LanguageAuthor=fuzz seeds\r\nLanguageUse=False\r\n;Menu\r\n"
                             "wm_file\t= \"&File\" ; remark\r\nwm_text = \"a;b \\\"c\\\" \\n\\t\\\\\"\r\n"
                             "hist_move device=\"Move %dat%~n\"\r\n=skipped\r\n[Other]\r\nx=\"y\"\r\n";
    put("language", "utf8.lng", text);
    std::string utf16 = "\xFF\xFE";
    for (char ch : text) {
        utf16.push_back(ch);
        utf16.push_back('\0');
    }
    put("language", "utf16.lng", utf16);
    put("language", "latin1.lng", "[LanguageDefinition]\nLanguageID=\xC4 (x)\nk=\"\xE9\"\n");
}

void packed()
{
    TBank body;
    for (int i = 0; i < 300; ++i) body.push_back(uint8_t(i * 7));
    auto tag = [](uint8_t which, const TBank& b) {
        TBank out{which};
        out.insert(out.end(), b.begin(), b.end());
        return out;
    };
    put("unpack", "bank", tag(0, *PackBank(body)));
    put("unpack", "string", tag(1, *PackString(TBank(body.begin(), body.begin() + 40), 9)));
    put("unpack", "ints", tag(2, *PackIntArray({1, -2, 3, 1 << 30}, 6)));
}

void pictures()
{
    const TPixelFormat formats[3] = {PF_A8, PF_RGB888, PF_RGBA8888};
    const char* names[3] = {"a8.png", "rgb.png", "rgba.png"};
    for (int f = 0; f < 3; ++f) {
        auto pix = TPixmap::Create(3, 2, formats[f]);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) pix->WritePixel(x, y, 0x80000000u | uint32_t(x * 80) << 16 | uint32_t(y * 200));
        TBankStream s;
        SavePixmapPNG(*pix, s);
        put("png", names[f], s.Bank());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <corpus folder>\n");
        return 2;
    }
    root = argv[1];
    FuzzSetUp();
    boards();
    scripts();
    ics();
    inis();
    languages();
    packed();
    pictures();
    return 0;
}
