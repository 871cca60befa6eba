// IC files: whatever a file holds, reading it never crashes; an IC that was
// read runs as a device on a board for a few steps (its carried board steps
// too), is written to memory, and that body reads back; then wires are drawn
// on its carried board and cut, and it is taken apart edit by edit, all put
// back by undo, stepping after each, and no link between its nets, pins and
// diodes breaks.
#include "FuzzSupport.h"

#include "circuit/BoardEngine.h"
#include "circuit/Device.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"
#include "platform/Stream.h"
#include "script/LuaDraft.h"

#include <exception>

namespace {

constexpr int kSteps = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxFuzzInput) return -1;
    const std::string path = FuzzScratchFile(data, size, ".ic");
    {
        auto desc = TICDescription::Create();
        if (desc->readFromFile(path, LuaScriptedTypes())) {
            if (desc->circuit()->circuitData)
                for (int i = 0; i < kSteps; ++i) desc->circuit()->circuitData->updateDevices();
            auto board = TBoardEngine::Create(LuaScriptedTypes());
            if (auto type = TLoadedDraft::Create(desc); type && TDraftTool::registerDraft(type)) {
                board->deviceList.push_back(TDevice::Create(type, 0, 0));
                for (int i = 0; i < kSteps; ++i) board->updateDevices();
            }
            board->Destroy();

            TBankStream written;
            desc->SaveToStream(&written);
            auto again = TICDescription::Create();
            TBankStream back(written.Bank());
            try {
                if (!again->ReadFromStream(&back, LuaScriptedTypes()))
                    FuzzFail("an IC that was read does not read back after saving");
            } catch (const std::exception& e) {
                FuzzFail(std::string("an IC that was read does not read back after saving: ") + e.what());
            }
            if (desc->circuit()->circuitData) FuzzTakeApart(*desc->circuit()->circuitData, data, size);
        }
    }
    FuzzResetAfterInput();
    return 0;
}
