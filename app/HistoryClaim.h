// This copy's own undo-history folder (circuit/HistoryFolder.h), held by the
// application (TApp's ownHistory) from start-up to teardown; while it is held
// the boards' snapshots go into it.
#pragma once
#include "circuit/HistoryFolder.h"

#include <memory>
#include <string>

class THistoryClaim {
public:
    // Start-up: claims the folder and points the boards' snapshots into it;
    // 1 on success (also when held already). A run that ends through exit()
    // gives the current application's folder up as well.
    int claim();
    // Teardown: the boards' snapshots go back to the history folder itself
    // and the claim ends (the folder goes when no snapshot is left in it).
    void release();
    // The held folder's name; "" while none is held.
    std::string name() const { return folder_ ? folder_->Name() : ""; }
    explicit operator bool() const { return folder_ != nullptr; }

private:
    std::unique_ptr<THistoryFolder> folder_;
};
