/*
 * Reads the IC folder file by file within time budgets, keeping one file scan open across calls so
 * that a large file can span several slices. begin lists the folder and resets the counters; each
 * readFor then works through files until its budget runs out or the list ends, handing each
 * description read to the callback. The call that finishes logs the slice timings and clears the
 * list, so done() stays true afterwards.
 */
#include "app/ICFolderScan.h"

#include "circuit/ICFileScan.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"

#include <algorithm>

TICFolderScan::TICFolderScan() = default;
TICFolderScan::~TICFolderScan() = default;

void TICFolderScan::begin(const std::string& folder)
{
    files_.clear();
    next_ = 0;
    slices_ = 0;
    firstSlice_ = longestSlice_ = 0;
    current_.reset();
    for (const auto& name : ListDir(folder)) files_.push_back(folder + "/" + name);
}

size_t TICFolderScan::readFor(int64_t sliceMs,
                              const std::function<void(const std::shared_ptr<TICDescription>&)>& use)
{
    if (done()) return 0;
    const int64_t begun = MilliSecs(), end = begun + sliceMs;
    do {
        if (!current_) {
            const std::string& path = files_[next_];
            // Folders and other entries that are not plain files are skipped without opening a
            // scan.
            if (FileType(path) != FILETYPE_FILE) {
                ++next_;
                continue;
            }
            current_ = std::make_unique<TICFileScan>(path);
        }
        // A file scan reads at least one piece, even when no time is left.
        if (current_->readFor(std::max<int64_t>(0, end - MilliSecs()))) {
            auto desc = current_->take();
            current_.reset();
            ++next_;
            // A file that yields no description is passed over without calling use.
            if (desc) use(desc);
        }
    } while (!done() && MilliSecs() < end);
    // The first slice is the start's; the others are the frames'.
    const int64_t took = MilliSecs() - begun;
    // The start's budget is larger, so its slice is kept apart from the longest of the frame
    // slices.
    if (slices_++ == 0) firstSlice_ = took;
    else longestSlice_ = std::max(longestSlice_, took);
    if (!done()) return 0;
    const size_t count = files_.size();
    DebugLog("Read " + std::to_string(count) + " files of the IC folder in " + std::to_string(slices_) +
             " slices (the first " + std::to_string(firstSlice_) + " ms, the longest after it " +
             std::to_string(longestSlice_) + " ms)");
    // An empty list makes done() true (0 >= 0), so later calls return 0 at once.
    files_.clear();
    next_ = 0;
    return count;
}
