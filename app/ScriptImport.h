// The helpers of script import and reload (ScriptImport.cpp; TApp runs
// them): wiring user ICs again after a scripted type changed, and naming and
// installing the scripts a board file carried.
#pragma once
#include "circuit/BoardEngine.h"
#include "circuit/Draft.h"

#include <memory>
#include <string>
#include <vector>

class TApp;
class TICDescription;
class TLuaDraft;

// Every user IC (registered, placed on one of boards or about to be placed)
// whose netlist holds a device of the type gets its netlist made again from
// the board it carries, with that board's devices of the type wired again
// from its geometry; placed devices of such an IC build their inner circuit
// anew (their boards are marked changed). An IC that carries no board keeps
// its inner devices' pins by number (logged). An IC whose carried board or
// circuit is still unbuilt is not built for it (its board's scripts load only
// when it is opened): the type's identifier is noted in its rewireWhenBuilt,
// and rewireBuiltIC does the rest once the board is built. only: visit that
// description alone.
void rewireUserICs(const TDraftPtr& type, const std::vector<TBoardEnginePtr>& boards,
                   const TICDescription* only = nullptr);
// After desc's carried board was built: rewires it for the types noted in its
// rewireWhenBuilt (those still registered) and forgets them.
void rewireBuiltIC(const std::shared_ptr<TICDescription>& desc, const std::vector<TBoardEnginePtr>& boards);
// The names of carried scripts for the import question: "name [identifier]"
// (the identifier alone when the name is empty or the same), the first ten
// joined by ", ", then ", ..." when there are more.
std::string carriedScriptNames(const std::vector<std::shared_ptr<TLuaDraft>>& scripts);
// Installs the scripts a board file carried into app's catalogue: each
// written to scripts/<identifier>[k].lua and registered as installed; the
// success texts are appended to report. Returns how many were installed.
int importCarriedScripts(TApp& app, const std::vector<std::shared_ptr<TLuaDraft>>& scripts, std::string& report);
