// Script text carried by a board: whatever it holds, a restricted state loads
// it, runs init and a few update calls and closes it without a crash, a leak
// or a call that outlives its time limit.
#include "FuzzSupport.h"

#include "platform/Stream.h"
#include "script/LuaDraft.h"

#include <vector>

namespace {

constexpr int kUpdates = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxFuzzInput) return -1;
    StartScriptFrame();
    // The script sees the input's bytes as they are.
    const std::string text = Latin1ToUtf8(std::string(reinterpret_cast<const char*>(data), size));
    if (auto type = TLuaDraft::Create(text, TLuaDraft::rightsRestricted)) {
        std::vector<int> in(size_t(type->countInputs()), 1);
        std::vector<int> out(size_t(type->countOutputs()), 0);
        for (int i = 0; i < kUpdates; ++i) {
            StartScriptFrame();
            type->Update(in, out, nullptr);
        }
        type->Destroy();
    }
    FuzzResetAfterInput();
    return 0;
}
