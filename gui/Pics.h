// The picture registry: every picture and image font the program draws comes
// from the embedded resources and is held in one of the module variables
// below, which drawing code everywhere reads. Most pictures are not decoded
// at start-up: their variable holds a placeholder (TUnloadedImage) until the
// first TPics::DrawImage / DrawImageRect / forceImageLoad on that variable
// replaces it with the real image. Device pictures come in three styles
// (0 Classic, 1 Modern, 2 Simple); the current-style variables (PicsWire ...
// PicsSpeaker, PicsDevice) hold the selected one.
//
// Load failures never stop the program: the loaders return a substitute
// (a translucent red picture of a fixed size) and queue a message, which the
// application log prints before its next line (TLog::takeQueuedErrors =
// TPics::takeLogQueue).
#pragma once

#include "gui/ImageRect.h"
#include "platform/Image.h"
#include "platform/ImageFont.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A picture that is not loaded yet. As an image it is empty (0 x 0, no
// frames), so drawing it through the plain drawing layer shows nothing; the
// registry's drawing functions load it first.
class TUnloadedImage : public TImage {
public:
    std::string path;
    int Flags = IMG_DEFAULT;
    int Size = -1;       // carried to the loaders, which ignore it
    int cellWidth = -1;  // the four cell fields are -1 when the picture is not cut into cells
    int cellHeight = -1;
    int cellCount = -1;
    int startCell = -1;
    int centered = 0;    // 1: the handle goes to the middle of a cell

    static std::shared_ptr<TUnloadedImage> make(const std::string& path, int flags, int size, int centered);
};

class TSkin;

// ---- module variables -------------------------------------------------------

// Image fonts of font.ttf at 24, 16, 13 and 8 pixels, smooth; null (the
// built-in font) when the font cannot be loaded.
extern TImageFontPtr PicsFont24, PicsFont16, PicsFont13, PicsFont8;

// Interface pictures.
extern TImageRectPtr PicsScreenBorder; // view border, start panel (8 x 8 cells)
extern TImagePtr PicsMode;             // edit-mode cursor icons, 8 cells of 20 x 20, centred (placeholder)
extern TImagePtr PicsPof;              // start picture, centred (placeholder)
extern TImagePtr PicsControl;          // first-start picture, centred (placeholder)
extern TImagePtr PicsTabber;           // tab strip background (placeholder)
extern TImageRectPtr PicsTab, PicsTabOn, PicsTabHover; // tabs (7 x 7 cells)
extern TImagePtr PicsFs;               // corner logo, centred (loaded at once)
extern TImageRectPtr PicsHint;         // hint box (10 x 10 cells)
extern TImagePtr PicsTb;               // toolbar background; its height is the toolbar's (loaded at once)
extern TImagePtr PicsItem;             // toolbar item frames, 9 cells of 28 x 28 (placeholder)
extern TImagePtr PicsNotify;           // notice window background (placeholder)
extern TImagePtr PicsMsgKind;          // notice kinds, 3 cells of 94 x 114 (placeholder)
extern TImagePtr PicsMenuIcons;        // 56 frames, all null: every menu icon is empty
extern TImagePtr PicsTabClose;         // tab close box, 3 cells of 10 x 10
extern TImagePtr PicsStartTool;        // start panel picture (placeholder)
extern TImagePtr PicsFileType;         // file kind icons, 2 cells of 16 x 16
extern TImagePtr PicsLuaEdit;          // script editor buttons, 6 cells of 20 x 20

// Device pictures of the current style (the drawing of devices, nets and
// diodes reads only these).
extern TImagePtr PicsWire;        // 3 cells of 5 x 5: start cap, middle, end cap; centred
extern TImagePtr PicsMark;        // junction dot, centred
extern TImagePtr PicsSwitch;      // 14 cells of 40 x 40, centred
extern TImagePtr PicsLed;         // 4 cells of 40 x 40, centred
extern TImageRectPtr PicsDevice;  // device body (20 x 20 cells)
extern TImagePtr PicsConnections; // pin symbols, 5 cells of 20 x 20, centred
extern TImagePtr PicsDigital;     // digit display, 8 cells of 100 x 160, centred
extern TImagePtr PicsDiode;       // masked, centred
extern TImagePtr PicsShift;       // 4 cells of 21 x 21
extern TImagePtr PicsSpeaker;     // 2 cells of 40 x 40, centred

// Every style's variant of each device picture, index = style. Each array
// keeps its own entry: a placeholder copied into a current variable is
// resolved there only, so after the next selectSkin it is decoded again.
struct TPicsDeviceStyles {
    std::array<TImagePtr, 3> Wire, Mark, Switch, Led, Connections, Digital, Diode, Shift, Speaker;
    std::array<TImageRectPtr, 3> Device;
};
extern TPicsDeviceStyles PicsDeviceStyles;

// Load-failure messages in order of arrival.
extern std::vector<std::string> PicsLogQueue;
// The drawing colour saved by TPics::setWireColor.
struct TPicsSavedColor {
    int r = 255, g = 255, b = 255;
};
extern TPicsSavedColor PicsSavedColor;

// ---- the registry -------------------------------------------------------------

class TPics {
public:
    static constexpr int skinsAvailable = 3; // device picture styles
    static constexpr int defaultSkin = 1;    // Modern; taken for any style outside 0..2

    // Loads every picture and font from folder ("incbin::res" in the program):
    // keeps folder as the resource folder, empties the queue, sets the
    // default image flags to filtered, loads the interface pictures, the
    // fonts and the device pictures of the three styles, selects style 0,
    // then makes the built-in widget skin GuiDefaultSkin (guiSkinLoader
    // instead, when set). Returns 0.
    static int Load(const std::string& folder);
    // The folder of the program's resources: the one the pictures were last
    // loaded from, the embedded resources ("incbin::res") before that. Parts
    // with resources of their own (the script editor's syntax libraries)
    // read them from there.
    static const std::string& resourceFolder();
    // Makes style the current device picture style; a style outside 0..2
    // means defaultSkin. Returns the style selected.
    static int selectSkin(int style);
    static int currentSkin();

    // Sets the drawing colour for a net: (10, 10, 180) on, (10, 10, 10) off;
    // marked: (50, 50, 200) on, (50, 50, 50) off; tinted multiplies each
    // channel by the current colour / 255 (truncated). The current colour is
    // saved first. Alpha is not touched.
    static int setWireColor(int on, int marked, int tinted);
    // Sets the colour saved by setWireColor again.
    static int restoreColor();

    // Loaders with the registry's failure handling: a substitute and a queued
    // message, never null for sensible arguments. size is ignored.
    static TImagePtr LoadImage(const std::string& path, int flags = IMG_DEFAULT, int size = -1);
    // Null only when the cells asked for cannot make a picture at all
    // (sizes below 1 or beyond the image caps); the message is queued anyway.
    static TImagePtr LoadAnimImage(const std::string& path, int cellWidth, int cellHeight, int first, int count,
                                   int flags = IMG_DEFAULT, int size = -1);
    static TImageRectPtr LoadImageRect(const std::string& path, int flags = IMG_DEFAULT);
    // Null (the built-in font) on failure, with a queued message.
    static TImageFontPtr LoadImageFont(const std::string& path, int size, int style);

    // Placeholders.
    static TImagePtr fast_LoadImage(const std::string& path, int flags, int size, int centered);
    static TImagePtr fast_LoadAnimImage(const std::string& path, int cellWidth, int cellHeight, int first,
                                        int count, int flags, int size, int centered);
    // Loads what a placeholder describes (with the failure handling above)
    // and centres its handle when the placeholder says so.
    static TImagePtr _getRightImage(const TUnloadedImage& placeholder);

    // Drawing and sizing through a variable that may hold a placeholder: the
    // variable is replaced by the loaded image first. A null variable or
    // frame draws nothing. Return 0.
    static int forceImageLoad(TImagePtr& image);
    static int DrawImage(TImagePtr& image, float x, float y, int frame = 0);
    static int DrawImageRect(TImagePtr& image, float x, float y, float w, float h, int frame = 0);

    // The load-error queue.
    static int Log(const std::string& message);
    // Returns the queued messages and empties the queue (for TLog::takeQueuedErrors).
    static std::vector<std::string> takeLogQueue();

    // Where pictures come from: LoadPixmapPNG unless replaced (tests count
    // decodes with it). An empty function restores the PNG reader.
    using TPictureReader = std::function<TPixmapPtr(const std::string& path, std::string* error)>;
    static void SetPictureReader(TPictureReader reader);
    static TPixmapPtr ReadPicture(const std::string& path, std::string* error = nullptr);

    // The built-in widget skin made from folder's pictures (defined with the
    // skin, gui/Skin.cpp); never null, missing pictures get substitutes.
    static std::shared_ptr<TSkin> loadGuiSkin(const std::string& folder);

    // A replacement of the built-in widget skin's making, Load's last step
    // (tests); called with the resource folder.
    static std::function<void(const std::string& folder)> guiSkinLoader;
};
