/*
 * Rebuilds a built-in device type from an identifier made of a kind word followed by numbers
 * separated by "|". MakeBuiltInDraft finds the kind by prefix. "$digital" and "$ram" are parsed by
 * hand, and the other kinds are matched against a fixed list. numbers() splits and checks the
 * numeric tail, and make() checks the count and ranges for that kind before calling its Create. A
 * made type is returned only when its getID() gives back the identifier unchanged.
 */
#include "circuit/BuiltInDrafts.h"

#include "circuit/ComPort.h"
#include "circuit/FlipFlops.h"
#include "circuit/Gates.h"
#include "circuit/Lamps.h"
#include "circuit/Switches.h"
#include "circuit/WirelessChannels.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// The numbers of an identifier's tail, separated by "|": "255|40|-1" gives
// 255, 40, -1. False for anything else (empty pieces, other characters,
// values outside int).
bool numbers(const std::string& tail, std::vector<int>& out)
{
    out.clear();
    size_t pos = 0;
    while (true) {
        const size_t end = tail.find('|', pos);
        const std::string piece = tail.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // An empty piece ("1||2", a trailing "|") fails here. So does a piece longer than
        // "-2147483648", the longest int text, before strtol is reached.
        if (piece.empty() || piece.size() > 11) return false;
        // A minus is accepted only as the first character and only with digits after it, so "+5",
        // " 5" and a lone "-" fail even though strtol would take the first two.
        for (size_t i = 0; i < piece.size(); ++i)
            if (!(std::isdigit(static_cast<unsigned char>(piece[i])) || (i == 0 && piece[i] == '-' && piece.size() > 1)))
                return false;
        // errno is cleared so that an ERANGE reported by this strtol call alone rejects the piece
        // where long is no wider than int.
        errno = 0;
        const long v = std::strtol(piece.c_str(), nullptr, 10);
        if (errno || v < INT_MIN || v > INT_MAX) return false;
        out.push_back(int(v));
        if (end == std::string::npos) return true;
        pos = end + 1;
    }
}

bool within(int v, int lo, int hi) { return v >= lo && v <= hi; }
bool colour(const std::vector<int>& v, size_t at)
{
    // Three channels 0..255, or all three -1: the colour is asked at placement.
    if (v.size() != at + 3) return false;
    // The all -1 case is checked first because -1 would fail the 0..255 test below.
    if (v[at] == -1 && v[at + 1] == -1 && v[at + 2] == -1) return true;
    return within(v[at], 0, 255) && within(v[at + 1], 0, 255) && within(v[at + 2], 0, 255);
}

// Upper bounds that keep a made type small; the registry refuses types that
// are still too large for the board.
constexpr int kMaxPins = 1024;
constexpr int kMaxPeriod = 24 * 3600 * 1000;   // a day, in milliseconds
constexpr int kMaxHz = 20000;

// Each kind first requires an exact count of numbers, then checks each range; any failed check
// gives null without calling Create.
TDraftPtr make(const std::string& kind, const std::vector<int>& v)
{
    const size_t n = v.size();
    if (kind == "$led") return colour(v, 0) ? TLed::Create(v[0], v[1], v[2]) : nullptr;
    if (kind == "$soundemitter") {
        if (n != 1 || !(v[0] == -1 || within(v[0], 1, kMaxHz))) return nullptr;
        return TSoundEmitter::Create(v[0], v[0] < 0 ? "m" : std::to_string(v[0]));
    }
    if (kind == "$ticker")
        return n == 1 && within(v[0], -kMaxPeriod, kMaxPeriod) ? TTicker::Create(v[0]) : nullptr;
    if (kind == "$logic") {
        // v[0] is the gate kind and v[1] the pin count, so Create receives them in the opposite
        // order.
        if (n != 2 || !within(v[0], TLogic::kindAnd, TLogic::kindXor) || !within(v[1], 0, kMaxPins)) return nullptr;
        return TLogic::Create(v[1], v[0], 0);
    }
    if (kind == "$adder") return n == 1 && within(v[0], 0, 1) ? TAdder::Create(v[0]) : nullptr;
    if (kind == "$converter") {
        if (n != 2 || !within(v[0], TConverter::kindPlain, TConverter::kindEdge) || !within(v[1], 1, 8)) return nullptr;
        return TConverter::Create(v[1], v[0]);
    }
    if (kind == "$multiplexer")
        return n == 2 && within(v[0], 1, 8) && within(v[1], 0, 1) ? TMultiplexer::Create(v[0], v[1]) : nullptr;
    if (kind == "$counter") return n == 1 && within(v[0], 1, 30) ? TCounter::Create(v[0]) : nullptr;
    if (kind == "$shiftregister")
        return n == 1 && within(v[0], 1, kMaxPins) ? TShiftRegister::Create(v[0]) : nullptr;
    if (kind == "$swich") return n == 1 && within(v[0], 0, 1) ? TSwich::Create(v[0], 0, -1) : nullptr;
    if (kind == "$switch")
        return n == 2 && within(v[0], 0, 1) && within(v[1], 1, 1) ? TSwich::Create(v[0], v[1], -1) : nullptr;
    if (kind == "$keycontrolledswitchv1_") return n == 1 && within(v[0], 0, 255) ? TSwich::Create(0, 0, v[0]) : nullptr;
    if (kind == "$wireless")
        return n == 2 && within(v[0], 0, 1) && within(v[1], 0, maxChannels - 1) ? TWireless::Create(v[0], v[1]) : nullptr;
    if (kind == "$comport") return n == 1 && within(v[0], 0, TComPort::kindCount - 1) ? TComPort::Create(v[0]) : nullptr;
    return nullptr;
}

} // namespace

TDraftPtr MakeBuiltInDraft(const std::string& id)
{
    // Longer words first where one begins another.
    static const char* const kinds[] = {"$keycontrolledswitchv1_", "$shiftregister", "$soundemitter", "$multiplexer",
                                        "$converter", "$counter", "$ticker", "$switch", "$swich", "$logic", "$adder",
                                        "$led", "$wireless", "$comport"};
    std::vector<int> v;
    TDraftPtr type;
    // rfind with position 0 is a prefix test: it matches only at the start of id.
    if (id.rfind("$digital", 0) == 0) {
        // "$digital" + analog + colour, with no separator after analog.
        const std::string tail = id.substr(8);
        // The analog digit is read alone and the colour follows it directly. For example,
        // "$digital1255|0|0" gives analog 1 and the colour 255, 0, 0.
        if (tail.size() < 2 || (tail[0] != '0' && tail[0] != '1') || !numbers(tail.substr(1), v) || !colour(v, 0))
            return nullptr;
        type = TDigital::Create(tail[0] - '0', v[0], v[1], v[2]);
    } else if (id.rfind("$ram", 0) == 0) {
        // "$ram" [kind] ["|" srStyle]
        const std::string tail = id.substr(4);
        const size_t bar = tail.find('|');
        std::vector<int> k, s;
        // A bar at position 0 means no kind is given, so kindRS is used. Otherwise the text before
        // the bar, or the whole tail when there is no bar, must be a single number. Anything else
        // gives -1, which fails the range test below. For example, "$ram2|4" gives kind 2 and
        // style 4.
        const int kindNo = bar == 0 ? TRam::kindRS : (numbers(tail.substr(0, bar), k) && k.size() == 1 ? k[0] : -1);
        // A bare "$ram" makes the default. Here kindNo is -1 because numbers("") fails.
        if (tail.empty()) {
            type = TRam::Create(TRam::kindRS, 0);
        } else if (within(kindNo, TRam::kindRS, TRam::kindEdgeD) &&
                   (bar == std::string::npos || (numbers(tail.substr(bar + 1), s) && s.size() == 1 && within(s[0], 1, 255)))) {
            type = TRam::Create(kindNo, s.empty() ? 0 : s[0]);
        }
    } else {
        // The first kind that is a prefix of id decides. The loop breaks even when its tail fails,
        // so no other kind is tried.
        for (const char* kind : kinds) {
            const std::string word = kind;
            if (id.compare(0, word.size(), word) != 0) continue;
            if (numbers(id.substr(word.size()), v)) type = make(word, v);
            break;
        }
    }
    // The identifier must be the one the type writes, so that a board saves
    // what it read.
    if (!type || type->getID() != id) return nullptr;
    return type;
}
