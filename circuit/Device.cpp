/*
 * Builds, copies, steps and tears down placed devices, passes pointer events on to the device's
 * type, and keeps the pin arrays sized to that type. Create fills the pin arrays from the type and
 * then calls fitPinArrays, which the board reader also uses. Update hands the four arrays and a
 * reusable scratch buffer to stepThroughType. Pointer calls note a change on the board's change
 * mark: onClick always does, while noClick and whileClick do so only when the state word moved.
 */
#include "circuit/Device.h"

#include "circuit/StepThroughType.h"
#include "circuit/WireComplex.h"
#include "platform/DebugLog.h"

#include <algorithm>

TDevicePtr TDevice::Create(const TDraftPtr& draft, int x, int y, int rot)
{
    auto d = Create();
    d->xPos = x;
    d->yPos = y;
    d->rot = rot;
    d->draft = draft;
    if (draft) {
        d->inputs.assign(size_t(draft->countInputs()), nullptr);
        d->outputs.assign(size_t(draft->countOutputs()), nullptr);
        d->invertedInputs = draft->getInvertedInputsArr();
        d->invertedOutputs = draft->getInvertedOutputsArr();
        d->_r = draft->colR;
        d->_g = draft->colG;
        d->_b = draft->colB;
        // The type's inversion lists may not match its pin counts, so they are brought to
        // countInputs/countOutputs here.
        d->fitPinArrays();
    }
    return d;
}

TDevicePtr TDevice::Copy()
{
    auto d = Create();
    d->xPos = xPos;
    d->yPos = yPos;
    d->draft = draft;
    d->data = data;
    d->hover = hover;
    d->rot = rot;
    d->creationInfo = creationInfo;
    d->stateInfo = stateInfo;
    // The copy refers to the same nets, but those nets' outputList and Input are left as they
    // were, so the nets still list only the original device.
    d->inputs = inputs;
    d->invertedInputs = invertedInputs;
    d->outputs = outputs;
    d->invertedOutputs = invertedOutputs;
    return d;
}

int TDevice::Destroy()
{
    // A second call returns 0 and does not run onClose again.
    if (notValid) return 0;
    if (draft) draft->onClose(this);
    notValid = 1;
    return 1;
}

int TDevice::Update()
{
    TDraft* type = draft.get();
    if (!type) return 0;
    // Read through a const view, the pin arrays give their plain element buffers rather than the
    // tracked non-const access.
    const TDevice& self = *this;
    return stepThroughType(*type, this, std::span(self.inputs.data(), self.inputs.size()),
                           std::span(self.invertedInputs.data(), self.invertedInputs.size()),
                           std::span(self.outputs.data(), self.outputs.size()),
                           std::span(self.invertedOutputs.data(), self.invertedOutputs.size()), _scratch);
}

int TDevice::mouseOver()
{
    if (draft) draft->mouseOverFunc(this);
    return 1;
}

int TDevice::onClick()
{
    if (draft) draft->onClickFunc(this);
    // A click is rare: taken as a change whatever it did.
    noteStateChange();
    return 1;
}

// noClick and whileClick run for every device in every frame; they count as
// a change only when they changed the state word (what the built-in kinds'
// pointer calls change).
int TDevice::noClick()
{
    const int before = data;
    if (draft) draft->noClickFunc(this);
    if (data != before) noteStateChange();
    return 1;
}

int TDevice::whileClick()
{
    const int before = data;
    if (draft) draft->whileClickFunc(this);
    if (data != before) noteStateChange();
    return 1;
}

int TDevice::pointIn(int tx, int ty, int strict)
{
    if (!draft) return 0;
    const int w = draft->getWidth(this);
    const int h = draft->getHeight(this);
    const int left = xPos - w / 2;
    // With w = 3 and xPos = 10, left is 9: strict accepts tx 10 and 11, and non-strict accepts 9
    // through 12.
    const int top = yPos - h / 2;
    if (strict) return left < tx && tx < left + w && top < ty && ty < top + h;
    return left <= tx && tx <= left + w && top <= ty && ty <= top + h;
}

int TDevice::fitPinArrays()
{
    if (!draft) return 0;
    const size_t nIn = size_t(draft->countInputs());
    const size_t nOut = size_t(draft->countOutputs());
    int changed = 0;

    if (invertedInputs.size() != nIn || invertedOutputs.size() != nOut) {
        DebugLog("Inversion flags of " + draft->getID() + " at " + std::to_string(xPos) + "," +
                 std::to_string(yPos) + " fitted to its pins: inputs " + std::to_string(invertedInputs.size()) +
                 "->" + std::to_string(nIn) + ", outputs " + std::to_string(invertedOutputs.size()) + "->" +
                 std::to_string(nOut));
        invertedInputs.resize(nIn, 0);
        invertedOutputs.resize(nOut, 0);
        changed = 1;
    }

    // Input pins that are dropped leave their nets (one outputList entry each).
    for (size_t i = nIn; i < inputs.size(); ++i) {
        TWireComplex* net = inputs[i];
        if (!net) continue;
        auto it = std::find(net->outputList.begin(), net->outputList.end(), this);
        if (it != net->outputList.end()) net->outputList.erase(it);
    }
    if (inputs.size() != nIn) {
        inputs.resize(nIn, nullptr);
        changed = 1;
    }

    // Output pins that are dropped no longer drive their nets.
    if (outputs.size() > nOut) {
        for (size_t i = nOut; i < outputs.size(); ++i) {
            TWireComplex* net = outputs[i];
            if (!net || net->Input != this) continue;
            // A net driven by a dropped pin keeps its Input when a kept output pin also carries
            // it.
            bool stillDriven = std::find(outputs.begin(), outputs.begin() + nOut, net) != outputs.begin() + nOut;
            if (!stillDriven) net->Input = nullptr;
        }
    }
    if (outputs.size() != nOut) {
        outputs.resize(nOut, nullptr);
        changed = 1;
    }
    return changed;
}
