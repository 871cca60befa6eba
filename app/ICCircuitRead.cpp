#include "app/ICCircuitRead.h"

#include "circuit/ICFileScan.h"
#include "circuit/LoadedDraft.h"
#include "platform/DebugLog.h"
#include "platform/Localization.h"
#include "platform/SystemMemory.h"
#include "platform/TextHelpers.h"

#include <algorithm>

int64_t TICCircuitRead::MemoryBound()
{
    return std::max<int64_t>(PhysicalMemoryBytes() / 2, int64_t(512) << 20);
}

TICCircuitRead::TICCircuitRead(std::shared_ptr<TLoadedDraft> type, TPurpose purpose, std::string creationInfo,
                               std::weak_ptr<TBoardEngine> tab)
    : type_(std::move(type)), purpose_(purpose), creationInfo_(std::move(creationInfo)), tab_(std::move(tab))
{
    scan_ = std::make_unique<TICFileScan>(type_->dsc->filePath, TICFileScan::TWhat::circuit);
}

TICCircuitRead::~TICCircuitRead() = default;

bool TICCircuitRead::readFor(int64_t ms)
{
    if (!scan_) return true;
    if (!scan_->readFor(ms)) return false;
    auto whole = scan_->take();
    scan_.reset();
    TICDescription& desc = *type_->dsc;
    if (whole) {
        succeeded_ = desc.takeCircuitOf(*whole);
    } else {
        DebugLog("IC '" + desc.id + "' cannot be used: its circuit cannot be read from '" + desc.filePath + "'");
        desc.markCircuitUnreadable();
    }
    return true;
}

double TICCircuitRead::progress() const { return scan_ ? scan_->progress() : 1.0; }

std::string TICCircuitRead::statusText() const
{
    const int percent = int(progress() * 100.0);
    std::string text = LocalizeString("{{ic_reading}}");
    text = ReplacePlaceholder(text, "dat1", type_->dsc->Name);
    return ReplacePlaceholder(text, "dat2", std::to_string(percent));
}
