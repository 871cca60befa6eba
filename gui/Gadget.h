// The drawn widgets' base (TPMGadget) and the gadget list. The script editor
// draws its user interface on the board canvas with these widgets: each one
// polls the input in force (GuiInput) in its Update and lets its skin draw it
// in its Draw.
//
// The gadget list (GuiGadgetList) is at once the registry and the z-order:
// roots and children alike, later entries drawn later (in front). Children
// are not stored in their parent; they are the gadgets whose Parent it is.
// Every creating function appends its widget to the active list; the list
// keeps the widgets alive until Free takes them (and their subtree) out.
// A widget's parent is held weakly: a freed parent is no parent.
//
// Positions are relative to the parent's top-left corner (absolute for a
// root); AX/AY give the absolute position. Anchoring (SetShape) keeps edges
// at a fixed distance from, or in proportion to, the parent's edges when the
// parent is sized.
#pragma once

#include "platform/Image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSkin;
using TSkinPtr = std::shared_ptr<TSkin>;
class TPMGadget;
using TPMGadgetPtr = std::shared_ptr<TPMGadget>;
using TGadgetList = std::vector<TPMGadgetPtr>;
using TGadgetListPtr = std::shared_ptr<TGadgetList>;

// Content that draws itself (animations, text lines, rich content).
class TDrawnContent {
public:
    virtual ~TDrawnContent() = default;
    // Draws in the band (x, y, w, h) as DrawTextItem describes; clipTop and
    // clipHeight are the visible band of the widget. Returns the height used.
    virtual float DrawItem(float x, float y, float w, float h, float clipTop, float clipHeight) = 0;
};

// What a widget or list item shows: nothing, a text, a picture or content
// that draws itself (the first one set counts, in that order).
struct TGadgetContent {
    std::string text;
    TImagePtr image;
    std::shared_ptr<TDrawnContent> object;

    TGadgetContent() = default;
    TGadgetContent(const char* t) : text(t ? t : "") {}
    TGadgetContent(std::string t) : text(std::move(t)) {}
    TGadgetContent(TImagePtr img) : image(std::move(img)) {}
    TGadgetContent(std::shared_ptr<TDrawnContent> o) : object(std::move(o)) {}
    bool IsEmpty() const { return text.empty() && !image && !object; }
};

class TPMGadget : public std::enable_shared_from_this<TPMGadget> {
public:
    TPMGadget();
    virtual ~TPMGadget() = default;
    TPMGadget(const TPMGadget&) = delete;
    TPMGadget& operator=(const TPMGadget&) = delete;

    TGadgetContent content;
    float x = 0, y = 0, w = 0, h = 0;
    float ox = 0, oy = 0, ow = 0, oh = 0; // reference geometry (UpdateShapeLinks)
    float a = 1;                          // alpha the skin draws it with
    uint8_t hidev = 0;
    uint8_t disablev = 0;
    uint8_t act = 0; // belongs to the active root
    TSkinPtr Skin;   // GuiDefaultSkin when made; null draws no look
    // Anchoring of the left, top, right, bottom edge: 0 free, 1 keeps its
    // distance to the parent's edge on that side, 2 in proportion.
    std::array<int, 4> Shape{1, 1, 0, 0};
    uint8_t shac = 0; // anchoring in force
    float MinW = 10, MinH = 10;
    float MaxW = -1, MaxH = -1; // -1: no limit
    int rel = 1;                // a root counts in the Viewable test

    // The parent, null for a root (or when the parent is gone).
    TPMGadget* Parent() const;
    void SetParent(const TPMGadgetPtr& parent);
    bool IsChildOf(const TPMGadget* parent) const;
    bool IsRoot() const { return Parent() == nullptr; }

    // Anchoring: nothing for a root; else stores the modes, records the
    // reference geometry and puts the anchoring in force.
    virtual int SetShape(int left, int top, int right, int bottom);
    virtual int UpdateShapeLinks();
    // Applies the anchoring to the parent's present size. Against a parent
    // whose reference width (height) is 0 the horizontal (vertical) place
    // and size stay as they are.
    virtual int UpdateShape();
    virtual int MouseIn();
    virtual int SetPosition(float px, float py);
    virtual int Enable();
    virtual int Disable();
    virtual int Show();
    virtual int Hide();
    virtual float AX() const;
    virtual float AY() const;
    virtual int Update() = 0;
    virtual int Draw() = 0;
    // One frame of the active list: click to front, Update of the roots,
    // anchoring and size limits of every gadget.
    static int UpdateAll();
    // Draw of every visible root in list order.
    static int DrawAll();
    virtual int SetInFront();
    virtual int Activate();
    virtual int AllActive();
    virtual int Inactivate();
    virtual int AllInactive();
    // 1 when some visible root (with rel set) contains the point.
    virtual int Viewable(float px, float py);
    // 0 when a visible direct child contains the point.
    virtual int ParentViewable(float px, float py);
    // Update of every direct child, hidden or not.
    virtual int UpdateOwn();
    // Draws the visible direct children clipped to this gadget (and, for a
    // child, to the viewport set when it is called); the viewport is then
    // set back. Nothing is drawn when the clip is empty.
    virtual int DrawOwn();
    // Frees the subtree, then takes this gadget out of the list.
    virtual int Free();

protected:
    // A new widget of type T at (x, y), w x h, under parent; not in a list yet.
    template <class T> static std::shared_ptr<T> Make(float x, float y, float w, float h, const TPMGadgetPtr& parent)
    {
        auto g = std::make_shared<T>();
        g->x = x, g->y = y, g->w = w, g->h = h;
        g->SetParent(parent);
        return g;
    }
    // Appends the gadget to the active list (the creating functions call it).
    static void Register(const TPMGadgetPtr& gadget);
    // The direct children in list order.
    std::vector<TPMGadgetPtr> Children() const;
    // Subclasses that draw: the skin, when there is one.
    TSkin* SkinToDraw() const { return Skin.get(); }

private:
    // act = value for every descendant.
    void SetDescendantsActive(uint8_t value);

    std::weak_ptr<TPMGadget> parent_;
    const TPMGadget* parentKey_ = nullptr; // identity for the child scans
};

// The active list; never null.
extern TGadgetListPtr GuiGadgetList;
// Makes list (a new empty one when null) the active list and returns it.
TGadgetListPtr SetGuiSpace(TGadgetListPtr list);

// 1 when rx <= px <= rx + rw and ry <= py <= ry + rh.
int PointInRect(float px, float py, float rx, float ry, float rw, float rh);
// Intersects the rectangle with the current viewport. The result may have a
// width or height of 0 or below when they do not meet (draw nothing then).
void ClipToViewport(int& x, int& y, int& w, int& h);
// Draws the item in the current colour, alpha and font. A text or picture
// is centred vertically in the band of height h (0: its top at y); a text is
// drawn through the rendered-text cache. Returns the item's height; an empty
// item draws nothing and returns 0. A picture that is still a placeholder is
// loaded into the item first.
float DrawTextItem(TGadgetContent& item, float x, float y, float w, float h, float clipTop, float clipHeight);
void SwapInts(int& a, int& b);
template <class T> void RemoveListAt(std::vector<T>& list, int index)
{
    if (index >= 0 && size_t(index) < list.size()) list.erase(list.begin() + index);
}
template <class T> void AppendListTo(std::vector<T>& target, const std::vector<T>& source)
{
    for (const T& e : source)
        if (e) target.push_back(e);
}
