// This copy's own undo-history folder (HistoryClaim.h).
#include "app/HistoryClaim.h"
#include "app/App.h"

#include "circuit/BoardEngine.h"

#include <cstdlib>

int THistoryClaim::claim()
{
    if (folder_) return 1;
    folder_ = THistoryFolder::Claim(TBoardEngine::getHistoryRoot());
    if (!folder_) return 0;
    TBoardEngine::historySubfolder = folder_->Name();
    // A start that ends through exit() (the terms declined) still gives its
    // folder up.
    static const int releasedAtExit = std::atexit(+[] {
        if (currentApp) currentApp->ownHistory.release();
    });
    (void)releasedAtExit;
    return 1;
}

void THistoryClaim::release()
{
    if (!folder_) return;
    TBoardEngine::historySubfolder.clear();
    folder_.reset();
}
