/*
 * Keeps one module-wide state that merges mouse buttons, taps, fed system records and simulated
 * points into a single list of shared touch points. Init installs an event hook that turns mouse
 * events into points. Get lets the simulated points rejoin, moves every point one step toward its
 * target and drops the points that went inactive. Producers only set targets, flags and the active
 * flag; removal happens in _RemoveInactiveTouchPoints.
 */
#include "gui/Touch.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"

#include <algorithm>

namespace {
// Built on first use as a function-local static and shared by both classes; heldButtons uses bits
// 1 << 1 to 1 << 3, never bit 0.
struct TTouchState {
    int started = 0;     // the mouse-only "window"
    int hookId = -1;
    int tapsOn = 0, mouseOn = 0, flags = 0;
    int lastMouseX = 0, lastMouseY = 0;
    int heldButtons = 0; // bit per button 1..3
    std::vector<TTouchPointPtr> points;
    std::vector<TVirtualTouchPointPtr> virtualPoints;
    int virtualInitiated = 0;
    int nextVirtualID = -100;
    std::function<int64_t()> clock;
};
TTouchState& st()
{
    static TTouchState s;
    return s;
}
} // namespace

// ---- points ----------------------------------------------------------------------

void TTouchPoint::_Update()
{
    lastx = x;
    lasty = y;
    // With smoothing, x 0 and target 10 give 5, then 7.5, then 8.75; lastx keeps the previous
    // step, so the speed getters read this step's movement.
    if (smoothing) {
        x += 0.5f * (_x - x);
        y += 0.5f * (_y - y);
    } else {
        x = _x;
        y = _y;
    }
    _n = std::max(_n - 1, 0);
}

TTouchPointPtr TTouchPoint::_Copy() const
{
    auto p = std::make_shared<TTouchPoint>();
    p->id = id;
    p->x = x;
    p->y = y;
    p->lastx = lastx;
    p->lasty = lasty;
    p->FirstX = FirstX;
    p->FirstY = FirstY;
    p->Time = Time;
    p->Active = Active;
    p->content = content;
    p->Source = Source;
    p->Flags = Flags;
    p->Mask = Mask;
    p->ExtraInfo = ExtraInfo;
    p->Width = Width;
    p->Height = Height;
    return p;
}

namespace {
// Every position field starts at the given point, so the first update reports zero speed; _n keeps
// its default 2, so FlagNew stays nonzero until two updates have run.
TTouchPointPtr newPoint(int id, float x, float y)
{
    auto p = std::make_shared<TTouchPoint>();
    p->id = id;
    p->_x = p->x = p->lastx = p->FirstX = x;
    p->_y = p->y = p->lasty = p->FirstY = y;
    p->Time = TMultiTouch::Now();
    p->Active = 1;
    return p;
}
} // namespace

// ---- module ----------------------------------------------------------------------

void TMultiTouch::SetClock(std::function<int64_t()> clock) { st().clock = std::move(clock); }

int64_t TMultiTouch::Now() { return st().clock ? st().clock() : MilliSecs(); }

int TMultiTouch::Init(int tapsOn, int mouseOn, int flags)
{
    // Calling Deinit first means a second Init drops the earlier hook instead of adding another,
    // and starts with no points and no simulated points.
    Deinit();
    TTouchState& s = st();
    s.started = 1;
    s.hookId = AddHook(&TMultiTouch::_HookFunc, nullptr, 10000);
    s.tapsOn = tapsOn;
    s.mouseOn = mouseOn;
    s.flags = flags;
    return 1;
}

int TMultiTouch::Deinit()
{
    TTouchState& s = st();
    // Placed before the started test, so simulated points stop even when the module was never
    // started.
    TVirtualTouchPoint::Deinit();
    if (!s.started) return 0;
    s.started = 0;
    s.points.clear();
    s.heldButtons = 0;
    if (s.hookId >= 0) RemoveHook(s.hookId);
    s.hookId = -1;
    return 1;
}

int TMultiTouch::Initiated() { return st().started; }

std::vector<TTouchPointPtr> TMultiTouch::Get()
{
    TTouchState& s = st();
    if (!s.started) {
        DebugLog("Multitouch is not initiated!");
        return {};
    }
    // Simulated points rejoin before the step, so a just-enabled one moves in this same Get.
    // Cleanup runs before the return, so only a tap in its last step comes back with Active 0. The
    // vector is a copy, but its points are the shared objects later calls keep changing.
    TVirtualTouchPoint::_Update();
    for (const auto& p : s.points) p->_Update();
    _RemoveInactiveTouchPoints();
    return s.points;
}

void TMultiTouch::_AddTouchPoint(const TTouchPointPtr& p)
{
    if (p) st().points.push_back(p);
}

TTouchPointPtr TMultiTouch::_ContainsTouchPoint(int id)
{
    for (const auto& p : st().points)
        if (p->id == id) return p;
    return nullptr;
}

void TMultiTouch::_RemoveInactiveTouchPoints()
{
    auto& pts = st().points;
    // Points that went inactive before leave first; a tap then takes one more
    // step (extra info 1 -> 0 -> inactive), so it is listed by two Gets.
    pts.erase(std::remove_if(pts.begin(), pts.end(), [](const TTouchPointPtr& p) { return !p->Active; }), pts.end());
    for (const auto& p : pts) {
        if (p->Flags != flagsTap) continue;
        if (p->ExtraInfo == 1) p->ExtraInfo = 0;
        else p->Active = 0;
    }
}

void TMultiTouch::_RegTouchInputs(const std::vector<TTouchInputRecord>& records)
{
    TTouchState& s = st();
    if (!s.started) return;
    // System contacts and mouse points go inactive first, so any contact missing from this batch
    // drops out at the end; taps and simulated points keep their state.
    for (const auto& p : s.points)
        if (p->id >= 0 || (p->id <= -10 && p->id >= -30)) p->Active = 0;
    for (const auto& r : records) {
        // Hundredths of a pixel: a record x of 12345 becomes 123.45.
        const float x = float(r.x) / 100.0f, y = float(r.y) / 100.0f;
        const int active = (r.flags & recordUp) ? 0 : 1;
        TTouchPointPtr p = _ContainsTouchPoint(r.id);
        if (!p) {
            // An up record for an unknown id creates nothing.
            if (!active) continue;
            p = newPoint(r.id, x, y);
            s.points.push_back(p);
        }
        // A known point only gets a new target here; its shown position follows in the next Get.
        p->_x = x;
        p->_y = y;
        p->Time = r.time;
        p->Active = active;
        p->Source = r.source;
        p->Flags = r.flags;
        p->Mask = r.mask;
        p->ExtraInfo = r.extraInfo;
        p->Width = float(r.cx) / 100.0f;
        p->Height = float(r.cy) / 100.0f;
    }
    auto& pts = s.points;
    pts.erase(std::remove_if(pts.begin(), pts.end(), [](const TTouchPointPtr& p) { return !p->Active; }), pts.end());
}

void TMultiTouch::_RegMouseInput(int button, int x, int y, int down)
{
    TTouchState& s = st();
    // The last position is kept even when mouse points are off; button 0, sent by the hook for a
    // move with no button held, stops here.
    s.lastMouseX = x;
    s.lastMouseY = y;
    if (!s.mouseOn || button < 1 || button > 4) return;
    // While any system contact is present, mouse points are only switched off, to leave at the
    // next cleanup.
    const bool touching = std::any_of(s.points.begin(), s.points.end(), [](const TTouchPointPtr& p) { return p->id >= 0; });
    if (touching) {
        for (const auto& p : s.points)
            if (p->id <= -10 && p->id >= -30) p->Active = 0;
        return;
    }
    // Ids are -10, -20, -30 for buttons 1, 2, 3; button 4 shares -30.
    if (button == 4) button = 3;
    const int id = -10 * button;
    TTouchPointPtr p = _ContainsTouchPoint(id);
    if (down) {
        if (p) {
            p->_x = float(x);
            p->_y = float(y);
            p->Active = 1;
            p->Flags = flagsMouseMove;
            p->Time = Now();
        } else {
            p = newPoint(id, float(x), float(y));
            p->Flags = flagsMouseNew;
            // Mask 3 sets the bits MaskTimeFromSystem and MaskExtraInfo read; the extra info keeps
            // the button.
            p->Mask = 3;
            p->ExtraInfo = button;
            s.points.push_back(p);
        }
    } else if (p) {
        p->_x = float(x);
        p->_y = float(y);
        p->Active = 0;
        p->Flags = flagsMouseUp;
        // The cleanup removes this point at once, so no later Get lists it; it also steps every
        // tap as a Get would.
        _RemoveInactiveTouchPoints();
    }
}

void TMultiTouch::_RegTouchscreenHit(int x, int y)
{
    TTouchState& s = st();
    if (!s.started || !s.tapsOn) return;
    if (_ContainsTouchPoint(tapID)) return;   // one tap at a time: the next waits for this one to leave
    TTouchPointPtr p = newPoint(tapID, float(x), float(y));
    // Flags equal to flagsTap make FlagHit read 1; extra info 1 starts the two-cleanup countdown
    // that ends the tap.
    p->Flags = flagsTap;
    p->Mask = 1;
    p->ExtraInfo = 1;
    s.points.push_back(p);
}

TEventPtr TMultiTouch::_HookFunc(int, const TEventPtr& event, void*)
{
    if (!event) return event;
    TTouchState& s = st();
    switch (event->id) {
    case EVENT_MOUSEDOWN:
        // Only buttons 1 to 3 are remembered as held, so moves never carry button 4's point along.
        if (event->data >= 1 && event->data <= 3) s.heldButtons |= 1 << event->data;
        _RegMouseInput(event->data, event->x, event->y, 1);
        break;
    case EVENT_MOUSEUP:
        if (event->data >= 1 && event->data <= 3) s.heldButtons &= ~(1 << event->data);
        _RegMouseInput(event->data, event->x, event->y, 0);
        break;
    case EVENT_MOUSEMOVE: {
        // A move carries no button: every held button's point follows it.
        bool any = false;
        for (int b = 1; b <= 3; ++b)
            if (s.heldButtons & (1 << b)) {
                _RegMouseInput(b, event->x, event->y, 1);
                any = true;
            }
        if (!any) _RegMouseInput(0, event->x, event->y, 1);
        break;
    }
    default: break;
    }
    return event;
}

// ---- simulated points ----------------------------------------------------------------

int TVirtualTouchPoint::Init()
{
    Deinit();
    st().nextVirtualID = -100;
    st().virtualInitiated = 1;
    return 1;
}

int TVirtualTouchPoint::Deinit()
{
    // Each point is disabled and taken off the simulated list; its touch point leaves the touch
    // list at the next cleanup.
    removeAll();
    st().virtualPoints.clear();
    st().virtualInitiated = 0;
    return 1;
}

int TVirtualTouchPoint::Initiated() { return st().virtualInitiated; }

int TVirtualTouchPoint::count() { return st().virtualInitiated ? int(st().virtualPoints.size()) : 0; }

TVirtualTouchPointPtr TVirtualTouchPoint::Get(int i)
{
    if (!st().virtualInitiated || i < 0 || i >= int(st().virtualPoints.size())) return nullptr;
    return st().virtualPoints[size_t(i)];
}

std::vector<TVirtualTouchPointPtr> TVirtualTouchPoint::getArray()
{
    if (!st().virtualInitiated) return {};
    return st().virtualPoints;
}

int TVirtualTouchPoint::_GetID() { return st().nextVirtualID--; }

TVirtualTouchPointPtr TVirtualTouchPoint::Create(float x, float y)
{
    if (!st().virtualInitiated) return nullptr;
    // The new point joins the touch list only at the next simulated update, which Get runs.
    auto v = std::make_shared<TVirtualTouchPoint>();
    v->tp = newPoint(_GetID(), x, y);
    st().virtualPoints.push_back(v);
    return v;
}

int TVirtualTouchPoint::_Update()
{
    if (!st().virtualInitiated) return 0;
    for (const auto& v : st().virtualPoints) v->_sUpdate();
    return 0;
}

int TVirtualTouchPoint::removeAll()
{
    // Walks a copy because remove erases from the list being walked.
    auto list = st().virtualPoints;
    for (const auto& v : list) v->remove();
    return 0;
}

void TVirtualTouchPoint::_sUpdate()
{
    // An inactive point is skipped, so after Disable the cleanup drops it and it rejoins only
    // after Enable; the contains check keeps an active one from being listed twice.
    if (!tp || !tp->Active) return;
    tp->Time = TMultiTouch::Now();
    if (!TMultiTouch::_ContainsTouchPoint(tp->id)) TMultiTouch::_AddTouchPoint(tp);
}

void TVirtualTouchPoint::move(float x, float y)
{
    // Only the target moves, so with smoothing the point glides there over several Gets.
    tp->_x = x;
    tp->_y = y;
}

void TVirtualTouchPoint::SetPosition(float x, float y)
{
    // lastx keeps the old value, so the speed reads the jump until the next update, then 0.
    tp->_x = tp->x = x;
    tp->_y = tp->y = y;
}

void TVirtualTouchPoint::getPos(float& x, float& y) const
{
    x = tp->x;
    y = tp->y;
}

int TVirtualTouchPoint::Active() const { return tp->Active; }

void TVirtualTouchPoint::Enable()
{
    if (tp->Active) return;
    tp->Active = 1;
    // _n 2 makes FlagNew report the point as new again for two updates.
    tp->_n = 2;
}

void TVirtualTouchPoint::Disable()
{
    if (!tp->Active) return;
    tp->Active = 0;
}

void TVirtualTouchPoint::remove()
{
    // Disabling first lets the cleanup drop the touch point; otherwise it would stay active in the
    // touch list with no simulated point updating it.
    Disable();
    auto& list = st().virtualPoints;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const TVirtualTouchPointPtr& v) { return v.get() == this; }),
               list.end());
}
