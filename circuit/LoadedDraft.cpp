/*
 * Turns an IC description into a running inner circuit and runs that circuit as a single device
 * type. TRunningCircuitBuild makes the inner devices, nets, pin links, the IC's own pins and
 * diodes, and optionally the step plan, in phases that each advance a bounded piece, so a large IC
 * can be built across several calls; take then hands over the finished TVDraft. TVDraft steps the
 * inner circuit through a TCircuitStep, copying outer inputs in and outer outputs back.
 * TLoadedDraft keeps each device's state in device->obj: stored values from a file, a pending
 * build, or the built TVDraft, switching between them as a build starts, fails or ends.
 */
#include "circuit/LoadedDraft.h"

#include "circuit/CircuitStep.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"

#include <algorithm>

namespace {

// Truncates or pads with default values to exactly n items: {1,0,1} becomes {1,0} for n 2 and
// {1,0,1,0,0} for n 5.
template <typename T> std::vector<T> fitted(const std::vector<T>& v, size_t n)
{
    std::vector<T> out(v.begin(), v.begin() + std::min(v.size(), n));
    out.resize(n);
    return out;
}

// Negative indices are rejected before the size_t cast, so -1 is never read as a huge index.
bool validNet(int32_t idx, size_t count) { return idx >= 0 && size_t(idx) < count; }

} // namespace

// ---- the build ---------------------------------------------------------------------

TRunningCircuitBuild::TRunningCircuitBuild(const TICDescription& description, const TICDescription::TCircuit& circuit,
                                           bool planStep)
    : d_(description), c_(circuit), planStep_(planStep), built_(std::make_unique<TVDraft>())
{
}

// The build keeps references to the description and circuit it was given, so both must outlive it.
TRunningCircuitBuild::~TRunningCircuitBuild()
{
    // A build dropped before its end releases what its devices hold.
    if (built_) built_->Close();
}

bool TRunningCircuitBuild::buildFor(int64_t ms)
{
    // The do-while runs at least one piece even when ms is 0 or negative.
    const int64_t end = MilliSecs() + ms;
    // A large plan stops as soon as the finish phase is reached, so finishPlan starts a later call
    // with that call's whole time slice.
    const bool longFinish = c_.deviceID.size() >= kLargePlan;
    do {
        piece();
    } while (phase_ != TPhase::done && !(longFinish && phase_ == TPhase::finish) && MilliSecs() < end);
    return phase_ == TPhase::done;
}

bool TRunningCircuitBuild::buildWhole()
{
    while (phase_ != TPhase::done) piece();
    // True only when no phase failed; the circuit must still be fetched with take.
    return error_.empty();
}

double TRunningCircuitBuild::progress() const
{
    if (phase_ == TPhase::done) return 1.0;
    // Devices, nets and their pins count one each, the plan's devices one,
    // its end as many as the nets.
    const double devices = double(c_.deviceID.size()), nets = double(c_.wireBelongs.size());
    // Example: 10 devices and 4 nets with the plan step give 10 + 8 + 14 + 1 = 33 units; in the
    // pins phase with next_ 2, progress is (10 + 4 + 2) / 33, about 0.48.
    const double total = devices + 2 * nets + (planStep_ ? devices + nets : 0) + 1;
    double done = 0;
    switch (phase_) {
    case TPhase::devices: done = double(next_); break;
    case TPhase::nets: done = devices + double(next_); break;
    case TPhase::pins: done = devices + nets + double(next_); break;
    case TPhase::ends: done = devices + 2 * nets; break;
    case TPhase::plan: done = devices + 2 * nets + double(next_); break;
    // Finish counts everything before it; the trailing +1 in total keeps the result below 1 until
    // done.
    case TPhase::finish: done = 2 * devices + 2 * nets; break;
    case TPhase::done: break;
    }
    return std::clamp(done / total, 0.0, 1.0);
}

std::unique_ptr<TVDraft> TRunningCircuitBuild::take()
{
    // A failed build returns null, and so does any second call, because the first call moved
    // built_ out.
    if (phase_ != TPhase::done || !error_.empty()) return nullptr;
    return std::move(built_);
}

// Dropping built_ here discards the devices made so far; done with an error makes take return
// null.
void TRunningCircuitBuild::fail(std::string error)
{
    error_ = std::move(error);
    built_.reset();
    phase_ = TPhase::done;
}

void TRunningCircuitBuild::piece()
{
    if (phase_ == TPhase::done) return;
    // Indexed by the enum value, so this list must keep the order of TPhase.
    static constexpr const char* kPhaseNames[] = {"devices", "nets", "pins", "ends", "plan", "finish", "done"};
    const char* phase = kPhaseNames[int(phase_)];
    const int64_t begun = MilliSecs();
    pieceOfPhase();
    const int64_t ms = MilliSecs() - begun;
    // Only the slowest piece and the phase it ran in are kept.
    if (ms > longestPieceMs_) {
        longestPieceMs_ = ms;
        longestPhase_ = phase;
    }
}

void TRunningCircuitBuild::pieceOfPhase()
{
    ++pieces_;
    TVDraft& v = *built_;
    const TICDescription& d = d_;
    const TICDescription::TCircuit& c = c_;
    const size_t nDev = c.deviceID.size();
    const size_t nNet = c.wireBelongs.size();
    // The same piece size bounds the devices, nets, pins and plan phases; ends always runs in a
    // single piece.
    const size_t end = next_ + kPieceDevices;
    auto net = [&](int32_t idx) { return v.vWires[size_t(idx)].get(); };
    switch (phase_) {
    case TPhase::devices:
        for (; next_ < std::min(end, nDev); ++next_) {
            const size_t i = next_;
            TDraftPtr type = TDraftTool::getOrMakeDraft(c.deviceID[i]);
            // The whole build stops at the first device whose type cannot be found or made.
            if (!type) return fail("IC '" + d.id + "' can't be built: missed draft " + c.deviceID[i]);
            if (dynamic_cast<TLoadedDraft*>(type.get())) {
                // Inner ICs are flattened when an IC is made; one found here
                // would build itself again and again.
                return fail("IC '" + d.id + "' can't be built: it holds the user IC " + c.deviceID[i]);
            }
            auto vd = TVDevice::Create(type);
            const size_t ni = vd->inputs.size(), no = vd->outputs.size();
            // Devices with no flag row get an empty list, which fitted pads to all zeros.
            static const std::vector<int32_t> none;
            const auto& inv = i < c.invertedInputs.size() ? c.invertedInputs[i] : none;
            const auto& outv = i < c.invertedOutputs.size() ? c.invertedOutputs[i] : none;
            // Any mismatch between stored flag counts and the type's pins is logged once, after
            // the last device.
            if (inv.size() != ni || outv.size() != no) fittedFlags_ = true;
            vd->invertedInput = fitted(inv, ni);
            vd->invertedOutput = fitted(outv, no);
            // Values missing from the description leave what TDevice::Create set.
            if (i < c.deviceData.size()) vd->device->data = c.deviceData[i];
            if (i < c.deviceCreationInfo.size()) vd->device->creationInfo = c.deviceCreationInfo[i];
            if (i < c.deviceStateInfo.size()) vd->device->stateInfo = c.deviceStateInfo[i];
            v.vDevices.push_back(std::move(vd));
        }
        if (next_ < nDev) return;
        if (fittedFlags_) DebugLog("IC '" + d.id + "': inversion flags fitted to the pins of the inner types");
        phase_ = TPhase::nets;
        next_ = 0;
        return;
    case TPhase::nets:
        for (; next_ < std::min(end, nNet); ++next_) {
            auto w = std::make_unique<TVWire>();
            // Nets beyond the stored states start at 0.
            w->GetState = next_ < c.wireState.size() ? SignalRules::netValue(c.wireState[next_]) : 0;
            v.vWires.push_back(std::move(w));
        }
        if (next_ < nNet) return;
        phase_ = TPhase::pins;
        next_ = 0;
        return;
    case TPhase::pins:
        for (; next_ < std::min(end, nNet); ++next_) {
            for (const TICDescription::TPinRef& r : c.wireBelongs[next_]) {
                // Bad device or pin references are logged and skipped; the build still succeeds
                // without that link.
                if (r.device < 0 || size_t(r.device) >= nDev) {
                    DebugLog("Device(" + std::to_string(r.device) + ") is not available for devices(" +
                             std::to_string(nDev) + ")@vdg!");
                    continue;
                }
                TVDevice& vd = *v.vDevices[size_t(r.device)];
                // A nonzero kind names an output pin, zero an input pin.
                auto& pins = r.kind ? vd.outputs : vd.inputs;
                if (r.pin < 0 || size_t(r.pin) >= pins.size()) {
                    DebugLog("Port(" + std::to_string(r.pin) + ") is not available for " +
                             (r.kind ? "outputs(" : "inputs(") + std::to_string(pins.size()) + ")@vdg!");
                    continue;
                }
                // A pin named by two nets ends on the later net; pins no net names stay null.
                pins[size_t(r.pin)] = net(int32_t(next_));
            }
        }
        if (next_ < nNet) return;
        phase_ = TPhase::ends;
        next_ = 0;
        return;
    case TPhase::ends:
        // The IC's own pins and the diodes: at most a few per device.
        for (size_t k = 0; k < d.inputWires.size(); ++k) {
            // Unlike bad pin references, a bad IC pin or diode net fails the whole build.
            if (!validNet(d.inputWires[k], nNet))
                return fail("IC '" + d.id + "' can't be built: input " + std::to_string(k) + " names net " +
                            std::to_string(d.inputWires[k]) + " of " + std::to_string(nNet));
            v.inputs.push_back(net(d.inputWires[k]));
        }
        for (size_t k = 0; k < d.outputWires.size(); ++k) {
            if (!validNet(d.outputWires[k], nNet))
                return fail("IC '" + d.id + "' can't be built: output " + std::to_string(k) + " names net " +
                            std::to_string(d.outputWires[k]) + " of " + std::to_string(nNet));
            v.outputs.push_back(net(d.outputWires[k]));
        }
        for (const TICDescription::TDiodeRef& dr : c.diodeBelongs) {
            if (!validNet(dr.from, nNet) || !validNet(dr.to, nNet))
                return fail("IC '" + d.id + "' can't be built: a diode names nets " + std::to_string(dr.from) + "/" +
                            std::to_string(dr.to) + " of " + std::to_string(nNet));
            v.vDiodes.push_back(TVDiode::Create(net(dr.from), net(dr.to)));
        }
        // Without the plan step the build is done here, and TVDraft::Update plans the circuit on
        // its first call.
        phase_ = planStep_ ? TPhase::plan : TPhase::done;
        return;
    case TPhase::plan:
        v.planDevices(next_, std::min(end, nDev));
        next_ = std::min(end, nDev);
        // With no devices the first plan piece covers 0..0 and goes straight to finish.
        if (next_ >= nDev) phase_ = TPhase::finish;
        return;
    case TPhase::finish:
        v.finishPlan();
        phase_ = TPhase::done;
        return;
    case TPhase::done: return;
    }
}

// ---- description ------------------------------------------------------------------

std::unique_ptr<TVDraft> TICDescription::generateVirtualDraft()
{
    const TCircuit* c = circuit();
    if (!c) return nullptr;
    TRunningCircuitBuild build(*this, *c, false);
    if (!build.buildWhole()) DebugLog(build.error());
    return build.take();
}

// ---- inner parts ------------------------------------------------------------------

std::unique_ptr<TVDevice> TVDevice::Create(const TDraftPtr& draft)
{
    // Every pin starts unconnected and uninverted; negative pin counts from the type become 0.
    auto d = std::make_unique<TVDevice>();
    d->draft = draft;
    d->device = TDevice::Create(draft, 0, 0, 0);
    d->inputs.assign(size_t(std::max(0, draft->countInputs())), nullptr);
    d->outputs.assign(size_t(std::max(0, draft->countOutputs())), nullptr);
    d->invertedInput.assign(d->inputs.size(), 0);
    d->invertedOutput.assign(d->outputs.size(), 0);
    return d;
}

int TVDevice::Update()
{
    return stepThroughType(*draft, device.get(), std::span<TVWire* const>(inputs), std::span<const int>(invertedInput),
                           std::span<TVWire* const>(outputs), std::span<const int>(invertedOutput), scratch_);
}

TVDiode TVDiode::Create(TVWire* from, TVWire* to)
{
    TVDiode d;
    d.fromWire = from;
    d.toWire = to;
    return d;
}

int TVDiode::Update()
{
    // Always reports 1, whatever the flow does.
    SignalRules::diodeFlow(*fromWire, *toWire);
    return 1;
}

TVDraft::TVDraft() = default;
TVDraft::~TVDraft() = default;

int TVDraft::Update(std::span<const int> in, std::span<int> out, TDevice* outerDevice)
{
    // Extra outer inputs are ignored; inner inputs beyond the outer count are never set.
    const size_t n = std::min(in.size(), inputs.size());
    // A circuit built without the plan step, or whose plan replaceType cleared, is planned whole
    // here.
    if (!planned_) {
        planDevices(0, vDevices.size());
        finishPlan();
    }
    TCircuitStep<TVWire, TVDevice>& step = *step_;
    // Input nets are bound again only on the first step or when the number of inputs used changes.
    if (!plannedInputs_ || n != plannedInputCount_) {
        step.setInputNets(std::span<TVWire* const>(inputs.data(), n));
        plannedInputs_ = true;
        plannedInputCount_ = n;
    }
    // Changes made from outside to the board the IC stands on reach its inner circuit too.
    step.watchChanges(outerDevice ? outerDevice->changeMark.get() : nullptr);
    for (size_t k = 0; k < n; ++k) step.setInput(k, SignalRules::netValue(in[k]));
    // Inner sound devices are panned where the IC stands.
    if (outerDevice && !(outerDevice->currentPan == panX_ && outerDevice->currentPanY == panY_)) {
        panX_ = outerDevice->currentPan;
        panY_ = outerDevice->currentPanY;
        for (auto& d : vDevices) {
            d->device->currentPan = panX_;
            d->device->currentPanY = panY_;
        }
    }
    step.step();
    // Counts the steps after which the inner circuit had not settled; stepStateWord reports this
    // count.
    if (!step.settled()) ++busyCycles_;
    const size_t m = std::min(out.size(), outputs.size());
    // Returns how many outputs were written: the smaller of the outer and inner output counts.
    for (size_t k = 0; k < m; ++k) out[k] = outputs[k] ? outputs[k]->GetState : 0;
    return int(m);
}

void TVDraft::planDevices(size_t from, size_t to)
{
    // Made lazily, so planDevices and finishPlan work in either order on a fresh draft.
    if (!step_) step_ = std::make_unique<TCircuitStep<TVWire, TVDevice>>();
    for (size_t i = from; i < std::min(to, vDevices.size()); ++i) {
        TVDevice& d = *vDevices[i];
        step_->add(&d, d.device.get(), d.draft.get(), d.inputs, d.invertedInput, d.outputs, d.invertedOutput);
    }
}

void TVDraft::finishPlan()
{
    if (!step_) step_ = std::make_unique<TCircuitStep<TVWire, TVDevice>>();
    std::vector<TVWire*> nets;
    nets.reserve(vWires.size());
    for (const auto& w : vWires) nets.push_back(w.get());
    std::vector<TDiodeNets<TVWire>> diodes;
    for (const TVDiode& d : vDiodes) diodes.push_back({d.fromWire, d.toWire});
    // Nets and diodes go to the plan in their build order.
    step_->finish(nets, diodes);
    planned_ = true;
}

void TVDraft::Close()
{
    // Guarded so the destructor, onClose and a dropped build can each call it while devices are
    // destroyed once.
    if (closed_) return;
    closed_ = true;
    for (auto& d : vDevices) d->device->Destroy();
}

void TVDraft::Mute()
{
    for (auto& d : vDevices) d->draft->mute(d->device.get());
}

int TVDraft::replaceType(const TDraftPtr& type)
{
    if (!type) return 0;
    const std::string id = type->getID();
    int count = 0;
    for (auto& d : vDevices) {
        // Only devices whose type has the same ID but is a different object are switched; null
        // types are left alone.
        if (!d->draft || d->draft == type || d->draft->getID() != id) continue;
        d->draft = type;
        d->device->draft = type;
        d->device->fitPinArrays();
        const size_t ni = size_t(std::max(0, type->countInputs())), no = size_t(std::max(0, type->countOutputs()));
        // Resizing keeps the nets of pins that remain; added pins start unconnected and
        // uninverted, removed pins lose their links.
        d->inputs.resize(ni, nullptr);
        d->outputs.resize(no, nullptr);
        d->invertedInput.resize(ni, 0);
        d->invertedOutput.resize(no, 0);
        ++count;
    }
    if (count > 0) {
        // Any replacement forces a full plan and input binding again on the next Update.
        if (step_) step_->clear();
        planned_ = false;
        plannedInputs_ = false;
    }
    return count;
}

// ---- the type ------------------------------------------------------------------------

std::shared_ptr<TLoadedDraft> TLoadedDraft::Create(const std::shared_ptr<TICDescription>& description)
{
    auto t = std::make_shared<TLoadedDraft>();
    t->dsc = description;
    const TICDescription& d = *description;
    t->dmName = d.Name;
    t->width = d.width;
    t->Height = d.Height;
    const size_t ni = d.input_xpos.size(), no = d.output_xpos.size();
    t->input_xpos = std::vector<int>(d.input_xpos.begin(), d.input_xpos.end());
    // Y positions and captions are fitted to the x-position counts, which set the number of pins.
    t->input_ypos = fitted(std::vector<int>(d.input_ypos.begin(), d.input_ypos.end()), ni);
    t->input_cap = fitted(d.input_cap, ni);
    t->output_xpos = std::vector<int>(d.output_xpos.begin(), d.output_xpos.end());
    t->output_ypos = fitted(std::vector<int>(d.output_ypos.begin(), d.output_ypos.end()), no);
    t->output_cap = fitted(d.output_cap, no);
    t->colR = d.colR;
    t->colG = d.colG;
    t->colB = d.colB;
    t->turnable = 1;
    t->stepSkip = skipSettled;
    return t;
}

// Closes a circuit still held ready for a device, so its inner devices are destroyed.
TLoadedDraft::~TLoadedDraft() { keepBuilt(nullptr); }

void TLoadedDraft::keepBuilt(std::unique_ptr<TVDraft> built)
{
    // A circuit built ahead and replaced without being handed out is closed first.
    if (built_) built_->Close();
    built_ = std::move(built);
}

uint64_t TLoadedDraft::stepStateWord(const TDevice* device)
{
    if (const TVDraft* v = virtualDraftOf(device)) return v->busyCycles();
    // Without a built circuit the word has the top bit set and a counter that rises on every call,
    // so two calls return different words.
    return (uint64_t(1) << 63) | ++unbuiltWords_;
}

TVDraft* TLoadedDraft::virtualDraftOf(const TDevice* device)
{
    return device ? dynamic_cast<TVDraft*>(device->obj.get()) : nullptr;
}

TStoredICState* TLoadedDraft::storedStateOf(const TDevice* device)
{
    return device ? dynamic_cast<TStoredICState*>(device->obj.get()) : nullptr;
}

int64_t TLoadedDraft::innerWork(const TICDescription& d)
{
    // Example: 50 inner devices with updateCycles 0 count as 50 * 1 = 50, since the cycles are
    // clamped to at least 1.
    return d.deviceCount() * std::clamp(d.updateCycles, 1, kMaxUpdateCycles);
}

TPendingICBuild* TLoadedDraft::pendingBuildOf(const TDevice* device)
{
    return device ? dynamic_cast<TPendingICBuild*>(device->obj.get()) : nullptr;
}

void TLoadedDraft::dropBuild(TDevice* device)
{
    if (TPendingICBuild* pending = pendingBuildOf(device)) pending->build.reset();
}

TVDraft* TLoadedDraft::generateVirtualDraft(TDevice* device)
{
    // Small ICs are built whole at once; larger ones get atOnceMs per call and may return null
    // while their build is still going.
    const bool small = dsc && dsc->deviceCount() <= atOnceDevices;
    return buildVirtualDraft(device, small ? kWhole : atOnceMs);
}

TVDraft* TLoadedDraft::buildVirtualDraft(TDevice* device, int64_t ms)
{
    if (!device || !dsc) return nullptr;
    if (TVDraft* v = virtualDraftOf(device)) return v;
    // One built ahead goes to a device with nothing stored of its own.
    if (built_ && !storedStateOf(device)) {
        TVDraft* raw = built_.get();
        device->obj = std::shared_ptr<TVDraft>(std::move(built_));
        return raw;
    }
    std::shared_ptr<TPendingICBuild> pending = std::dynamic_pointer_cast<TPendingICBuild>(device->obj);
    if (!pending || !pending->build) {
        // A circuit read with its IC file's summary comes from the file now
        // (the reason is logged once when it cannot).
        const TICDescription::TCircuit* c = dsc->circuit();
        // No circuit for the description means no build and no change to the device.
        if (!c) return nullptr;
        if (!pending) {
            pending = std::make_shared<TPendingICBuild>();
            // The device's stored values move into the build (copied when
            // something else holds them too).
            if (auto stored = std::dynamic_pointer_cast<TStoredICState>(device->obj)) {
                TStoredICState& mine = *pending;
                // A use count of 2 means only this local pointer and device->obj hold the stored
                // values, so they can be moved instead of copied.
                if (stored.use_count() == 2) mine = std::move(*stored);
                else mine = *stored;
                pending->hadStored = true;
            }
        }
        // Held here so the description the build refers to stays alive as long as the pending
        // build.
        pending->description = dsc;
        pending->build = std::make_unique<TRunningCircuitBuild>(*dsc, *c, true);
        device->obj = pending;
    }
    TRunningCircuitBuild& build = *pending->build;
    if (ms == kWhole) build.buildWhole();
    else if (!build.buildFor(ms)) return nullptr;
    const std::string error = build.error();
    std::unique_ptr<TVDraft> v = build.take();
    // What the file stored stays with the device until its circuit is here.
    TStoredICState& stored = *pending;
    if (!v) {
        // On failure the pending build is dropped, so the next call starts a new one from the
        // first phase.
        if (pending->hadStored) device->obj = std::make_shared<TStoredICState>(std::move(stored));
        else device->obj = nullptr;
        // A missing inner type is retried on every step until it is loaded;
        // say so once, not on every step.
        if (error != lastBuildError_) DebugLog(error);
        lastBuildError_ = error;
        return nullptr;
    }
    lastBuildError_.clear();
    // Stored values are applied by index; entries beyond the built nets or devices are ignored.
    for (size_t i = 0; i < std::min(stored.states.size(), v->vWires.size()); ++i)
        v->vWires[i]->GetState = SignalRules::netValue(stored.states[i]);
    for (size_t i = 0; i < std::min(stored.datas.size(), v->vDevices.size()); ++i)
        v->vDevices[i]->device->data = stored.datas[i];
    for (size_t i = 0; i < std::min(stored.texts.size(), v->vDevices.size()); ++i) {
        v->vDevices[i]->device->creationInfo = std::move(stored.texts[i].first);
        v->vDevices[i]->device->stateInfo = std::move(stored.texts[i].second);
    }
    TVDraft* raw = v.get();
    device->obj = std::shared_ptr<TVDraft>(std::move(v));
    return raw;
}

int TLoadedDraft::countTransistors(TDevice* device)
{
    TVDraft* v = virtualDraftOf(device);
    if (!v) return 0;
    int sum = 0;
    for (auto& d : v->vDevices) sum += d->draft->countTransistors(d->device.get());
    return sum;
}

int TLoadedDraft::Update(std::span<const int> in, std::span<int> out, TDevice* device)
{
    // A circuit not built yet is built now, whole (a board with a host waits
    // for one built in pieces instead of stepping, TBoardEngine::continueICBuilds).
    TVDraft* v = virtualDraftOf(device);
    // Whole-building a large IC here can take long in a single step.
    if (!v) v = buildVirtualDraft(device, kWhole);
    if (!v) return 0;
    // Example: updateCycles 3 steps the inner circuit three times per outer step with the same
    // inputs; 0 or below still steps once.
    const int cycles = std::clamp(dsc->updateCycles, 1, kMaxUpdateCycles);
    int written = 0;
    // Returns the count from the last cycle only.
    for (int c = 0; c < cycles; ++c) written = v->Update(in, out, device);
    return written;
}

std::string TLoadedDraft::GetName()
{
    if (!dsc) return {};
    // The caption wins over the name when it is not empty.
    return dsc->cap.empty() ? dsc->Name : dsc->cap;
}
std::string TLoadedDraft::getID() { return dsc ? dsc->id : std::string(); }

int TLoadedDraft::onClose(TDevice* device)
{
    if (TVDraft* v = virtualDraftOf(device)) {
        v->Close();
        // Resetting obj releases the circuit; dropBuild then only acts when obj held a pending
        // build.
        device->obj.reset();
    }
    dropBuild(device);
    return 0;
}

int TLoadedDraft::mute(TDevice* device)
{
    if (TVDraft* v = virtualDraftOf(device)) v->Mute();
    return 0;
}
