// The IC folder as it is read: at start for a first budget, the files left
// then in short slices, one slice per frame, so that neither the number of IC
// files nor the size of one holds the window back. Each file gives only what
// the chooser shows (TICFileScan); its circuit is read when first needed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TICDescription;
class TICFileScan;

class TICFolderScan {
public:
    static constexpr int64_t kStartMs = 150;   // the first budget, at start
    static constexpr int64_t kSliceMs = 20;    // each frame's slice after it, at most
    // A frame's slice is what is left of kFrameMs after the frame's own work
    // (at least one piece of a file), so that a frame that is slow of itself
    // (the first ones after the start draw everything anew) is not made
    // slower by the scan.
    static constexpr int64_t kFrameMs = 30;
    static int64_t sliceAfter(int64_t frameWorkMs)
    {
        return std::clamp<int64_t>(kFrameMs - frameWorkMs, 0, kSliceMs);
    }

    TICFolderScan();
    ~TICFolderScan();
    // Forgets what was left and lists the folder's files, first by name first.
    void begin(const std::string& folder);
    // Reads on for up to sliceMs (at least one piece of a file while any is
    // left), handing each IC read to use, in folder order. Returns the number
    // of files the scan held when this call ended it, else 0 (nothing left,
    // or files still to read).
    size_t readFor(int64_t sliceMs, const std::function<void(const std::shared_ptr<TICDescription>&)>& use);
    bool done() const { return next_ >= files_.size(); }

private:
    std::vector<std::string> files_;
    size_t next_ = 0;
    std::unique_ptr<TICFileScan> current_;   // the file being read
    int slices_ = 0;                         // for the closing log line
    int64_t firstSlice_ = 0, longestSlice_ = 0;
};
