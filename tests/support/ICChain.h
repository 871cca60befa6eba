// A user IC of a long chain of buffers, for tests of large IC files.
#pragma once

#include "circuit/Gates.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"

#include <memory>
#include <string>

// A chain of n buffers (every other one inverting its output), as large
// as one likes: input pin -> net 0 -> buffer -> net 1 ... -> net n -> output pin.
inline std::shared_ptr<TICDescription> ChainDescription(int n, const std::string& id)
{
    auto d = TICDescription::Create();
    d->Name = "Chain " + std::to_string(n);
    d->info = "a long chain";
    d->cap = "C";
    d->id = id;
    const std::string buffer = TLogic::Create(1, TLogic::kindDelay, 0)->getID();
    for (int i = 0; i < n; ++i) {
        d->circuit()->deviceID.push_back(buffer);
        d->circuit()->deviceData.push_back(i % 7);
        d->circuit()->invertedInputs.push_back({0});
        d->circuit()->invertedOutputs.push_back({i % 2});
        d->circuit()->deviceCreationInfo.push_back(i % 5 == 0 ? "c" + std::to_string(i) : "");
        d->circuit()->deviceStateInfo.push_back("");
    }
    for (int i = 0; i <= n; ++i) {
        std::vector<TICDescription::TPinRef> refs;
        if (i > 0) refs.push_back({1, 0, i - 1});
        if (i < n) refs.push_back({0, 0, i});
        d->circuit()->wireBelongs.push_back(refs);
        d->circuit()->wireState.push_back(i % 3 == 0 ? 1 : 0);
    }
    d->inputWires = {0};
    d->outputWires = {n};
    d->circuit()->diodeBelongs = {{0, 1}};
    d->input_cap = {"in"};
    d->input_xpos = {-2};
    d->input_ypos = {0};
    d->output_cap = {"out"};
    d->output_xpos = {2};
    d->output_ypos = {0};
    d->width = 4;
    d->Height = 3;
    d->kat = 4;
    d->icon = 2;
    d->author = "tester";
    d->updateCycles = 2;
    return d;
}


// While it lives, a running circuit of more than `devices` inner devices is
// built in pieces, the first piece at once (TLoadedDraft::atOnceDevices).
struct TICBuildInPieces {
    explicit TICBuildInPieces(int64_t devices)
    {
        TLoadedDraft::atOnceDevices = devices;
        TLoadedDraft::atOnceMs = 0;
    }
    ~TICBuildInPieces()
    {
        TLoadedDraft::atOnceDevices = savedDevices;
        TLoadedDraft::atOnceMs = savedMs;
    }
    TICBuildInPieces(const TICBuildInPieces&) = delete;
    TICBuildInPieces& operator=(const TICBuildInPieces&) = delete;
    const int64_t savedDevices = TLoadedDraft::atOnceDevices, savedMs = TLoadedDraft::atOnceMs;
};
