/*
 * Reads a user IC's circuit from its file in time slices and then, for placing, builds its running
 * circuit in further slices. The constructor picks the path. A circuit still in its file gets a
 * file scan. One already in memory that is asked for placing goes straight to the build. Otherwise
 * nothing is left to do and the first readFor returns true. readFor runs the scan, then the build,
 * against one deadline; endScan hands the circuit to the description and starts the build, and
 * endBuild hands the result to the type.
 */
#include "app/ICCircuitRead.h"

#include "circuit/ICFileScan.h"
#include "circuit/LoadedDraft.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Localization.h"
#include "platform/SystemMemory.h"
#include "platform/TextHelpers.h"

#include <algorithm>

int64_t TICCircuitRead::MemoryBound()
{
    // On an 8 GiB machine this gives 4 GiB; on one with 512 MiB, half would be 256 MiB, so the 512
    // MiB floor applies.
    return std::max<int64_t>(PhysicalMemoryBytes() / 2, int64_t(512) << 20);
}

TICCircuitRead::TICCircuitRead(std::shared_ptr<TLoadedDraft> type, TPurpose purpose, std::string creationInfo,
                               std::weak_ptr<TBoardEngine> tab)
    : type_(std::move(type)), purpose_(purpose), creationInfo_(std::move(creationInfo)), tab_(std::move(tab))
{
    TICDescription& desc = *type_->dsc;
    // The file is checked first, so a circuit still in its file is read from there; a circuit
    // already in memory is built directly, and only for placing.
    if (desc.circuitInFile()) {
        scan_ = std::make_unique<TICFileScan>(desc.filePath, TICFileScan::TWhat::circuit);
        readFromFile_ = true;
    } else if (purpose_ == TPurpose::place && desc.circuit()) {
        // The circuit is already at hand, so success is set before the build; a build that fails
        // later does not clear it.
        succeeded_ = true;
        build_ = std::make_unique<TRunningCircuitBuild>(desc, *desc.circuit(), true);
    }
}

TICCircuitRead::~TICCircuitRead() = default;

bool TICCircuitRead::readFor(int64_t ms)
{
    // One deadline is shared by the scan and the build, so that both together keep to ms.
    const int64_t end = MilliSecs() + ms;
    if (scan_) {
        if (!scan_->readFor(ms)) return false;
        endScan();
        // The build goes on in what is left of the slice, or the next one.
        if (build_ && MilliSecs() >= end) return false;
    }
    if (build_) {
        const int64_t begun = MilliSecs();
        // Clamped so that a clock already past the deadline gives 0 rather than a negative budget.
        const bool built = build_->buildFor(std::max<int64_t>(0, end - begun));
        longestBuildSlice_ = std::max(longestBuildSlice_, MilliSecs() - begun);
        ++buildSlices_;
        if (!built) return false;
        endBuild();
    }
    return true;
}

void TICCircuitRead::endScan()
{
    // The result is taken before the scan is destroyed.
    auto whole = scan_->take();
    scan_.reset();
    TICDescription& desc = *type_->dsc;
    if (whole) {
        succeeded_ = desc.takeCircuitOf(*whole);
    } else {
        DebugLog("IC '" + desc.id + "' cannot be used: its circuit cannot be read from '" + desc.filePath + "'");
        desc.markCircuitUnreadable();
    }
    if (!succeeded_) return;
    DebugLog("The circuit of IC '" + desc.id + "' is read");
    // Only placing needs a running circuit; for opening a board the read ends here.
    if (purpose_ == TPurpose::place) build_ = std::make_unique<TRunningCircuitBuild>(desc, *desc.circuit(), true);
}

void TICCircuitRead::endBuild()
{
    const std::string& id = type_->dsc->id;
    // take yields nothing when the build failed, and then the build's error is logged instead.
    if (auto built = build_->take()) {
        type_->keepBuilt(std::move(built));
        // The statistics still come from build_, so it is reset only after this log line.
        DebugLog("The running circuit of IC '" + id + "' is built in " + std::to_string(buildSlices_) +
                 " slices (the longest " + std::to_string(longestBuildSlice_) + " ms; the longest piece " +
                 std::to_string(build_->longestPieceMs()) + " ms, of the " + build_->longestPiecePhase() + ")");
    } else {
        DebugLog(build_->error());
    }
    build_.reset();
}

double TICCircuitRead::progress() const
{
    // The file's read takes the larger share of the time where there is one.
    constexpr double readShare = 0.75;
    // Example: a scan half done shows 0.375; a build half done after a file read shows 0.75 + 0.25
    // × 0.5 = 0.875.
    if (scan_) return scan_->progress() * readShare;
    // With neither a scan nor a build left, the read is complete.
    if (!build_) return 1.0;
    return readFromFile_ ? readShare + (1.0 - readShare) * build_->progress() : build_->progress();
}
std::string TICCircuitRead::statusText() const { return StatusText(type_->dsc->Name, progress()); }

std::string TICCircuitRead::StatusText(const std::string& title, double progress)
{
    // Truncated, so 0.999 shows as 99 and 100 appears only when all is done.
    const int percent = int(progress * 100.0);
    std::string text = LocalizeString("{{ic_reading}}");
    text = ReplacePlaceholder(text, "dat1", title);
    return ReplacePlaceholder(text, "dat2", std::to_string(percent));
}
