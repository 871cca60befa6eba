// The routing map, the path search and the ghost wire of the wire mode.
#include "circuit/Routing.h"

#include "circuit/BoardEngine.h"
#include "platform/Assert.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>

// A point held strictly inside any device is impassable for RouteSearch. posAbleForWire looks at
// the same in-body flags.
bool TPointEntry::inSomeBody() const
{
    for (int f : arrInBodys)
        if (f) return true;
    return false;
}

const TPointEntry* TEntryMap::find(int x, int y) const
{
    auto it = points.find(EntryKey(x, y));
    return it == points.end() ? nullptr : &it->second;
}

// operator[] creates the entry on first use. A net seen again at the same point is not added a
// second time; instead its axis flags are ORed in, so a corner of one net carries both flags.
// Device facts never mark a direction.
void TEntryMap::add(int x, int y, TDevice* device, int inBody, TWireComplex* net, int xAlign, int yAlign,
                    int alignIndex)
{
    TPointEntry& e = points[EntryKey(x, y)];
    if (device) {
        e.arrDevices.push_back(device);
        e.arrInBodys.push_back(inBody ? 1 : 0);
    }
    if (net) {
        auto it = std::find(e.arrWires.begin(), e.arrWires.end(), net);
        if (it != e.arrWires.end()) {
            const size_t k = size_t(it - e.arrWires.begin());
            if (xAlign) e.arrWireXAlign[k] = 1;
            if (yAlign) e.arrWireYAlign[k] = 1;
        } else {
            e.arrWires.push_back(net);
            e.arrWireXAlign.push_back(xAlign ? 1 : 0);
            e.arrWireYAlign.push_back(yAlign ? 1 : 0);
        }
        if (alignIndex >= 0 && alignIndex < 4) e.align[alignIndex] = 1;
    }
}

// For unit steps, (0,0)->(1,0) gives (-1+1)/2 = 0, which is right, and (0,0)->(0,1) gives (-1+5)/2
// = 2, which is down. A zero-length segment gives 2. The sum is clamped to 0..3.
int SegmentDirection(int sx, int sy, int ex, int ey)
{
    const bool horizontal = sy == ey, vertical = sx == ex;
    // 64-bit: coordinates from files may lie far apart.
    const int64_t h = horizontal ? (int64_t(sx) - ex + 1) / 2 : 0;
    const int64_t v = vertical ? (int64_t(sy) - ey + 5) / 2 : 0;
    return int(std::min<int64_t>(std::max<int64_t>(h + v, 0), 3));
}

namespace {

const int dirX[4] = {1, -1, 0, 0};
const int dirY[4] = {0, 0, 1, -1};

struct TSearchPoint {
    int x = 0, y = 0;
    // A node made with cost c has its State decremented once per pass until it reaches 1. It is
    // therefore expanded c passes after its parent, which makes the pass number the path cost.
    int State = 0;              // 1 expand in this pass, > 1 passes to wait, 0 done
    TSearchPoint* Parent = nullptr;
    int a = 0;                  // side: 0 grown from the first end, 1 the second end
    int i = 0;                  // direction by which the node was reached
};

} // namespace

bool RouteSearch(const TEntryMap& map, int x1, int y1, int x2, int y2, std::vector<int>& posX,
                 std::vector<int>& posY, int* meetPass)
{
    const int64_t started = MilliSecs();
    // A deque keeps the addresses of earlier nodes valid as it grows. Parent links and visited
    // depend on those addresses.
    std::deque<TSearchPoint> pool;
    std::unordered_map<uint64_t, TSearchPoint*> visited;
    std::vector<TSearchPoint*> L[2];
    int cur = 0;

    auto create = [&](int x, int y, int state, TSearchPoint* parent) {
        pool.push_back(TSearchPoint{x, y, state, parent, 0, 0});
        return &pool.back();
    };
    TSearchPoint* s = create(x1, y1, 1, nullptr);
    s->a = 0;
    TSearchPoint* e = create(x2, y2, 1, nullptr);
    e->a = 1;
    visited[EntryKey(x1, y1)] = s;
    visited[EntryKey(x2, y2)] = e;
    L[0].push_back(s);
    L[0].push_back(e);
    // The second end gets State 0, so it is never expanded and only the first end's wave grows. It
    // stays in visited as the target that a side-0 node meets.
    e->State = 0;

    auto firstNet = [&](int x, int y) -> const TWireComplex* {
        const TPointEntry* entry = map.find(x, y);
        return entry && !entry->arrWires.empty() ? entry->arrWires.front() : nullptr;
    };
    // Steps onto the net already at either end cost 1 instead of 2, so the path prefers to run
    // along that net.
    const TWireComplex* ownA = firstNet(x1, y1);
    const TWireComplex* ownB = firstNet(x2, y2);

    TSearchPoint* best0 = nullptr;
    TSearchPoint* best1 = nullptr;
    int bestPass = -1;
    for (int pass = 0; pass < routeMaxPasses; ++pass) {
        // New nodes go to the other list, so this one does not grow while walked.
        for (size_t idx = 0; idx < L[cur].size() && !best0; ++idx) {
            TSearchPoint* p = L[cur][idx];
            if (p->State == 1) {
                for (int d = 0; d < 4; ++d) {
                    const int nx = p->x + dirX[d], ny = p->y + dirY[d];
                    int cost = 2;
                    if (const TPointEntry* entry = map.find(nx, ny)) {
                        if (entry->inSomeBody()) continue;
                        bool own = false;
                        int penalty = 0;
                        for (size_t k = 0; k < entry->arrWires.size(); ++k) {
                            const TWireComplex* net = entry->arrWires[k];
                            if (net && (net == ownA || net == ownB)) {
                                own = true;
                                break;
                            }
                            const int xa = entry->arrWireXAlign[k], ya = entry->arrWireYAlign[k];
                            // A foreign net counts as a conflict in four cases: it has both axes
                            // here, it runs horizontally and the step is horizontal, it runs
                            // vertically and the step is vertical, or the point has fewer than two
                            // directions (a loose end).
                            const bool conflict = (xa && ya) || (xa && d <= 1) || (ya && d >= 2) ||
                                                  entry->directionCount() < 2;
                            if (conflict) penalty += 200;
                        }
                        if (own) {
                            cost = 1;
                        } else {
                            cost += penalty;
                            if (!entry->arrDevices.empty()) cost += 9;
                        }
                    }
                    // The start node has no parent, so its first step never pays the bend cost.
                    if (p->Parent && d != p->i) cost += 2;

                    auto it = visited.find(EntryKey(nx, ny));
                    if (it == visited.end()) {
                        TSearchPoint* q = create(nx, ny, cost, p);
                        q->a = p->a;
                        q->i = d;
                        visited.emplace(EntryKey(nx, ny), q);
                        L[1 - cur].push_back(q);
                    } else if (TSearchPoint* q = it->second; q->a == p->a) {
                        // A node on the same side that is still waiting takes this cheaper parent
                        // and direction, which shortens its wait.
                        if (cost < q->State) {
                            q->Parent = p;
                            q->State = cost;
                            q->i = d;
                        }
                    } else if (q->State + cost <= routeMaxMeetCost &&
                               (!best0 || q->State + cost < best0->State + best1->State)) {
                        best0 = p->a == 0 ? p : q;
                        best1 = p->a == 0 ? q : p;
                        bestPass = pass;
                    }
                }
                // An expanded node does not go into the next list, so it leaves the wave.
                p->State = 0;
            } else if (p->State > 1) {
                --p->State;
                L[1 - cur].push_back(p);
            }
        }
        // The search stops after the first pass that found a meeting, or once routeMaxMillis have
        // passed. Otherwise it ends after routeMaxPasses passes.
        if (best0 || MilliSecs() - started > routeMaxMillis) break;
        L[cur].clear();
        cur = 1 - cur;
    }
    if (!best0) return false;

    std::vector<const TSearchPoint*> chain;
    // The side-0 chain is reversed so that it runs from (x1, y1) to the meeting node. best1 and
    // its parents are then appended, which puts (x2, y2) last.
    for (const TSearchPoint* n = best0; n; n = n->Parent) chain.push_back(n);
    std::reverse(chain.begin(), chain.end());
    for (const TSearchPoint* n = best1; n; n = n->Parent) chain.push_back(n);
    posX.clear();
    posY.clear();
    for (const TSearchPoint* n : chain) {
        posX.push_back(n->x);
        posY.push_back(n->y);
    }
    if (meetPass) *meetPass = bestPass;
    return true;
}

// ---- the board's side ------------------------------------------------------

void TBoardEngine::_regernateEntryMap()
{
    const int64_t started = MilliSecs();
    auto map = std::make_shared<TEntryMap>();
    for (const auto& d : deviceList) {
        QV_ASSERT(d);
        if (!d || !d->draft) continue;
        // Registered types are at most maxDraftSide on a side; anything larger
        // (a type changed after it was registered) is indexed only that far.
        const int w = std::clamp(d->draft->getWidth(d.get()), 0, TDraftTool::maxDraftSide);
        const int h = std::clamp(d->draft->getHeight(d.get()), 0, TDraftTool::maxDraftSide);
        // For a width of 4 at xPos 10, columns 8..12 are indexed. Columns 9..11 are inside the
        // body and 8 and 12 form the border, which RouteSearch may cross at extra cost.
        const int left = d->xPos - w / 2, top = d->yPos - h / 2;
        for (int i = 0; i <= w; ++i)
            for (int j = 0; j <= h; ++j)
                map->add(left + i, top + j, d.get(), (0 < i && i < w && 0 < j && j < h) ? 1 : 0, nullptr, 0, 0, -1);
    }
    for (const auto& w : wireComplexList) {
        QV_ASSERT(w);
        if (!w) continue;
        for (const auto& l : w->lineList) {
            if (!l) continue;
            const int horizontal = l->sy == l->ey ? 1 : 0, vertical = l->sx == l->ex ? 1 : 0;
            const int d = SegmentDirection(l->sx, l->sy, l->ex, l->ey);
            map->add(l->sx, l->sy, nullptr, 0, w.get(), horizontal, vertical, d);
            // The far end is marked with the opposite direction (0<->1, 2<->3). A unit segment
            // from (3,5) to (4,5) therefore marks right at (3,5) and left at (4,5).
            map->add(l->ex, l->ey, nullptr, 0, w.get(), horizontal, vertical, d ^ 1);
        }
    }
    entryMap = std::move(map);
    DebugLog("Needed " + std::to_string(MilliSecs() - started) + "ms to rebuild entry map");
}

TEntryMap& TBoardEngine::_entryMapNow()
{
    // The map is built lazily on the first use after it was dropped.
    if (!entryMap) _regernateEntryMap();
    return *entryMap;
}

void TBoardEngine::_collectWireDots(int x1, int y1, int x2, int y2, std::vector<int>& posX, std::vector<int>& posY,
                                    int close, int)
{
    // The start point is skipped when it equals the last dot, so chained calls share their joint
    // point only once.
    if (posX.empty() || posX.back() != x1 || posY.back() != y1) {
        posX.push_back(x1);
        posY.push_back(y1);
    }
    if (x1 == x2 && y1 == y2) return;
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    if (dy == 0 || dx == 0) {
        const int64_t len = dy == 0 ? dx : dy;
        const int64_t s = len > 0 ? 1 : -1;
        // Only the points strictly between the two ends are added here.
        for (int64_t d = s; std::llabs(d) < std::llabs(len); d += s) {
            posX.push_back(dy == 0 ? int(x1 + d) : x1);
            posY.push_back(dy == 0 ? y1 : int(y1 + d));
        }
    } else {
        const int64_t s = dx > 0 ? 1 : -1;
        for (int64_t d = s; std::llabs(d) < std::llabs(dx); d += s) {
            // Single precision, as the lattice test has always been made.
            const float y = float(y1) + float(d) * float(dy) / float(dx);
            // Only lattice points are kept. From (0,0) to (4,2), the values d=1 and d=3 give y=0.5
            // and y=1.5 and are skipped, while d=2 adds (2,1).
            if (y != std::floor(y)) continue;
            posX.push_back(int(x1 + d));
            posY.push_back(int(y));
        }
    }
    if (close) {
        posX.push_back(x2);
        posY.push_back(y2);
    }
}

void TBoardEngine::_generateGhostWire(int x1, int y1, int x2, int y2)
{
    modeWire_posX.clear();
    modeWire_posY.clear();
    // After the swap the dots always run left to right, and the fallback's midpoint m lies between
    // x1 and x2.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (!modeWire_rect) {
        _collectWireDots(x1, y1, x2, y2, modeWire_posX, modeWire_posY, 1);
        return;
    }
    if (modeWire_intelli) {
        TEntryMap& map = _entryMapNow();
        const int64_t dx = int64_t(x1) - x2, dy = int64_t(y1) - y2;
        const int64_t dist2 = dx * dx + dy * dy;
        // The search runs only for ends that are apart but closer than 200 tiles (200 squared is
        // 40000).
        if (dist2 > 0 && dist2 < 40000 && RouteSearch(map, x1, y1, x2, y2, modeWire_posX, modeWire_posY)) return;
        modeWire_posX.clear();
        modeWire_posY.clear();
    }
    // Fallback Z shape: along y1 to the midpoint column, down that column, then along y2. From
    // (0,0) to (5,3) the bends are at (2,0) and (2,3).
    const int m = int((int64_t(x1) + x2) / 2);
    _collectWireDots(x1, y1, m, y1, modeWire_posX, modeWire_posY, 0);
    _collectWireDots(m, y1, m, y2, modeWire_posX, modeWire_posY, 0);
    _collectWireDots(m, y2, x2, y2, modeWire_posX, modeWire_posY, 1);
}

int TBoardEngine::posAbleForWire(TWireComplex* net, int dx, int dy, const std::vector<TDevicePtr>& ignoreDevices)
{
    // A null net is never blocked. Only segment ends are checked, each one shifted by (dx, dy),
    // and a net is blocked by a device only when an end lands strictly inside a device that is not
    // in ignoreDevices.
    if (!net) return 1;
    const TEntryMap& map = _entryMapNow();
    auto blocked = [&](int x, int y) {
        const TPointEntry* e = map.find(int(int64_t(x) + dx), int(int64_t(y) + dy));
        if (!e) return false;
        for (size_t k = 0; k < e->arrDevices.size(); ++k) {
            if (!e->arrInBodys[k]) continue;
            const TDevice* d = e->arrDevices[k];
            const bool ignored = std::any_of(ignoreDevices.begin(), ignoreDevices.end(),
                                             [d](const TDevicePtr& p) { return p.get() == d; });
            if (!ignored) return true;
        }
        return false;
    };
    for (const auto& l : net->lineList) {
        if (!l) continue;
        if (blocked(l->sx, l->sy) || blocked(l->ex, l->ey)) return 0;
    }
    return 1;
}
