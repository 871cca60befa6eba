// Nets: a TWireComplex is one electrical connection on a board: its wire
// segments (TLine), the end-point counts derived from them (TKnot), the one
// device output that drives it, the device inputs it feeds, and its value in
// two copies (State = written this step, GetState = read this step).
//
// Ownership: nets are owned by their board's wireComplexList (shared_ptr).
// Input and outputList refer to devices of the same board without owning them.
// A holder of a removed net sees notValid.
//
// Drawing (Draw, DrawWire) is in circuit/DeviceDrawing.cpp.
#pragma once

#include "circuit/HideFlag.h"
#include "circuit/NetValue.h"

#include <memory>
#include <vector>

class TDevice;
class TWireComplex;
using TWireComplexPtr = std::shared_ptr<TWireComplex>;

// One wire segment between two grid points (tiles). Direction has no meaning.
class TLine {
public:
    int sx = 0, sy = 0, ex = 0, ey = 0;

    static std::shared_ptr<TLine> Create(int sx, int sy, int ex, int ey);
    // A new segment with every coordinate c turned into trunc(c * scale + offset)
    // (x with the X pair, y with the Y pair); `line` is unchanged.
    static std::shared_ptr<TLine> createRightCoords(const TLine& line, float scaleX, float scaleY,
                                                    float offsetX, float offsetY);
    bool operator==(const TLine&) const = default;
};
using TLinePtr = std::shared_ptr<TLine>;

// How many segment ends of a net lie on one tile (3 or more: a junction dot).
class TKnot {
public:
    int xPos = 0, yPos = 0;
    int Count = 0;
};

class TWireComplex {
public:
    static TWireComplexPtr Create() { return std::make_shared<TWireComplex>(); }
    virtual ~TWireComplex() = default;

    int State = 0;                     // write side of this step
    TNetValue GetState;                // read side: the previous step's value (circuit/NetValue.h)
    TDevice* Input = nullptr;          // the driving device, null when none (not owning)
    std::vector<TDevice*> outputList;  // one entry per connected input pin (not owning)
    std::vector<TLinePtr> lineList;    // the segments of record (written to files)
    int highlightIt = 0;
    std::vector<TKnot> knotList;       // derived from lineList by recalcKnots
    int updateKnots = 1;               // knotList/drawLineList must be rebuilt before drawing
    int notValid = 0;
    std::vector<TLine> drawLineList;   // lineList merged into straight runs, for drawing only
    THideFlag HIDE;                    // skip the next drawing pass once (circuit/HideFlag.h)

    // Sets notValid and empties outputList. Safe to call twice.
    virtual int Destroy();
    // 1 when a segment starts or ends at tile (x, y).
    virtual int isAt(int x, int y);
    // The segment with these end points in either order, or null.
    virtual TLinePtr containsLine(int x1, int y1, int x2, int y2);
    virtual int containsDot(int x, int y);
    // Appends the segment unless the net has it already (then null).
    virtual TLinePtr addWire(int x1, int y1, int x2, int y2);
    // Rebuilds knotList from the segment ends in list order, then the draw lines.
    virtual int recalcKnots();
    // Rebuilds drawLineList by merging passes until one merges nothing.
    virtual int recalcDrawLines();
    // One merging pass from source into target; returns the number of merges.
    // Two segments merge only when they are collinear and their shared point
    // lies strictly between their outer ends.
    virtual int _simplyfyLines(const std::vector<TLine>& source, std::vector<TLine>& target);
    virtual int addKnot(int x, int y);

    // Draws the draw lines (twice as thick while the net is at 1) and a dot
    // on every knot of 3 or more ends; (x, y) is the screen position of the
    // board's origin. With colourSet the current colour is used, else
    // (r, g, b) while the net is at 1 and black otherwise. Rebuilds the knots
    // and draw lines first when updateKnots is set. The colour is restored.
    virtual void Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, int colourSet, int r,
                      int g, int b);
    // One wire picture from (x1, y1) to (x2, y2) on screen: start cap, the
    // middle cell stretched along the line, end cap, at scale (sx, sy) across
    // the line. Nothing for a line of length 0. Leaves the rotation and scale set.
    static void DrawWire(float x1, float y1, float x2, float y2, float sx, float sy);
};
