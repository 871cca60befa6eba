// Running copies keep their undo snapshots in folders of their own: a copy's
// clean-up never touches another copy's snapshots, and the folders of copies
// that ended without cleaning up are found for recovery. Two "copies" here
// are two claims in this process (locks belong to open files, so they
// exclude each other as two processes would).
#include "CircuitTestUtil.h"
#include "FileTestSupport.h"

#include "circuit/HistoryFolder.h"
#include "circuit/ScriptedTypes.h"
#include "platform/FileSystem.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct FolderRig {
    TRegistryGuard registry;
    TCapturedLog log;
    std::string base;
    std::shared_ptr<TTestSource> src = TTestSource::Create(1);

    FolderRig()
    {
        // Every rig starts from an empty history, also a second one in a test.
        base = ScratchFile("rig") + "/";
        DeleteDir(base, true);
        CreateDir(base);
        TBoardEngine::historyBase = base;
        draftRegistry["$testsource"] = src;
    }
    ~FolderRig()
    {
        TBoardEngine::historySubfolder.clear();
        TBoardEngine::historyBase.clear();
    }
    std::string root() const { return base + "history"; }
    // Makes the claim the current copy's: its boards' snapshots go there.
    static void use(const THistoryFolder& f) { TBoardEngine::historySubfolder = f.Name(); }
    TBoardEnginePtr boardWithEdits(int n)
    {
        auto b = TBoardEngine::Create(NoScriptedTypes());
        for (int i = 0; i < n; ++i) {
            b->willChange("build device");
            b->addDevice(src, 10 * (i + 1), 0, 0, "")->data = i;
        }
        return b;
    }
};

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

} // namespace

TEST(HistoryFolder, ASecondCopysCleanUpLeavesTheFirstCopysUndo)
{
    FolderRig r;
    auto first = THistoryFolder::Claim(r.root());
    auto second = THistoryFolder::Claim(r.root());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Number(), 1);
    EXPECT_EQ(second->Number(), 2);

    FolderRig::use(*first);
    auto a = r.boardWithEdits(2);
    ASSERT_EQ(a->arrDoneChanges.size(), 2u);
    for (const auto& p : a->arrDoneChanges) EXPECT_EQ(p.rfind(first->Path() + "/", 0), 0u) << p;

    // The second copy edits its own board, then exits cleanly.
    FolderRig::use(*second);
    auto b = r.boardWithEdits(1);
    EXPECT_EQ(TBoardEngine::collectChangeGarbage(), 1);
    second.reset();
    EXPECT_EQ(FileType(r.root() + "/2"), FILETYPE_NONE);   // its folder is gone

    // The first copy still undoes.
    FolderRig::use(*first);
    for (const auto& p : a->arrDoneChanges) EXPECT_TRUE(FileExists(p)) << p;
    EXPECT_EQ(a->undoChange(), 1);
    ASSERT_EQ(a->deviceList.size(), 1u);
    EXPECT_EQ(a->deviceList[0]->data, 0);
    EXPECT_EQ(a->undoChange(), 1);
    EXPECT_TRUE(a->deviceList.empty());
    EXPECT_EQ(a->redoChange(), 1);
    EXPECT_EQ(a->deviceList.size(), 1u);
    EXPECT_TRUE(THistoryFolder::Abandoned(r.root()).empty());   // the first copy still runs
}

TEST(HistoryFolder, CopiesThatEndedWithoutCleaningUpAreFoundAndNotReused)
{
    FolderRig r;
    auto running = THistoryFolder::Claim(r.root());
    ASSERT_TRUE(running);
    // A copy that ended with snapshots left (its release keeps them).
    auto ended = THistoryFolder::Claim(r.root());
    ASSERT_TRUE(ended);
    FolderRig::use(*ended);
    auto b = r.boardWithEdits(1);
    const std::string snapshot = b->arrDoneChanges.at(0);
    const std::string endedPath = ended->Path();
    ended.reset();
    EXPECT_TRUE(FileExists(snapshot));
    // A copy that crashed: its folder without a held lock, or without a lock file.
    CreateDir(r.root() + "/7", false);
    writeFile(r.root() + "/7/3_5000_set wire.tmp", "s");
    writeFile(r.root() + "/7/" + THistoryFolder::kLockName, "");
    CreateDir(r.root() + "/12", false);
    // Not a copy's folder at all.
    CreateDir(r.root() + "/old", false);
    writeFile(r.root() + "/9", "a file");

    EXPECT_EQ(THistoryFolder::Abandoned(r.root()),
              (std::vector<std::string>{endedPath, r.root() + "/7", r.root() + "/12"}));

    // New copies take numbers nobody has used; the crashed copies' folders
    // with snapshots stay, the empty one goes.
    auto next = THistoryFolder::Claim(r.root());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Number(), 3);
    auto after = THistoryFolder::Claim(r.root());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Number(), 4);
    EXPECT_TRUE(FileExists(r.root() + "/7/3_5000_set wire.tmp"));
    EXPECT_EQ(THistoryFolder::Abandoned(r.root()), (std::vector<std::string>{endedPath, r.root() + "/7"}));
}

// Copies that ended before their first snapshot leave folders holding their
// lock file at most; the next claim removes those, and nothing else.
TEST(HistoryFolder, EmptyAbandonedFoldersAreRemovedAtTheNextClaim)
{
    FolderRig r;
    auto running = THistoryFolder::Claim(r.root());   // 1: a copy that runs, no snapshot yet
    ASSERT_TRUE(running);
    const struct {
        const char* name;
        std::vector<std::string> files;
        bool stays;
    } cases[] = {
        {"2", {}, false},
        {"3", {THistoryFolder::kLockName}, false},
        {"4", {THistoryFolder::kLockName, "1_5000_set wire.tmp"}, true},
        {"5", {"lua_1_5000_textarea edit.tmp"}, true},
        {"old", {}, true},
    };
    for (const auto& c : cases) {
        CreateDir(r.root() + "/" + c.name, false);
        for (const auto& f : c.files) writeFile(r.root() + "/" + c.name + "/" + f, "");
    }
    auto next = THistoryFolder::Claim(r.root());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Number(), 2);
    EXPECT_TRUE(DirExists(running->Path()));
    for (const auto& c : cases) {
        if (std::string(c.name) != "2") {
            EXPECT_EQ(DirExists(r.root() + "/" + c.name), c.stays) << c.name;
        }
    }
    // A clean end removes the copy's own folder.
    const std::string mine = next->Path();
    next.reset();
    EXPECT_FALSE(DirExists(mine));
}

TEST(HistoryFolder, ACrashedProcessLeavesItsFolderForRecovery)
{
    FolderRig r;
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other copy: claims, tells its number, waits, then dies without cleaning up.
        auto mine = THistoryFolder::Claim(r.root());
        char n = mine ? char(mine->Number()) : 0;
        if (write(toParent[1], &n, 1) != 1) _exit(2);
        char go;
        if (read(toChild[0], &go, 1) != 1) _exit(3);
        _exit(0);
    }
    char n = 0;
    ASSERT_EQ(read(toParent[0], &n, 1), 1);
    ASSERT_EQ(n, 1);
    // While it runs, its folder is neither listed nor claimed.
    EXPECT_TRUE(THistoryFolder::Abandoned(r.root()).empty());
    auto mine = THistoryFolder::Claim(r.root());
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->Number(), 2);
    const char go = 1;
    ASSERT_EQ(write(toChild[1], &go, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
    EXPECT_EQ(THistoryFolder::Abandoned(r.root()), std::vector<std::string>{r.root() + "/1"});
}
