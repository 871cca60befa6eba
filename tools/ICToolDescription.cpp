// The IC tool's description builder: the IC from the current board and the
// tool's places and fields, and loading a description back into the tool.
#include "tools/ICTool.h"

#include "platform/DebugLog.h"
#include "tools/ICGeneration.h"

#include <algorithm>

// Builds an IC description from the current board and the tool's fields and pin places. It returns
// null when there is no board or when copying the circuit fails. readGadgets runs first, so the
// fields read below match the gadgets.
std::shared_ptr<TICDescription> TICTool::generateDescritption()
{
    TBoardEnginePtr b = board();
    if (!b) return nullptr;
    readGadgets();
    const int W = getWidth(), H = getHeight();
    auto desc = TICDescription::Create();
    // Each call gets a new identifier, so two generated descriptions never share one.
    desc->id = NewUniqueICIdentifier(icFolder);
    desc->Name = title;
    desc->info = info;
    desc->author = author;
    desc->cap = icCaption.cap;
    desc->width = W;
    desc->Height = H;
    desc->colR = colR;
    desc->colG = colG;
    desc->colB = colB;

    TICDescription::TCircuit& circuit = *desc->circuit();   // made here, so here
    circuit.circuitData = CopyBoardThroughBody(*b);
    // A failed copy leaves before any place is bound into the description.
    if (!circuit.circuitData) return nullptr;

    bool released = false;
    for (int s : {sideLeft, sideRight, sideTop, sideBottom}) {
        for (int i = 0; i < placesPerSide; ++i) {
            TConPlace& p = side(s)[size_t(i)];
            // Places whose wire is no longer valid are cleared here. The rebuild they need waits
            // until the pins have been collected.
            if (p.conWire && p.conWire->notValid) {
                p.Clear();
                released = true;
            }
            const int idx = p.conWire ? b->getWireIdx(p.conWire.get()) : -1;
            // Every place with a wire that the board still indexes gives one conData entry:
            // direction, net index, place and side. useDesc reads these back.
            if (idx >= 0) circuit.conData.push_back({p.conTypeOutput ? 1 : 0, idx, i, s});
        }
    }
    desc->kat = katRow;
    // The icon is stored one lower than the row, so row 0 gives -1. useDesc adds the 1 back.
    desc->icon = iconRow - 1;

    std::vector<TWireComplex*> inputNets, outputNets;
    // Bound places add their caption and position to the input or output lists in
    // ForEachICPinPlace order. The net lists stay parallel to the captions for the flattening
    // step.
    auto pin = [&](TConPlace& p, int s, int i) {
        TWireComplex* net = p.boundOn(b.get());
        if (!net) return;
        int x = 0, y = 0;
        ICPinPosition(W, H, s, i, p.conTypeOutput, x, y);
        if (p.conTypeOutput) {
            desc->output_cap.push_back(p.cap);
            desc->output_xpos.push_back(x);
            desc->output_ypos.push_back(y);
            outputNets.push_back(net);
        } else {
            desc->input_cap.push_back(p.cap);
            desc->input_xpos.push_back(x);
            desc->input_ypos.push_back(y);
            inputNets.push_back(net);
        }
    };
    ForEachICPinPlace(W, H, [&](int s, int i) { pin(side(s)[size_t(i)], s, i); });
    if (released) rebuild();

    FlattenIntoDescription(*b, inputNets, outputNets, *desc);
    return desc;
}

// Puts a description back into the tool; the reverse of generateDescritption. Without a circuit
// the tool is left unchanged.
void TICTool::useDesc(const std::shared_ptr<TICDescription>& desc, const TBoardEnginePtr& b)
{
    // The pin places (conData) are part of the circuit an IC read with its
    // file's summary leaves in the file.
    const TICDescription::TCircuit* circuit = desc ? desc->circuit() : nullptr;
    if (!circuit) return;
    DebugLog("try to adapt!");
    clearConPlaces();
    title = desc->Name;
    info = desc->info;
    author = desc->author;
    icCaption.cap = desc->cap;
    // The fields hold width minus one. The clamp keeps it within 0..placesPerSide-1: width 0 gives
    // 0, and width placesPerSide+5 gives placesPerSide-1.
    widthValue = std::clamp(desc->width, 1, placesPerSide) - 1;
    heightValue = std::clamp(desc->Height, 1, placesPerSide) - 1;
    colR = std::clamp(desc->colR, 0, 255);
    colG = std::clamp(desc->colG, 0, 255);
    colB = std::clamp(desc->colB, 0, 255);
    // A category or icon outside the known rows keeps the current selection.
    if (desc->kat >= 0 && desc->kat < 11) katRow = desc->kat;
    if (desc->icon >= -1 && desc->icon < 20) iconRow = desc->icon + 1;
    showFields();

    for (const auto& c : circuit->conData) {
        DebugLog(std::to_string(c.direction) + "," + std::to_string(c.netIndex) + "," + std::to_string(c.place) +
                 "," + std::to_string(c.side));
        TWireComplexPtr net = b ? b->getWireFromIdx(c.netIndex) : nullptr;
        // Entries with an unknown net or an out-of-range side or place are skipped and logged. The
        // place stays free.
        if (!net || c.side < 0 || c.side > 3 || c.place < 0 || c.place >= placesPerSide) {
            DebugLog("IC pin place " + std::to_string(c.place) + " of side " + std::to_string(c.side) +
                     " left free: no such place or net");
            continue;
        }
        TConPlace& p = side(c.side)[size_t(c.place)];
        // Direction 1 means output, and any other value means input.
        p.conTypeOutput = c.direction == 1 ? 1 : 0;
        p.conWire = net;
    }

    // The pin captions go back to the bound places in the description's pin order.
    const int W = getWidth(), H = getHeight();
    // Captions follow the same pin order as generation. The n-th bound input gets the n-th input
    // caption. A bound place beyond the list keeps its caption but is still counted.
    size_t in = 0, out = 0;
    auto caption = [&](TConPlace& p) {
        if (!p.conWire) return;
        if (p.conTypeOutput) {
            if (out < desc->output_cap.size()) p.cap = desc->output_cap[out];
            ++out;
        } else {
            if (in < desc->input_cap.size()) p.cap = desc->input_cap[in];
            ++in;
        }
    };
    ForEachICPinPlace(W, H, [&](int s, int i) { caption(side(s)[size_t(i)]); });
    rebuild();
    // Layout is redone only while the tool is active.
    if (Active) OnResize();
}
