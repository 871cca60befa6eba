// Scripts and the application: importing a script tab into the scripts
// folder, rebuilding its device type from the edited source and swapping it
// into every open board, whether a type is in use, and installing the
// scripts a board file carried.
#include "app/App.h"
#include "app/Catalogue.h"
#include "app/ScriptImport.h"
#include "platform/FileNames.h"

#include "circuit/Device.h"
#include "circuit/LoadedDraft.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Localization.h"
#include "platform/Stream.h"
#include "platform/qt/Gui.h"
#include "script/LuaDraft.h"
#include "tools/DraftTool.h"
#include "tools/ICGeneration.h"
#include "tools/TextBoardEngine.h"

#include <algorithm>
#include <set>

namespace {

// Whether devices placed with the old type would lose their wiring on the new one.
bool pinsDiffer(const TDraft& a, const TDraft& b)
{
    return a.width != b.width || a.Height != b.Height || a.turnable != b.turnable ||
           a.countInputs() != b.countInputs() || a.countOutputs() != b.countOutputs();
}

} // namespace

void rewireUserICs(const TDraftPtr& type, const std::vector<TBoardEnginePtr>& boards, const TICDescription* only)
{
    std::set<const TICDescription*> done;
    std::vector<TICDescription*> rebuilt;
    const std::string id = type ? type->getID() : std::string();
    auto visit = [&](const TDraftPtr& t) {
        auto* ic = dynamic_cast<TLoadedDraft*>(t.get());
        if (!ic || !ic->dsc || (only && ic->dsc.get() != only)) return;
        TICDescription& desc = *ic->dsc;
        // The pins are found on the board the IC carries. One not built yet
        // stays so (its scripts load when it is opened, after the question);
        // it is wired again then.
        // A circuit still in its file is not read for this.
        const TICDescription::TCircuit* here = desc.circuitInFile() ? nullptr : desc.circuit();
        const bool holds = !here || std::find(here->deviceID.begin(), here->deviceID.end(), id) != here->deviceID.end();
        if (holds && !(here && here->circuitData) && desc.hasBoard()) {
            auto& noted = desc.rewireWhenBuilt;
            if (std::find(noted.begin(), noted.end(), id) == noted.end()) {
                noted.push_back(id);
                DebugLog("IC '" + desc.id + "': its board is wired again for " + id + " when it is opened");
            }
            return;
        }
        if (RewireICForType(desc, type, done)) rebuilt.push_back(&desc);
    };
    for (const auto& entry : draftRegistry) visit(entry.second);
    for (const auto& b : boards) {
        if (!b) continue;
        for (const auto& d : b->deviceList) visit(d->draft);
        visit(b->modeDevice_Draft);
    }
    // The IC files of rebuilt ICs follow, so the next start reads the new wiring.
    for (TICDescription* desc : rebuilt) {
        if (desc->filePath.empty()) continue;
        const std::string path = desc->filePath;
        if (desc->SaveToFile(path)) DebugLog("IC '" + path + "' was written again with its new wiring");
        else DebugLog("IC '" + path + "' keeps its old wiring: it could not be written");
    }
    // Placed devices of such an IC build their inner circuit again at their
    // next step (an IC device's onClose ends its inner circuit).
    for (const auto& b : boards) {
        if (!b) continue;
        for (const auto& d : b->deviceList) {
            auto* ic = dynamic_cast<TLoadedDraft*>(d->draft.get());
            if (!ic || !done.count(ic->dsc.get())) continue;
            ic->onClose(d.get());
            b->setChanged(1);
        }
    }
}

void rewireBuiltIC(const std::shared_ptr<TICDescription>& desc, const std::vector<TBoardEnginePtr>& boards)
{
    const TICDescription::TCircuit* circuit = desc ? desc->circuit() : nullptr;
    if (!circuit || !circuit->circuitData) return;
    const std::vector<std::string> noted = std::move(desc->rewireWhenBuilt);
    desc->rewireWhenBuilt.clear();
    for (const auto& id : noted)
        if (TDraftPtr type = TDraftTool::getDraft(id)) rewireUserICs(type, boards, desc.get());
}

int TApp::luaImportScript(const TBoardEnginePtr& tab)
{
    if (!DirExists(scriptsFolder)) CreateDir(scriptsFolder, false);
    if (!tab || tab != board || tabBoards.empty()) return 0;
    std::string name = StripDir(getLastSavepath());
    if (!name.empty()) name = TTextBoardEngine::scriptFileName(name);
    const std::string target = std::string(scriptsFolder) + "/" + name;
    DebugLog("Import lua script to '" + target + "'");
    if (!name.empty() && FileType(target) == FILETYPE_NONE) {
        menSave(target);
        return 0;
    }
    if (name.empty())
        ::Notify(LocalizeString("{{le_givename}}"), false);
    else
        ::Notify(ReplacePlaceholder(LocalizeString("{{le_anothername}}"), "dat", name), false);
    // The save dialog starts in the scripts folder. Unless the script really
    // was saved, the tab keeps its old path: a later save must not
    // overwrite the other script.
    const std::string remembered = getLastSavepath();
    setLastSavepath(target);
    if (menSaveAs("") != 1 && board == tab) setLastSavepath(remembered);
    updateWindowTitle();
    return 0;
}

int TApp::luaReloadScript(const TBoardEnginePtr& tab)
{
    if (!tab || tab != board || tabBoards.empty()) return 0;
    auto script = std::dynamic_pointer_cast<TTextBoardEngine>(tab);
    if (!script) return 0;
    const std::string path = getLastSavepath();
    auto type = TLuaDraft::Create(script->getSource(), TLuaDraft::rightsFull);
    if (!type) {
        DebugLog("Lua script could not be loaded(" + path + ")!");
        return 0;
    }
    const std::string id = type->getID();
    if (id.empty()) {
        DebugLog("Lua script could not be reloaded, no valid id given (" + path + ")!");
        return 0;
    }
    if (type->width > TDraftTool::maxDraftSide || type->Height > TDraftTool::maxDraftSide) {
        DebugLog("Lua script could not be reloaded, the device is too large (" + path + ")!");
        return 0;
    }
    TDraftPtr old = TDraftTool::getDraft(id);
    auto oldScript = std::dynamic_pointer_cast<TLuaDraft>(old);
    if (old && !oldScript) {
        DebugLog("Lua script could not be reloaded, '" + id + "' names a built-in device or an IC (" + path + ")!");
        return 0;
    }
    if (old && draftInUse(old) && pinsDiffer(*old, *type)) {
        DebugLog("There could be problems when reloading " + path);
        const std::string q = ReplacePlaceholder(LocalizeString("{{le_reloadprob}}"), "dat", type->_name);
        if (Confirm(q, true) != 1) return 0;
    }
    // Holders the boards do not know of (a chooser row, an IC, a selection)
    // keep the old type: it is dead from now on, never a closed state.
    if (oldScript) oldScript->Destroy();
    for (const auto& b : tabBoards) {
        if (!b) continue;
        b->reloadDraft(type);
        if (old && b->modeDevice_Draft == old) b->modeDevice_Draft = type;
    }
    rewireUserICs(type, tabBoards);
    if (old) {
        if (draftTool) draftTool->removeDraft(old);
        auto it = draftRegistry.find(id);
        if (it != draftRegistry.end() && it->second == old) draftRegistry.erase(it);
    }
    type->filePath = path;
    if (!_addLuaObj(type, 1)) DebugLog("Lua script could not be registered (" + path + ")!");
    if (draftTool) draftTool->rebuild();
    rebuildImportedLuaMenu();
    DebugLog("Reloaded lua script (" + path + ")");
    return 0;
}

int TApp::draftInUse(const TDraftPtr& type)
{
    if (!type) return 0;
    for (const auto& b : tabBoards)
        if (b && b->draftInUse(type.get())) return 1;
    return 0;
}

std::string carriedScriptNames(const std::vector<std::shared_ptr<TLuaDraft>>& scripts)
{
    // A board may carry hundreds: the question names the first few.
    constexpr size_t shown = 10;
    std::string names;
    size_t n = 0;
    for (const auto& script : scripts) {
        if (!script) continue;
        if (n == shown) return names + ", ...";
        if (n++) names += ", ";
        const std::string id = script->getID();
        names += script->_name.empty() || script->_name == id ? id : script->_name + " [" + id + "]";
    }
    return names;
}

int importCarriedScripts(TApp& app, const std::vector<std::shared_ptr<TLuaDraft>>& scripts, std::string& report)
{
    int count = 0;
    for (const auto& carried : scripts) {
        if (!carried) continue;
        const std::string id = carried->getID();
        TDraftPtr registered = TDraftTool::getDraft(id);
        auto script = std::dynamic_pointer_cast<TLuaDraft>(registered);
        if (registered && !script) {
            DebugLog("Cannot import lua-script '" + id + "': the identifier names a built-in device or an IC");
            continue;
        }
        if (script && script->extra == 0) continue;   // installed meanwhile
        // The registered carried copy is the one the open boards use.
        auto type = script ? script : carried;
        if (!DirExists(scriptsFolder)) CreateDir(scriptsFolder, false);
        const std::string base = SafeFileName(id);
        std::string file = SafePathIn(scriptsFolder, base + ".lua");
        for (int k = 0; FileType(file) != FILETYPE_NONE; ++k)
            file = SafePathIn(scriptsFolder, base + std::to_string(k) + ".lua");
        const std::string bytes = Utf8ToLatin1(type->source);
        if (!AtomicWriteFile(file, TBank(bytes.begin(), bytes.end()))) {
            DebugLog("Cannot export lua-script '" + file + "'!");
            continue;
        }
        if (registered) {
            if (app.draftTool) app.draftTool->removeDraft(registered);
            auto it = draftRegistry.find(id);
            if (it != draftRegistry.end() && it->second == registered) draftRegistry.erase(it);
        }
        type->filePath = file;
        if (!app._addLuaObj(type, 1)) {
            DebugLog("Cannot register lua-script '" + file + "'!");
            continue;
        }
        report += ReplacePlaceholder(LocalizeString("{{imp_lua}}"), "dat", file);
        ++count;
    }
    if (count) {
        if (app.draftTool) app.draftTool->rebuild();
        app.rebuildImportedLuaMenu();
    }
    return count;
}
