// The file commands: new, open (file or folder), open an IC's board, save,
// save as, close a tab, shut down, import of the ICs a board carries, and the
// recent-files list with its menus.
#include "app/App.h"
#include "app/FileCommands.h"

#include "app/RecentFiles.h"
#include "app/TabLabels.h"
#include "app/ScriptImport.h"
#include "circuit/Draft.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"
#include "circuit/ScriptedTypes.h"
#include "platform/DebugLog.h"
#include "platform/FileNames.h"
#include "platform/FileSystem.h"
#include "platform/Localization.h"
#include "platform/Stream.h"
#include "platform/TextHelpers.h"
#include "platform/qt/Gui.h"
#include "script/LuaDraft.h"
#include "tools/ICTool.h"
#include "tools/TextBoardEngine.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The first choice shows every kind the open command takes.
constexpr const char* kOpenFilter = "All quorvex files:qvx2,qvx,ic,lua;quorvex v2.x:qvx2;Old quorvex files:qvx;"
                                    "IC files:ic;Lua scripts:lua;All files:*";
constexpr const char* kSaveBoardFilter = "Quorvex v2.x:qvx2;All files:*";
constexpr const char* kSaveScriptFilter = "Lua scripts:lua;All files:*";

// The same file for two paths: both made absolute and free of "." and ".."
// and of links where they exist; compared case-sensitively (file names on
// this system are).
std::string comparablePath(const std::string& path)
{
    if (path.empty()) return path;
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
    return ec ? path : p.string();
}

void errorNotice(const std::string& text) { ::Notify(text, true); }

constexpr const char* kCannotOpenFile = "Sorry, I cannot open the file! Check debug.txt for more info.";

// The notice of a file or board that could not be opened (plain: "Sorry, I
// cannot open ...! Check ..."); when the reader refused the scripts it
// carries for a reason worth telling, the reason takes the place of the "!".
void cannotOpenNotice(const TScriptedTypes& scripts, std::string plain)
{
    const std::string& why = scripts.refusal();
    const size_t mark = plain.find('!');
    if (!why.empty() && mark != std::string::npos) plain.replace(mark, 1, ": " + why + ".");
    errorNotice(plain);
}

// Writes the current board to path (".qvx" becomes ".qvx2"; a script's name
// without an extension gets ".lua"). 1 on success; *saved receives the path
// written.
int saveCurrentBoard(TApp& app, std::string path, std::string* saved)
{
    if (EndsWith(path, ".qvx")) path += "2";
    if (app.board->_filetype == 1) path = TTextBoardEngine::scriptFileName(path);
    app.setLoadingWindow(1);
    DebugLog("Start saving of '" + path + "'");
    int ok = app.board->writeToFile(path, 1);
    app.setLoadingWindow(0);
    if (ok) {
        app.setLastSavepath(path);
        app.board->setChanged(0);
        // The board's callback only fires when the changed flag flips; the
        // name may have changed without it.
        app.updateWindowTitle();
        if (saved) *saved = path;
        return 1;
    }
    DebugLog("Wanted to save '" + path + "' but failed");
    errorNotice(ReplacePlaceholder(LocalizeString("{{wmf_saveerr}}"), "dat", path));
    return 0;
}

// A menu item carrying a recent file, with the board file icon.
void addRecentItem(TApp& app, const TMenuItemPtr& parent, const std::string& path)
{
    auto item = CreateMenu(path, tagOpenRecent, parent);
    if (!item) return;
    item->extra = TTextObject::Create(path);
    item->context = item->extra;
    app.setFileTypeIcon(item, 0);
}

// The save question of menClose for the current board: 0 when it may be
// closed (unchanged, saved, or changes discarded), -1 when the user
// cancelled or the save did not happen.
int askToSaveCurrent(TApp& app)
{
    if (!app.board || !app.board->isChanged()) return 0;
    const std::string path = app.getLastSavepath();
    app.board->muteDevices();
    // The question names the tab it is about, and what it holds.
    const char* question = app.board->_filetype == 1 ? "{{dm_closescript}}" : "{{dm_close}}";
    int answer = Proceed(question, false, LocalizeString(tabLabel(path)));
    if (answer == 1) {
        app.menSave("");
        // A cancelled save-as or a failed write keeps the tab with its changes.
        if (app.board && app.board->isChanged()) {
            DebugLog("Cancel closing of '" + path + "' (not saved)");
            return -1;
        }
    } else if (answer == 0) {
        DebugLog("Close '" + path + "' without saving");
    } else {
        DebugLog("Cancel closing of '" + path + "'");
        return -1;
    }
    return 0;
}

} // namespace

// ---- new ----------------------------------------------------------------------

int TApp::menNew()
{
    DebugLog("Add new board");
    addNewBoard(nullptr, 1);
    int w = Window ? Window->ClientWidth() : 0;
    int h = Window ? Window->ClientHeight() : 0;
    xMove = float(-w / 2);
    yMove = float(-(h - tabStripHeight) / 2);
    updateToolbarSelection();
    return 0;
}

int TApp::menNewLua()
{
    DebugLog("Create new lua thing");
    addNewBoard(generateNewTextBoard(), 1);
    updateToolbarSelection();
    return 0;
}

// ---- open -----------------------------------------------------------------------

int TApp::menOpen(const std::string& requested)
{
    if (board) board->muteDevices();
    std::string path = requested;
    if (path.empty()) {
        std::string start = settings.lastFolder();
        if (start.empty()) start = CurrentDir() + "/samples(de)/";
        path = RequestFile("{{wmf_openFile}}", kOpenFilter, false, start);
        settings.rememberFolder(path);
    }

    if (!path.empty()) {
        // One spelling per file: absolute, without "." and ".." parts.
        std::error_code ec;
        auto abs = std::filesystem::absolute(std::filesystem::path(path), ec);
        if (!ec) path = abs.lexically_normal().string();
        while (path.size() > 1 && path.back() == '/') path.pop_back();
    }
    TFileType type = path.empty() ? FILETYPE_NONE : FileType(path);
    if (type == FILETYPE_FILE) {
        if (EndsWith(path, ".ic")) {
            _openLuaOrICFile(path);
            return 0;
        }
        const std::string wanted = comparablePath(path);
        for (int i = 0; i < int(tabFileNames.size()); ++i) {
            if (!tabFileNames[i].empty() && comparablePath(tabFileNames[i]) == wanted) {
                addLastOpenedFile(path);
                DebugLog("File '" + path + "' already open! (" + std::to_string(i) + ")");
                setNewBoard(i, 0, 1);
                return 0;
            }
        }
        openBoardFile(*this, path, 1);
    } else if (type == FILETYPE_DIR) {
        for (const auto& name : ListDir(path))
            if (FileType(path + "/" + name) == FILETYPE_FILE) menOpen(path + "/" + name);
    } else if (!path.empty()) {
        DebugLog("Cannot open '" + path + "': no such file");
        addLastOpenedFile("");
    }
    updateToolbarSelection();
    return 0;
}

std::string icScriptsQuestion(const std::string& fileName, int scripts)
{
    const std::string text = LocalizeString(scripts == 1 ? "{{imp_icscript}}" : "{{imp_icscripts}}");
    return ReplacePlaceholder(ReplacePlaceholder(text, "dat", fileName), "lc", std::to_string(scripts));
}

int openBoardFile(TApp& app, const std::string& path, int remember)
{
    const bool script = EndsWith(path, ".lua");
    app.setLoadingWindow(1);
    TBoardEnginePtr opened = script ? app.generateNewTextBoard() : app.generateNewBoard();
    DebugLog(std::string(script ? "Try to open txt file '" : "Try to open file '") + path + "'");
    int ok = opened ? opened->readFromFile(path) : 0;
    app.setLoadingWindow(0);
    if (!ok) {
        if (opened) opened->Destroy();
        DebugLog("Wanted to open '" + path + "' but failed");
        cannotOpenNotice(opened ? opened->scriptedTypes() : LuaScriptedTypes(), kCannotOpenFile);
        return 0;
    }
    // Only files that could be read get into the recent list.
    if (remember) app.addLastOpenedFile(path);
    app.addNewBoard(opened, 1);
    app.jumpToDevices();
    app.setLastSavepath(remember ? path : "");
    app.updateWindowTitle();
    app.redrawCanvas(1, 1);
    return 1;
}

int TApp::_openLuaOrICFile(const std::string& path)
{
    if (!EndsWith(path, ".ic")) return 0;
    if (!DirExists("ics")) CreateDir("ics", false);
    std::string target = SafePathIn("ics", StripDir(path));
    if (FileType(target) != FILETYPE_NONE) {
        DebugLog("IC (" + path + ") is already imported!");
        return 0;
    }
    // Read without building its carried board: nothing of it runs before
    // the user agreed to the import.
    auto desc = TICDescription::Create();
    if (!desc || !desc->readFromFile(path, LuaDeferringScriptedTypes())) {
        DebugLog("Cannot import IC '" + path + "'!");
        cannotOpenNotice(LuaDeferringScriptedTypes(), kCannotOpenFile);
        return 0;
    }
    // An IC whose identifier is taken is not copied: it would be refused at every start.
    if (TDraftTool::getDraft(desc->id)) {
        DebugLog("Draft '" + desc->id + "' already loaded");
        errorNotice(kCannotOpenFile);
        return 0;
    }
    const int scripts = desc->circuit() ? desc->circuit()->deferredScripts : 0;   // read whole: here
    if (scripts > 0) {
        if (Confirm(icScriptsQuestion(StripDir(path), scripts), true) != 1) {
            DebugLog("IC (" + path + ") carries scripts and was not imported");
            return 0;
        }
    }
    if (!CopyFile(path, target)) {
        DebugLog("Cannot copy IC '" + path + "' to '" + target + "'!");
        return 0;
    }
    if (!_loadDescDraft(target)) {
        DeleteFile(target);
        DebugLog("Cannot import IC '" + path + "'!");
        cannotOpenNotice(LuaDeferringScriptedTypes(), kCannotOpenFile);
        return 0;
    }
    if (draftTool) draftTool->rebuild();
    ::Notify(ReplacePlaceholder(LocalizeString("{{imp_ic}}"), "dat", StripDir(target)), false);
    return 1;
}

int TApp::menOpenBoard(const TBoardEnginePtr& given, const std::shared_ptr<TICDescription>& desc)
{
    constexpr const char* kCannotOpenBoard = "Sorry, I cannot open the board! Check debug.txt for more information.";
    // An IC whose circuit is still in its file brings it first.
    const TICDescription::TCircuit* circuit = !given && desc ? desc->circuit() : nullptr;
    if (!given && desc && !circuit) {
        DebugLog("Wanted to open board but failed");
        cannotOpenNotice(LuaScriptedTypes(), kCannotOpenBoard);
        return 0;
    }
    // The board of an IC read from its file and not built yet is read into
    // the new tab straight from its bytes: its carried scripts load once,
    // under the limits of one read (building it first and copying it after
    // would load every one of them twice).
    const std::string* unbuilt =
        circuit && !circuit->circuitData && !circuit->deferredBoard.empty() ? &circuit->deferredBoard : nullptr;
    const TBoardEnginePtr source = given ? given : circuit && !unbuilt ? circuit->circuitData : nullptr;
    if (!source && !unbuilt) return 0;
    if (board) board->muteDevices();
    setLoadingWindow(1);
    TBankStream stream;
    if (unbuilt) stream.Bank().assign(unbuilt->begin(), unbuilt->end());
    else source->WriteToStream(stream);
    stream.Seek(0);
    TBoardEnginePtr copy = generateNewBoard();
    DebugLog("Open the board of an IC");
    int ok = copy ? copy->ReadFromStream(stream) : 0;
    setLoadingWindow(0);
    if (!ok) {
        if (copy) copy->Destroy();
        DebugLog("Wanted to open board but failed");
        cannotOpenNotice(copy ? copy->scriptedTypes() : LuaScriptedTypes(), kCannotOpenBoard);
        return 0;
    }
    // A script reloaded while this board was unbuilt: the IC is wired for it
    // now, from its own board built here (only then do its scripts load twice).
    if (unbuilt && !desc->rewireWhenBuilt.empty()) {
        setLoadingWindow(1);
        if (desc->buildDeferredBoard(LuaScriptedTypes())) rewireBuiltIC(desc, tabBoards);
        else DebugLog("IC '" + desc->id + "' keeps its wiring: its board cannot be built");
        setLoadingWindow(0);
    }
    addNewBoard(copy, 1);
    jumpToDevices();
    setLastSavepath("");
    updateWindowTitle();
    redrawCanvas(1, 1);
    if (desc && icTool) icTool->useDesc(desc, copy);
    return 0;
}

// ---- save -----------------------------------------------------------------------

int TApp::menSave(const std::string& requested)
{
    if (!board) {
        DebugLog("No board to save available!");
        return 0;
    }
    std::string path = requested.empty() ? getLastSavepath() : requested;
    if (path.empty()) {
        menSaveAs("");
        return 0;
    }
    saveCurrentBoard(*this, path, nullptr);
    return 0;
}

int TApp::menSaveAs(const std::string& requested)
{
    if (!board) {
        DebugLog("No file to save available (" + requested + ")!");
        return 0;
    }
    board->muteDevices();
    std::string path = requested;
    if (path.empty()) {
        const char* filter = board->_filetype == 1 ? kSaveScriptFilter : kSaveBoardFilter;
        std::string start = getLastSavepath();
        if (start.empty()) start = settings.lastFolder();
        path = RequestFile("{{wmf_saveAs}}", filter, true, start);
        if (path.empty()) return 0;
        settings.rememberFolder(path);
    }
    std::string saved;
    if (!saveCurrentBoard(*this, path, &saved)) return 0;
    addLastOpenedFile(saved);
    return 1;
}

// ---- close and shut down ----------------------------------------------------------

int TApp::menClose(int updateToolbar)
{
    if (!board) {
        DebugLog("No board to close");
        return 0;
    }
    if (askToSaveCurrent(*this) == -1) return -1;
    return closeCurrentTab(*this, updateToolbar);
}

int closeCurrentTab(TApp& app, int updateToolbar)
{
    if (!app.board) return 0;
    app._saveBoardInfo();
    // Saved or deliberately discarded: nothing of the tab is left to recover.
    app.board->deleteSnapshots();
    app.board->muteDevices();
    app.board->Shutdown();
    app._removeTab(app.currentTab);
    int n = app.tabCount();
    if (n == 0) {
        app.board = nullptr;
        if (updateToolbar) app.updateToolbarSelection();
        app.updateWindowTitle();
    } else {
        app.setNewBoard(std::min(app.currentTab, n - 1), 0, 0);
    }
    return 0;
}

int askToSaveEveryTab(TApp& app)
{
    // From the last tab to the first: a cancel anywhere stops the questions
    // with every tab still open.
    for (int i = app.tabCount() - 1; i >= 0; --i) {
        if (!app.tabBoards[size_t(i)] || !app.tabBoards[size_t(i)]->isChanged()) continue;
        app.setNewBoard(i, 0, 1);
        app.redrawCanvas(1, 1);
        if (askToSaveCurrent(app) == -1) return -1;
    }
    return 0;
}

int TApp::cmdClose()
{
    DebugLog("Close app");
    catchUpInput();
    if (askToSaveEveryTab(*this) == -1) return 0;
    // Then the tabs close, without asking again.
    for (int i = tabCount() - 1; i >= 0; --i) {
        setNewBoard(i, 0, 1);
        closeCurrentTab(*this, 0);
    }
    if (Window) Window->Hide();
    settings._saveWindowData();
    settings.Save();
    // Every board was saved or deliberately discarded: the undo history can go.
    TBoardEngine::collectChangeGarbage();
    DebugLog("Goodbye");
    valid = 0;
    return 0;
}

int TApp::endOnSignal(int signal)
{
    DebugLog("Asked to end (signal " + std::to_string(signal) + ")");
    for (const auto& b : tabBoards) {
        if (!b) continue;
        if (b->isChanged()) b->saveCurrentState();
        else b->deleteSnapshots();
    }
    if (Window) Window->Hide();
    settings._saveWindowData();
    settings.Save();
    DebugLog("Goodbye");
    valid = 0;
    return 0;
}

// ---- imports of carried ICs and scripts ------------------------------------------

int TApp::addDrafts(const std::vector<std::shared_ptr<TICDescription>>& descList,
                    const std::vector<std::shared_ptr<TLuaDraft>>& luaList, int ask, int importICs,
                    int importScripts, int& icCount, int& luaCount)
{
    std::vector<std::shared_ptr<TICDescription>> ics;
    for (const auto& desc : descList) {
        if (!desc) continue;
        auto loaded = std::dynamic_pointer_cast<TLoadedDraft>(TDraftTool::getDraft(desc->id));
        if (loaded && loaded->extra == 0) continue;   // installed already
        ics.push_back(desc);
    }
    icCount = int(ics.size());
    std::vector<std::shared_ptr<TLuaDraft>> scripts;
    for (const auto& script : luaList) {
        if (!script) continue;
        auto installed = std::dynamic_pointer_cast<TLuaDraft>(TDraftTool::getDraft(script->getID()));
        if (installed && installed->extra == 0) continue;
        scripts.push_back(script);
    }
    luaCount = int(scripts.size());
    bool doICs = icCount > 0 && importICs;
    if (!doICs && !(luaCount > 0 && importScripts)) return 0;
    if (ask) {
        // Installed scripts run with full rights from the next start on: the
        // question names them, says so, and answers No by default.
        const bool withScripts = luaCount > 0 && importScripts;
        std::string q = LocalizeString(withScripts ? "{{imp_foundlua}}" : "{{imp_found}}");
        q = ReplacePlaceholder(q, "dc", std::to_string(icCount));
        q = ReplacePlaceholder(q, "lc", std::to_string(luaCount));
        if (withScripts) q = ReplacePlaceholder(q, "dat", carriedScriptNames(scripts));
        if (Confirm(q, withScripts) != 1) return 0;
    }
    setLoadingWindow(1);
    std::string report;
    if (doICs) {
        for (const auto& desc : ics) {
            // The carried registration gives way to the installed one; only
            // a user IC is ever taken out, never a built-in type.
            if (auto old = std::dynamic_pointer_cast<TLoadedDraft>(TDraftTool::getDraft(desc->id))) {
                if (draftTool) draftTool->removeDraft(old);
                else if (draftRegistry[desc->id] == old) draftRegistry.erase(desc->id);
            }
            if (!_addUDIC(desc, 0)) {
                DebugLog("Unable to create ic from description (" + desc->id + ", " + desc->Name + ")!");
                continue;
            }
            if (!DirExists("ics")) CreateDir("ics", false);
            // Title and identifier come from the file: only a plain name inside ics/.
            const std::string name = desc->fileName();
            std::string file = SafePathIn("ics", name);
            if (!desc->SaveToFile(file)) {
                DebugLog("Cannot save IC '" + file + "'!");
                continue;
            }
            report += ReplacePlaceholder(LocalizeString("{{imp_ic}}"), "dat", name);
        }
    }
    if (luaCount > 0 && importScripts) importCarriedScripts(*this, scripts, report);
    setLoadingWindow(0);
    if (!report.empty()) ::Notify(report, false);
    return 0;
}

// ---- recent files -------------------------------------------------------------------

int TApp::addLastOpenedFile(const std::string& path)
{
    if (!path.empty() && !IsRecordedInRecentFiles(path)) return 0;
    auto entries = RecordRecentFile(ReadRecentFiles(), path);
    WriteRecentFiles(entries);
    _clearLastOpenedMenu();
    if (menuLastOpened) {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) addRecentItem(*this, menuLastOpened, *it);
        if (entries.empty())
            menuLastOpened->Disable();
        else
            menuLastOpened->Enable();
    }
    if (Window) Window->UpdateWindowMenu();
    return 0;
}

std::vector<std::string> TApp::_getLastOpenedFiles() { return ReadRecentFiles(); }

int TApp::_clearLastOpenedMenu()
{
    if (!menuLastOpened) return 0;
    for (const auto& item : menuLastOpened->Children()) item->Free();
    return 0;
}

int TApp::showPopupMenuOfNewFile(int x, int y)
{
    auto root = CreateMenu("popup", tagNone, nullptr);
    setFileTypeIcon(CreateMenu("{{wmf_newFile}}", tagNew, root), 0);
    setFileTypeIcon(CreateMenu("{{wmf_newLua}}", tagNewScript, root), 1);
    PopupWindowMenu(Window, root, x, y);
    FlushKeys();
    return 0;
}

int TApp::showPopupMenuOfLastFiles(int x, int y)
{
    auto root = CreateMenu("popup", tagNone, nullptr);
    auto entries = ReadRecentFiles();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) addRecentItem(*this, root, *it);
    PopupWindowMenu(Window, root, x, y);
    FlushKeys();
    return 0;
}

int TApp::showPopupMenuOfLastDrafts(int x, int y)
{
    auto root = CreateMenu("popup", tagNone, nullptr);
    PopupWindowMenu(Window, root, x, y);
    FlushKeys();
    return 0;
}

// ---- the path of the current tab -------------------------------------------------------

std::string TApp::getLastSavepath()
{
    if (currentTab < 0 || currentTab >= int(tabFileNames.size())) return "";
    return tabFileNames[currentTab];
}

int TApp::setLastSavepath(const std::string& path)
{
    if (currentTab < 0 || currentTab >= int(tabFileNames.size())) return 0;
    tabFileNames[currentTab] = path;
    return 0;
}
