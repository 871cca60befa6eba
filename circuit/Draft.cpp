#include "circuit/Draft.h"

#include "circuit/BuiltInDrafts.h"
#include "circuit/Device.h"
#include "platform/DebugLog.h"
#include "platform/Localization.h"
#include "platform/TextHelpers.h"

#include <cmath>

// Ordered by identifier; registerDraft overwrites an entry with the same identifier.
std::map<std::string, TDraftPtr> draftRegistry;

TDraftPtr TDraftTool::getDraft(const std::string& id)
{
    auto it = draftRegistry.find(id);
    if (it == draftRegistry.end()) return nullptr;
    return it->second;
}

TDraftPtr TDraftTool::getOrMakeDraft(const std::string& id)
{
    // A null entry counts as absent, so that identifier is built afresh below.
    if (TDraftPtr t = getDraft(id)) return t;
    TDraftPtr made = MakeBuiltInDraft(id);
    // A made type that registerDraft refuses (too large) is dropped and null is returned.
    if (!made || !registerDraft(made)) return nullptr;
    // The type object is shared with the registry entry, so naming it after registration still
    // reaches the registry; an empty GetName falls back to the identifier.
    made->dmName = made->GetName().empty() ? id : made->GetName();
    DebugLog("Device type " + id + " made from its identifier");
    return made;
}

int TDraftTool::registerDraft(const TDraftPtr& draft)
{
    if (!draft) {
        DebugLog("Device type not registered: no type");
        return 0;
    }
    const std::string id = draft->getID();
    const int w = draft->width, h = draft->Height;
    // Example: a 300 x 2 type is refused, a 256 x 256 one is accepted.
    if (w < 0 || h < 0 || w > maxDraftSide || h > maxDraftSide) {
        DebugLog("Device type " + id + " not registered: its size " + std::to_string(w) + " x " + std::to_string(h) +
                 " exceeds " + std::to_string(maxDraftSide) + " x " + std::to_string(maxDraftSide) + " tiles");
        return 0;
    }
    draftRegistry[id] = draft;
    return 1;
}

namespace {
// C++ % keeps the sign, so the extra + 4 maps negative turns: -1 gives 3, 5 gives 1.
int normRot(int rot) { return ((rot % 4) + 4) % 4; }
int deviceRot(const TDevice* device) { return device ? normRot(device->rot) : 0; }

} // namespace

std::string TDraft::getRealName(int withExtra)
{
    static const std::string datSpace = "%datSpace%";
    std::string name;
    // With the marker, only the text before it is localised; "%dat%" in that result is replaced by
    // the raw text after the marker, e.g. "Counter %dat% bit%datSpace%8" gives the localised first
    // part with "8" in it.
    size_t at = dmName.find(datSpace);
    if (at != std::string::npos) {
        name = LocalizeString(dmName.substr(0, at));
        ReplaceAll(name, "%dat%", dmName.substr(at + datSpace.size()));
    } else {
        name = LocalizeString(dmName);
    }
    // The extra text is used only when it is non-empty and withExtra is nonzero.
    if (!dmNameExtra.empty() && withExtra) return LocalizeString(dmNameExtra) + ", " + name;
    return name;
}

int TDraft::connectDrafts(const std::vector<TDraftPtr>& drafts)
{
    int added = 0;
    for (const auto& d : drafts) {
        if (!d) continue;
        // Repeated calls append the same types again; nothing here removes duplicates.
        if (d->width == width && d->Height == Height && d->countInputs() == countInputs() &&
            d->countOutputs() == countOutputs()) {
            similarThings.push_back(d);
            ++added;
        }
    }
    return added;
}

int TDraft::countTransistors(TDevice*) { return 0; }

uint64_t TDraft::stepStateWord(const TDevice*) { return 0; }

int TDraft::clickAbleSegment(int, int) { return clickAble(); }

int TDraft::isSegmentClickAble(int mx, int my, float segW, float segH, TDevice* device)
{
    int sx = 0, sy = 0;
    // Without a computed cell (rotated device, bad cell size) the query falls back to cell (0, 0).
    if (!_getSegFromMousePos(sx, sy, mx, my, int(segW), int(segH), device)) sx = sy = 0;
    return clickAbleSegment(sx, sy);
}

int TDraft::_getSegFromMousePos(int& sx, int& sy, int mx, int my, int segW, int segH, TDevice* device)
{
    // Rotations other than 0 are not mapped; a non-positive cell size would divide by zero.
    if (!device || normRot(device->rot) != 0 || segW <= 0 || segH <= 0) return 0;
    int hw = getWidth(device) / 2;
    int hh = getHeight(device) / 2;
    // Example: xPos 10, width 4 gives left column 8; mx 170 with 16-pixel cells is column 10, so
    // sx is 2. floor keeps negative pixels in the right column.
    sx = int(std::floor(double(mx) / segW)) - (device->xPos - hw);
    sy = int(std::floor(double(my) / segH)) - (device->yPos - hh);
    return 1;
}

int TDraft::useExternalCreationInfo() { return 0; }
std::vector<std::shared_ptr<TRequestFactory>> TDraft::useExternalRequestFactories()
{
    std::vector<std::shared_ptr<TRequestFactory>> factories;
    // A kind for which no factory is made (no panel maker installed) is left out.
    for (TRequestKind kind : requestKinds())
        if (auto factory = MakeRequestFactory(kind)) factories.push_back(std::move(factory));
    return factories;
}
int TDraft::onCreationInfoChange() { return 0; }

int TDraft::getWidth(const TDevice* device) const
{
    int r = deviceRot(device);
    // A quarter turn (1 or 3) swaps the two sides.
    return (r == 1 || r == 3) ? Height : width;
}

int TDraft::getHeight(const TDevice* device) const
{
    int r = deviceRot(device);
    return (r == 1 || r == 3) ? width : Height;
}

void TDraft::sideOffset(int W, int H, int side, int k, int& ex, int& ey)
{
    // Example W 4, H 3: hw 2, hh 1, oH 1; left place 0 is (-2, 0), right place 0 is (2, 0), bottom
    // place 1 is (0, 2).
    int hw = W / 2, hh = H / 2, oW = W % 2, oH = H % 2;
    switch (side) {
    case SIDE_LEFT: ex = -hw; ey = k - hh + 1; break;
    case SIDE_RIGHT: ex = hw + oW; ey = k - hh + 1; break;
    case SIDE_TOP: ex = k - hw + 1; ey = -hh; break;
    default: ex = k - hw + 1; ey = hh + oH; break;
    }
}

void TDraft::rotateOffset(int W, int H, int rot, int ex, int ey, int& x, int& y)
{
    int oW = W % 2, oH = H % 2;
    switch (normRot(rot)) {
    case 0: x = ex; y = ey; break;
    // Clockwise with y down: for W 4, H 3 the right pin (2, 0) goes to (1, 2), below the body.
    case 1: x = oH - ey; y = ex; break;
    case 2: x = oW - ex; y = oH - ey; break;
    default: x = ey; y = oW - ex; break;
    }
}

int TDraft::getInputXPos(int i, const TDevice* device) const
{
    // Out-of-range indices give 0, which looks the same as a real offset of 0.
    if (i < 0 || size_t(i) >= input_xpos.size() || size_t(i) >= input_ypos.size()) return 0;
    int x, y;
    // Adding the odd parts undoes the stored shift, so inputs rotate from the same unshifted
    // offset as outputs; e.g. W 3: left stores -2, and -2 + 1 gives -1.
    rotateOffset(width, Height, deviceRot(device), input_xpos[i] + width % 2, input_ypos[i] + Height % 2, x, y);
    return x;
}

int TDraft::getInputYPos(int i, const TDevice* device) const
{
    if (i < 0 || size_t(i) >= input_xpos.size() || size_t(i) >= input_ypos.size()) return 0;
    int x, y;
    rotateOffset(width, Height, deviceRot(device), input_xpos[i] + width % 2, input_ypos[i] + Height % 2, x, y);
    return y;
}

int TDraft::getOutputXPos(int i, const TDevice* device) const
{
    if (i < 0 || size_t(i) >= output_xpos.size() || size_t(i) >= output_ypos.size()) return 0;
    int x, y;
    rotateOffset(width, Height, deviceRot(device), output_xpos[i], output_ypos[i], x, y);
    return x;
}

int TDraft::getOutputYPos(int i, const TDevice* device) const
{
    if (i < 0 || size_t(i) >= output_xpos.size() || size_t(i) >= output_ypos.size()) return 0;
    int x, y;
    rotateOffset(width, Height, deviceRot(device), output_xpos[i], output_ypos[i], x, y);
    return y;
}

std::string TDraft::getInputCap(int i) const
{
    if (i < 0 || size_t(i) >= input_cap.size()) return "";
    return input_cap[i];
}

std::string TDraft::getOutputCap(int i) const
{
    if (i < 0 || size_t(i) >= output_cap.size()) return "";
    return output_cap[i];
}

// The lengths come from the x-position arrays, as countInputs and countOutputs do.
std::vector<int> TDraft::getInvertedInputsArr() { return std::vector<int>(input_xpos.size(), 0); }
std::vector<int> TDraft::getInvertedOutputsArr() { return std::vector<int>(output_xpos.size(), 0); }

int TDraft::_AddConInput(int index, const std::string& cap, int side)
{
    int ex, ey;
    // index is the place along the side; the pin's own number is its position in append order.
    sideOffset(width, Height, side, index, ex, ey);
    input_cap.push_back(cap);
    input_xpos.push_back(ex - width % 2);
    input_ypos.push_back(ey - Height % 2);
    return 1;
}

int TDraft::_AddConOutput(int index, const std::string& cap, int side)
{
    int ex, ey;
    sideOffset(width, Height, side, index, ex, ey);
    output_cap.push_back(cap);
    output_xpos.push_back(ex);
    output_ypos.push_back(ey);
    return 1;
}

int TDraft::onCreate(TDevice*) { return 0; }
int TDraft::onClose(TDevice*) { return 0; }
int TDraft::mute(TDevice*) { return 0; }

void TDraft::mouseOverFunc(TDevice* device)
{
    if (device) device->hover = 1;
}

void TDraft::onClickFunc(TDevice*) {}

void TDraft::_callOnClickAtSegFunc(int mx, int my, float segW, float segH, TDevice* device)
{
    if (!device || !device->draft) return;
    // The cell is computed and handled by the device's own type, not necessarily this object.
    TDraft* type = device->draft.get();
    int sx = 0, sy = 0;
    if (!type->_getSegFromMousePos(sx, sy, mx, my, int(segW), int(segH), device)) sx = sy = 0;
    type->onClickAtSegFunc(device, sx, sy);
    // Called after the handler, also when the cell fell back to (0, 0).
    device->noteStateChange();   // a click on a cell may have changed the device's state
}

void TDraft::onClickAtSegFunc(TDevice*, int, int) {}
void TDraft::noClickFunc(TDevice*) {}
void TDraft::whileClickFunc(TDevice*) {}

// Returning 0 writes no output pins, so the type drives nothing.
int TEmptyDraft::Update(std::span<const int>, std::span<int>, TDevice*) { return 0; }
