// User ICs as device types. TLoadedDraft is the type made from a
// TICDescription; every placed IC device keeps a private running copy of the
// description's flattened circuit (TVDraft of TVDevice, TVWire, TVDiode) in
// its obj, built on first use.
//
// Values never leave 0/1 inside an IC: what is handed to the IC, what the
// inner types return and the net states a file stores all go through the same
// rules as on a board (circuit/SignalRules.h), and the inner circuit is
// stepped by the board's step (circuit/CircuitStep.h).
#pragma once

#include "circuit/Device.h"
#include "circuit/Draft.h"
#include "circuit/ICDescription.h"
#include "circuit/NetValue.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

template <class Net, class Device>
class TCircuitStep;   // circuit/CircuitStep.h

class TVWire {
public:
    int State = 0;      // written during a cycle
    TNetValue GetState; // read during a cycle (circuit/NetValue.h)
};

class TVDevice {
public:
    TDraftPtr draft;
    std::vector<TVWire*> inputs, outputs;        // null where unconnected (not owning)
    std::vector<int> invertedInput, invertedOutput; // of the type's pin counts
    // Carries data, creationInfo, stateInfo and the inner type's per-device
    // object; it is what the inner type's functions receive.
    TDevicePtr device;

    static std::unique_ptr<TVDevice> Create(const TDraftPtr& draft);
    // One inner step of the device through its type's Update, by the same pin
    // rules as a device on a board. Returns 1.
    int Update();

private:
    std::vector<int> scratch_;   // step buffers for types with many pins
};

class TVDiode {
public:
    TVWire* fromWire = nullptr;
    TVWire* toWire = nullptr;
    static TVDiode Create(TVWire* from, TVWire* to);
    // When the to-net's State is still 0 it takes the from-net's value
    // (SignalRules::diodeFlow).
    int Update();
};

class TVDraft : public TDeviceObject {
public:
    std::vector<std::unique_ptr<TVDevice>> vDevices;
    std::vector<std::unique_ptr<TVWire>> vWires;   // same order as wireBelongs
    std::vector<TVWire*> inputs, outputs;           // the nets of the IC's pins
    std::vector<TVDiode> vDiodes;

    TVDraft();
    ~TVDraft() override;

    // One inner cycle: the IC's input values go straight into the input nets,
    // then one step of the inner circuit as a board makes it (circuit/CircuitStep.h):
    // every inner device, then every diode, then every net flips. The inner
    // devices take the outer device's pan first. Writes the output nets'
    // values into out (as many as both sides have) and returns how many were
    // written. The inner wiring is fixed from the first cycle on.
    int Update(std::span<const int> in, std::span<int> out, TDevice* outerDevice);
    // Releases what the inner devices hold (their types' onClose); safe twice.
    void Close();
    // Silences the inner devices (their types' mute).
    void Mute();
    // Puts type in place of the inner devices whose type has its id (a
    // script type that was loaded again); their pins are fitted to it (pins
    // it lacks are dropped, new ones stay open) and the step is prepared
    // again. Returns how many devices took it.
    int replaceType(const TDraftPtr& type);
    // How many cycles so far ended with work left for the next one; a cycle
    // that leaves it unchanged left the inner circuit at rest.
    uint64_t busyCycles() const { return busyCycles_; }
    // The step plan, made piece by piece before the first cycle (else the
    // first cycle makes it whole): the devices [from, to) in order, then
    // finishPlan once all are in.
    void planDevices(size_t from, size_t to);
    void finishPlan();
    bool planned() const { return planned_; }

private:
    friend class TICDescription;
    // The prepared step, made at the first cycle; the nets read through to it
    // (it goes before them).
    std::unique_ptr<TCircuitStep<TVWire, TVDevice>> step_;
    bool planned_ = false;
    bool plannedInputs_ = false;
    size_t plannedInputCount_ = 0;
    uint64_t busyCycles_ = 0;
    // The outer pan last handed to the inner devices (none yet).
    float panX_ = std::numeric_limits<float>::quiet_NaN(), panY_ = std::numeric_limits<float>::quiet_NaN();
    bool closed_ = false;
};

// Builds the running circuit of a description piece by piece, so that a
// large circuit can be built in the spare time of several frames while the
// program answers. Built piece by piece or at once it is the same circuit
// as a placed IC's first step would build.
class TRunningCircuitBuild {
public:
    // Inner devices (nets, pins) one piece takes at most.
    static constexpr size_t kPieceDevices = 256;

    // description and circuit (its read circuit) must outlive the build.
    // planStep: the step plan is made too (else the first cycle makes it).
    TRunningCircuitBuild(const TICDescription& description, const TICDescription::TCircuit& circuit, bool planStep);
    ~TRunningCircuitBuild();
    // Builds on for up to ms (at least one piece). True once the build has
    // ended, built or not (error()). The end of the step plan of a circuit
    // of kLargePlan devices or more is one long piece (TCircuitStep::finish
    // is made at once): it begins a slice of its own.
    bool buildFor(int64_t ms);
    static constexpr size_t kLargePlan = 64 * kPieceDevices;
    // Builds what is left at once.
    bool buildWhole();
    bool done() const { return phase_ == TPhase::done; }
    // How much of the build is done, 0 to 1.
    double progress() const;
    int pieces() const { return pieces_; }
    // The longest piece so far: its milliseconds and its phase's name.
    int64_t longestPieceMs() const { return longestPieceMs_; }
    const char* longestPiecePhase() const { return longestPhase_; }
    // Why the circuit cannot be built; empty when it can.
    const std::string& error() const { return error_; }
    // The built circuit once done, its step planned; null when it cannot be
    // built, or before the build ended.
    std::unique_ptr<TVDraft> take();

private:
    enum class TPhase { devices, nets, pins, ends, plan, finish, done };
    // One piece of the current phase, timed.
    void piece();
    void pieceOfPhase();
    void fail(std::string error);

    const TICDescription& d_;
    const TICDescription::TCircuit& c_;
    bool planStep_;
    std::unique_ptr<TVDraft> built_;
    TPhase phase_ = TPhase::devices;
    size_t next_ = 0;
    bool fittedFlags_ = false;
    int pieces_ = 0;
    int64_t longestPieceMs_ = -1;
    const char* longestPhase_ = "";
    std::string error_;
};

// What a board file stored for an IC device whose inner circuit could not be
// built when the file was read (an inner type was not loaded): the net states,
// the inner data words and, when the file had them, the inner devices' texts.
// Kept in the device's obj and written back unchanged until the circuit is
// built; the build then puts them into the circuit.
class TStoredICState : public TDeviceObject {
public:
    std::vector<uint8_t> states;
    std::vector<int32_t> datas;
    bool hasTexts = false;
    std::vector<std::pair<std::string, std::string>> texts; // creationInfo, stateInfo
};

// A device's running circuit built in pieces (TLoadedDraft::buildVirtualDraft):
// kept in the device's obj until it is done, with what the device's file
// stored (the base), which goes into the circuit then. A save meanwhile writes
// the stored values back unchanged.
class TPendingICBuild : public TStoredICState {
public:
    // The build reads the description: kept alive while it lasts.
    std::shared_ptr<TICDescription> description;
    // Null once dropped (TLoadedDraft::dropBuild): built anew when asked again.
    std::unique_ptr<TRunningCircuitBuild> build;
    // The device had stored values before the build (kept if it fails).
    bool hadStored = false;
};

class TLoadedDraft : public TDraft {
public:
    // Inner cycles per step are taken between 1 and this (a file may claim
    // billions, which would stop the board).
    static constexpr int kMaxUpdateCycles = 1000;
    // Inner device steps one outer step of one IC may take (inner devices
    // times inner cycles). Real ICs stay far below; a description beyond it
    // is refused when read, so that a small file cannot stall every step.
    static constexpr int64_t kMaxInnerWork = 250000;

    // Inner device steps of one outer step of an IC of this description.
    static int64_t innerWork(const TICDescription& description);

    std::shared_ptr<TICDescription> dsc;
    // 1 when the type was registered from a description carried by a board file.
    int extra = 0;

    // A type with the description's size, pins (fitted to one count per kind;
    // copies, so that the type and the description never change each other)
    // and colour; turnable.
    static std::shared_ptr<TLoadedDraft> Create(const std::shared_ptr<TICDescription>& description);
    ~TLoadedDraft() override;

    // A running circuit of at most atOnceDevices inner devices is built at
    // once; a larger one for atOnceMs at once (the slice placing builds at
    // once), the rest in pieces later (a board asks its host to build them in
    // the frames, TBoardEngine::continueICBuilds). Lowered by tests.
    static inline int64_t atOnceDevices = 20000;
    static inline int64_t atOnceMs = 20;
    static constexpr int64_t kWhole = -1;

    // Builds the description's inner circuit into device->obj: at once, or
    // begun and left in pieces (TPendingICBuild) when the circuit is large
    // (atOnceDevices). Null when the circuit is not done, or cannot be built
    // yet (logged once per reason). Values a file stored for the device
    // (TStoredICState in obj) go into the new circuit. A device with no
    // stored values takes the circuit kept by keepBuilt, if any.
    TVDraft* generateVirtualDraft(TDevice* device);
    // Builds the device's circuit on (begins it when none is pending) for
    // up to ms (at least one piece; kWhole: to its end); the circuit once
    // done, as generateVirtualDraft gives it, else null.
    TVDraft* buildVirtualDraft(TDevice* device, int64_t ms);
    // The device's build in pieces, or null.
    static TPendingICBuild* pendingBuildOf(const TDevice* device);
    // Drops the device's build in pieces (what was built is released); the
    // device keeps its stored values, and the build begins anew when asked.
    static void dropBuild(TDevice* device);
    // A running circuit built ahead (TRunningCircuitBuild, never stepped),
    // kept for the next device of this type that needs one; null drops it.
    // A circuit kept before is closed.
    void keepBuilt(std::unique_ptr<TVDraft> built);
    bool hasBuilt() const { return built_ != nullptr; }
    // The device's inner circuit, or null when it has none.
    static TVDraft* virtualDraftOf(const TDevice* device);
    // The stored values of a device whose circuit is not built, or null.
    static TStoredICState* storedStateOf(const TDevice* device);

    int countTransistors(TDevice* device) override;
    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    // The inner circuit's busy cycles: an IC device is left out of a board's
    // step while its inner circuit rests and its inputs stay. A device whose
    // circuit is not built gives a new word every time.
    uint64_t stepStateWord(const TDevice* device) override;
    int clickAble() override { return 0; }
    // The caption drawn on the body; an IC given none shows its title.
    std::string GetName() override;
    std::string getID() override;
    int onClose(TDevice* device) override;
    int mute(TDevice* device) override;

private:
    std::unique_ptr<TVDraft> built_;
    std::string lastBuildError_;
    uint64_t unbuiltWords_ = 0;
};
