#include "circuit/BoardEngine.h"

#include "circuit/BoardLinks.h"
#include "circuit/CircuitStep.h"
#include "circuit/LoadedDraft.h"
#include "circuit/WirelessChannels.h"
#include "platform/Assert.h"
#include "platform/Clock.h"

#include <algorithm>
#include <climits>
#include <cmath>

int BoardTempIdCounter = 0;
float SimulationSpeedGlobal = 1.0f;
int ScaledTimeFlag = 0;
int MouseHeldGlobal = 0;

TBoardEnginePtr TBoardEngine::Create(TScriptedTypes& scripts) { return std::make_shared<TBoardEngine>(scripts); }

TBoardEnginePtr TBoardEngine::Create(TScriptedTypes& scripts, TEditCaptionFunc editCaption, void* editCaptionObj,
                                     TAddICFunc addIC, void* addICObj, TChangedFunc changed, void* changedObj,
                                     TUndoRedoFunc undoRedo, void* undoRedoObj, TAddLuaFunc addLua,
                                     void* addLuaObj)
{
    auto b = Create(scripts);
    b->generate(std::move(editCaption), editCaptionObj, std::move(addIC), addICObj, std::move(changed), changedObj,
                std::move(undoRedo), undoRedoObj, std::move(addLua), addLuaObj);
    return b;
}

TBoardEngine::TBoardEngine(TScriptedTypes& scripts) : _scripts(scripts)
{
    tempID = BoardTempIdCounter++;
    createMS = MilliSecs();
    TBoardEngine::_setDefaultColors();
    buildDevice = TDevice::Create();
    buildDevice->notValid = 1;
    creationDate = CurrentDate();
    creationTime = CurrentTime();
    TBoardEngine::setSimulationSpeed(1.0);
}

TBoardEngine::~TBoardEngine() { TBoardEngine::Destroy(); }

void TBoardEngine::generate(TEditCaptionFunc editCaption, void* editCaptionObj, TAddICFunc addIC, void* addICObj,
                            TChangedFunc changed, void* changedObj_, TUndoRedoFunc undoRedo, void* undoRedoObj,
                            TAddLuaFunc addLua, void* addLuaObj_)
{
    modeCaption_gameFunc = std::move(editCaption);
    modeCaption_game = editCaptionObj;
    addICFunc = std::move(addIC);
    addICFuncObj = addICObj;
    changedFunc = std::move(changed);
    changedObj = changedObj_;
    _undoRedoFunc = std::move(undoRedo);
    _undoRedoObj = undoRedoObj;
    addLuaFunc = std::move(addLua);
    addLuaObj = addLuaObj_;
}

void TBoardEngine::setChanged(int flag)
{
    // Called by every edit: the next step takes in everything again.
    noteStateChange();
    if (flag == bChanged) return;
    bChanged = flag;
    if (changedFunc) changedFunc(changedObj);
}

void TBoardEngine::setBackgroundColor(int r, int g, int b)
{
    backgroundR = r;
    backgroundG = g;
    backgroundB = b;
}

void TBoardEngine::getBackgroundColor(int& r, int& g, int& b)
{
    r = backgroundR;
    g = backgroundG;
    b = backgroundB;
}

void TBoardEngine::setNetColor(int r, int g, int b)
{
    // The pre-rendered background shows the grid in this colour: it is made
    // again only for another colour (a snapshot read back gives the same).
    if (r == netR && g == netG && b == netB) return;
    netR = r;
    netG = g;
    netB = b;
    prerenderedScaleX = -1.0f;
    prerenderedScaleY = -1.0f;
}

void TBoardEngine::getNetColor(int& r, int& g, int& b)
{
    r = netR;
    g = netG;
    b = netB;
}

void TBoardEngine::_addIC(std::shared_ptr<TICDescription> desc)
{
    if (addICFunc) addICFunc(std::move(desc), addICFuncObj);
}

void TBoardEngine::_addLua(std::shared_ptr<TLuaDraft> draft)
{
    if (addLuaFunc) addLuaFunc(std::move(draft), addLuaObj);
}

void TBoardEngine::_setDefaultColors()
{
    setBackgroundColor(defaultBgColR, defaultBgColG, defaultBgColB);
    setNetColor(defaultNetColR, defaultNetColG, defaultNetColB);
    energyR = defaultEnColR;
    energyG = defaultEnColG;
    energyB = defaultEnColB;
}

void TBoardEngine::Shutdown()
{
    // Closing a board releases what its devices hold (an IC's inner circuit,
    // a tone's channel): each type's onClose runs once per device.
    for (const auto& d : deviceList)
        if (d) d->Destroy();
    for (const auto& c : captionList)
        if (c) c->Destroy();
}

void TBoardEngine::Destroy()
{
    boardOpen = 0;
    Shutdown();
    // Unlink before dropping, so that whoever still holds a device, net or
    // diode finds it marked and pointing at nothing that was freed.
    for (const auto& d : deviceList) {
        if (!d) continue;
        d->inputs.assign(d->inputs.size(), nullptr);
        d->outputs.assign(d->outputs.size(), nullptr);
    }
    for (const auto& w : wireComplexList) {
        if (!w) continue;
        w->Destroy();
        w->Input = nullptr;
    }
    for (const auto& d : diodeList) {
        if (!d) continue;
        d->notValid = 1;
        d->fromWire = nullptr;
        d->toWire = nullptr;
    }
    deviceList.clear();
    wireComplexList.clear();
    captionList.clear();
    diodeList.clear();
    _indexDrop();
}

void TBoardEngine::onMoveBoard(int, int) {}

int TBoardEngine::draftInUse(const TDraft* draft)
{
    for (const auto& d : deviceList)
        if (d && d->draft.get() == draft) return 1;
    return 0;
}

int TBoardEngine::reloadDraft(const TDraftPtr& draft)
{
    if (!draft) return 0;
    const std::string id = draft->getID();
    std::vector<TDevice*> swapped;
    for (const auto& d : deviceList) {
        if (!d || !d->draft || d->draft == draft || d->draft->getID() != id) continue;
        _unlinkDevicePins(d.get());
        d->draft = draft;
        d->fitPinArrays();
        _indexMoved(d.get());   // the new type's size
        swapped.push_back(d.get());
    }
    // Every old link is gone before the first new one is made, so that the
    // result is the wiring of the devices placed afresh in list order.
    for (TDevice* d : swapped) _linkDevicePins(d);
    QV_ASSERT(LinksHoldAround(*this, {}, swapped));
    int count = int(swapped.size());
    if (count > 0) {
        entryMap.reset();   // the bodies may have another size
        setChanged(1);
    }
    // The inner circuits of user ICs hold their own devices; one being built
    // in pieces begins again, with the type as it is now.
    for (const auto& d : deviceList) {
        if (TVDraft* inner = TLoadedDraft::virtualDraftOf(d.get())) count += inner->replaceType(draft);
        else TLoadedDraft::dropBuild(d.get());
    }
    return count;
}

void TBoardEngine::setSimulationSpeed(double x)
{
    if (std::isnan(x) || x < 0) return;
    auto word = [](double v) { return v >= double(INT_MAX) ? INT_MAX : int(v); };
    if (x >= 1 || x == 0) {
        simulationSpeed = word(x);
        simulationSpeedReversed = 0;
    } else {
        simulationSpeed = word(1.0 / x);
        simulationSpeedReversed = 1;
        simulationSpeedPart = 0;
    }
}

double TBoardEngine::getSimulationSpeed()
{
    if (simulationSpeedReversed) return 1.0 / double(simulationSpeed < 1 ? 1 : simulationSpeed);
    return double(simulationSpeed);
}

void TBoardEngine::_rollWireless() { TWireless::updateStates(); }

void TBoardEngine::Update(int mx_, int my_, int mh_, int md_, int ctrl_, int enter_)
{
    const int64_t now = MilliSecs();
    lastmx = mx;
    lastmy = my;
    mx = mx_;
    my = my_;
    mh = mh_;
    md = md_;

    const int64_t pressedAt = clickTime ? std::min(clickTime, now) : now;
    clickTime = 0;
    mhm = (mh && pressedAt - lastClick < 500) ? 1 : 0;
    if (mh) lastClick = pressedAt;

    if (md && (now - lastClick > 500 || mx != lastmx || my != lastmy))
        mdm = 1;
    else if (!md)
        mdm = 0;

    lastTX = tx;
    lastTY = ty;
    MouseToTilePos(float(mx), float(my), tx, ty);
    ctrl = ctrl_;
    enter = enter_;
    mouseMoved = (tx != lastTX || ty != lastTY) ? 1 : mh;

    SimulationSpeedGlobal = float(getSimulationSpeed());
    ScaledTimeFlag = simulationInfTimer;
    MouseHeldGlobal = md;

    _rollWireless();

    switch (currentMode) {
    case modeDefault: updateDefaultMode(); break;
    case modeDevice: updateDeviceMode(); break;
    case modeWire: updateWireMode(); break;
    case modeCaption: updateCaptionMode(); break;
    case modeInvert: updateInvertMode(); break;
    case modeRemove: updateRemoveMode(); break;
    case modeIC: updateICMode(); break;
    case modeMove: updateMoveMode(); break;
    case modeDiode: updateDiodeMode(); break;
    default: break;
    }

    if (!paused) {
        if (simulationSpeedReversed) {
            // A period below 1 (only from a damaged file) counts as 1.
            const int period = simulationSpeed < 1 ? 1 : simulationSpeed;
            simulationSpeedPart = (simulationSpeedPart + 1) % period;
            if (simulationSpeedPart == 0) runSteps(1);
        } else {
            runSteps(simulationSpeed);
        }
    }

    onMute = 0;
}

void TBoardEngine::MouseToTilePos(float px, float py, int& tx_, int& ty_)
{
    tx_ = int(std::floor(double(px) / fieldXSize + 0.5));
    ty_ = int(std::floor(double(py) / fieldYSize + 0.5));
}

void TBoardEngine::MouseToTilePosf(float px, float py, float& fx, float& fy)
{
    fx = px / fieldXSize + 0.5f;
    fy = py / fieldYSize + 0.5f;
}

void TBoardEngine::TileToMousePos(int tx_, int ty_, int& px, int& py)
{
    px = int(fieldXSize * float(tx_));
    py = int(fieldYSize * float(ty_));
}

struct TBoardEngine::TStepPlan {
    uint64_t epoch = 0;
    uint64_t checkedChanges = 0;
    bool built = false;
    // The lists as planned: devices, diodes with their two nets, nets. The
    // nets are held, so that they outlive the step, which they read through
    // to until it is rebuilt or destroyed (declared after them).
    std::vector<TDevice*> devices;
    std::vector<const void*> diodes;
    std::vector<TWireComplexPtr> heldNets;
    std::vector<TWireComplex*> nets;
    std::vector<TDiodeNets<TWireComplex>> diodeNets;
    TCircuitStep<TWireComplex, TDevice> step;
    // The IC devices whose running circuit is built in pieces.
    std::vector<TDevice*> waitingICs;

    static void diodeWords(const std::vector<TDiodePtr>& list, std::vector<const void*>& out)
    {
        out.clear();
        for (const auto& d : list) {
            out.push_back(d.get());
            out.push_back(d->fromWire);
            out.push_back(d->toWire);
        }
    }

    // Whether the lists differ from the plan. Every change of wiring counts
    // up circuitWiringEpoch, and every edit the board's change mark; the
    // lists are compared element by element only after an edit, so that a
    // frame without one does not walk the whole board.
    bool stale(const TBoardEngine& b)
    {
        if (!built || epoch != circuitWiringEpoch || devices.size() != b.deviceList.size() ||
            nets.size() != b.wireComplexList.size() || diodes.size() != 3 * b.diodeList.size())
            return true;
        if (checkedChanges == b._changeMark->count) return false;
        checkedChanges = b._changeMark->count;
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i] != b.deviceList[i].get()) return true;
        for (size_t i = 0; i < nets.size(); ++i)
            if (nets[i] != b.wireComplexList[i].get()) return true;
        for (size_t i = 0; i < b.diodeList.size(); ++i) {
            const TDiode& d = *b.diodeList[i];
            if (diodes[3 * i] != &d || diodes[3 * i + 1] != d.fromWire || diodes[3 * i + 2] != d.toWire) return true;
        }
        return false;
    }

    void build(TBoardEngine& b)
    {
        devices.clear();
        step.clear();
        waitingICs.clear();
        for (const auto& ptr : b.deviceList) {
            TDevice* d = ptr.get();
            devices.push_back(d);
            // An IC device new to the plan builds its running circuit now
            // when it is small, else begins it.
            auto* ic = dynamic_cast<TLoadedDraft*>(d->draft.get());
            if (ic && !TLoadedDraft::virtualDraftOf(d)) {
                ic->generateVirtualDraft(d);
                if (TLoadedDraft::pendingBuildOf(d)) waitingICs.push_back(d);
            }
            d->changeMark = b._changeMark;
            const TDevice& c = *d;
            step.add(d, d, c.draft.get(), std::span(c.inputs.data(), c.inputs.size()),
                     std::span(c.invertedInputs.data(), c.invertedInputs.size()),
                     std::span(c.outputs.data(), c.outputs.size()),
                     std::span(c.invertedOutputs.data(), c.invertedOutputs.size()));
        }
        diodeWords(b.diodeList, diodes);
        diodeNets.clear();
        for (const auto& d : b.diodeList) diodeNets.push_back({d->fromWire, d->toWire});
        heldNets = b.wireComplexList;
        nets.clear();
        for (const auto& w : heldNets) nets.push_back(w.get());
        step.finish(nets, diodeNets);
        step.watchChanges(b._changeMark.get());
        epoch = circuitWiringEpoch;
        checkedChanges = b._changeMark->count;
        built = true;
    }
};

TBoardEngine::TStepPlan& TBoardEngine::_currentStepPlan()
{
    if (!_stepPlan) _stepPlan = std::make_unique<TStepPlan>();
    if (_stepPlan->stale(*this)) _stepPlan->build(*this);
    return *_stepPlan;
}

std::vector<TDevice*>& TBoardEngine::_waitingICs()
{
    std::vector<TDevice*>& waiting = _currentStepPlan().waitingICs;
    std::erase_if(waiting, [](const TDevice* d) { return !TLoadedDraft::pendingBuildOf(d); });
    return waiting;
}

bool TBoardEngine::icBuildsPending() { return !_waitingICs().empty(); }

TBoardEngine::TStepPlan* TBoardEngine::_planToStep()
{
    // The plan of a board without ICs being built, at the cost of one look
    // at whether it is stale.
    if (TStepPlan& plan = _currentStepPlan(); plan.waitingICs.empty()) return &plan;
    // Builds dropped before begin again.
    for (TDevice* d : _waitingICs())
        if (!TLoadedDraft::pendingBuildOf(d)->build) static_cast<TLoadedDraft&>(*d->draft).generateVirtualDraft(d);
    if (icBuildsPending() && icHost && icHost->buildICsLater(*this)) return nullptr;
    for (TDevice* d : _waitingICs()) static_cast<TLoadedDraft&>(*d->draft).buildVirtualDraft(d, TLoadedDraft::kWhole);
    _waitingICs();
    return &_currentStepPlan();
}

bool TBoardEngine::continueICBuilds(int64_t ms)
{
    const int64_t end = MilliSecs() + ms;
    bool building = false;
    for (TDevice* d : _waitingICs()) {
        if (!TLoadedDraft::pendingBuildOf(d)->build) continue;   // dropped
        if (building && MilliSecs() >= end) return false;
        static_cast<TLoadedDraft&>(*d->draft).buildVirtualDraft(d, std::max<int64_t>(0, end - MilliSecs()));
        building = true;
    }
    for (TDevice* d : _waitingICs())
        if (TLoadedDraft::pendingBuildOf(d)->build) return false;
    return true;
}

double TBoardEngine::icBuildProgress()
{
    double sum = 0;
    int count = 0;
    for (const TDevice* d : _waitingICs())
        if (const TPendingICBuild* p = TLoadedDraft::pendingBuildOf(d); p->build) {
            sum += p->build->progress();
            ++count;
        }
    return count ? sum / count : 1.0;
}

std::string TBoardEngine::icBuildTitle()
{
    for (const TDevice* d : _waitingICs())
        if (const TPendingICBuild* p = TLoadedDraft::pendingBuildOf(d); p->build) return p->description->Name;
    return {};
}

std::vector<std::string> TBoardEngine::dropICBuilds()
{
    std::vector<std::string> ids;
    for (TDevice* d : _waitingICs()) {
        TPendingICBuild* p = TLoadedDraft::pendingBuildOf(d);
        if (!p->build) continue;
        ids.push_back(p->description->id);
        TLoadedDraft::dropBuild(d);
    }
    return ids;
}

void TBoardEngine::updateDevices()
{
    // Called from outside the frame (the single-step command, tools, tests)
    // after changes that may not have been counted: everything is taken in.
    noteStateChange();
    TStepPlan* plan = _planToStep();
    if (!plan) return;
    plan->step.requestFullEvaluation();
    plan->step.step();
}

// Nothing is written back after the steps: the nets read through to the
// step's values, and a delay line's text is written when it is read.
void TBoardEngine::runSteps(int count, const std::function<void(int)>& afterStep)
{
    if (count < 1) return;
    TStepPlan* planned = _planToStep();
    if (!planned) return;
    TStepPlan& plan = *planned;
    if (!afterStep) {
        plan.step.step(count);
    } else {
        for (int i = 0; i < count; ++i) {
            plan.step.step();
            afterStep(i);
        }
    }
}

void TBoardEngine::muteDevices()
{
    if (onMute) return;
    for (const auto& d : deviceList)
        if (d && d->draft) d->draft->mute(d.get());
    onMute = 1;
}
