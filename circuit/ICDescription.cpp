// Identity of user IC descriptions.
#include "circuit/ICDescription.h"

#include "platform/Clock.h"
#include "platform/FileNames.h"

#include <atomic>

std::string TICDescription::NewIdentifier()
{
    // The compare-exchange loop hands out strictly increasing values, even across threads: two
    // calls in the same millisecond t get t and t + 1, and a clock that goes back still gives prev
    // + 1.
    static std::atomic<int64_t> last{0};
    int64_t now = EpochMilliSecs();
    int64_t prev = last.load();
    for (;;) {
        int64_t next = now > prev ? now : prev + 1;
        if (last.compare_exchange_weak(prev, next)) return "$ic" + std::to_string(next);
    }
}

std::string TICDescription::fileName() const
{
    return SafeFileNameWithTail(Name, "_" + SafeFileName(id) + ".ic");
}

bool TICDescription::IsICIdentifier(const std::string& id)
{
    // At least "$ic" plus one character; "$ic-" alone passes this test but is refused below, since
    // no digits follow.
    if (id.size() < 4 || id.compare(0, 3, "$ic") != 0) return false;
    size_t i = 3;
    if (id[i] == '-') ++i;
    if (i >= id.size()) return false;
    for (; i < id.size(); ++i)
        if (id[i] < '0' || id[i] > '9') return false;
    return true;
}

TICDescription::TICDescription() : id(NewIdentifier()) {}
TICDescription::~TICDescription() = default;

std::shared_ptr<TICDescription> TICDescription::Create() { return std::make_shared<TICDescription>(); }
