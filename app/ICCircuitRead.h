// The circuit of a user IC read, and for placing its running circuit built,
// in the frames' spare time before the IC is placed or its board opened: the
// way the IC folder is read at start (TICFileScan, in pieces, one slice a
// frame), so that the program answers throughout. The status line shows how
// far it is; the IC is placed, or its board opened, when it is done, and the
// placed device takes the running circuit built for it (TLoadedDraft::keepBuilt),
// so that the board never steps a circuit half built. Choosing another tool
// (Escape) or closing the tab it was asked on drops it. The application owns
// at most one (TApp::icRead).
#pragma once

#include "circuit/ICBuildHost.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TBoardEngine;
class TICFileScan;
class TLoadedDraft;
class TRunningCircuitBuild;

class TICCircuitRead {
public:
    enum class TPurpose { place, openBoard };

    // The memory a user may be assumed to have for the circuit of one IC:
    // half the machine's physical memory (the other half is the system's
    // and the program's own), at least 512 MiB.
    static int64_t MemoryBound();

    // type's circuit is read from its file when it is still there; for
    // placing, its running circuit is built after. tab: the tab it was asked on.
    TICCircuitRead(std::shared_ptr<TLoadedDraft> type, TPurpose purpose, std::string creationInfo,
                   std::weak_ptr<TBoardEngine> tab);
    ~TICCircuitRead();

    // Reads or builds on for up to ms (at least one piece). True once it has
    // ended; then the circuit is in the description, or could not be read
    // (logged; the description is marked so). A running circuit that cannot
    // be built is logged and not kept (the placed device's step says why).
    bool readFor(int64_t ms);
    bool succeeded() const { return succeeded_; }
    // The status line while it reads: the IC's title and how far it is.
    std::string statusText() const;
    // That of an IC titled title, progress (0 to 1) done; also that of a
    // board whose IC devices' running circuits are built.
    static std::string StatusText(const std::string& title, double progress);
    // How much of the read and the build is done so far, 0 to 1.
    double progress() const;

    bool isFor(const TLoadedDraft* type, TPurpose purpose) const { return type == type_.get() && purpose == purpose_; }
    // The tab it was asked on (null once that is gone).
    std::shared_ptr<TBoardEngine> tab() const { return tab_.lock(); }

    const std::shared_ptr<TLoadedDraft>& type() const { return type_; }
    TPurpose purpose() const { return purpose_; }
    const std::string& creationInfo() const { return creationInfo_; }
    void setCreationInfo(const std::string& info) { creationInfo_ = info; }
    // For a copy asked for by a click in device mode: the tile it is placed
    // at once built (the last click while it builds wins).
    void placeAt(int tx, int ty) { spot_ = {tx, ty}; }
    const std::optional<std::pair<int, int>>& spot() const { return spot_; }

private:
    std::shared_ptr<TLoadedDraft> type_;
    TPurpose purpose_;
    std::string creationInfo_;
    std::weak_ptr<TBoardEngine> tab_;
    std::optional<std::pair<int, int>> spot_;
    // Ends the read of the file: the circuit is here or marked unreadable.
    void endScan();
    // Ends the build: the running circuit kept by the type, or logged.
    void endBuild();

    std::unique_ptr<TICFileScan> scan_;
    std::unique_ptr<TRunningCircuitBuild> build_;
    bool readFromFile_ = false;
    // The build's slices so far and the longest of them (for the log).
    int buildSlices_ = 0;
    int64_t longestBuildSlice_ = 0;
    bool succeeded_ = false;
};

// What the application keeps of the IC circuit being read and of the boards
// whose IC devices' running circuits it builds in the frames; TApp holds it
// as its base (the reading itself: TApp::readICCircuitFirst, continueICRead).
struct TAppICRead : public TICBuildHost {
    // The circuit of an IC being read in the frames before it is placed or
    // its board opened; null when none is.
    std::unique_ptr<TICCircuitRead> icRead;
    // The memory bound for one IC's circuit; 0: TICCircuitRead::MemoryBound.
    int64_t icMemoryBound = 0;
    // The type whose running circuit was built last for placing; what it
    // keeps is dropped when another IC's is built (TApp::keepBuiltFor).
    std::weak_ptr<TLoadedDraft> icBuiltFor;
    // The tabs whose IC devices' running circuits are built in the frames
    // (TBoardEngine::continueICBuilds; the board does not step meanwhile),
    // with the slices so far and the longest of them (for the log).
    struct TBuildingTab {
        std::weak_ptr<TBoardEngine> tab;
        int slices = 0;
        int64_t longestSlice = 0;
    };
    std::vector<TBuildingTab> icBuildTabs;
};
