// ic_files FOLDER COUNT [KIND]: writes COUNT IC files into FOLDER, as the IC
// tool saves them. KIND "plain" (the default): a 2 x 2 IC with one input
// wired to its output and no board. "scripted": the same IC carrying a board
// of 35 scripted devices whose sources each take 80 ms of processor time to
// load (their top level waits on os.clock), 2.8 s for the whole board: under
// every limit of one read. "chain<T>": a chain of 200,000 buffers (at rest) without
// scripts or board whose devices carry T random characters each (8: about
// 2 MB; 125: about 20 MB). "board<T>": instead of IC files, one board file
// FOLDER/chain<T>.qvx2 holding one device of that chain IC (the board carries
// its description).
#include "BoardWriter.h"
#include "ICChain.h"

#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"

#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr int kScripts = 35;
constexpr const char* kSlowTop = "local t = os.clock() while os.clock() - t < 0.08 do end\n";

std::shared_ptr<TICDescription> makeIC(int n, bool scripted)
{
    auto desc = TICDescription::Create();
    desc->Name = "Test IC " + std::to_string(n);
    desc->info = "written for a test";
    desc->cap = "T" + std::to_string(n);
    desc->width = 2;
    desc->Height = 2;
    desc->circuit()->wireBelongs.push_back({});
    desc->circuit()->wireState.push_back(0);
    desc->inputWires.push_back(0);
    desc->outputWires.push_back(0);
    desc->input_cap.push_back("a");
    desc->input_xpos.push_back(-2);
    desc->input_ypos.push_back(0);
    desc->output_cap.push_back("q");
    desc->output_xpos.push_back(2);
    desc->output_ypos.push_back(0);
    desc->updateCycles = 1;
    if (scripted) {
        desc->circuit()->circuitData = TBoardEngine::Create(LuaScriptedTypes());
        for (int i = 0; i < kScripts; ++i)
            desc->circuit()->circuitData->addDevice(
                CarriedScriptType("$slow" + std::to_string(n) + "_" + std::to_string(i), "return true", kSlowTop), 2,
                2 + 4 * i, 0, "");
    }
    return desc;
}

std::shared_ptr<TICDescription> makeChain(int n, int textBytes)
{
    auto desc = ChainDescription(200000, "$ic" + std::to_string(1765400000000 + n));
    desc->updateCycles = 1;   // 200,000 inner steps per step: within the limit
    // Plain buffers on nets at 0: placed, the chain is at rest at once.
    for (auto& flags : desc->circuit()->invertedOutputs) flags = {0};
    for (auto& state : desc->circuit()->wireState) state = 0;
    std::mt19937 rnd(unsigned(n + 1));
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (auto& text : desc->circuit()->deviceStateInfo) {
        text.resize(size_t(textBytes));
        for (char& c : text) c = letters[rnd() % (sizeof letters - 1)];
    }
    return desc;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: ic_files FOLDER COUNT [plain|scripted|chain<T>]\n");
        return 2;
    }
    const std::string folder = argv[1], kind = argc == 4 ? argv[3] : "plain";
    const bool chain = kind.rfind("chain", 0) == 0 && kind.size() > 5;
    const bool board = kind.rfind("board", 0) == 0 && kind.size() > 5;
    if (kind != "plain" && kind != "scripted" && !chain && !board) {
        std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
        return 2;
    }
    TLog log;
    SetCurrentLog(&log);
    const int count = std::stoi(argv[2]);
    if (board) {
        auto desc = makeChain(0, std::stoi(kind.substr(5)));
        auto type = TLoadedDraft::Create(desc);
        draftRegistry[desc->id] = type;
        TBoardEnginePtr b = TBoardEngine::Create(LuaScriptedTypes());
        b->addDevice(type, 10, 10, 0, "");
        const std::string path = folder + "/chain" + kind.substr(5) + ".qvx2";
        const int ok = b->writeToFile(path, 1);
        b->Destroy();
        if (ok != 1) std::fprintf(stderr, "cannot write %s\n%s", path.c_str(), log.debugData.c_str());
        return ok == 1 ? 0 : 1;
    }
    for (int n = 0; n < count; ++n) {
        auto desc = chain ? makeChain(n, std::stoi(kind.substr(5))) : makeIC(n, kind == "scripted");
        const std::string path = folder + "/" + desc->fileName();
        const int ok = desc->SaveToFile(path);
        if (desc->circuit()->circuitData) desc->circuit()->circuitData->Destroy();
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n%s", path.c_str(), log.debugData.c_str());
            return 1;
        }
    }
    return 0;
}
