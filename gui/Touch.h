// Touch input: mouse buttons, touch-screen taps and (where the system offers
// them) touch contacts as one list of touch points with positions, movement,
// timing and state flags, plus simulated points for testing. This platform
// has no system touch input: TMultiTouch::Init starts in mouse-only mode
// (result 1), and the system records can only be fed by hand
// (_RegTouchInputs). The application does not start the module.
//
// Contact ids: 0 and above are system contacts, -10 * button a mouse button,
// tapID a touch-screen tap, -100, -101, ... simulated points; no two kinds
// share an id.
#pragma once

#include "platform/Events.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TTouchPoint;
using TTouchPointPtr = std::shared_ptr<TTouchPoint>;

class TTouchPoint {
public:
    int id = 0;
    int _n = 2;                  // new-point counter: 2 when created, -1 per update down to 0
    float _x = 0, _y = 0;        // target position (canvas pixels)
    float x = 0, y = 0;          // smoothed position
    float lastx = 0, lasty = 0;
    float FirstX = 0, FirstY = 0;
    int64_t Time = 0;
    int Active = 0;
    TGuiObjectPtr content;
    int Source = 0, Flags = 0, Mask = 0, ExtraInfo = 0;
    float Width = 0, Height = 0;
    int smoothing = 1;

    // lastx/lasty = x/y; x and y halve their distance to the target (or
    // jump to it without smoothing); _n counts down.
    void _Update();
    int getID() const { return id; }
    float GetX() const { return x; }
    float GetY() const { return y; }
    float GetLastX() const { return lastx; }
    float GetLastY() const { return lasty; }
    float GetFirstX() const { return FirstX; }
    float GetFirstY() const { return FirstY; }
    int64_t getTime() const { return Time; }
    int getActive() const { return Active; }
    int getSource() const { return Source; }
    int GetFlags() const { return Flags; }
    int GetMask() const { return Mask; }
    int GetExtraInfo() const { return ExtraInfo; }
    float getWidth() const { return Width; }
    float getHeight() const { return Height; }
    int FlagNew() const { return _n; }
    float GetXSpeed() const { return x - lastx; }
    float GetYSpeed() const { return y - lasty; }
    int FlagMove() const { return (GetXSpeed() != 0 || GetYSpeed() != 0) ? 1 : 0; }
    int FlagInRange() const { return (Flags >> 3) & 1; }
    int FlagPrimary() const { return (Flags >> 4) & 1; }
    int FlagNotCoalesce() const { return (Flags >> 5) & 1; }
    int FlagPalm() const { return (Flags >> 7) & 1; }
    int FlagMouse() const { return id < 0 ? 1 : 0; }
    int FlagHit() const { return (Flags & 800) ? 1 : 0; }
    int MaskContactArea() const { return (Mask >> 2) & 1; }
    int MaskExtraInfo() const { return (Mask >> 1) & 1; }
    int MaskTimeFromSystem() const { return Mask & 1; }
    void setContent(TGuiObjectPtr c) { content = std::move(c); }
    TGuiObjectPtr getContent() const { return content; }
    // A new point with this one's id, positions, first position, time, active
    // flag, content, source, flags, mask, extra info and size; _n, the target
    // and smoothing take a new point's values.
    TTouchPointPtr _Copy() const;
};

// One record of system touch input (positions and sizes in hundredths of a pixel).
struct TTouchInputRecord {
    int x = 0, y = 0;
    int source = 0, id = 0, flags = 0, mask = 0;
    int64_t time = 0;
    int extraInfo = 0;
    int cx = 0, cy = 0;
};

class TMultiTouch {
public:
    static constexpr int tapID = -1;
    static constexpr int flagsTap = 800, flagsMouseMove = 352, flagsMouseNew = 354, flagsMouseUp = 356;
    static constexpr int recordUp = 4;

    // The millisecond clock the module reads (MilliSecs unless replaced; an
    // empty function restores it).
    static void SetClock(std::function<int64_t()> clock);
    static int64_t Now();

    static int _MTReady() { return 0; }
    // Deinit first; then, with no system touch here, mouse-only mode: the
    // module is started, its hook joins the event queue (priority 10000) and
    // the flags are stored. Returns 1.
    static int Init(int tapsOn, int mouseOn, int flags = 0);
    // Stops the simulated points, forgets the points and removes the hook;
    // 1, or 0 when not started.
    static int Deinit();
    static int Initiated();
    static int IsTouchReady() { return 0; }
    static int IsMultiTouchAble() { return 0; }
    static int IsIntegratedTouch() { return 0; }
    static int IsExternalTouch() { return 0; }
    static int IsIntegratedPen() { return 0; }
    static int IsExternalPen() { return 0; }
    static int NoTabletConfig() { return 0; }
    // The current points after one update; before Init an empty list and one
    // log line.
    static std::vector<TTouchPointPtr> Get();

    static void _AddTouchPoint(const TTouchPointPtr& p);
    static TTouchPointPtr _ContainsTouchPoint(int id);
    static void _RemoveInactiveTouchPoints();
    static void _RegTouchInputs(const std::vector<TTouchInputRecord>& records);
    static void _RegMouseInput(int button, int x, int y, int down);
    static void _RegTouchscreenHit(int x, int y);
    static TEventPtr _HookFunc(int hookId, const TEventPtr& event, void* context);
};

class TVirtualTouchPoint;
using TVirtualTouchPointPtr = std::shared_ptr<TVirtualTouchPoint>;

// A simulated contact.
class TVirtualTouchPoint {
public:
    TTouchPointPtr tp;
    TGuiObjectPtr content;

    // Stops first; ids start again at -100.
    static int Init();
    static int Deinit();
    static int Initiated();
    static int count();
    static TVirtualTouchPointPtr Get(int i);
    static std::vector<TVirtualTouchPointPtr> getArray();
    // A new active point at (x, y); null when not initiated.
    static TVirtualTouchPointPtr Create(float x, float y);
    static int _GetID();
    // Every active simulated point takes the time now and joins the touch list.
    static int _Update();
    static int removeAll();

    void move(float x, float y);
    void SetPosition(float x, float y);
    void getPos(float& x, float& y) const;
    int Active() const;
    void Enable();
    void Disable();
    void remove();
    void setContent(TGuiObjectPtr c) { content = std::move(c); }
    TGuiObjectPtr getContent() const { return content; }
    void _sUpdate();
};
