// The undo history of a circuit board: snapshots of the whole board body in
// the history folder, taken before every edit, and undo and redo between them.
//
// Undo and redo never lose the board: the snapshot to go to is read into a
// fresh board first, and only when that read succeeded does it replace this
// board's content. An undo whose current state cannot be saved first is
// refused, so the redo chain never holds a state that is not on disk.
#include "circuit/BoardEngine.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <climits>
#include <cctype>

namespace {

// Reads a run of decimal digits at s[i]; false when there is none.
bool skipDigits(const std::string& s, size_t& i)
{
    const size_t start = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    return i > start;
}

} // namespace

std::string TBoardEngine::getHistoryRoot() { return historyBase + "history"; }

std::string TBoardEngine::getHistoryDir()
{
    return historySubfolder.empty() ? getHistoryRoot() : getHistoryRoot() + "/" + historySubfolder;
}

bool TBoardEngine::isSnapshotName(const std::string& name)
{
    static const std::string ext = ".tmp";
    if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
    const std::string stem = name.substr(0, name.size() - ext.size());
    size_t i = stem.rfind("lua_", 0) == 0 ? 4 : 0;
    if (!skipDigits(stem, i) || i >= stem.size() || stem[i++] != '_') return false;
    if (i < stem.size() && stem[i] == '-') ++i;
    if (!skipDigits(stem, i) || i >= stem.size() || stem[i++] != '_') return false;
    if (i >= stem.size()) return false;
    for (; i < stem.size(); ++i)
        if (!(std::islower(static_cast<unsigned char>(stem[i])) || stem[i] == ' ')) return false;
    return true;
}

bool TBoardEngine::isFileNameNoteName(const std::string& name)
{
    static const std::string ext = ".name";
    if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
    size_t i = name.rfind("lua_", 0) == 0 ? 4 : 0;
    return skipDigits(name, i) && i == name.size() - ext.size();
}

int TBoardEngine::willChange(const std::string& action)
{
    // An edit follows: the next step takes in everything again.
    noteStateChange();
    const std::string path = saveChange(action);
    if (!path.empty()) {
        arrDoneChanges.push_back(path);
        arrDoneChangesCap.push_back(action);
        arrUndoneChanges.clear();
        arrRedoChanges.clear();
        arrUndoneChangesCap.clear();
    } else {
        DebugLog("Can't save history!");
    }
    updateChange();
    setChanged(1);
    _dropEntryMap();
    return path.empty() ? 0 : 1;
}

std::string TBoardEngine::saveChange(const std::string& action)
{
    const std::string dir = getHistoryDir();
    if (!DirExists(dir)) CreateDir(dir, true);
    if (!DirExists(dir)) return "";

    // The clock part of the name (wall-clock milliseconds, so that it grows
    // across runs and reboots) grows with every snapshot of this board, so
    // two snapshots in one millisecond keep apart, and a file left by an
    // earlier run under the same name is never overwritten.
    int64_t ms = EpochMilliSecs();
    if (_lastSnapshotMS != INT64_MIN && ms <= _lastSnapshotMS) ms = _lastSnapshotMS + 1;
    const std::string prefix = dir + "/" + snapshotPrefix() + std::to_string(tempID) + "_";
    std::string path;
    for (;; ++ms) {
        path = prefix + std::to_string(ms) + "_" + action + ".tmp";
        if (FileType(path) == FILETYPE_NONE) break;
    }
    _lastSnapshotMS = ms;
    if (!_saveChange(path)) return "";
    return path;
}

int TBoardEngine::_saveChange(const std::string& path) { return writeToFile(path, 0); }

std::string TBoardEngine::saveCurrentState() { return saveChange(kCurrentStateAction); }

std::string TBoardEngine::fileNameNotePath() const
{
    return getHistoryDir() + "/" + snapshotPrefix() + std::to_string(tempID) + ".name";
}

int TBoardEngine::deleteSnapshots()
{
    const std::string dir = getHistoryDir();
    const std::string own = snapshotPrefix() + std::to_string(tempID) + "_";
    int deleted = 0;
    for (const std::string& name : ListDir(dir)) {
        if (name.rfind(own, 0) != 0 || !isSnapshotName(name)) continue;
        if (FileType(dir + "/" + name) == FILETYPE_FILE && DeleteFile(dir + "/" + name)) ++deleted;
    }
    if (FileType(fileNameNotePath()) == FILETYPE_FILE && DeleteFile(fileNameNotePath())) ++deleted;
    return deleted;
}

int TBoardEngine::loadChange(const std::string& path)
{
    noteStateChange();
    // The fresh board is only a reader's target: it keeps no number of its own.
    const int nextId = BoardTempIdCounter;
    auto fresh = std::make_shared<TBoardEngine>(scriptedTypes());
    BoardTempIdCounter = nextId;
    // ICs and scripted types carried by the snapshot reach the application
    // as for any board read.
    fresh->addICFunc = addICFunc;
    fresh->addICFuncObj = addICFuncObj;
    fresh->addLuaFunc = addLuaFunc;
    fresh->addLuaObj = addLuaObj;
    if (!fresh->readFromFile(path)) return 0;

    clearForUnChange();
    deviceList = std::move(fresh->deviceList);
    wireComplexList = std::move(fresh->wireComplexList);
    captionList = std::move(fresh->captionList);
    diodeList = std::move(fresh->diodeList);
    _indexDrop();
    fresh->deviceList.clear();
    fresh->wireComplexList.clear();
    fresh->captionList.clear();
    fresh->diodeList.clear();
    setBackgroundColor(fresh->backgroundR, fresh->backgroundG, fresh->backgroundB);
    setNetColor(fresh->netR, fresh->netG, fresh->netB);
    simulationSpeed = fresh->simulationSpeed;
    simulationSpeedReversed = fresh->simulationSpeedReversed;
    paused = fresh->paused;
    creationDate = fresh->creationDate;
    creationTime = fresh->creationTime;
    descList = std::move(fresh->descList);
    // The types of the state left stay with the history, for a way back.
    for (auto& t : luaList)
        if (t && std::find(historyScripts.begin(), historyScripts.end(), t) == historyScripts.end())
            historyScripts.push_back(std::move(t));
    luaList = std::move(fresh->luaList);
    luaSources = std::move(fresh->luaSources);
    _fileSize = fresh->_fileSize;
    return 1;
}

int TBoardEngine::undoChange()
{
    if (arrDoneChanges.empty()) return 0;
    const std::string q = arrDoneChanges.back();
    const std::string a = arrDoneChangesCap.back();

    const std::string p = saveChange("undone");
    if (p.empty()) {
        DebugLog("Can't undone action (" + q + "): the current state could not be saved!");
        return 0;
    }

    const int ok = loadChange(q);
    if (ok) {
        arrDoneChanges.pop_back();
        arrDoneChangesCap.pop_back();
        arrUndoneChanges.push_back(q);
        arrRedoChanges.push_back(p);
        arrUndoneChangesCap.push_back(a);
    } else {
        // The state saved above leads nowhere: it goes again, so that
        // repeated failing undos leave nothing behind.
        DeleteFile(p);
        DebugLog("Can't undone action (" + q + ")!");
    }
    updateChange();
    if (modeCaption_gameFunc) modeCaption_gameFunc(nullptr, modeCaption_game);
    _dropEntryMap();
    return ok;
}

int TBoardEngine::redoChange()
{
    if (arrUndoneChanges.empty() || arrRedoChanges.empty() || arrUndoneChangesCap.empty()) return 0;
    const std::string p = arrRedoChanges.back();
    const std::string a = arrUndoneChangesCap.back();

    const int ok = loadChange(p);
    if (ok) {
        arrDoneChanges.push_back(arrUndoneChanges.back());
        arrDoneChangesCap.push_back(a);
        arrUndoneChanges.pop_back();
        arrRedoChanges.pop_back();
        arrUndoneChangesCap.pop_back();
    } else {
        DebugLog("Can't redo action (" + p + ")!");
    }
    updateChange();
    if (modeCaption_gameFunc) modeCaption_gameFunc(nullptr, modeCaption_game);
    _dropEntryMap();
    return ok;
}

int TBoardEngine::updateChange()
{
    if (_undoRedoFunc)
        _undoRedoFunc(_undoRedoObj, arrDoneChanges.empty() ? 0 : 1, arrRedoChanges.empty() ? 0 : 1);
    return 1;
}

int TBoardEngine::clearChanges()
{
    arrDoneChanges.clear();
    arrDoneChangesCap.clear();
    arrUndoneChanges.clear();
    arrRedoChanges.clear();
    arrUndoneChangesCap.clear();
    updateChange();
    return 1;
}

int TBoardEngine::collectChangeGarbage()
{
    const std::string dir = getHistoryDir();
    int deleted = 0;
    for (const std::string& name : ListDir(dir)) {
        if (!isSnapshotName(name) && !isFileNameNoteName(name)) continue;
        const std::string path = dir + "/" + name;
        if (FileType(path) != FILETYPE_FILE) continue;
        if (DeleteFile(path)) ++deleted;
    }
    return deleted;
}

int TBoardEngine::clearForUnChange()
{
    // The same as closing the board's content: every device's type gets
    // onClose once, holders of old objects see them not valid. The board
    // itself stays open: its content is replaced, not the board.
    const int open = boardOpen;
    TBoardEngine::Destroy();
    boardOpen = open;
    return 1;
}
