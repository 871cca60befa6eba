// The look of the drawn widgets: a skin holds, for each widget and state, a
// picture cut into cells and the colour of its text, and two image fonts.
// Every widget picture holds two sets of cells: the upper half for an
// inactive widget, the lower half for an active one. The program ships one
// skin, built from the embedded pictures when the pictures are loaded
// (TPics::loadGuiSkin); TSkin::Load reads one from a folder.
//
// Fields the built-in skin leaves null (text-field pictures and colours, the
// window pictures with title bar, moving, sizing or status bar, the second
// group look, FontF) draw nothing. How each widget is drawn: SkinDrawing.cpp.
#pragma once

#include "gui/Color.h"
#include "platform/Image.h"
#include "platform/ImageFont.h"

#include <memory>
#include <string>
#include <vector>

class TWindow;
class TButton;
class TPMGadgetGroup;
class TLabel;
class TSlider;
class TListBox;
class TTextField;
class TTextArea;
class TSkin;
using TSkinPtr = std::shared_ptr<TSkin>;

class TSkin {
public:
    virtual ~TSkin() = default;

    std::string Name;
    // Windows: 3 x 2 cells of 20 x 20 (left, middle, right; inactive row, active row).
    TImagePtr TopWindowImg, TopWindowMoveableImg, TopWindowTitlebarImg, TopWindowMoveableTitlebarImg;
    TImagePtr AreaWindowImg;
    TImagePtr BottomWindowImg, BottomWindowScaleAbleImg, BottomWindowScaleAbleStatusbarImg,
        BottomWindowStatusbarImg;
    // Buttons, groups, text fields, text areas: 3 x 6 cells of 5 x 5.
    TImagePtr ButtonImg, ButtonOverImg, ButtonClickedImg, ButtonDisableImg;
    TImagePtr GadgetGroup0Img, GadgetGroup1Img, GadgetGroup0DisableImg, GadgetGroup1DisableImg;
    TImagePtr TextFieldImg, TextFieldOverImg, TextFieldClickedImg, TextFieldDisableImg;
    // Slider step buttons: 24 x 6 cells of 5 x 5; slider track and thumb: 12 x 12.
    TImagePtr SliderButtonsImg, SliderButtonsOverImg, SliderButtonsClickedImg, SliderButtonsDisableImg;
    TImagePtr SliderImg, SliderOverImg, SliderClickedImg, SliderDisableImg;
    TImagePtr TextAreaImg, TextAreaOverImg, TextAreaClickedImg, TextAreaDisableImg;
    // Caret: 3 cells of 7 x 7 (top, middle, bottom), handle centred.
    TImagePtr TextCursorImg;
    TImageFontPtr Font, FontF; // null: the built-in font
    TColorPtr FontWindowAct, FontWindowDeact;
    TColorPtr FontButtonAct, FontButtonDeact, FontButtonOver, FontButtonClicked, FontButtonDisable;
    TColorPtr FontLabel;
    TColorPtr FontTextFieldAct, FontTextFieldDeact, FontTextFieldOver, FontTextFieldClicked, FontTextFieldDisable;
    TColorPtr FontTextAreaAct, FontTextAreaDeact, FontTextAreaOver, FontTextAreaClicked, FontTextAreaDisable;
    TColorPtr TextMarked;

    // Drawing (SkinDrawing.cpp). Each leaves the drawing state as it found it.
    virtual int DrawWindow(TWindow& window);
    virtual int DrawButton(TButton& button);
    virtual int DrawGadgetGroup(TPMGadgetGroup& group);
    virtual int DrawLabel(TLabel& label);
    virtual int DrawTextField(TTextField& field);
    virtual int DrawSlider(TSlider& slider);
    virtual int DrawTextArea(TTextArea& area);
    virtual int DrawListBox(TListBox& list);

    // Reads a skin folder: the pictures by their file names (found whatever
    // their case; "/" or "\" in folder), loaded masked and filtered; the
    // fonts font.ttf and fontf.ttf at 14 pixels (FontF falls back to Font);
    // the colours from their ".col" files. A missing file leaves its field
    // null. The skin is appended to SkinList.
    static TSkinPtr Load(const std::string& folder);
};

// Cell frame of the skin: a w x h nine-slice of the 3 x 3 block of 5 x 5
// cells at base of a picture perRow cells wide, with its corners at natural
// size and its edges and centre stretched; centre is the centre's cell (in
// the block or not). centreFirst draws the centre before the edges. Parts
// that would be stretched to no size are left out. Leaves the scale at 1.
void DrawCellFrame(const TImagePtr& image, float x, float y, float w, float h, int base, int centre, int perRow,
                   bool centreFirst = false);

// The skin every new widget gets; set when the pictures are loaded.
extern TSkinPtr GuiDefaultSkin;
// Skins read from folders.
extern std::vector<TSkinPtr> SkinList;
