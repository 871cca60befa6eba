// A slider of the drawn widgets (the scroll bar of list boxes and text
// areas): a first step button, a track with a draggable thumb and a second
// step button, horizontal (Style 0) or vertical (any other Style).
//
// The owner sets from (content size) and view (visible size) and reads the
// scroll offset with getActualMovement. Status runs over 0 .. from - 1; it is
// kept in that range (0 when from is 1 or less) whenever the slider changes
// it or is updated. A slider without room for its thumb (from 1 or less, or
// a thumb as long as the track) keeps the thumb at the start.
//
// Holding a step button moves Status by speed per frame; a click on it steps
// by half a view (horizontal) or 1 (vertical). A press on the track beside
// the thumb centres the thumb on the mouse.
#pragma once

#include "gui/Gadget.h"

#include <array>

class TSlider;
using TSliderPtr = std::shared_ptr<TSlider>;

// Absolute rectangle.
struct TGadgetRect {
    float x = 0, y = 0, w = 0, h = 0;
};

class TSlider : public TPMGadget {
public:
    int Style = 0;
    // First step button, thumb, second step button.
    std::array<int, 3> over{}, clicked{};
    float Status = 5;
    float view = 5;
    float from = 10;
    float speed = 10;
    float gx = 0, gy = 0; // grab offset between the mouse and the thumb

    // Appended to the active gadget list.
    static TSliderPtr Create(float x, float y, float w, float h, const TPMGadgetPtr& parent = nullptr, int style = 0);
    // Status = v x from / (from - view), kept in range; 0 when from = view.
    int setActualMovement(float v);
    // (from - view) x Status / from; 0 when from is 0.
    float getActualMovement() const;
    int Update() override;
    int Draw() override;

    // Drawing helpers of the skin. Slider pictures are grids of 5 x 5 cells.
    // A size x size step button: nine-slice frame from the 3 x 3 block at
    // kind x 3 + active x 72 of a 24-cell-wide picture (kind 0 left, 1 right,
    // 2 up, 3 down) and its glyph from the block 12 cells right of it.
    // Glyphs, grips and track tiles are drawn as one 15 x 15 picture made
    // from their block.
    static int DrawSliderButton(const TImagePtr& image, float x, float y, float size, int kind, int active);
    // Track: the block at base + 6 (as one 15 x 15 picture) tiled every 15 px over the rectangle
    // (clipped to the viewport), then a nine-slice frame from the block at
    // base + 9; base = orientation x 36 + active x 72 of a 12-cell-wide picture.
    static int DrawSliderBG(const TImagePtr& image, float x, float y, float w, float h, int orientation, int active);
    // Thumb: nine-slice frame from the block at base and its grip from base + 3.
    static int DrawSliderBar(const TImagePtr& image, float x, float y, float w, float h, int orientation, int active);

    // Geometry (absolute): the two step buttons, the track, the thumb.
    bool Vertical() const { return Style != 0; }
    TGadgetRect FirstButton() const;
    TGadgetRect SecondButton() const;
    TGadgetRect Track() const;
    TGadgetRect Thumb() const;
    // The largest Status: max(0, from - 1).
    float MaxStatus() const;
    // Status kept within 0 .. MaxStatus().
    void ClampStatus();

private:
    // Track length T, thumb length L.
    float TrackLength() const;
    float ThumbLength() const;
    // Status for a thumb starting at offset along the track.
    float StatusAt(float offset) const;
    void UpdateStepButton(int part, const TGadgetRect& r, bool view);
    void UpdateThumb(bool view);
};
