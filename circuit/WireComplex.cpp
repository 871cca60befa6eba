/*
 * A wire network is stored as straight lines between integer grid points. Knots count how many
 * line ends meet at each point. drawLineList holds the same lines with collinear segments that
 * meet end to end joined. It is built by repeated pairwise merge passes until a pass joins
 * nothing. recalcKnots rebuilds both lists from lineList, and addWire sets updateKnots when it
 * adds a line.
 */
#include "circuit/WireComplex.h"

#include <cstdint>

std::shared_ptr<TLine> TLine::Create(int sx, int sy, int ex, int ey)
{
    auto l = std::make_shared<TLine>();
    l->sx = sx;
    l->sy = sy;
    l->ex = ex;
    l->ey = ey;
    return l;
}

std::shared_ptr<TLine> TLine::createRightCoords(const TLine& line, float scaleX, float scaleY, float offsetX,
                                                float offsetY)
{
    // The int conversion truncates toward zero: 3 x 1.5 + 0.4 = 4.9 becomes 4.
    auto t = [](int c, float scale, float offset) { return int(double(c) * scale + offset); };
    return Create(t(line.sx, scaleX, offsetX), t(line.sy, scaleY, offsetY), t(line.ex, scaleX, offsetX),
                  t(line.ey, scaleY, offsetY));
}

int TWireComplex::Destroy()
{
    // The lines stay in place; only the validity flag and the outputs change.
    notValid = 1;
    outputList.clear();
    return 1;
}

int TWireComplex::isAt(int x, int y)
{
    for (const auto& l : lineList)
        if ((l->sx == x && l->sy == y) || (l->ex == x && l->ey == y)) return 1;
    return 0;
}

int TWireComplex::containsDot(int x, int y) { return isAt(x, y); }

TLinePtr TWireComplex::containsLine(int x1, int y1, int x2, int y2)
{
    for (const auto& l : lineList) {
        if (l->sx == x1 && l->sy == y1 && l->ex == x2 && l->ey == y2) return l;
        // A line matches in either direction, so addWire returns null for a reversed duplicate as
        // well.
        if (l->sx == x2 && l->sy == y2 && l->ex == x1 && l->ey == y1) return l;
    }
    return nullptr;
}

TLinePtr TWireComplex::addWire(int x1, int y1, int x2, int y2)
{
    if (containsLine(x1, y1, x2, y2)) return nullptr;
    auto l = TLine::Create(x1, y1, x2, y2);
    lineList.push_back(l);
    updateKnots = 1;
    return l;
}

int TWireComplex::addKnot(int x, int y)
{
    for (auto& k : knotList) {
        if (k.xPos == x && k.yPos == y) {
            ++k.Count;
            return k.Count;
        }
    }
    knotList.push_back(TKnot{x, y, 1});
    return 1;
}

int TWireComplex::recalcKnots()
{
    // Knots are rebuilt from scratch. A point where three line ends meet gets Count 3.
    knotList.clear();
    for (const auto& l : lineList) {
        addKnot(l->sx, l->sy);
        addKnot(l->ex, l->ey);
    }
    recalcDrawLines();
    return 1;
}

int TWireComplex::recalcDrawLines()
{
    std::vector<TLine> current;
    current.reserve(lineList.size());
    for (const auto& l : lineList) current.push_back(*l);
    // Each pass merges a line at most once, so passes repeat until none merges. A-B, B-C, C-D
    // becomes A-C and C-D, then A-D. Each merge removes one line, so the loop ends.
    for (;;) {
        std::vector<TLine> target;
        int merges = _simplyfyLines(current, target);
        current = std::move(target);
        if (merges == 0) break;
    }
    drawLineList = std::move(current);
    return 1;
}

namespace {
struct Pt {
    int64_t x, y;
    bool operator==(const Pt&) const = default;
};

// P--D--A: collinear, with D strictly between the outer ends P and A.
bool mergeable(Pt P, Pt D, Pt A)
{
    // The cross product is zero when the three points are collinear. int64 keeps products of int
    // coordinates from overflowing.
    const int64_t dx = D.x - P.x, dy = D.y - P.y;
    const int64_t ax = A.x - P.x, ay = A.y - P.y;
    if (dx * ay - dy * ax != 0) return false;
    // A positive dot product of D - P and A - D means D lies between the ends. A segment folding
    // back, or one of zero length, gives <= 0 and is not merged.
    return dx * (A.x - D.x) + dy * (A.y - D.y) > 0;
}
} // namespace

int TWireComplex::_simplyfyLines(const std::vector<TLine>& source, std::vector<TLine>& target)
{
    const size_t n = source.size();
    // inWork marks lines still free to pair in this pass. inRest marks lines not consumed by a
    // merge, which are copied unchanged at the end.
    std::vector<char> inWork(n, 1), inRest(n, 1);
    int merges = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!inWork[i]) continue;
        inWork[i] = 0;
        const TLine& s = source[i];
        const Pt sS{s.sx, s.sy}, sE{s.ex, s.ey};
        for (size_t j = i + 1; j < n; ++j) {
            if (!inWork[j]) continue;
            const TLine& p = source[j];
            const Pt pS{p.sx, p.sy}, pE{p.ex, p.ey};
            Pt P, D, A;
            // The four cases find the shared endpoint D and take the other ends of both lines as P
            // and A.
            if (sS == pS) { D = sS; P = sE; A = pE; }
            else if (sE == pS) { D = sE; P = sS; A = pE; }
            else if (sS == pE) { D = sS; P = sE; A = pS; }
            else if (sE == pE) { D = sE; P = sS; A = pS; }
            else continue;
            if (!mergeable(P, D, A)) continue;
            // Merged lines go into target before all unmerged ones, so line order changes between
            // passes.
            target.push_back(TLine{int(P.x), int(P.y), int(A.x), int(A.y)});
            inRest[i] = 0;
            inRest[j] = 0;
            inWork[j] = 0;
            ++merges;
            break;
        }
    }
    for (size_t i = 0; i < n; ++i)
        if (inRest[i]) target.push_back(source[i]);
    return merges;
}
