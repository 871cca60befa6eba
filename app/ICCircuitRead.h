// The circuit of a user IC whose file gave only its summary, read in the
// frames' spare time for placing the IC or opening its board: the way the
// IC folder is read at start (TICFileScan, in pieces, one slice a frame), so
// that the program answers throughout. The status line shows how far the
// read is; the IC is placed, or its board opened, when the read is done.
// Choosing another tool (Escape) or closing the tab it was asked on drops
// it. The application owns at most one (TApp::icRead).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TBoardEngine;
class TICFileScan;
class TLoadedDraft;

class TICCircuitRead {
public:
    enum class TPurpose { place, openBoard };

    // The memory a user may be assumed to have for the circuit of one IC:
    // half the machine's physical memory (the other half is the system's
    // and the program's own), at least 512 MiB.
    static int64_t MemoryBound();

    // type's description has its circuit in its file; tab: the tab the read
    // was asked on.
    TICCircuitRead(std::shared_ptr<TLoadedDraft> type, TPurpose purpose, std::string creationInfo,
                   std::weak_ptr<TBoardEngine> tab);
    ~TICCircuitRead();

    // Reads on for up to ms (at least one piece). True once the read has
    // ended; then the circuit is in the description, or could not be read
    // (logged; the description is marked so).
    bool readFor(int64_t ms);
    bool succeeded() const { return succeeded_; }
    // The status line while it reads: the IC's title and how far the read is.
    std::string statusText() const;
    // How much of the file is read so far, 0 to 1.
    double progress() const;

    bool isFor(const TLoadedDraft* type, TPurpose purpose) const { return type == type_.get() && purpose == purpose_; }
    // The tab it was asked on (null once that is gone).
    std::shared_ptr<TBoardEngine> tab() const { return tab_.lock(); }

    const std::shared_ptr<TLoadedDraft>& type() const { return type_; }
    TPurpose purpose() const { return purpose_; }
    const std::string& creationInfo() const { return creationInfo_; }
    void setCreationInfo(const std::string& info) { creationInfo_ = info; }

private:
    std::shared_ptr<TLoadedDraft> type_;
    TPurpose purpose_;
    std::string creationInfo_;
    std::weak_ptr<TBoardEngine> tab_;
    std::unique_ptr<TICFileScan> scan_;
    bool succeeded_ = false;
};

// What the application keeps of the IC circuit being read; TApp holds it as
// its base (the reading itself: TApp::readICCircuitFirst, continueICRead).
struct TAppICRead {
    // The circuit of an IC being read in the frames before it is placed or
    // its board opened; null when none is.
    std::unique_ptr<TICCircuitRead> icRead;
    // The memory bound for one IC's circuit; 0: TICCircuitRead::MemoryBound.
    int64_t icMemoryBound = 0;
};
