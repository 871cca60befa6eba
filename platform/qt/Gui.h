// The GUI toolkit of the program: windows, gadgets, menus, requesters and the
// clipboard, over Qt 6 Widgets (Qt stays inside the .cpp files). Everything
// the user does arrives as events in the queue of platform/Events.h: Qt's
// handlers only emit events there, and the program handles them when it takes
// them out with WaitEvent.
//
// Texts given to gadgets and menus may hold "{{key}}" parts; they are shown
// resolved through the localisation engine and are resolved again for every
// open window and menu when the language changes.
#pragma once
#include "platform/Events.h"
#include "platform/ImageFont.h"
#include "platform/Pixmap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// ---- start ------------------------------------------------------------------

// Creates the Qt application when there is none yet (asking Qt for xcb when a
// DISPLAY is set and no platform was chosen), installs the event pump, the
// hot-key filter and the language listener. Safe to call more than once.
void InitGui(int& argc, char** argv);
// The same for a program or test that created its QApplication itself.
void InitGui();
bool GuiActive();
// Frees every window (before the Qt application ends).
void ShutdownGui();
void SetAppTitle(const std::string& title);
std::string AppTitle();
int DesktopWidth();
int DesktopHeight();
// Neither exists on this platform.
bool TaskbarProgressAvailable();
bool TouchInputAvailable();
// Hands a URL or a path to the desktop (browser, file viewer). False when
// nothing could be started.
bool OpenURL(const std::string& url);

// ---- gadgets ----------------------------------------------------------------

enum TGadgetClass {
    GADGET_WINDOW = 1, GADGET_PANEL, GADGET_BUTTON, GADGET_LABEL, GADGET_TEXTFIELD, GADGET_TEXTAREA,
    GADGET_COMBOBOX, GADGET_LISTBOX, GADGET_SLIDER, GADGET_PROGBAR, GADGET_HYPERLINK, GADGET_SPLITTER,
    GADGET_HTMLVIEW, GADGET_CANVAS
};

enum TWindowStyle {
    WINDOW_TITLEBAR = 1, WINDOW_RESIZABLE = 2, WINDOW_MENU = 4, WINDOW_TOOL = 16, WINDOW_CLIENTCOORDS = 32,
    WINDOW_HIDDEN = 64, WINDOW_CENTER = 128, WINDOW_ACCEPTFILES = 256,
    WINDOW_DEFAULT = WINDOW_TITLEBAR | WINDOW_RESIZABLE | WINDOW_MENU
};
enum TPanelStyle { PANEL_BORDER = 1, PANEL_ACTIVE = 2, PANEL_RAISED = 4 };   // ACTIVE: reports mouse presses
enum TButtonStyle { BUTTON_PUSH = 0, BUTTON_CHECKBOX = 2, BUTTON_RADIO = 3, BUTTON_OK = 4, BUTTON_CANCEL = 5 };
enum TLabelStyle { LABEL_LEFT = 0, LABEL_FRAME = 1, LABEL_SUNKENFRAME = 2, LABEL_RIGHT = 8, LABEL_CENTER = 16 };
enum TTextStyle { TEXTFIELD_PASSWORD = 1, TEXTAREA_WORDWRAP = 2, TEXTAREA_READONLY = 4 };
enum TComboStyle { COMBOBOX_EDITABLE = 1 };
enum TSliderStyle { SLIDER_HORIZONTAL = 1, SLIDER_VERTICAL = 2, SLIDER_SCROLLBAR = 0, SLIDER_TRACKBAR = 4, SLIDER_STEPPER = 8 };
enum TSplitterStyle { SPLIT_VERTICAL = 0, SPLIT_HORIZONTAL = 1 };   // VERTICAL: panes side by side
// Which parent edges a gadget keeps its distance to when the parent resizes.
// Left and right together stretch it; neither keeps it centred.
enum TLayoutEdge { LAYOUT_LEFT = 1, LAYOUT_RIGHT = 2, LAYOUT_TOP = 4, LAYOUT_BOTTOM = 8, LAYOUT_ALL = 15 };
// Font styles of gadgets: FONT_BOLD (1) and FONT_ITALIC (2) are the same bits
// as the image fonts' (platform/ImageFont.h), so both headers go together.
constexpr int FONT_UNDERLINE = 4, FONT_STRIKETHROUGH = 8;
// DEFAULT: selected when added. LITERAL: the text and tip are shown as written,
// without resolving "{{key}}" parts (names that come from files, not from the program).
enum TItemFlag { GADGETITEM_NORMAL = 0, GADGETITEM_DEFAULT = 1, GADGETITEM_LITERAL = 2 };
// Mouse pointer shapes.
enum TPointer {
    POINTER_DEFAULT = 0, POINTER_ARROW = 1, POINTER_IBEAM = 2, POINTER_WAIT = 3, POINTER_CROSS = 4,
    POINTER_UPARROW = 5, POINTER_SIZENWSE = 6, POINTER_SIZENESW = 7, POINTER_SIZEWE = 8, POINTER_SIZENS = 9,
    POINTER_SIZEALL = 10, POINTER_NO = 11, POINTER_HAND = 12, POINTER_APPSTARTING = 13, POINTER_HELP = 14
};

class TIconStrip;
using TIconStripPtr = std::shared_ptr<TIconStrip>;
class TMenuItem;
using TMenuItemPtr = std::shared_ptr<TMenuItem>;
class TGadget;
using TGadgetPtr = std::shared_ptr<TGadget>;

// A row of square icons cut from one image (each icon as wide as the image is high).
class TIconStrip : public TGuiObject {
public:
    // From RGBA bytes (width * 4 per row).
    static TIconStripPtr Create(const uint8_t* rgba, int width, int height);
    // From a PNG file on disk or embedded; null when it cannot be read.
    static TIconStripPtr Load(const std::string& path);
    ~TIconStrip() override;
    int Count() const;
    int IconSize() const;
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// A gadget made by one of the Create functions below. A class of the program
// may derive from it (a gadget drawn by the program itself): such an object
// has no native widget, its GadgetClass() is 0 and the operations below do
// nothing for it, but it can be the source of events.
class TGadget : public TGuiObject {
public:
    TGadget();
    ~TGadget() override;
    int GadgetClass() const;
    TGadgetPtr Parent() const;
    std::vector<TGadgetPtr> Children() const;
    // Frees the native widget and every child; the object stays, inert.
    void Free();
    bool Freed() const;

    void SetShape(int x, int y, int w, int h);
    int X() const;
    int Y() const;
    int Width() const;
    int Height() const;
    int ClientWidth() const;
    int ClientHeight() const;
    void SetLayout(int edges);

    void Show();
    void Hide();
    bool Hidden() const;   // hidden itself or through a parent
    // A disabled gadget takes no input, nor do its children. A disabled window
    // blocks input to its own content (client area, menu bar, close box, drops)
    // but not to the windows it owns: a dialog or tool window above a blocked
    // main window stays usable.
    void Enable();
    void Disable();
    void SetEnabled(bool on);
    bool Enabled() const;  // as the last Enable/Disable recorded it
    // Windows: raise and activate; other gadgets: take the keyboard focus.
    void Activate();
    bool HasFocus() const;
    void Redraw();

    // Title of a window or group panel, caption of buttons and labels, content of fields.
    void SetText(const std::string& text);
    std::string Text() const;
    void SetTooltip(const std::string& text);
    std::string Tooltip() const;
    void SetFont(int sizePt, int style = 0, bool monospaced = false);
    void SetTextColor(int r, int g, int b);
    void SetColor(int r, int g, int b);   // background
    void SetPointer(int shape);
    void SetAlpha(float alpha);           // windows

    // Check boxes and radio buttons.
    void SetButtonState(bool checked);
    bool ButtonState() const;

    // Windows.
    void SetMinSize(int clientW, int clientH);
    void Maximize();
    void Minimize();
    void Restore();
    bool Maximized() const;
    bool Minimized() const;
    void SetIcon(const uint8_t* rgba, int width, int height);
    // Width of the window's icon in pixels (0: none set).
    int IconWidth() const;
    TMenuItemPtr WindowMenu();
    void UpdateWindowMenu();

    // Combo and list boxes. Item texts may hold keys; tips show as tooltips.
    int AddItem(const std::string& text, int flags = 0, int icon = -1, const std::string& tip = "",
                TGuiObjectPtr extra = nullptr);
    void InsertItem(int index, const std::string& text, int flags = 0, int icon = -1, const std::string& tip = "",
                    TGuiObjectPtr extra = nullptr);
    void ModifyItem(int index, const std::string& text, int flags = 0, int icon = -1, const std::string& tip = "",
                    TGuiObjectPtr extra = nullptr);
    void RemoveItem(int index);
    void ClearItems();
    int CountItems() const;
    void SelectItem(int index);   // -1 clears the selection
    int SelectedItem() const;     // -1 when none
    std::string ItemText(int index) const;
    std::string ItemTip(int index) const;
    // The text as shown: keys resolved in the current language unless the row is LITERAL.
    std::string ItemShownText(int index) const;
    // The flags a row keeps (GADGETITEM_LITERAL); 0 for an index outside the rows.
    int ItemFlags(int index) const;
    int ItemIcon(int index) const;   // -1 when none
    TGuiObjectPtr ItemExtra(int index) const;
    void SetIconStrip(const TIconStripPtr& strip);

    // Sliders (scroll bars take a visible part of a total), progress bars.
    void SetSliderRange(int low, int high);
    void SetSliderValue(int value);
    int SliderValue() const;
    void SetProgress(float fraction);
    float Progress() const;

    // Text areas.
    void AddText(const std::string& text);
    // Appends text in a colour and style (FONT_*), with CR LF after it when newLine.
    void AddStyledText(const std::string& text, int r, int g, int b, int style, bool newLine);
    void SetReadOnly(bool on);
    void SelectAllText();
    void CopyText();
    void CutText();
    void PasteText();
    int SelectionLength() const;
    void ScrollToEnd();
    // The text of line (block) index and the colour and style (FONT_*) of its
    // first character; false when there is no such line.
    bool StyledLine(int index, std::string& text, int& r, int& g, int& b, int& style) const;
    // Puts the caret at the start of the last line and scrolls it into view.
    void CaretToLastLine();
    // Removes the first count lines (all of them when there are fewer).
    void RemoveLeadingLines(int count);

    // Hyperlinks: the address opened on a click (the text shows as the link).
    void SetURL(const std::string& url);
    std::string URL() const;

    // Splitters: the two panes are panels.
    TGadgetPtr SplitterPanel(int index);
    void SetSplitterPosition(int pixels);
    int SplitterPosition() const;
    // Thickness of the divider between the panes.
    void SetSplitterHandleWidth(int pixels);
    int SplitterHandleWidth() const;

    // HTML views.
    void HtmlViewGo(const std::string& pathOrUrl);
    std::string HtmlViewSource() const;

    // Canvases: Flip copies the back buffer (RGBA bytes, stride bytes per row)
    // to the screen. Paint events are emitted only for exposes the program
    // did not cause itself, never for a Flip.
    void Flip(const uint8_t* rgba, int width, int height, int stride);
    int FlipCount() const;

    // Free slot for the program.
    TGuiObjectPtr extra;

    struct Impl;
    std::unique_ptr<Impl> impl;
};

// With WINDOW_CLIENTCOORDS, w and h are the client area's size; without it
// they include the menu bar (the window manager's frame is never counted).
// A parent makes the window stay above it; WINDOW_CENTER centres it on the
// parent (or the screen). Windows live until Free(), even when the program
// keeps no reference.
TGadgetPtr CreateWindow(const std::string& title, int x, int y, int w, int h, const TGadgetPtr& parent = nullptr,
                        int style = WINDOW_DEFAULT);
TGadgetPtr CreatePanel(int x, int y, int w, int h, const TGadgetPtr& parent, int style = 0);
// A panel framed with a title (SetText changes it). Its client area is the
// inside of the frame below the title, so children are placed from (0, 0) there.
TGadgetPtr CreateGroupPanel(const std::string& title, int x, int y, int w, int h, const TGadgetPtr& parent);
TGadgetPtr CreateButton(const std::string& text, int x, int y, int w, int h, const TGadgetPtr& parent,
                        int style = BUTTON_PUSH);
TGadgetPtr CreateLabel(const std::string& text, int x, int y, int w, int h, const TGadgetPtr& parent, int style = 0);
TGadgetPtr CreateTextField(int x, int y, int w, int h, const TGadgetPtr& parent, int style = 0);
TGadgetPtr CreateTextArea(int x, int y, int w, int h, const TGadgetPtr& parent, int style = 0);
TGadgetPtr CreateComboBox(int x, int y, int w, int h, const TGadgetPtr& parent, int style = 0);
TGadgetPtr CreateListBox(int x, int y, int w, int h, const TGadgetPtr& parent, int style = 0);
TGadgetPtr CreateSlider(int x, int y, int w, int h, const TGadgetPtr& parent, int style = SLIDER_HORIZONTAL);
TGadgetPtr CreateProgBar(int x, int y, int w, int h, const TGadgetPtr& parent, int style = 0);
TGadgetPtr CreateHyperlink(const std::string& url, int x, int y, int w, int h, const TGadgetPtr& parent,
                           int style = LABEL_LEFT, const std::string& text = "");
TGadgetPtr CreateSplitter(int x, int y, int w, int h, const TGadgetPtr& parent, int style = SPLIT_VERTICAL);
TGadgetPtr CreateHTMLView(int x, int y, int w, int h, const TGadgetPtr& parent, int style = 0);
TGadgetPtr CreateCanvas(int x, int y, int w, int h, const TGadgetPtr& parent, int style = 0);

// Keys of a small modal window, as in a system message box: Escape anywhere
// in window emits its close event and, with ok, Return emits ok's action
// (even while a canvas in it has the focus). They are window hot keys (before
// any program-wide one); ReleaseDialogKeys removes them again.
void BindDialogKeys(const TGadgetPtr& window, const TGadgetPtr& ok = nullptr);
void ReleaseDialogKeys(const TGadgetPtr& window);

// The title the window system shows for a window: the title the program
// set, plus whatever the toolkit appends to it (an application display name,
// when one was set, which the program does not do).
std::string WindowSystemTitle(const TGadgetPtr& window);

// Every window that is not freed, in creation order.
std::vector<TGadgetPtr> OpenWindows();
// The gadget with the keyboard focus, or null.
TGadgetPtr FocusedGadget();
// The program-wide pointer shape (POINTER_DEFAULT restores the normal one).
void SetPointer(int shape);
// The mouse pointer's position on the screen; false without a display.
bool CursorScreenPosition(int& x, int& y);

// ---- menus ------------------------------------------------------------------

class TMenuItem : public TGuiObject {
public:
    TMenuItem();
    ~TMenuItem() override;
    int tag = 0;
    TGuiObjectPtr extra;
    TGuiObjectPtr context;

    void SetText(const std::string& text);
    std::string Text() const;
    void Check();
    void Uncheck();
    bool Checked() const;
    void Enable();
    void Disable();
    bool Enabled() const;
    void SetHotKey(int key, int mods);
    // The key the item shows, as "Ctrl+Alt+C" or "F12"; "" when none.
    std::string HotKeyText() const;
    void SetIcon(const TIconStripPtr& strip, int index);
    bool HasIcon() const;
    TMenuItemPtr Parent() const;
    std::vector<TMenuItemPtr> Children() const;
    bool IsSeparator() const;
    // Removes the item (and its children) from its menu.
    void Free();

    struct Impl;
    std::unique_ptr<Impl> impl;
};

// An item of the parent menu (a window's WindowMenu(), another item, or null
// for the root of a pop-up menu). An empty text makes a separator. Choosing
// the item emits EVENT_MENUACTION with the item as source and the tag as data.
TMenuItemPtr CreateMenu(const std::string& text, int tag, const TMenuItemPtr& parent, int hotKey = 0, int mods = 0);
// Shows a pop-up menu at (x, y) in the window's client area (at the mouse
// when x or y is negative) and returns when it closes; the choice arrives
// afterwards as a queued EVENT_MENUACTION. Returns the chosen item or null.
TMenuItemPtr PopupWindowMenu(const TGadgetPtr& window, const TMenuItemPtr& menu, int x = -1, int y = -1);

// ---- system dialogs ---------------------------------------------------------

// Every system dialog goes through this interface; tests install scripted answers.
class TSystemDialogs {
public:
    virtual ~TSystemDialogs() = default;
    // filter: "Board files:qvx2,qvx;All files:*". "" when cancelled.
    virtual std::string RequestFile(const std::string& title, const std::string& filter, bool save,
                                    const std::string& initialPath) = 0;
    virtual std::string RequestDir(const std::string& title, const std::string& initialPath) = 0;
    // false when cancelled; r, g, b hold the start colour and receive the choice.
    virtual bool RequestColor(int& r, int& g, int& b) = 0;
    // Yes/no: 1 yes, 0 no. A serious question is a warning whose default
    // answer (Return) is No.
    virtual int Confirm(const std::string& text, bool serious) = 0;
    // Yes/no/cancel: 1 yes, 0 no, -1 cancel. title names what is asked
    // about ("": the program's title).
    virtual int Proceed(const std::string& text, bool serious, const std::string& title) = 0;
    // The system's message box.
    virtual void Notify(const std::string& text, bool serious) = 0;
};
// Null restores the native dialogs.
void SetSystemDialogs(std::shared_ptr<TSystemDialogs> dialogs);
std::shared_ptr<TSystemDialogs> SystemDialogs();
// These resolve keys in their texts, run the idle hook and call the installed
// dialogs, each inside a modal loop (platform/Events.h). Once the program has
// been asked from outside to end (platform/EndSignals.h) they answer as
// cancelled ("", false, No, Cancel) without asking, and a dialog open when the
// request comes is closed and counts as cancelled too.
std::string RequestFile(const std::string& title, const std::string& filter = "", bool save = false,
                        const std::string& initialPath = "");
// A file requester with the initial path "" starts in the folder of the file
// last chosen in one (SetRequestFolder gives the first; "" at first).
void SetRequestFolder(const std::string& folder);
std::string RequestFolder();
std::string RequestDir(const std::string& title, const std::string& initialPath = "");
bool RequestColor(int& r, int& g, int& b);
int Confirm(const std::string& text, bool serious = false);
// The window title is "<title> - <program title>" when title (shown as it
// stands, no keys resolved) is not empty.
int Proceed(const std::string& text, bool serious = false, const std::string& title = "");
void Notify(const std::string& text, bool serious = false);
// A menu text without its mnemonic marks, for titles and tooltips: "Save &as..."
// -> "Save as...", "&&" -> "&".
std::string StripMnemonics(const std::string& text);
// "Board files:qvx2,qvx;All files:*" -> "Board files (*.qvx2 *.qvx);;All files (*)".
std::string FileFilterToQt(const std::string& filter);
// The extension a save requester adds to a name without one when the filter
// part at index is chosen: its first extension; for a part without one
// ("All files:*") or an index outside the filter, the first extension of the
// whole filter; "" when the filter has none.
std::string FilterDefaultSuffix(const std::string& filter, int index);

// ---- clipboard --------------------------------------------------------------

void SetClipboardText(const std::string& text);
std::string ClipboardText();
bool ClipboardHasText();
void SetClipboardImage(const uint8_t* rgba, int width, int height);
// Puts a picture (any pixmap format) on the clipboard: 1, or 0 with a log
// line when there is no clipboard or the pixmap is not a valid picture.
int ClipboardWritePixmap(const TPixmap* pixmap);
// Puts files on the clipboard as a file list (text/uri-list).
void SetClipboardFiles(const std::vector<std::string>& paths);
// Puts one file on the clipboard both as a file list and as image/png data
// (the PNG bytes given). False, with a log line, when there is no clipboard
// or nothing to offer.
bool SetClipboardFileAndPng(const std::string& path, const std::vector<uint8_t>& png);
std::vector<std::string> ClipboardFiles();

// ---- keys -------------------------------------------------------------------

// The virtual-key code (platform/KeyCodes.h) of a Qt key (Qt::Key value),
// with the keypad flag and the native scan code telling left and right
// modifier keys apart (0 when unknown: left). 0 when the key has no code.
int VirtualKeyOf(int qtKey, bool keypad, uint32_t nativeScanCode);
// The Qt key of a virtual-key code (for menu accelerators); 0 when none.
int QtKeyOfVirtualKey(int vk);
