/*
 * Tests the board's undo history, in which willChange writes the whole board body as a snapshot
 * file under TBoardEngine::historyBase before an edit, and undoChange and redoChange read those
 * files back while moving entries between the done, undone and redo lists. HistoryRig gives each
 * test an empty scratch folder, a registered source type and recording callbacks, and resets the
 * static base and the clock source when it is destroyed. The tests cover the order of the lists,
 * the replacement of old objects, restoring a registered IC, how snapshots are named from the
 * millisecond clock, failures that leave the board unchanged, and garbage collection by file name.
 */
#include "CircuitTestUtil.h"
#include "FileTestSupport.h"

#include "circuit/Gates.h"
#include "circuit/LoadedDraft.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "tests/support/ICChain.h"
#include "tests/support/Scratch.h"
#include "circuit/ScriptedTypes.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A missing file makes the stream fail, so the iterator range is empty and an empty string is
// returned.
std::string readAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Binary and trunc leave exactly `text` in the file and drop any earlier contents, which is how
// the tests plant or corrupt files.
void writeAll(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

// A board whose history lives in a scratch folder of its own, with a
// registered source type and recording callbacks.
struct HistoryRig {
    // Members are destroyed in reverse order, so the board goes first and this guard goes last.
    TRegistryGuard registry;
    TCapturedLog log;
    std::string base;
    std::shared_ptr<TTestSource> src = TTestSource::Create(1);
    // Holds the (undo available, redo available) pairs in call order; the tests compare back()
    // after each step.
    std::vector<std::pair<int, int>> undoRedo;   // every availability callback
    int captionCalls = 0;
    int changedCalls = 0;
    TBoardEnginePtr board;

    HistoryRig()
    {
        // Every rig starts from an empty history, also a second one in a test.
        base = ScratchFile("rig") + "/";
        // Deleting and recreating the folder means fileCount and undo never see snapshots from an
        // earlier rig or run.
        DeleteDir(base, true);
        CreateDir(base);
        // historyBase is static, so it must be set before the first willChange; the destructor
        // clears it.
        TBoardEngine::historyBase = base;
        // Registers the source under the name the snapshots use, so reading them back can resolve
        // the type; Breakage::TypeGone erases this entry.
        draftRegistry["$testsource"] = src;
        // Only the caption, changed and undo/redo-availability callbacks are recorded; the other
        // slots are left null.
        board = TBoardEngine::Create(NoScriptedTypes(),
            [this](TCaption* c, void*) {
                // A successful undo or redo calls this with null, which tells the caption editor
                // to close.
                EXPECT_EQ(c, nullptr);
                ++captionCalls;
            },
            nullptr, nullptr, nullptr, [this](void*) { ++changedCalls; }, nullptr,
            [this](void*, int u, int r) { undoRedo.emplace_back(u, r); }, nullptr, nullptr, nullptr);
    }
    ~HistoryRig()
    {
        // Both statics are reset so a later test sees neither this folder nor a fake clock.
        TBoardEngine::historyBase.clear();
        SetMilliSecsSource(nullptr);
    }

    // willChange creates this folder on the first snapshot; it does not exist beforehand (see
    // SnapshotNameAndFolder).
    std::string historyDir() const { return base + "history"; }
    size_t fileCount() const { return ListDir(historyDir()).size(); }

    // One edit: the snapshot, then a source device with `data` at (x, 0).
    void edit(int x, const std::string& action = "build device")
    {
        // The snapshot is taken before the device is added, so undoing returns the board to the
        // state without it.
        board->willChange(action);
        // Setting data to x lets a restored device be checked by its state word as well as its
        // position.
        board->addDevice(src, x, 0, 0, "")->data = x;
    }
    std::vector<int> devices() const
    {
        std::vector<int> xs;
        for (const auto& d : board->deviceList) xs.push_back(d->xPos);
        return xs;
    }
    // Sizes of the done, undone and redo lists.
    std::vector<size_t> sizes() const
    {
        // Each list of file paths has a parallel list, so the paired sizes must match: done with
        // its captions, and undone with its captions and with redo.
        EXPECT_EQ(board->arrDoneChanges.size(), board->arrDoneChangesCap.size());
        EXPECT_EQ(board->arrUndoneChanges.size(), board->arrUndoneChangesCap.size());
        EXPECT_EQ(board->arrUndoneChanges.size(), board->arrRedoChanges.size());
        return {board->arrDoneChanges.size(), board->arrUndoneChanges.size(), board->arrRedoChanges.size()};
    }
};

// Trace: two edits give done=2; the first undo moves one entry to undone and saves the current
// state for redo, giving {1,1,1} and callback (1,1); an edit after that empties undone and redo.
TEST(BoardHistory, UndoRedoSequence)
{
    HistoryRig r;
    struct Step {
        char op;   // 'e' edit at x, 'u' undo, 'r' redo
        int x;
        int result;   // of undoChange / redoChange
        std::vector<int> devices;
        std::vector<size_t> sizes;   // done, undone, redo
        std::pair<int, int> callback;
    } steps[] = {
        {'e', 10, 1, {10}, {1, 0, 0}, {1, 0}},
        {'e', 20, 1, {10, 20}, {2, 0, 0}, {1, 0}},
        {'u', 0, 1, {10}, {1, 1, 1}, {1, 1}},
        {'u', 0, 1, {}, {0, 2, 2}, {0, 1}},
        {'r', 0, 1, {10}, {1, 1, 1}, {1, 1}},
        {'e', 30, 1, {10, 30}, {2, 0, 0}, {1, 0}},   // a new edit ends the redo chain
        {'r', 0, 0, {10, 30}, {2, 0, 0}, {1, 0}},    // nothing to redo: no call at all
        {'u', 0, 1, {10}, {1, 1, 1}, {1, 1}},
    };
    // Reading snapshots back must not take new board numbers, so the counter is checked against
    // this value at the end.
    const int nextBoard = BoardTempIdCounter;
    int captions = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        if (s.op == 'e') r.edit(s.x);
        if (s.op == 'u') {
            EXPECT_EQ(r.board->undoChange(), s.result) << i;
        }
        if (s.op == 'r') {
            EXPECT_EQ(r.board->redoChange(), s.result) << i;
        }
        // Only a successful undo or redo closes the caption editor; the redo that returns 0 makes
        // no callback at all.
        if (s.op != 'e' && s.result) ++captions;   // the caption editor is told to close
        EXPECT_EQ(r.devices(), s.devices) << i;
        EXPECT_EQ(r.sizes(), s.sizes) << i;
        // ASSERT so that back() is never called on an empty vector.
        ASSERT_FALSE(r.undoRedo.empty());
        EXPECT_EQ(r.undoRedo.back(), s.callback) << i;
        EXPECT_EQ(r.captionCalls, captions) << i;
    }
    // Every restored device carries its state word; reading snapshots made no board number.
    EXPECT_EQ(r.board->deviceList[0]->data, 10);
    EXPECT_EQ(BoardTempIdCounter, nextBoard);
    // After the final undo, only the first edit's caption is left in the done list.
    EXPECT_EQ(r.board->arrDoneChangesCap, std::vector<std::string>{"build device"});
    // Undo and redo leave the changed flag alone.
    EXPECT_EQ(r.board->isChanged(), 1);
    // The changed callback fired once across three edits and four undo or redo presses.
    EXPECT_EQ(r.changedCalls, 1);
}

// Undo builds new device and net objects and marks the old ones notValid, so pointers held from
// before the undo can be detected as stale.
TEST(BoardHistory, UndoRestoresStateAndInvalidatesOldObjects)
{
    HistoryRig r;
    TWireComplex* w = r.board->wireComplexList.emplace_back(TWireComplex::Create()).get();
    w->addWire(1, 0, 1, 5);
    TDevicePtr d = r.board->addDevice(r.src, 0, 0, 0, "info");
    // addDevice at (0,0) connects the device's output to the wire ending there.
    ASSERT_EQ(d->outputs[0], w);
    d->data = 1;
    w->GetState = 1;
    // The snapshot holds data=1 and state 1; the zeros written afterwards are what the undo must
    // reverse.
    r.board->willChange("turn device");
    d->data = 0;
    w->GetState = 0;
    // Keeping this shared_ptr keeps the old net alive, so its notValid flag can still be read
    // after the undo replaces the list.
    TWireComplexPtr oldNet = r.board->wireComplexList[0];

    ASSERT_EQ(r.board->undoChange(), 1);
    EXPECT_EQ(d->notValid, 1);
    EXPECT_EQ(oldNet->notValid, 1);
    ASSERT_EQ(r.board->deviceList.size(), 1u);
    ASSERT_EQ(r.board->wireComplexList.size(), 1u);
    const TDevicePtr& back = r.board->deviceList[0];
    EXPECT_NE(back, d);
    EXPECT_EQ(back->data, 1);
    EXPECT_EQ(back->creationInfo, "info");
    EXPECT_EQ(r.board->wireComplexList[0]->GetState, 1);
    // The restored device and net point at each other, not at the old objects.
    EXPECT_EQ(back->outputs[0], r.board->wireComplexList[0].get());
    EXPECT_EQ(r.board->wireComplexList[0]->Input, back.get());
    // The restored board simulates.
    r.board->updateDevices();
    EXPECT_EQ(r.board->wireComplexList[0]->GetState, 1);
}

// A registered IC on the board: its snapshots carry its body, and undo and
// redo take the registered type's description instead of reading a second
// one; the IC device comes back with its own inner states, data and texts.
// Whether the bytes of the body are kept (a small one) or only its print (a
// large one), undo and redo take the registered type.
TEST(BoardHistory, UndoAndRedoTakeTheRegisteredICAndRestoreItsDevice)
{
    // The limit is saved and restored at the end; one pass keeps the body bytes and the other,
    // with a limit of 0, keeps only the print.
    const size_t limit = TICDescription::keptBodyLimit;
    for (const size_t kept : {limit, size_t(0)}) {
        SCOPED_TRACE(kept);
        TICDescription::keptBodyLimit = kept;
        HistoryRig r;
        auto buffer = TLogic::Create(1, TLogic::kindDelay, 0);
        draftRegistry[buffer->getID()] = buffer;
        std::vector<std::shared_ptr<TICDescription>> handed;
        // Records any description the board hands back to be added; none is expected, because undo
        // and redo reuse the registered type.
        r.board->addICFunc = [&](std::shared_ptr<TICDescription> d, void*) { handed.push_back(d); };
        auto type = TLoadedDraft::Create(ChainDescription(30, kept ? "$ic6000" : "$ic6001"));
        TDraftTool::registerDraft(type);
        TDevicePtr dev = r.board->addDevice(type, 0, 0, 1, "outer text");
        TVDraft* v = type->generateVirtualDraft(dev.get());
        ASSERT_TRUE(v);
        // Inner states, data and text differ from a fresh build, so matching values after undo
        // show they came from the snapshot.
        v->vWires[4]->GetState = 1;
        v->vWires[5]->GetState = 0;
        v->vDevices[2]->device->data = 99;
        v->vDevices[3]->device->stateInfo = "inner text";
        // The bodies before and after the edit are the byte-exact targets for undo and redo.
        const TBank before = WriteBody(*r.board);
        r.edit(10);
        const TBank edited = WriteBody(*r.board);

        ASSERT_EQ(r.board->undoChange(), 1);
        EXPECT_EQ(WriteBody(*r.board), before);
        ASSERT_EQ(r.board->descList.size(), 1u);
        EXPECT_EQ(r.board->descList[0], type->dsc);
        ASSERT_EQ(r.board->deviceList.size(), 1u);
        EXPECT_EQ(r.board->deviceList[0]->draft, type);
        TVDraft* back = TLoadedDraft::virtualDraftOf(r.board->deviceList[0].get());
        ASSERT_TRUE(back);
        EXPECT_NE(back, v);
        EXPECT_EQ(back->vWires[4]->GetState, 1);
        EXPECT_EQ(back->vDevices[2]->device->data, 99);
        EXPECT_EQ(back->vDevices[3]->device->stateInfo, "inner text");

        ASSERT_EQ(r.board->redoChange(), 1);
        EXPECT_EQ(WriteBody(*r.board), edited);
        ASSERT_EQ(r.board->descList.size(), 1u);
        EXPECT_EQ(r.board->descList[0], type->dsc);
        EXPECT_TRUE(handed.empty());
    }
    TICDescription::keptBodyLimit = limit;
}

TEST(BoardHistory, SnapshotNameAndFolder)
{
    HistoryRig r;
    EXPECT_FALSE(DirExists(r.historyDir()));
    // A fixed clock gives a known middle field in the name <tempID>_<ms>_<action>.tmp.
    SetMilliSecsSource([] { return int64_t(123456); });
    r.board->willChange("set wire");
    ASSERT_EQ(r.board->arrDoneChanges.size(), 1u);
    const std::string expected =
        r.historyDir() + "/" + std::to_string(r.board->tempID) + "_123456_set wire.tmp";
    EXPECT_EQ(r.board->arrDoneChanges[0], expected);
    EXPECT_TRUE(FileExists(expected));
    EXPECT_TRUE(TBoardEngine::isSnapshotName(StripDir(expected)));
    // The snapshot is the plain body.
    TBankStream body;
    r.board->WriteToStream(body);
    EXPECT_EQ(readAll(expected), std::string(body.Bank().begin(), body.Bank().end()));
    // Placing a device records nothing.
    r.board->addDevice(r.src, 0, 0, 0, "");
    // Still one file: placing a device writes no snapshot by itself.
    EXPECT_EQ(r.fileCount(), 1u);
    EXPECT_EQ(r.board->arrDoneChanges.size(), 1u);
}

// Trace with the clock stuck at 1000: the first name uses 1000, the second would repeat and takes
// 1001, and 1002 is held by an older file, so the third takes 1003 and that file is left
// untouched.
TEST(BoardHistory, NamesNeverRepeatWithinARun)
{
    HistoryRig r;
    SetMilliSecsSource([] { return int64_t(1000); });
    const std::string id = std::to_string(r.board->tempID);
    // A file of an earlier run under the next name is left alone.
    CreateDir(r.historyDir());
    const std::string older = r.historyDir() + "/" + id + "_1002_set wire.tmp";
    writeAll(older, "keep");
    for (int i = 0; i < 3; ++i) r.board->willChange("set wire");
    ASSERT_EQ(r.board->arrDoneChanges.size(), 3u);
    EXPECT_EQ(StripDir(r.board->arrDoneChanges[0]), id + "_1000_set wire.tmp");
    EXPECT_EQ(StripDir(r.board->arrDoneChanges[1]), id + "_1001_set wire.tmp");
    EXPECT_EQ(StripDir(r.board->arrDoneChanges[2]), id + "_1003_set wire.tmp");
    EXPECT_EQ(readAll(older), "keep");
    // The clock going on past the last name is used as it is.
    SetMilliSecsSource([] { return int64_t(5000); });
    r.board->undoChange();
    // At 5000 the clock is past the last name used, so it is taken unchanged; the state saved by
    // undo is named with the action "undone".
    EXPECT_EQ(StripDir(r.board->arrRedoChanges[0]), id + "_5000_undone.tmp");
}

TEST(BoardHistory, UndoWithNothingDoneWritesNothing)
{
    HistoryRig r;
    EXPECT_EQ(r.board->undoChange(), 0);
    EXPECT_EQ(r.board->redoChange(), 0);
    // Nothing to undo means no folder is created and no callback is made.
    EXPECT_FALSE(DirExists(r.historyDir()));
    EXPECT_TRUE(r.undoRedo.empty());
    EXPECT_EQ(r.captionCalls, 0);
}

TEST(BoardHistory, ClearChangesKeepsFiles)
{
    HistoryRig r;
    r.edit(10, "build device");
    r.edit(20, "add caption");
    r.board->undoChange();
    r.board->clearChanges();
    EXPECT_EQ(r.sizes(), (std::vector<size_t>{0, 0, 0}));
    EXPECT_EQ(r.undoRedo.back(), std::make_pair(0, 0));
    // Three files remain: two edit snapshots plus the state that undo saved for redo; clearChanges
    // only empties the lists.
    EXPECT_EQ(r.fileCount(), 3u);
    r.edit(30, "remove wire");
    EXPECT_EQ(r.board->arrDoneChangesCap, std::vector<std::string>{"remove wire"});
}

// How a snapshot can fail to come back.
enum class Breakage { Deleted, Garbage, Cut, TypeGone };

void breakSnapshot(const std::string& path, Breakage how)
{
    switch (how) {
    // Garbage writes two fixed bytes, and Cut keeps only the first 10 bytes of the snapshot.
    case Breakage::Deleted: DeleteFile(path); break;
    case Breakage::Garbage: writeAll(path, std::string("\x02\x00", 2)); break;
    case Breakage::Cut: writeAll(path, readAll(path).substr(0, 10)); break;   // inside the first device
    case Breakage::TypeGone: draftRegistry.erase("$testsource"); break;
    }
}

TEST(BoardHistory, FailedUndoReadLeavesTheBoardAsItWas)
{
    // A new rig on each pass gives a fresh folder and re-registers the source that TypeGone
    // erased.
    for (Breakage how : {Breakage::Deleted, Breakage::Garbage, Breakage::Cut, Breakage::TypeGone}) {
        HistoryRig r;
        r.edit(10);
        r.edit(20);
        const std::vector<std::string> done = r.board->arrDoneChanges;
        const std::vector<TDevicePtr> before = r.board->deviceList;
        breakSnapshot(done.back(), how);
        r.log.clear();
        const size_t files = r.fileCount();

        // Both presses fail the same way, so the first failure left the lists and the board as
        // they were.
        EXPECT_EQ(r.board->undoChange(), 0) << int(how);
        EXPECT_EQ(r.board->undoChange(), 0) << int(how);
        EXPECT_EQ(r.fileCount(), files) << int(how);   // failed presses leave no snapshot behind
        EXPECT_EQ(r.board->deviceList, before) << int(how);
        for (const auto& d : before) EXPECT_EQ(d->notValid, 0) << int(how);
        EXPECT_EQ(r.board->arrDoneChanges, done) << int(how);
        EXPECT_EQ(r.sizes(), (std::vector<size_t>{2, 0, 0})) << int(how);
        EXPECT_TRUE(r.log.contains("Can't undone action (" + done.back() + ")!")) << r.log.text();
        // Undo is still reported as available after the failure.
        EXPECT_EQ(r.undoRedo.back(), std::make_pair(1, 0));
    }
}

TEST(BoardHistory, FailedRedoReadLeavesTheBoardAsItWas)
{
    HistoryRig r;
    r.edit(10);
    r.edit(20);
    r.board->undoChange();
    const std::vector<TDevicePtr> before = r.board->deviceList;
    const std::string p = r.board->arrRedoChanges.back();
    DeleteFile(p);
    EXPECT_EQ(r.board->redoChange(), 0);
    EXPECT_EQ(r.board->deviceList, before);
    // Still {1,1,1}: the failed redo moved no entry.
    EXPECT_EQ(r.sizes(), (std::vector<size_t>{1, 1, 1}));
    EXPECT_TRUE(r.log.contains("Can't redo action (" + p + ")!"));
}

TEST(BoardHistory, UndoIsRefusedWhenTheCurrentStateCannotBeSaved)
{
    HistoryRig r;
    r.edit(10);
    r.edit(20);
    const size_t files = r.fileCount();
    // From now on the history folder cannot be made: a plain file has its name.
    const std::string blocked = r.base + "blocked/";
    CreateDir(blocked);
    // A plain file named history inside the new base stops the history folder from being created.
    writeAll(blocked + "history", "a file, not a folder");
    TBoardEngine::historyBase = blocked;
    const std::vector<TDevicePtr> before = r.board->deviceList;

    // Undo is refused before reading any snapshot, because the current state could not be written
    // for redo.
    EXPECT_EQ(r.board->undoChange(), 0);
    EXPECT_EQ(r.board->deviceList, before);
    EXPECT_EQ(r.sizes(), (std::vector<size_t>{2, 0, 0}));
    EXPECT_TRUE(r.log.contains("the current state could not be saved!"));

    // An edit goes ahead without an undo entry.
    r.log.clear();
    // willChange returns 0 and adds no entry, but the edit is allowed to proceed.
    EXPECT_EQ(r.board->willChange("set wire"), 0);
    EXPECT_TRUE(r.log.contains("Can't save history!"));
    EXPECT_EQ(r.sizes(), (std::vector<size_t>{2, 0, 0}));
    EXPECT_EQ(readAll(blocked + "history"), "a file, not a folder");
    // The earlier history folder gains no files.
    EXPECT_EQ(ListDir(r.base + "history").size(), files);
}

// In these lists, a snapshot name is a number, or lua_ and a number, then a possibly negative
// number, then a non-empty action and a lowercase .tmp ending; a note is either of those first
// forms followed by .name.
TEST(BoardHistory, GarbageCollectionDeletesOnlySnapshotsAndFileNameNotes)
{
    HistoryRig r;
    const std::string dir = r.historyDir() + "/";
    CreateDir(dir);
    const std::vector<std::string> snapshots = {"0_123_set wire.tmp", "lua_2_55_textarea edit.tmp",
                                                "3_-5_undone.tmp", "12_0_move things from other board.tmp"};
    const std::vector<std::string> others = {
        "notes.txt",         "0_123_set wire.tmp.bak", "0_12_Set.tmp", "_1_x.tmp", "1__x.tmp", "1_2_.tmp",
        "1_2_set/wire.tmp",  "lua__2_x.tmp",           "1_2_x.TMP",    "a_1_x.tmp",
        "lua_.name",         "x.name",                 "lua_2.name.bak", "2_3.name", ".name"};
    const std::vector<std::string> notes = {"lua_2.name", "4.name"};
    for (const auto& n : snapshots) writeAll(dir + n, "s");
    for (const auto& n : notes) writeAll(dir + n, "/a/b.lua");
    for (const auto& n : others) {
        // Names containing '/' are only checked against the predicates and are never created as
        // files.
        if (n.find('/') == std::string::npos) writeAll(dir + n, "o");
    }
    // A folder with a snapshot's name, and the file inside it, survive, because collection deletes
    // only matching files directly in the folder.
    CreateDir(dir + "5_6_sub dir.tmp");   // a folder with a snapshot's name
    writeAll(dir + "5_6_sub dir.tmp/7_8_inner.tmp", "i");

    for (const auto& n : snapshots) EXPECT_TRUE(TBoardEngine::isSnapshotName(n)) << n;
    for (const auto& n : others) EXPECT_FALSE(TBoardEngine::isSnapshotName(n)) << n;
    for (const auto& n : notes) EXPECT_TRUE(TBoardEngine::isFileNameNoteName(n)) << n;
    for (const auto& n : others) EXPECT_FALSE(TBoardEngine::isFileNameNoteName(n)) << n;
    for (const auto& n : snapshots) EXPECT_FALSE(TBoardEngine::isFileNameNoteName(n)) << n;

    // The return value counts the deleted files: four snapshots plus two notes.
    EXPECT_EQ(TBoardEngine::collectChangeGarbage(), int(snapshots.size() + notes.size()));
    for (const auto& n : snapshots) EXPECT_FALSE(FileExists(dir + n)) << n;
    for (const auto& n : notes) EXPECT_FALSE(FileExists(dir + n)) << n;
    for (const auto& n : others) {
        if (n.find('/') == std::string::npos) {
            EXPECT_TRUE(FileExists(dir + n)) << n;
        }
    }
    EXPECT_TRUE(FileExists(dir + "5_6_sub dir.tmp/7_8_inner.tmp"));
    // No history folder: nothing to do.
    TBoardEngine::historyBase = r.base + "none/";
    // A base with no history folder returns 0.
    EXPECT_EQ(TBoardEngine::collectChangeGarbage(), 0);
}

} // namespace
