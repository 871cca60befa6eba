/*
 * Builds skins from two tables that pair each picture or colour field of TSkin with its file name
 * and cell layout. The built-in skin loads only the pictures marked builtIn from a given folder
 * and sets its colours in code. TSkin::Load looks up every picture, font and colour in a folder by
 * case-insensitive name and leaves what it does not find null; the skins it reads are kept in
 * SkinList.
 */
#include "gui/Skin.h"

#include "gui/Pics.h"
#include "platform/FileSystem.h"
#include "platform/TextCase.h"

#include <algorithm>

TSkinPtr GuiDefaultSkin;
// Load appends to it on every call, so reading one folder twice leaves two entries.
std::vector<TSkinPtr> SkinList;

namespace {
// Cells of each kind of skin picture: cell width, height and count.
struct TCells {
    int w, h, count;
};
// Passed to LoadAnimImage as cell width, height and count, where count is columns times rows:
// windows 3 x 2 = 6, frames 3 x 6 = 18, caret 1 x 3 = 3.
constexpr TCells kWindowCells{20, 20, 6}, kFrameCells{5, 5, 18}, kSliderCells{5, 5, 144}, kCursorCells{7, 7, 3};

// The picture fields with their file names and cells, shared by the built-in
// skin and folder skins. builtIn: the built-in skin has the picture.
struct TPictureField {
    // A member pointer, so one loop can assign the field on any TSkin through (*skin).*field.
    TImagePtr TSkin::*field;
    const char* file;
    TCells cells;
    // Entries with builtIn false are read only by TSkin::Load; the built-in skin leaves those
    // fields null.
    bool builtIn;
};

const TPictureField kPictures[] = {
    {&TSkin::TopWindowImg, "topwindow.png", kWindowCells, true},
    {&TSkin::TopWindowMoveableImg, "topwindowmoveable.png", kWindowCells, false},
    {&TSkin::TopWindowTitlebarImg, "topwindowtitlebar.png", kWindowCells, false},
    {&TSkin::TopWindowMoveableTitlebarImg, "topwindowmoveabletitlebar.png", kWindowCells, false},
    {&TSkin::AreaWindowImg, "areawindow.png", kWindowCells, true},
    {&TSkin::BottomWindowImg, "bottomwindow.png", kWindowCells, true},
    {&TSkin::BottomWindowScaleAbleImg, "bottomwindowscaleable.png", kWindowCells, false},
    {&TSkin::BottomWindowScaleAbleStatusbarImg, "bottomwindowscaleablestatusbar.png", kWindowCells, false},
    {&TSkin::BottomWindowStatusbarImg, "bottomwindowstatusbar.png", kWindowCells, false},
    {&TSkin::ButtonImg, "button.png", kFrameCells, true},
    {&TSkin::ButtonOverImg, "buttonover.png", kFrameCells, true},
    {&TSkin::ButtonClickedImg, "buttonclicked.png", kFrameCells, true},
    {&TSkin::ButtonDisableImg, "buttondisable.png", kFrameCells, true},
    {&TSkin::GadgetGroup0Img, "group0.png", kFrameCells, true},
    {&TSkin::GadgetGroup1Img, "group1.png", kFrameCells, false},
    {&TSkin::GadgetGroup0DisableImg, "group0disable.png", kFrameCells, true},
    {&TSkin::GadgetGroup1DisableImg, "group1disable.png", kFrameCells, false},
    {&TSkin::TextFieldImg, "textfield.png", kFrameCells, false},
    {&TSkin::TextFieldOverImg, "textfieldover.png", kFrameCells, false},
    {&TSkin::TextFieldClickedImg, "textfieldclicked.png", kFrameCells, false},
    {&TSkin::TextFieldDisableImg, "textfielddisable.png", kFrameCells, false},
    {&TSkin::SliderButtonsImg, "sliderbuttons.png", kSliderCells, true},
    {&TSkin::SliderButtonsOverImg, "sliderbuttonsover.png", kSliderCells, true},
    {&TSkin::SliderButtonsClickedImg, "sliderbuttonsclicked.png", kSliderCells, true},
    {&TSkin::SliderButtonsDisableImg, "sliderbuttonsdisable.png", kSliderCells, true},
    {&TSkin::SliderImg, "slider.png", kSliderCells, true},
    {&TSkin::SliderOverImg, "sliderover.png", kSliderCells, true},
    {&TSkin::SliderClickedImg, "sliderclicked.png", kSliderCells, true},
    {&TSkin::SliderDisableImg, "sliderdisable.png", kSliderCells, true},
    {&TSkin::TextAreaImg, "textarea.png", kFrameCells, true},
    {&TSkin::TextAreaOverImg, "textareaover.png", kFrameCells, true},
    {&TSkin::TextAreaClickedImg, "textareaclicked.png", kFrameCells, true},
    {&TSkin::TextAreaDisableImg, "textareadisable.png", kFrameCells, true},
    {&TSkin::TextCursorImg, "textcursor.png", kCursorCells, true},
};

// The colour counterpart of TPictureField; it has no builtIn flag, as loadGuiSkin sets its colours
// in code.
struct TColorField {
    TColorPtr TSkin::*field;
    const char* file;
};

const TColorField kColors[] = {
    {&TSkin::FontWindowAct, "windowact.col"},
    {&TSkin::FontWindowDeact, "windowdeact.col"},
    {&TSkin::FontButtonAct, "buttonact.col"},
    {&TSkin::FontButtonDeact, "buttondeact.col"},
    {&TSkin::FontButtonOver, "buttonover.col"},
    {&TSkin::FontButtonClicked, "buttonclicked.col"},
    {&TSkin::FontButtonDisable, "buttondisable.col"},
    {&TSkin::FontLabel, "label.col"},
    {&TSkin::FontTextFieldAct, "textfieldact.col"},
    {&TSkin::FontTextFieldDeact, "textfielddeact.col"},
    {&TSkin::FontTextFieldOver, "textfieldover.col"},
    {&TSkin::FontTextFieldClicked, "textfieldclicked.col"},
    {&TSkin::FontTextFieldDisable, "textfielddisable.col"},
    {&TSkin::FontTextAreaAct, "textareaact.col"},
    {&TSkin::FontTextAreaDeact, "textareadeact.col"},
    {&TSkin::FontTextAreaOver, "textareaover.col"},
    {&TSkin::FontTextAreaClicked, "textareaclicked.col"},
    {&TSkin::FontTextAreaDisable, "textareadisable.col"},
    {&TSkin::TextMarked, "textmarked.col"},
};


// Finds files of a skin folder by name whatever their case.
class TSkinFolder {
public:
    explicit TSkinFolder(std::string folder) : folder_(std::move(folder))
    {
        std::replace(folder_.begin(), folder_.end(), '\\', '/');
        while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
        // The folder is listed once here, and every Find searches this list, so files added
        // afterwards are not seen.
        names_ = ListDir(folder_);
    }
    // The path of the file, or "" when the folder has none of that name.
    std::string Find(const std::string& name) const
    {
        // Both sides are lowered, so Button.PNG on disk matches button.png; the first match in
        // listing order wins, and the path keeps the name as stored.
        const std::string want = AsciiLowerCase(name);
        for (const std::string& n : names_)
            if (AsciiLowerCase(n) == want) return folder_ + "/" + n;
        return {};
    }

private:
    std::string folder_;
    std::vector<std::string> names_;
};
} // namespace

// The folder is joined as given, without TSkinFolder's case-insensitive lookup or slash handling,
// and pictures load with IMG_DEFAULT rather than masked and filtered.
std::shared_ptr<TSkin> TPics::loadGuiSkin(const std::string& folder)
{
    auto skin = std::make_shared<TSkin>();
    skin->Name = "qvk";
    for (const TPictureField& p : kPictures)
        if (p.builtIn)
            (*skin).*p.field =
                LoadAnimImage(folder + "/" + p.file, p.cells.w, p.cells.h, 0, p.cells.count, IMG_DEFAULT);
    // Puts the caret's handle at its centre, so the caret is placed by its middle.
    MidHandleImage(skin->TextCursorImg);
    skin->Font = PicsFont16;
    const auto white = [] { return TColor::Create(255, 255, 255, 1); };
    const auto black = [] { return TColor::Create(0, 0, 0, 1); };
    skin->FontWindowAct = white();
    skin->FontWindowDeact = white();
    skin->FontButtonAct = black();
    skin->FontButtonDeact = black();
    skin->FontButtonOver = black();
    skin->FontButtonClicked = black();
    skin->FontButtonDisable = TColor::Create(60, 60, 60, 1);
    skin->FontLabel = white();
    // Only the text-area colours are set; the text-field colours stay null.
    skin->FontTextAreaAct = black();
    skin->FontTextAreaDeact = black();
    skin->FontTextAreaOver = black();
    skin->FontTextAreaClicked = black();
    skin->FontTextAreaDisable = black();
    skin->TextMarked = TColor::Create(220, 220, 220, 1);
    return skin;
}

// Name is the folder string as passed, before TSkinFolder normalises its slashes.
TSkinPtr TSkin::Load(const std::string& folder)
{
    auto skin = std::make_shared<TSkin>();
    skin->Name = folder;
    const TSkinFolder dir(folder);
    // The skin's own pictures are masked and filtered; other pictures keep
    // the program's default flags.
    const int flags = IMG_MASKED | IMG_FILTERED;
    // Unlike loadGuiSkin, this tries every table entry, whatever its builtIn flag.
    for (const TPictureField& p : kPictures) {
        const std::string path = dir.Find(p.file);
        if (!path.empty()) (*skin).*p.field = ::LoadAnimImage(path, p.cells.w, p.cells.h, 0, p.cells.count, flags);
    }
    MidHandleImage(skin->TextCursorImg);
    if (std::string path = dir.Find("font.ttf"); !path.empty()) skin->Font = TImageFont::Load(path, 14, FONT_SMOOTH);
    if (std::string path = dir.Find("fontf.ttf"); !path.empty()) skin->FontF = TImageFont::Load(path, 14, FONT_SMOOTH);
    // FontF takes Font only when fontf.ttf is missing, so with neither file both stay null.
    if (!skin->FontF) skin->FontF = skin->Font;
    for (const TColorField& c : kColors) {
        const std::string path = dir.Find(c.file);
        if (!path.empty()) (*skin).*c.field = TColor::Load(path);
    }
    // Appended even when the folder held none of the files, which leaves every picture, font and
    // colour null.
    SkinList.push_back(skin);
    return skin;
}
