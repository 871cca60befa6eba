// board_nets FILE: reads a board file with the built-in device types and
// prints what end-to-end tests check in a saved board, one record a line:
//   device <type id> <x> <y> <width> <height>      (tile position, size in tiles)
//   segment <net index> <x1> <y1> <x2> <y2>
// Other lines (the log) are to be skipped. Exits 1 (with the log on standard
// error) when the file cannot be read.
#include "app/Catalogue.h"
#include "circuit/BoardEngine.h"
#include "circuit/Device.h"
#include "circuit/ScriptedTypes.h"
#include "circuit/WireComplex.h"
#include "platform/DebugLog.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: board_nets FILE\n");
        return 2;
    }
    TLog log;
    SetCurrentLog(&log);
    for (const TCatalogueEntry& entry : BuiltInCatalogue()) {
        if (entry.single) TDraftTool::registerDraft(entry.single);
        for (const TDraftPtr& type : entry.variantTypes) TDraftTool::registerDraft(type);
    }
    // Only the built-in types: a carried script builds no type, its source is kept.
    TBoardEnginePtr board = TBoardEngine::Create(NoScriptedTypes());
    if (board->readFromFile(argv[1]) != 1) {
        std::fprintf(stderr, "cannot read %s\n%s", argv[1], log.debugData.c_str());
        return 1;
    }
    for (const TDevicePtr& d : board->deviceList) {
        const TDraftPtr& type = d->draft;
        std::printf("device %s %d %d %d %d\n", type->getID().c_str(), d->xPos, d->yPos, type->getWidth(d.get()),
                    type->getHeight(d.get()));
    }
    for (size_t i = 0; i < board->wireComplexList.size(); ++i)
        for (const auto& line : board->wireComplexList[i]->lineList)
            std::printf("segment %zu %d %d %d %d\n", i, line->sx, line->sy, line->ex, line->ey);
    board->Destroy();
    SetCurrentLog(nullptr);
    return 0;
}
