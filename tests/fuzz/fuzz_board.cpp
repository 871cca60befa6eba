// Board files: whatever a file holds, reading it never crashes; a board that
// was read steps, is written to memory, and that body reads back; then wires
// are drawn on it (merging nets) and cut (splitting them) through the edit
// modes, and it is taken apart edit by edit, all put back by undo, stepping
// after each, and no link between its nets, pins and diodes breaks.
#include "FuzzSupport.h"

#include "circuit/BoardEngine.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"
#include "platform/Stream.h"
#include "script/LuaDraft.h"

namespace {

constexpr int kSteps = 4;

// Registers the IC types a body carries, as the application does.
void addIC(std::shared_ptr<TICDescription> desc, void*)
{
    if (!desc || desc->id.empty() || TDraftTool::getDraft(desc->id)) return;
    if (auto type = TLoadedDraft::Create(desc)) {
        type->extra = 1;
        TDraftTool::registerDraft(type);
    }
}

TBoardEnginePtr newBoard()
{
    return TBoardEngine::Create(LuaScriptedTypes(), nullptr, nullptr, addIC, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxFuzzInput) return -1;
    const std::string path = FuzzScratchFile(data, size, ".qvx2");
    {
        auto board = newBoard();
        if (board->readFromFile(path)) {
            for (int i = 0; i < kSteps; ++i) board->updateDevices();
            TBankStream written;
            board->WriteToStream(written);
            auto again = newBoard();
            TBankStream back(written.Bank());
            if (!again->ReadFromStream(back)) FuzzFail("a board that was read does not read back after saving");
            again->Destroy();
            FuzzTakeApart(*board, data, size);
        }
        board->Destroy();
    }
    FuzzResetAfterInput();
    return 0;
}
