// The IC definition tool: its window and gadgets, the pin places, the events
// of its gadgets and pop-up menu, and Try and Save.
#include "tools/ICTool.h"

#include "circuit/Device.h"
#include "circuit/LoadedDraft.h"
#include "platform/DebugLog.h"
#include "platform/FileNames.h"
#include "platform/FileSystem.h"
#include "platform/KeyCodes.h"
#include "platform/LiveContexts.h"
#include "platform/Localization.h"
#include "platform/TextHelpers.h"
#include "platform/qt/Gui.h"
#include "platform/qt/RasterGraphics.h"
#include "tools/ICGeneration.h"
#include "tools/ToolHost.h"

#include <algorithm>

namespace {

// The tools alive now: a place handed to a board as a context pointer is
// only used when it belongs to one of them.
TLiveContexts<TICTool>& liveTools()
{
    // Made on the first call and kept for the whole run; each tool adds itself in its constructor
    // and removes itself in its destructor, so the list holds only tools that still exist.
    static TLiveContexts<TICTool> tools;
    return tools;
}

// A pop-up menu item's carrier of the place it was made for.
class TPlaceItem : public TGuiObject {
public:
    // Holds a raw place pointer; OnEvent only uses it after checking it against menuPlace_, the
    // place of the menu opened last.
    explicit TPlaceItem(TConPlace* p) : place(p) {}
    TConPlace* place;
};

// Rows of the category box: text key and icon of the category strip.
struct TKatRow {
    const char* key;
    int icon;
};
// A row's position is the index cbKat reports and katRow stores, so defaultKatRow 9 selects the
// tenth entry, {"kat_udic", 7}.
constexpr TKatRow kKatRows[] = {{"kat_emitter", 1}, {"kat_fb", 2},       {"kat_fbsound", 18}, {"kat_logic", 3},
                                {"kat_adder", 4},   {"kat_ram", 5},      {"kat_decoder", 12}, {"kat_counter", 6},
                                {"kat_io", 19},     {"kat_udic", 7},     {"kat_exic", 8}};
// cbIcon gets rows "Icon 0" to "Icon 20", row i showing strip icon i - 1; iconRow stores the row
// index.
constexpr int kIconRows = 21;

} // namespace

// ---- places ---------------------------------------------------------------------------

void TConPlace::setInputCallback(const TWireComplexPtr& net, int x, int y)
{
    // Marks the place as an input, keeps the net and the tile it was picked at, then rebuilds the
    // preview so the new pin appears at once.
    conTypeOutput = 0;
    conWire = net;
    conX = x;
    conY = y;
    updateGadgets();
}

void TConPlace::setOutputCallback(const TWireComplexPtr& net, int x, int y)
{
    // Same as the input case, with the place marked as an output.
    conTypeOutput = 1;
    conWire = net;
    conX = x;
    conY = y;
    updateGadgets();
}

void TConPlace::updateGadgets()
{
    // ic is set by the tool's constructor; a place without an owner rebuilds nothing.
    if (ic) ic->rebuild();
}

void TConPlace::defineAsInput(const TBoardEnginePtr& board)
{
    // The board gets this place as its context pointer and later hands it back to connectCallback;
    // with a null board nothing starts.
    if (board) board->startICMode(0, &TConPlace::connectCallback, this);
}

void TConPlace::defineAsOutput(const TBoardEnginePtr& board)
{
    if (board) board->startICMode(1, &TConPlace::connectCallback, this);
}

void TConPlace::reDefine(const TBoardEnginePtr& board)
{
    // Keeps the place's current direction and only waits for a new net.
    if (conTypeOutput == 0) defineAsInput(board);
    else defineAsOutput(board);
}

TWireComplex* TConPlace::boundOn(TBoardEngine* board) const
{
    // A net marked notValid, a missing net or a missing board counts as unbound; otherwise the net
    // must also be listed on this board, so a net from another board gives null here.
    if (!conWire || conWire->notValid || !board) return nullptr;
    return board->getWireIdx(conWire.get()) >= 0 ? conWire.get() : nullptr;
}

void TConPlace::connectCallback(int typeOutput, const TWireComplexPtr& net, void* context, int x, int y)
{
    // The context is only dereferenced after it matches, by address, a place of a tool still in
    // liveTools(); a context that matches nothing is dropped. The caption place is not searched,
    // so it never gets a net this way.
    if (!context) return;
    for (TICTool* tool : liveTools().all()) {
        for (int s = 0; s < 4; ++s) {
            // The array of pointers is in side-number order (left, right, top, bottom), the same
            // order as side().
            auto* arrays = std::array<std::array<TConPlace, TICTool::placesPerSide>*, 4>{
                &tool->leftPlaces, &tool->rightPlaces, &tool->topPlaces, &tool->bottomPlaces}[size_t(s)];
            for (TConPlace& p : *arrays) {
                if (&p != context) continue;
                if (typeOutput == 0) p.setInputCallback(net, x, y);
                else p.setOutputCallback(net, x, y);
                // Each place has its own address, so the first match is the only one.
                return;
            }
        }
    }
}

// ---- tool --------------------------------------------------------------------------------

TICTool::TICTool()
{
    // Each of the 80 places and the caption point back to this tool before it is listed, so
    // connectCallback and updateGadgets reach a fully set-up owner.
    for (int s = 0; s < 4; ++s)
        for (TConPlace& p : side(s)) p.ic = this;
    icCaption.ic = this;
    liveTools().add(this);
}

TICTool::~TICTool()
{
    // Window, hook and timer go first; only then does the tool leave the live list.
    Destroy();
    liveTools().remove(this);
}

std::shared_ptr<TICTool> TICTool::Create(const TGadgetPtr& parent, TToolHost* app)
{
    auto tool = std::make_shared<TICTool>();
    // generate fails only when a parent is given and its window cannot be made; the tool is then
    // dropped and null returned.
    if (!tool->generate(parent, app)) return nullptr;
    return tool;
}

std::array<TConPlace, TICTool::placesPerSide>& TICTool::side(int s)
{
    switch (s) {
    case sideLeft: return leftPlaces;
    case sideRight: return rightPlaces;
    case sideTop: return topPlaces;
    default: return bottomPlaces;
    }
}

TBoardEnginePtr TICTool::board() const { return app ? app->hostBoard() : nullptr; }

int TICTool::generate(const TGadgetPtr& parent, TToolHost* host)
{
    Parent = parent;
    app = host;
    // The preview type and the device that shows it; rebuild refills both from the places each
    // time.
    myDraft = TEmptyDraft::Create();
    myDevice = TDevice::Create(myDraft, 0, 0, 0);
    canMoveX = canMoveY = 0;
    canScaleX = canScaleY = 1;
    Active = 0;
    // Without a parent no gadgets are made; the field values are still kept and rebuild still
    // fills the preview type.
    if (parent) {
        Window = CreateWindow("{{ic_windowname}}", 0, 0, 300, 500, parent,
                              WINDOW_TITLEBAR | WINDOW_RESIZABLE | WINDOW_TOOL | WINDOW_CLIENTCOORDS | WINDOW_HIDDEN |
                                  WINDOW_CENTER);
        if (!Window) {
            DebugLog("IC tool: cannot create its window");
            return 0;
        }
        Window->SetMinSize(250, 380);
        const int cw = Window->ClientWidth(), ch = Window->ClientHeight();
        const char* labels[] = {"{{ic_title}}", "{{ic_description}}", "{{ic_author}}", "{{ic_kat}}",
                                "{{ic_icon}}",  "{{ic_width}}",       "{{ic_height}}", "{{ic_color}}"};
        // One label per field, 30 pixels apart, matching the rows of the gadgets made next.
        for (int i = 0; i < 8; ++i) CreateLabel(labels[i], 2, 2 + 30 * i, 80, 18, Window)->SetLayout(LAYOUT_LEFT | LAYOUT_TOP);
        auto stretch = [](const TGadgetPtr& g) { g->SetLayout(LAYOUT_LEFT | LAYOUT_RIGHT | LAYOUT_TOP); };
        txtTitle = CreateTextField(82, 2, cw - 84, 24, Window);
        txtDesc = CreateTextField(82, 32, cw - 84, 24, Window);
        txtAuthor = CreateTextField(82, 62, cw - 84, 24, Window);
        cbKat = CreateComboBox(82, 90, cw - 84, 30, Window);
        cbIcon = CreateComboBox(82, 120, cw - 84, 30, Window);
        // These widen and narrow with the window's width.
        for (const auto& g : {txtTitle, txtDesc, txtAuthor, cbKat, cbIcon}) stretch(g);
        // The icon strip is optional; when it cannot be loaded the combo boxes work without icons.
        if (auto icons = TIconStrip::Load("incbin::res/kats.png")) {
            cbKat->SetIconStrip(icons);
            cbIcon->SetIconStrip(icons);
        }
        // Item text and tooltip are localization keys built from the row key, e.g. "kat_io" gives
        // "{{kat_io}}" and "{{kat_io_dsc}}".
        for (const auto& row : kKatRows)
            cbKat->AddItem(std::string("{{") + row.key + "}}", 0, row.icon, std::string("{{") + row.key + "_dsc}}");
        for (int i = 0; i < kIconRows; ++i) cbIcon->AddItem("Icon " + std::to_string(i), GADGETITEM_LITERAL, i - 1);
        sldWidth = CreateSlider(82, 150, cw - 102, 26, Window, SLIDER_HORIZONTAL | SLIDER_TRACKBAR);
        lblWidth = CreateLabel("3", cw - 20, 151, 18, 18, Window, LABEL_CENTER | LABEL_SUNKENFRAME);
        sldHeight = CreateSlider(82, 180, cw - 102, 26, Window, SLIDER_HORIZONTAL | SLIDER_TRACKBAR);
        lblHeight = CreateLabel("3", cw - 20, 181, 18, 18, Window, LABEL_CENTER | LABEL_SUNKENFRAME);
        for (const auto& s : {sldWidth, sldHeight}) {
            // Slider values 0 to 19 store size minus one: getWidth() adds 1, so the initial value
            // 2 is the size 3 the labels start with.
            s->SetSliderRange(0, 19);
            stretch(s);
        }
        for (const auto& l : {lblWidth, lblHeight}) l->SetLayout(LAYOUT_RIGHT | LAYOUT_TOP);
        panelColor = CreatePanel(cw - 32, 210, 30, 26, Window, PANEL_ACTIVE | PANEL_RAISED);
        panelColor->SetLayout(LAYOUT_RIGHT | LAYOUT_TOP);
        // The canvas fills from y 240 to 46 pixels above the bottom (16 for the horizontal scroll
        // bar, 30 for the buttons), hence ch - 286 = ch - 240 - 46.
        canvas = CreateCanvas(0, 240, cw - 16, ch - 286, Window);
        canvas->SetLayout(LAYOUT_ALL);
        sliderY = CreateSlider(cw - 16, 240, 16, ch - 286, Window, SLIDER_VERTICAL | SLIDER_SCROLLBAR);
        sliderY->SetLayout(LAYOUT_RIGHT | LAYOUT_TOP | LAYOUT_BOTTOM);
        sliderX = CreateSlider(0, ch - 46, cw - 16, 16, Window, SLIDER_HORIZONTAL | SLIDER_SCROLLBAR);
        sliderX->SetLayout(LAYOUT_LEFT | LAYOUT_RIGHT | LAYOUT_BOTTOM);
        // Three buttons, each about a third of the client width, pinned to the bottom edge.
        cmdNew = CreateButton("{{ic_new}}", 2, ch - 28, cw / 3 - 2, 26, Window);
        cmdTry = CreateButton("{{ic_try}}", cw / 3 + 2, ch - 28, cw / 3 - 2, 26, Window);
        cmdSave = CreateButton("{{ic_save}}", (cw / 3) * 2 + 2, ch - 28, cw / 3 - 4, 26, Window);
        cmdNew->SetLayout(LAYOUT_LEFT | LAYOUT_BOTTOM);
        cmdTry->SetLayout(LAYOUT_BOTTOM);
        cmdSave->SetLayout(LAYOUT_RIGHT | LAYOUT_BOTTOM);
        cmdNew->SetTooltip("{{ic_newtip}}");
        // The new gadgets take the stored field values, so a window made later shows what the
        // fields already held.
        showFields();
        // The hook passes window size and move events and scroll-bar events to the tool; Destroy
        // removes it again.
        hookId = AddHook(&TICTool::HookFunc, this);
    }
    rebuild();
    return 1;
}

void TICTool::Destroy()
{
    // Every handle is reset after it is released, so Destroy can run again (the destructor calls
    // it) without freeing twice.
    if (hookId >= 0) RemoveHook(hookId);
    hookId = -1;
    if (timer) StopTimer(timer);
    timer = nullptr;
    if (Window) Window->Free();
    Window = nullptr;
    canvas = nullptr;
    Active = 0;
}

int TICTool::Start()
{
    if (Window) {
        Window->Show();
        cmdTry->SetTooltip("{{ic_trytip}}");
        cmdSave->SetTooltip("{{ic_savetip}}");
        // A 30 ms timer posts paint events to the canvas, which OnEvent answers with Update and
        // Redraw; it is made once per Start and stopped by Close.
        if (!timer && canvas) timer = CreateTimer(30, canvas, TEvent::Create(EVENT_GADGETPAINT, canvas));
    }
    Active = 1;
    // OnEvent counts this down once per event and activates the window when it is at 1: events one
    // and two pass it from 3 to 1, the third activates.
    activateTool = 3;
    return 0;
}

int TICTool::Close()
{
    if (Window) Window->Hide();
    if (timer) StopTimer(timer);
    timer = nullptr;
    Active = 0;
    return 0;
}

void TICTool::updateForLanguage()
{
    // Setting the keys again lets the tooltips pick up the new language.
    if (cmdTry) cmdTry->SetTooltip("{{ic_trytip}}");
    if (cmdSave) cmdSave->SetTooltip("{{ic_savetip}}");
}

void TICTool::setAlpha(int on)
{
    if (!Window) return;
    // The canvas is hidden while the window's alpha changes.
    if (canvas) canvas->Hide();
    Window->SetAlpha(on ? 0.66f : 1.0f);
    if (canvas) canvas->Show();
}

void TICTool::readGadgets()
{
    if (!Window) return;
    title = txtTitle->Text();
    info = txtDesc->Text();
    author = txtAuthor->Text();
    katRow = cbKat->SelectedItem();
    iconRow = cbIcon->SelectedItem();
    // Clamping keeps sizes within 1 to 20, so place indices derived from them stay inside the
    // arrays of 20.
    widthValue = std::clamp(sldWidth->SliderValue(), 0, 19);
    heightValue = std::clamp(sldHeight->SliderValue(), 0, 19);
}

void TICTool::showFields()
{
    if (!Window) return;
    txtTitle->SetText(title);
    txtDesc->SetText(info);
    txtAuthor->SetText(author);
    cbKat->SelectItem(katRow);
    cbIcon->SelectItem(iconRow);
    sldWidth->SetSliderValue(widthValue);
    sldHeight->SetSliderValue(heightValue);
    panelColor->SetColor(colR, colG, colB);
}

void TICTool::setWidth(int n)
{
    // Takes a size, not a slider value: setWidth(25) stores 19 (width 20), setWidth(0) stores 0
    // (width 1).
    widthValue = std::clamp(n, 1, placesPerSide) - 1;
    if (sldWidth) sldWidth->SetSliderValue(widthValue);
}

void TICTool::setHeight(int n)
{
    heightValue = std::clamp(n, 1, placesPerSide) - 1;
    if (sldHeight) sldHeight->SetSliderValue(heightValue);
}

void TICTool::clearConPlaces()
{
    // Clear drops only the net, so captions and directions survive.
    for (int s = 0; s < 4; ++s)
        for (TConPlace& p : side(s)) p.Clear();
}

TConPlace* TICTool::getConPlace(int left, int right, int top, int bottom, int index)
{
    // Indices outside 0 to 19 give null; when several flags are set, the first of left, right,
    // top, bottom wins.
    if (index < 0 || index >= placesPerSide) return nullptr;
    if (left) return &leftPlaces[size_t(index)];
    if (right) return &rightPlaces[size_t(index)];
    if (top) return &topPlaces[size_t(index)];
    if (bottom) return &bottomPlaces[size_t(index)];
    return nullptr;
}

void TICTool::editText(TConPlace* place)
{
    // currentEditText is set after the rebuild and cleared before it in endEditText; typingKey
    // appends to its caption.
    rebuild();
    currentEditText = place;
}

void TICTool::endEditText()
{
    currentEditText = nullptr;
    rebuild();
}

std::vector<std::string> TICTool::_getHintText(const std::string& key)
{
    std::vector<std::string> lines;
    const std::string text = LocalizeString(key);
    size_t start = 0;
    // Splits on "~n": "a~nb" gives {"a", "b"}, text without the marker one line, and a trailing
    // marker a final empty line.
    for (size_t p; (p = text.find("~n", start)) != std::string::npos; start = p + 2) lines.push_back(text.substr(start, p - start));
    lines.push_back(text.substr(start));
    return lines;
}

void TICTool::rebuild()
{
    const int W = getWidth(), H = getHeight();
    if (lblWidth) lblWidth->SetText(std::to_string(W));
    if (lblHeight) lblHeight->SetText(std::to_string(H));
    TBoardEnginePtr b = board();
    // The caption place's text becomes the name of the preview type.
    myDraft->Name = icCaption.cap;
    myDraft->width = W;
    myDraft->Height = H;
    myDraft->input_cap.clear();
    myDraft->input_xpos.clear();
    myDraft->input_ypos.clear();
    myDraft->output_cap.clear();
    myDraft->output_xpos.clear();
    myDraft->output_ypos.clear();
    // Only places bound on the current board become pins; devPos keeps the pin's index within its
    // own list (inputs or outputs), so the preview can find it.
    auto add = [&](TConPlace& p, int s, int i) {
        if (!p.boundOn(b.get())) return;
        int x = 0, y = 0;
        ICPinPosition(W, H, s, i, p.conTypeOutput, x, y);
        auto& caps = p.conTypeOutput ? myDraft->output_cap : myDraft->input_cap;
        p.devPos = int(caps.size());
        caps.push_back(p.cap);
        (p.conTypeOutput ? myDraft->output_xpos : myDraft->input_xpos).push_back(x);
        (p.conTypeOutput ? myDraft->output_ypos : myDraft->input_ypos).push_back(y);
    };
    // A side of length H has H - 1 places in use: H = 3 uses places 0 and 1. Per row the left
    // place comes before the right one, then per column the top before the bottom; places past the
    // size keep their nets but are no pins.
    for (int i = 0; i <= H - 2; ++i) {
        add(leftPlaces[size_t(i)], sideLeft, i);
        add(rightPlaces[size_t(i)], sideRight, i);
    }
    for (int i = 0; i <= W - 2; ++i) {
        add(topPlaces[size_t(i)], sideTop, i);
        add(bottomPlaces[size_t(i)], sideBottom, i);
    }
    myDevice->draft = myDraft;
    // The preview device's pins follow the new pin counts, all unconnected and not inverted.
    myDevice->inputs.assign(myDraft->input_xpos.size(), nullptr);
    myDevice->invertedInputs.assign(myDraft->input_xpos.size(), 0);
    myDevice->outputs.assign(myDraft->output_xpos.size(), nullptr);
    myDevice->invertedOutputs.assign(myDraft->output_xpos.size(), 0);
    // Integer halves: a 3 x 3 IC sits at 1, 1.
    myDevice->xPos = W / 2;
    myDevice->yPos = H / 2;
}

void TICTool::updateOddWires()
{
    // Looks at all 80 places, in use or not, and rebuilds only when a net was actually dropped.
    bool changed = false;
    for (int s = 0; s < 4; ++s)
        for (TConPlace& p : side(s))
            if (p.conWire && p.conWire->notValid) {
                p.Clear();
                changed = true;
            }
    if (changed) rebuild();
}

void TICTool::markBoundNets(TBoardEngine& b)
{
    const int W = getWidth(), H = getHeight();
    std::vector<const TWireComplex*> seen;
    bool changed = false;
    // Invalid nets are dropped on every place; of the places in use, the first to hold a net keeps
    // it and later ones are released. seen spans all four walks, so a net on top place 0 and left
    // place 1 stays only on the top one.
    auto walk = [&](std::array<TConPlace, placesPerSide>& places, int inUse) {
        for (int i = 0; i < placesPerSide; ++i) {
            TConPlace& p = places[size_t(i)];
            if (p.conWire && p.conWire->notValid) {
                p.Clear();
                changed = true;
                continue;
            }
            if (i >= inUse) continue;
            TWireComplex* net = p.boundOn(&b);
            if (!net) continue;
            if (std::find(seen.begin(), seen.end(), net) != seen.end()) {
                p.Clear();
                changed = true;
                continue;
            }
            seen.push_back(net);
            // Output nets are marked blue and input nets yellow, and HIDE is set on each bound
            // net.
            b.markWire(p.conWire, p.conTypeOutput ? TBoardEngine::colorBlue : TBoardEngine::colorYellow);
            net->HIDE = 1;
        }
    };
    walk(topPlaces, W - 1);
    walk(bottomPlaces, W - 1);
    walk(leftPlaces, H - 1);
    walk(rightPlaces, H - 1);
    if (changed) rebuild();
}

bool TICTool::isTried(const std::string& id) const
{
    // A linear search over every id Try produced in this run.
    return std::find(triedIds_.begin(), triedIds_.end(), id) != triedIds_.end();
}

// ---- buttons -------------------------------------------------------------------------

void TICTool::cmdNewAction()
{
    // Nets are released but captions kept; size goes back to 3 x 3 and the colour to white.
    clearConPlaces();
    title.clear();
    info.clear();
    author.clear();
    katRow = defaultKatRow;
    iconRow = defaultIconRow;
    widthValue = heightValue = 2;
    colR = colG = colB = 255;
    showFields();
    if (Window) Window->SetText(LocalizePlain("{{ic_windowname}}"));
    TBoardEnginePtr b = board();
    // Leaves IC mode, so a pick the board is still waiting for cannot bind a place after New.
    if (b && b->currentMode == TBoardEngine::modeIC) b->startDefaultMode();
    rebuild();
}

namespace {
// The description for Try and Save: null, with a message to the user, when
// the title is blank or the board cannot be copied.
std::shared_ptr<TICDescription> buildForUse(TICTool& tool, const TBoardEnginePtr& board)
{
    // A title of only blanks counts as none; the user is told and nothing is built.
    if (Trimmed(tool.title).empty()) {
        Notify("{{ic_needtitle}}");
        return nullptr;
    }
    // generateDescritption only runs when there is a board; a null result gets a log entry and a
    // notice.
    auto desc = board ? tool.generateDescritption() : nullptr;
    if (!desc) {
        DebugLog("No IC built: there is no board or it could not be copied");
        Notify("Sorry, I cannot build the IC! Check debug.txt for more information.", true);
    }
    return desc;
}
} // namespace

int TICTool::cmdTryAction()
{
    readGadgets();
    TBoardEnginePtr b = board();
    auto desc = buildForUse(*this, b);
    if (!desc) return 0;
    // The id is kept before placing, so isTried already knows it when the placed IC is looked at.
    triedIds_.push_back(desc->id);
    // b is not null here, since a description is only built when there is a board.
    b->startDeviceMode(TLoadedDraft::Create(desc), "");
    return 1;
}

int TICTool::cmdSaveAction()
{
    readGadgets();
    TBoardEnginePtr b = board();
    auto desc = buildForUse(*this, b);
    if (!desc) return 0;
    if (app) app->showBusy(1);
    // The folder is made when missing, so the first save does not fail on it.
    if (!DirExists(icFolder)) CreateDir(icFolder, false);
    // The title is free text: only a plain file name inside the IC folder.
    const std::string path = SafePathIn(icFolder, desc->fileName());
    DebugLog("Save IC '" + path + "'");
    const int saved = desc->SaveToFile(path);
    // The busy indicator is turned off before the result is checked, so it goes off on both paths.
    if (app) app->showBusy(0);
    if (!saved) {
        DebugLog("Cannot save IC '" + path + "'!");
        Notify(LocalizeString("{{ic_saveerr}}"), true);
        return 0;
    }
    // Registration only follows a written file; without an app there is no type and the save
    // reports an error.
    TDraftPtr type = app ? app->registerUserIC(desc) : nullptr;
    if (!type) {
        DebugLog("IC '" + path + "' was saved but could not be registered");
        Notify(LocalizeString("{{ic_adderr}}"), true);
        return 0;
    }
    // The window's title says where the IC went; the board places it next.
    if (Window) Window->SetText(LocalizePlain("{{ic_windowname}}") + " - " +
                                ReplacePlaceholder(LocalizeString("{{ic_saved}}"), "dat", path));
    b->startDeviceMode(type, "");
    return 1;
}

// ---- events ----------------------------------------------------------------------------

void TICTool::showPopup(TConPlace* place)
{
    // All items share one carrier of this place; menuPlace_ is set so OnEvent ignores items of an
    // older menu.
    if (!Window || !place) return;
    TBoardEnginePtr b = board();
    auto menu = CreateMenu("", 0, nullptr);
    auto carrier = std::make_shared<TPlaceItem>(place);
    auto item = [&](const std::string& text, int tag) {
        auto it = CreateMenu(text, tag, menu);
        it->extra = carrier;
    };
    // A free place offers input and output, plus abort when the board's IC mode waits for this
    // very place; a bound place offers change, caption and release. The empty items carry tag 0,
    // which OnEvent does not handle.
    if (!place->boundOn(b.get())) {
        item("{{ic_defineinput}}", tagDefineInput);
        item("{{ic_defineoutput}}", tagDefineOutput);
        if (b && b->currentMode == TBoardEngine::modeIC && b->modeIC_game == place) {
            CreateMenu("", 0, menu);
            item("{{ic_abortdefine}}", tagAbortDefine);
        }
    } else {
        item("{{ic_changecon}}", tagRedefine);
        item("{{ic_editcap}}", tagEditCaption);
        CreateMenu("", 0, menu);
        item("{{ic_releasecon}}", tagReleasePlace);
    }
    menuPlace_ = place;
    PopupWindowMenu(Window, menu, -1, -1);
}

int TICTool::typingKey(int code)
{
    // Without a caption being edited the key is not the tool's (0).
    if (!currentEditText) return 0;
    std::string& cap = currentEditText->cap;
    if (code == CHAR_BACKSPACE) {
        // Whole UTF-8 characters go.
        while (!cap.empty() && (uint8_t(cap.back()) & 0xC0) == 0x80) cap.pop_back();
        if (!cap.empty()) cap.pop_back();
    } else if (code >= CHAR_FIRST_PRINTABLE) {
        // Codes are written as UTF-8, e.g. 0xE9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9; codes of
        // 0x10000 and more add nothing.
        if (code < 0x80) cap.push_back(char(code));
        else if (code < 0x800) {
            cap.push_back(char(0xC0 | (code >> 6)));
            cap.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            cap.push_back(char(0xE0 | (code >> 12)));
            cap.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            cap.push_back(char(0x80 | (code & 0x3F)));
        }
    }
    // Even keys that changed nothing rebuild and count as handled.
    rebuild();
    return 1;
}

int TICTool::OnEvent(const TEventPtr& event)
{
    if (!Active || !event) return 0;
    // See Start: the window is activated on the third event after it.
    if (activateTool > 0) {
        if (activateTool == 1 && Window) Window->Activate();
        --activateTool;
    }
    TBoardEnginePtr b = board();
    // With no board the tool closes itself.
    if (!b) {
        Close();
        return 0;
    }
    const TGuiObjectPtr& source = event->source;
    // Of the window's own events only the close request is handled.
    if (Window && source == Window) {
        if (event->id == EVENT_WINDOWCLOSE) {
            Close();
            return 1;
        }
        return 0;
    }
    if (event->id == EVENT_MENUACTION) {
        auto item = std::dynamic_pointer_cast<TMenuItem>(source);
        auto carrier = item ? std::dynamic_pointer_cast<TPlaceItem>(item->extra) : nullptr;
        // Items of menus other than the one opened last are not the tool's.
        if (!carrier || carrier->place != menuPlace_) return 0;
        TConPlace* place = carrier->place;
        switch (event->data) {
        case tagDefineInput:
        case tagDefineOutput:
        case tagRedefine:
            // Any caption being edited ends before the board starts waiting for a net.
            endEditText();
            if (event->data == tagDefineInput) place->defineAsInput(b);
            else if (event->data == tagDefineOutput) place->defineAsOutput(b);
            else place->reDefine(b);
            conX = defX;
            conY = defY;
            return 1;
        case tagEditCaption: editText(place); return 1;
        case tagReleasePlace:
            endEditText();
            place->Clear();
            rebuild();
            return 1;
        case tagAbortDefine:
            // Only leaves IC mode when the board is still in it.
            if (b->currentMode == TBoardEngine::modeIC) b->startDefaultMode();
            return 1;
        default: return 0;
        }
    }
    if (!source) return 0;
    if (source == cmdNew && event->id == EVENT_GADGETACTION) {
        cmdNewAction();
        return 1;
    }
    if (source == cmdTry && event->id == EVENT_GADGETACTION) {
        cmdTryAction();
        return 1;
    }
    if (source == cmdSave && event->id == EVENT_GADGETACTION) {
        cmdSaveAction();
        return 1;
    }
    if (source == panelColor && event->id == EVENT_MOUSEDOWN) {
        int r = colR, g = colG, bl = colB;
        // The colour changes only when the request is confirmed; a cancel keeps the old one.
        if (RequestColor(r, g, bl)) {
            colR = r;
            colG = g;
            colB = bl;
            panelColor->SetColor(colR, colG, colB);
        }
        return 1;
    }
    if ((source == sldWidth || source == sldHeight) && event->id == EVENT_GADGETACTION) {
        readGadgets();
        // A size change leaves IC mode, so a pending pick cannot bind to a place the new size may
        // leave out.
        if (b->currentMode == TBoardEngine::modeIC) b->startDefaultMode();
        rebuild();
        return 1;
    }
    if ((source == txtTitle || source == txtDesc || source == txtAuthor || source == cbKat || source == cbIcon) &&
        event->id == EVENT_GADGETACTION) {
        // Text and combo changes only copy the gadgets into the fields.
        readGadgets();
        return 1;
    }
    if (canvas && source == canvas) {
        switch (event->id) {
        case EVENT_KEYDOWN:
            // Return ends editing on key-down; its character event is skipped below, so no byte is
            // added.
            if (event->data == KEY_RETURN && currentEditText) endEditText();
            break;
        case EVENT_KEYCHAR:
            if (currentEditText && event->data != CHAR_RETURN) typingKey(event->data);
            break;
        case EVENT_MOUSEDOWN:
        case EVENT_MOUSEUP: {
            const int button = event->data;
            // Buttons 1 to 64 map to canMD[0] to canMD[63]; other numbers are not recorded.
            if (button >= 1 && button <= 64) canMD[size_t(button - 1)] = event->id == EVENT_MOUSEDOWN ? 1 : 0;
            Update();
            // After a release outside the canvas the pointer goes back to the default.
            if (event->id == EVENT_MOUSEUP && !canMouseIn) canvas->SetPointer(POINTER_DEFAULT);
            canMX = event->x;
            canMY = event->y;
            break;
        }
        case EVENT_MOUSEMOVE:
            canMX = event->x;
            canMY = event->y;
            break;
        case EVENT_MOUSEENTER:
            canMouseIn = 1;
            canMX = event->x;
            canMY = event->y;
            break;
        case EVENT_MOUSELEAVE:
            canMouseIn = 0;
            // The pointer is reset only when buttons 1 to 3 are all up.
            if (!canMD[0] && !canMD[1] && !canMD[2]) canvas->SetPointer(POINTER_DEFAULT);
            break;
        case EVENT_GADGETPAINT:
            Update();
            Redraw();
            break;
        default: break;
        }
        // Every canvas event counts as the tool's.
        return 1;
    }
    return 0;
}

int TICTool::OnResize()
{
    Update();
    Redraw();
    return 0;
}

TEventPtr TICTool::HookFunc(int, const TEventPtr& event, void* context)
{
    // The context is looked up in the live list, so a hook of a tool that no longer exists passes
    // events on untouched.
    TICTool* tool = liveTools().find(context);
    if (!event || !tool) return event;
    if (!tool->Active || !tool->board()) return event;
    if (tool->Window && event->source == tool->Window &&
        (event->id == EVENT_WINDOWSIZE || event->id == EVENT_WINDOWMOVE)) {
        tool->OnResize();
    } else if ((tool->sliderX && event->source == tool->sliderX) || (tool->sliderY && event->source == tool->sliderY)) {
        tool->Update();
        tool->Redraw();
    }
    // The event is always returned, so others still see it after the tool's handling.
    return event;
}
