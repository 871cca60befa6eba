/*
 * Defines the registry's module variables and its file-local state (the picture reader, the
 * current style, the resource folder) and carries out loading with substitutes, placeholder
 * pictures, style switching and the net colour. Load fills the variables: a few pictures are
 * decoded at once, most get TUnloadedImage placeholders that _getRightImage decodes on the first
 * DrawImage, DrawImageRect or forceImageLoad, which write the result back into the variable they
 * were given. Each failed load pushes a message into PicsLogQueue, which takeLogQueue hands over
 * and empties. setWireColor saves the drawing colour for restoreColor, so the two are meant to be
 * called in pairs.
 */
#include "gui/Pics.h"

#include "gui/Skin.h"

#include "platform/Graphics.h"
#include "platform/Pixmap.h"

#include <cstdint>

TImageFontPtr PicsFont24, PicsFont16, PicsFont13, PicsFont8;

TImageRectPtr PicsScreenBorder;
TImagePtr PicsMode, PicsPof, PicsControl, PicsTabber;
TImageRectPtr PicsTab, PicsTabOn, PicsTabHover;
TImagePtr PicsFs;
TImageRectPtr PicsHint;
TImagePtr PicsTb, PicsItem, PicsNotify, PicsMsgKind, PicsMenuIcons, PicsTabClose, PicsStartTool, PicsFileType,
    PicsLuaEdit;

TImagePtr PicsWire, PicsMark, PicsSwitch, PicsLed, PicsConnections, PicsDigital, PicsDiode, PicsShift,
    PicsSpeaker;
TImageRectPtr PicsDevice;

TPicsDeviceStyles PicsDeviceStyles;
std::vector<std::string> PicsLogQueue;
TPicsSavedColor PicsSavedColor;

std::function<void(const std::string&)> TPics::guiSkinLoader;

namespace {
TPics::TPictureReader g_reader;
int g_currentSkin = 0;
std::string g_resourceFolder = "incbin::res";

// The substitute for a picture that cannot be loaded: translucent red.
TPixmapPtr SubstitutePicture(int64_t w, int64_t h)
{
    // The sizes arrive as 64-bit values, so a cell width times a cell count is checked here
    // against the cap before it can wrap in int.
    if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide) return nullptr;
    TPixmapPtr pix = TPixmap::Create(int(w), int(h), PF_RGBA8888);
    if (!pix) return nullptr;
    // RGBA8888 has four bytes per pixel: red at full strength, green and blue 0, alpha 0x99.
    for (size_t i = 0; i < pix->pixels.size(); i += 4) {
        pix->pixels[i] = 255;
        pix->pixels[i + 1] = 0;
        pix->pixels[i + 2] = 0;
        pix->pixels[i + 3] = 0x99;
    }
    return pix;
}

// The placeholder's picture decoded now (pictures whose size is read before
// they are first drawn).
TImagePtr AtOnce(const TImagePtr& placeholder)
{
    // Only for values made by fast_LoadImage or fast_LoadAnimImage: the static_cast does not check
    // the type.
    return TPics::_getRightImage(static_cast<const TUnloadedImage&>(*placeholder));
}
} // namespace

std::shared_ptr<TUnloadedImage> TUnloadedImage::make(const std::string& path, int flags, int size, int centered)
{
    auto img = std::make_shared<TUnloadedImage>();
    img->path = path;
    img->Flags = flags;
    img->Size = size;
    img->centered = centered;
    return img;
}

// ---- pictures ---------------------------------------------------------------------

void TPics::SetPictureReader(TPictureReader reader) { g_reader = std::move(reader); }

TPixmapPtr TPics::ReadPicture(const std::string& path, std::string* error)
{
    std::string ignored;
    // The reader always gets a place to write its error, even when the caller passes none.
    std::string* why = error ? error : &ignored; // the queue reports failures, not the log
    // An empty reader function falls back to the PNG loader.
    return g_reader ? g_reader(path, why) : LoadPixmapPNG(path, why);
}

TImagePtr TPics::LoadImage(const std::string& path, int flags, int)
{
    // A read failure and a decode failure both end in the 128 x 128 substitute.
    if (TPixmapPtr pic = ReadPicture(path))
        if (TImagePtr img = ::LoadImage(*pic, flags)) return img;
    Log("Couldn't find image '" + path + "' so I'll create an empty one!");
    TPixmapPtr sub = SubstitutePicture(128, 128);
    return sub ? ::LoadImage(*sub, flags) : nullptr;
}

TImagePtr TPics::LoadAnimImage(const std::string& path, int cellWidth, int cellHeight, int first, int count,
                               int flags, int)
{
    if (TPixmapPtr pic = ReadPicture(path))
        if (TImagePtr img = ::LoadAnimImage(*pic, cellWidth, cellHeight, first, count, flags)) return img;
    Log("Couldn't find animimage '" + path + "' so I'll use an empty one!");
    // Checked before the width is multiplied out; the substitute is wide enough for cells first
    // through first + count - 1, so cellWidth 20, first 0 and count 8 make a 160 x 20 picture.
    if (cellWidth < 1 || cellHeight < 1 || first < 0 || count < 1) return nullptr;
    TPixmapPtr sub = SubstitutePicture(int64_t(cellWidth) * (int64_t(first) + count), cellHeight);
    return sub ? ::LoadAnimImage(*sub, cellWidth, cellHeight, first, count, flags) : nullptr;
}

TImageRectPtr TPics::LoadImageRect(const std::string& path, int flags)
{
    if (TImageRectPtr rect = TImageRect::Load(path, flags)) return rect;
    Log("Couldn't find imagerect '" + path + "' so I'll use an empty one!");
    // 384 pixels square cut 3 x 3 gives substitute cells of 128 x 128.
    TPixmapPtr sub = SubstitutePicture(384, 384);
    return sub ? TImageRect::FromPicture(*sub, flags) : nullptr;
}

TImageFontPtr TPics::LoadImageFont(const std::string& path, int size, int style)
{
    std::string error;
    if (TImageFontPtr font = TImageFont::Load(path, size, style, &error)) return font;
    // The loader's error text is not queued, only this message; the null result stands for the
    // built-in font.
    Log("Couldn't finde font '" + path + "' so I'll use default font instead.");
    return nullptr;
}

TImagePtr TPics::fast_LoadImage(const std::string& path, int flags, int size, int centered)
{
    return TUnloadedImage::make(path, flags, size, centered);
}

TImagePtr TPics::fast_LoadAnimImage(const std::string& path, int cellWidth, int cellHeight, int first, int count,
                                    int flags, int size, int centered)
{
    auto img = TUnloadedImage::make(path, flags, size, centered);
    img->cellWidth = cellWidth;
    img->cellHeight = cellHeight;
    img->startCell = first;
    img->cellCount = count;
    return img;
}

TImagePtr TPics::_getRightImage(const TUnloadedImage& p)
{
    // A cellCount above 0 marks a picture cut into cells; fast_LoadImage leaves it at -1.
    TImagePtr img = p.cellCount > 0
                        ? LoadAnimImage(p.path, p.cellWidth, p.cellHeight, p.startCell, p.cellCount, p.Flags, p.Size)
                        : LoadImage(p.path, p.Flags, p.Size);
    if (p.centered) MidHandleImage(img);
    return img;
}

int TPics::forceImageLoad(TImagePtr& image)
{
    // Real images pass through unchanged. Only the variable passed in is replaced, so other copies
    // of the same placeholder still hold it and decode it again when drawn.
    if (auto* placeholder = dynamic_cast<const TUnloadedImage*>(image.get())) image = _getRightImage(*placeholder);
    return 0;
}

int TPics::DrawImage(TImagePtr& image, float x, float y, int frame)
{
    forceImageLoad(image);
    ::DrawImage(image, x, y, frame);
    return 0;
}

int TPics::DrawImageRect(TImagePtr& image, float x, float y, float w, float h, int frame)
{
    forceImageLoad(image);
    ::DrawImageRect(image, x, y, w, h, frame);
    return 0;
}

int TPics::Log(const std::string& message)
{
    PicsLogQueue.push_back(message);
    return 0;
}

std::vector<std::string> TPics::takeLogQueue()
{
    std::vector<std::string> out;
    // Swapping leaves the shared queue empty and returns the messages in their order of arrival.
    out.swap(PicsLogQueue);
    return out;
}

// ---- start-up -----------------------------------------------------------------------

int TPics::Load(const std::string& folder)
{
    // Joins folder and file name, e.g. "incbin::res/tab.png".
    auto at = [&](const std::string& name) { return folder + "/" + name; };

    g_resourceFolder = folder;
    PicsLogQueue.clear();
    // Set before any picture below is loaded.
    SetDefaultImageFlags(IMG_FILTERED);

    PicsScreenBorder = LoadImageRect(at("screenborder.png"), IMG_DEFAULT);
    PicsFont24 = LoadImageFont(at("font.ttf"), 24, FONT_SMOOTH);
    PicsFont16 = LoadImageFont(at("font.ttf"), 16, FONT_SMOOTH);
    PicsFont13 = LoadImageFont(at("font.ttf"), 13, FONT_SMOOTH);
    PicsFont8 = LoadImageFont(at("font.ttf"), 8, FONT_SMOOTH);

    PicsMode = fast_LoadAnimImage(at("mode.png"), 20, 20, 0, 8, IMG_DEFAULT, -1, 1);
    PicsPof = fast_LoadImage(at("pof.png"), IMG_DEFAULT, -1, 1);
    PicsControl = fast_LoadImage(at("control.png"), IMG_DEFAULT, -1, 1);
    PicsTabber = fast_LoadImage(at("tabber.png"), IMG_DEFAULT, -1, 0);
    PicsTab = LoadImageRect(at("tab.png"), IMG_DEFAULT);
    PicsTabOn = LoadImageRect(at("tabOn.png"), IMG_DEFAULT);
    PicsTabHover = LoadImageRect(at("tabHover.png"), IMG_DEFAULT);
    // The logo's width places it, and the toolbar's height lays out the whole
    // window, before either is first drawn: both are decoded now.
    PicsFs = AtOnce(fast_LoadImage(at("fs.png"), IMG_DEFAULT, -1, 1));
    PicsHint = LoadImageRect(at("hint.png"), IMG_DEFAULT);
    PicsTb = AtOnce(fast_LoadImage(at("tb.png"), IMG_DEFAULT, -1, 0));
    PicsItem = fast_LoadAnimImage(at("item.png"), 28, 28, 0, 9, IMG_DEFAULT, -1, 0);
    PicsNotify = fast_LoadImage(at("notify.png"), IMG_DEFAULT, -1, 0);
    PicsMsgKind = fast_LoadAnimImage(at("msgkind.png"), 94, 114, 0, 3, IMG_DEFAULT, -1, 0);
    // A 1 x 1 image given 56 null frames; drawing any of them draws nothing.
    PicsMenuIcons = CreateImage(1, 1, 1, IMG_DEFAULT);
    if (PicsMenuIcons) PicsMenuIcons->frames.assign(56, nullptr);
    PicsTabClose = LoadAnimImage(at("tabclose.png"), 10, 10, 0, 3, IMG_DEFAULT);
    PicsStartTool = fast_LoadImage(at("starttool.png"), IMG_DEFAULT, -1, 0);
    PicsFileType = LoadAnimImage(at("filetype.png"), 16, 16, 0, 2, IMG_DEFAULT);
    PicsLuaEdit = LoadAnimImage(at("luaedit.png"), 20, 20, 0, 6, IMG_DEFAULT);

    TPicsDeviceStyles& s = PicsDeviceStyles;
    for (int n = 0; n < skinsAvailable; ++n) {
        // The style number goes into the file name: style 2's wire picture is "wire2.png".
        auto pic = [&](const char* kind) { return at(kind + std::to_string(n) + ".png"); };
        s.Wire[n] = fast_LoadAnimImage(pic("wire"), 5, 5, 0, 3, IMG_FILTERED | IMG_MIPMAPPED, -1, 1);
        s.Mark[n] = fast_LoadImage(pic("mark"), IMG_DEFAULT, -1, 1);
        s.Switch[n] = fast_LoadAnimImage(pic("switch"), 40, 40, 0, 14, IMG_DEFAULT, -1, 1);
        s.Led[n] = fast_LoadAnimImage(pic("led"), 40, 40, 0, 4, IMG_DEFAULT, -1, 1);
        s.Device[n] = LoadImageRect(pic("device"), IMG_DEFAULT);
        s.Connections[n] = fast_LoadAnimImage(pic("connections"), 20, 20, 0, 5, IMG_DEFAULT, -1, 1);
        s.Digital[n] = fast_LoadAnimImage(pic("digital"), 100, 160, 0, 8, IMG_DEFAULT, -1, 1);
        s.Diode[n] = fast_LoadImage(pic("diode"), IMG_MASKED, -1, 1);
        s.Shift[n] = fast_LoadAnimImage(pic("shift"), 21, 21, 0, 4, IMG_DEFAULT, -1, 0);
        s.Speaker[n] = fast_LoadAnimImage(pic("speaker"), 40, 40, 0, 2, IMG_DEFAULT, -1, 1);
    }
    // Start-up selects style 0, not defaultSkin.
    selectSkin(0);

    // A set guiSkinLoader takes over the whole step, and GuiDefaultSkin is then not assigned here.
    if (guiSkinLoader) guiSkinLoader(folder);
    else GuiDefaultSkin = loadGuiSkin(folder);
    return 0;
}

const std::string& TPics::resourceFolder() { return g_resourceFolder; }

int TPics::selectSkin(int style)
{
    // Any style outside 0..2 becomes defaultSkin: selectSkin(5) selects and returns 1.
    if (style < 0 || style >= skinsAvailable) style = defaultSkin;
    const TPicsDeviceStyles& s = PicsDeviceStyles;
    const size_t n = size_t(style);
    // The current variables share the style's pointers; resolving a placeholder through PicsWire
    // replaces only PicsWire, not s.Wire.
    PicsWire = s.Wire[n];
    PicsMark = s.Mark[n];
    PicsSwitch = s.Switch[n];
    PicsLed = s.Led[n];
    PicsDevice = s.Device[n];
    PicsConnections = s.Connections[n];
    PicsDigital = s.Digital[n];
    PicsDiode = s.Diode[n];
    PicsShift = s.Shift[n];
    PicsSpeaker = s.Speaker[n];
    g_currentSkin = style;
    return style;
}

int TPics::currentSkin() { return g_currentSkin; }

// ---- net colour -------------------------------------------------------------------

int TPics::setWireColor(int on, int marked, int tinted)
{
    int r, g, b;
    GetColor(r, g, b);
    PicsSavedColor = {r, g, b};
    // Without tinted each factor is 1, so the base colour is set unchanged.
    const double fr = tinted ? r / 255.0 : 1, fg = tinted ? g / 255.0 : 1, fb = tinted ? b / 255.0 : 1;
    int br, bg, bb;
    // On and marked with a tinted current colour of (255, 128, 0) give 50 * 1 = 50, 50 * 128 / 255
    // = 25.1, truncated to 25, and 200 * 0 = 0.
    if (marked)
        br = 50, bg = 50, bb = on ? 200 : 50;
    else
        br = 10, bg = 10, bb = on ? 180 : 10;
    SetColor(int(br * fr), int(bg * fg), int(bb * fb));
    return 0;
}

int TPics::restoreColor()
{
    // Before any setWireColor the saved colour is the default white (255, 255, 255).
    SetColor(PicsSavedColor.r, PicsSavedColor.g, PicsSavedColor.b);
    return 0;
}
