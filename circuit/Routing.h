// The wire mode's routing map and path search.
//
// The routing map indexes what lies at each grid point: the devices whose
// rectangle (border included) holds it, and the nets with a segment ending
// there, with the axis of those segments and the directions in which
// segments leave the point. It holds plain pointers that are only compared,
// never followed, and the board drops it on every edit.
//
// The path search grows a wave from the first end in passes, one pass per
// unit of cost: a free step costs 2, a step onto one of the two end nets 1,
// a bend 2 more, a point on a device's border 9 more, and a step that runs
// along a foreign net, crosses it at a bend or meets its loose end 200 more.
// The wave stops when a node next to the second end is expanded and the last
// step costs less than 31.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class TDevice;
class TWireComplex;

// One grid point of the routing map; the arrays run in parallel.
struct TPointEntry {
    std::vector<TDevice*> arrDevices;     // devices whose rectangle holds the point
    std::vector<int> arrInBodys;          // 1 when strictly inside that device
    std::vector<TWireComplex*> arrWires;  // nets with a segment end here, each once
    std::vector<int> arrWireXAlign;       // 1 when a horizontal segment of that net ends here
    std::vector<int> arrWireYAlign;       // 1 when a vertical one does
    int align[4] = {0, 0, 0, 0};          // some segment leaves right, left, down, up

    bool inSomeBody() const;
    int directionCount() const { return align[0] + align[1] + align[2] + align[3]; }
};

// A grid point packed into one key.
inline uint64_t EntryKey(int x, int y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }

class TEntryMap {
public:
    std::unordered_map<uint64_t, TPointEntry> points;

    // The entry at (x, y), or null.
    const TPointEntry* find(int x, int y) const;
    // Adds one fact (see TBoardEngine::_regernateEntryMap): a device with its
    // in-body flag when device is set, a net with its axis flags when net is
    // set; either way the direction alignIndex (0..3, -1 none) is marked.
    void add(int x, int y, TDevice* device, int inBody, TWireComplex* net, int xAlign, int yAlign, int alignIndex);
};

// Direction of a segment leaving (sx, sy) towards (ex, ey) as the routing map
// counts it: 0 right, 1 left, 2 down, 3 up (exact for unit steps).
int SegmentDirection(int sx, int sy, int ex, int ey);

// Limits of the path search.
constexpr int routeMaxPasses = 500;
constexpr int64_t routeMaxMillis = 200;
constexpr int routeMaxMeetCost = 30;

// Runs the path search on the map from (x1, y1) to (x2, y2). On success the
// path's tiles (both ends included) replace posX/posY, *meetPass (when given)
// is the pass in which the ends met, and the result is true.
bool RouteSearch(const TEntryMap& map, int x1, int y1, int x2, int y2, std::vector<int>& posX,
                 std::vector<int>& posY, int* meetPass = nullptr);
