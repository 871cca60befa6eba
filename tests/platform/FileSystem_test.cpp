/*
 * Tests for the file-system helpers. AtomicWriteFile and TAtomicFile must either replace a file
 * whole or keep the old one with no temporary left behind. The cases cover a writer that gives up,
 * a disk that is full, a symbolic link and a read-only folder; the full disk is simulated with
 * RLIMIT_FSIZE in a forked child. Further tests cover copying from disk and from embedded
 * "incbin::" files, sorted listing, creating and deleting folders, path splitting and the program
 * folder.
 */
#include "platform/FileSystem.h"
#include "platform/Resources.h"

#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An ASSERT inside a void helper ends only this helper, not the calling test, so a failed open
// just skips the write.
void writeFile(const std::string& path, const std::string& text)
{
    TStreamPtr s = WriteStream(path);
    ASSERT_TRUE(s) << path;
    s->WriteBytes(text.data(), text.size());
}

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits, so the result compares directly with chmod values. If stat fails, the zeroed struct yields
// 0.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(FileSystem, AtomicWriteReplacesContentAndKeepsTheMode)
{
    std::string dir = ScratchDir();
    std::string path = dir + "/board.qvx2";
    writeFile(path, "old content that is longer");
    // The unusual mode is set first so the rewrite can be checked for keeping it instead of
    // applying a default.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(AtomicWriteFile(path, BankOf("new")));
    EXPECT_EQ(FileText(path), "new");
    EXPECT_EQ(modeOf(path), 0640u);
    // Only the target is listed, so no temporary file was left beside it.
    EXPECT_EQ(ListDir(dir), std::vector<std::string>{"board.qvx2"});

    // A new file is created, and a very long (but valid) name works too.
    std::string longName = dir + "/" + std::string(250, 'n');
    // The callback form hands the writer a TStream and commits only if the writer returns true.
    // WriteInt's 4 bytes are what FileSize checks.
    ASSERT_TRUE(AtomicWriteFile(longName, [](TStream& s) {
        s.WriteInt(42);
        return true;
    }));
    EXPECT_EQ(FileSize(longName), 4);
    EXPECT_EQ(ListDir(dir).size(), 2u);
}

TEST(FileSystem, AtomicWriteKeepsTheOldFileWhenTheWriterGivesUp)
{
    std::string dir = ScratchDir();
    std::string path = dir + "/cfg.ini";
    writeFile(path, "keep me");
    // A writer that returns false makes the call fail and must leave "keep me" untouched.
    EXPECT_FALSE(AtomicWriteFile(path, [](TStream& s) {
        s.WriteLine("half written");
        return false;
    }));
    {
        // The TAtomicFile is dropped at the end of the block without Commit, so its output must be
        // discarded.
        auto f = TAtomicFile::Create(path);
        ASSERT_TRUE(f);
        f->Stream().WriteLine("abandoned without Commit");
    }
    EXPECT_EQ(FileText(path), "keep me");
    EXPECT_EQ(ListDir(dir), std::vector<std::string>{"cfg.ini"});
    // Targets that cannot be written: no folder, a folder, an embedded file.
    EXPECT_FALSE(AtomicWriteFile(dir + "/missing/x.txt", BankOf("x")));
    EXPECT_FALSE(AtomicWriteFile(dir, BankOf("x")));
    // Embedded files are addressed with the incbin:: prefix and cannot be written.
    EXPECT_FALSE(AtomicWriteFile("incbin::res/version.bin", BankOf("x")));
}

TEST(FileSystem, AtomicWriteKeepsTheOldFileWhenTheDiskIsFull)
{
    // A full disk is simulated with a file size limit in a child process:
    // writes beyond 1000 bytes fail with EFBIG (SIGXFSZ ignored).
    std::string dir = ScratchDir();
    std::string path = dir + "/board.qvx2";
    writeFile(path, "previous board");
    // The size limit is set only in the child, so the parent can still write and check freely.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Exceeding RLIMIT_FSIZE normally kills the process with SIGXFSZ. With the signal ignored,
        // the write instead fails with EFBIG and the helper sees the error.
        std::signal(SIGXFSZ, SIG_IGN);
        // The soft and hard limits are both 1000 bytes. The 5000-byte write must fail, while the
        // 500-byte one fits.
        struct rlimit lim {1000, 1000};
        // Exit code 3 tells a failed setup apart from the codes 1 and 2 that the parent reports.
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(3);
        TBank big(5000, 'x');
        bool ok = AtomicWriteFile(path, big);
        TBank small(500, 'y');
        // The small write shows that the limit blocks only oversized writes, so the big failure
        // comes from the limit and not from a broken setup.
        bool smallOk = AtomicWriteFile(dir + "/small.bin", small);
        ::_exit(ok ? 1 : smallOk ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // If the child died from a signal, for example SIGXFSZ, WIFEXITED is false and the exit code
    // means nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the failed write reported success, 2: a write within the limit failed";
    EXPECT_EQ(FileText(path), "previous board");
    EXPECT_EQ(FileSize(dir + "/small.bin"), 500);
    EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"board.qvx2", "small.bin"})); // no temporary left
}

TEST(FileSystem, AtomicWriteThroughASymbolicLinkReplacesItsTarget)
{
    std::string dir = ScratchDir();
    ASSERT_TRUE(CreateDir(dir + "/real"));
    writeFile(dir + "/real/cfg.ini", "old");
    // The relative link target is resolved against the link's own folder, here dir.
    ASSERT_EQ(::symlink("real/cfg.ini", (dir + "/cfg.ini").c_str()), 0);
    ASSERT_TRUE(AtomicWriteFile(dir + "/cfg.ini", BankOf("new")));
    struct stat st {};
    ASSERT_EQ(::lstat((dir + "/cfg.ini").c_str(), &st), 0);
    // The new content goes to the link's target while the link stays a link. Neither folder may
    // keep a leftover temporary.
    EXPECT_TRUE(S_ISLNK(st.st_mode)); // still a link
    EXPECT_EQ(FileText(dir + "/real/cfg.ini"), "new");
    EXPECT_EQ(ListDir(dir + "/real"), std::vector<std::string>{"cfg.ini"});
    EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"cfg.ini", "real"}));
}

TEST(FileSystem, AtomicWriteIntoAReadOnlyFolderFailsAndKeepsTheFile)
{
    // Root bypasses folder permissions, so the expected failure would not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders; the disk-full test covers this";
    std::string dir = ScratchDir();
    ASSERT_TRUE(CreateDir(dir + "/ro"));
    writeFile(dir + "/ro/f.txt", "old");
    ASSERT_EQ(::chmod((dir + "/ro").c_str(), 0555), 0);
    EXPECT_FALSE(AtomicWriteFile(dir + "/ro/f.txt", BankOf("new")));
    ::chmod((dir + "/ro").c_str(), 0755);
    EXPECT_EQ(FileText(dir + "/ro/f.txt"), "old");
    EXPECT_EQ(ListDir(dir + "/ro"), std::vector<std::string>{"f.txt"});
}

TEST(FileSystem, CopyFileFromDiskAndFromEmbeddedFiles)
{
    // The zero byte and the 255 byte check that copies are byte-exact and not cut at a NUL. The
    // expected string is therefore built with an explicit length of 5.
    static const uint8_t data[] = {1, 2, 3, 0, 255};
    RegisterEmbeddedFile("test/copy.bin", data, sizeof data);
    std::string dir = ScratchDir();
    ASSERT_TRUE(CopyFile("incbin::test/copy.bin", dir + "/a.bin"));
    EXPECT_EQ(FileText(dir + "/a.bin"), std::string("\1\2\3\0\xFF", 5));
    ASSERT_TRUE(CopyFile(dir + "/a.bin", dir + "/b.bin"));
    EXPECT_EQ(FileText(dir + "/b.bin"), FileText(dir + "/a.bin"));
    EXPECT_FALSE(CopyFile("incbin::test/none.bin", dir + "/c.bin"));
    EXPECT_FALSE(CopyFile(dir + "/none.bin", dir + "/c.bin"));
    // Neither failed copy may leave a destination file behind.
    EXPECT_FALSE(FileExists(dir + "/c.bin"));
}

TEST(FileSystem, ListDirIsSortedByName)
{
    std::string dir = ScratchDir();
    for (const char* n : {"b.ic", "a.ic", "C.ic", "a1.ic", "_x"}) writeFile(dir + "/" + n, n);
    ASSERT_TRUE(CreateDir(dir + "/sub"));
    // Names sort by byte value: 'C' (0x43) comes before '_' (0x5F), which comes before lowercase
    // letters. "a.ic" precedes "a1.ic" because '.' (0x2E) is below '1' (0x31). Folders are listed
    // together with files.
    EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"C.ic", "_x", "a.ic", "a1.ic", "b.ic", "sub"}));
    EXPECT_TRUE(ListDir(dir + "/none").empty());
}

TEST(FileSystem, CreateDirWithParents)
{
    std::string dir = ScratchDir();
    EXPECT_TRUE(CreateDir(dir + "/a/b/c"));
    EXPECT_TRUE(DirExists(dir + "/a/b/c"));
    // An existing folder counts as success, and a trailing slash is accepted.
    EXPECT_TRUE(CreateDir(dir + "/a/b/c")); // already there
    EXPECT_TRUE(CreateDir(dir + "/x/y/"));
    EXPECT_TRUE(DirExists(dir + "/x/y"));
    // With the second argument false, missing parents are not created, so creating p/q fails.
    EXPECT_FALSE(CreateDir(dir + "/p/q", false));
    writeFile(dir + "/file", "f");
    // A regular file anywhere along the path, or at the target itself, makes creation fail.
    EXPECT_FALSE(CreateDir(dir + "/file/sub"));
    EXPECT_FALSE(CreateDir(dir + "/file"));
}

TEST(FileSystem, QueriesDeleteAndRename)
{
    std::string dir = ScratchDir();
    writeFile(dir + "/f.txt", "12345");
    EXPECT_EQ(FileType(dir + "/f.txt"), FILETYPE_FILE);
    EXPECT_EQ(FileType(dir), FILETYPE_DIR);
    EXPECT_EQ(FileType(dir + "/none"), FILETYPE_NONE);
    EXPECT_EQ(FileType(""), FILETYPE_NONE);
    // Registering the resources makes incbin::res/version.bin visible as a 4-byte file.
    RegisterEmbeddedResources();
    EXPECT_EQ(FileType("incbin::res/version.bin"), FILETYPE_FILE);
    EXPECT_EQ(FileSize("incbin::res/version.bin"), 4);
    EXPECT_EQ(FileSize(dir + "/f.txt"), 5);
    // A folder has no size (-1), and FileExists is false for it.
    EXPECT_EQ(FileSize(dir), -1);
    EXPECT_FALSE(FileExists(dir));

    EXPECT_TRUE(RenameFile(dir + "/f.txt", dir + "/g.txt"));
    EXPECT_FALSE(FileExists(dir + "/f.txt"));
    EXPECT_TRUE(DeleteFile(dir + "/g.txt"));
    EXPECT_FALSE(DeleteFile(dir + "/g.txt"));
    // Embedded files cannot be deleted.
    EXPECT_FALSE(DeleteFile("incbin::res/version.bin"));

    ASSERT_TRUE(CreateDir(dir + "/sub/deeper"));
    writeFile(dir + "/sub/x", "");
    writeFile(dir + "/sub/deeper/y", "y");
    EXPECT_FALSE(DeleteDir(dir + "/sub"));  // not empty
    // Without the second argument only empty folders are removed. With true, nested content such
    // as deeper/y goes too.
    EXPECT_TRUE(DeleteDir(dir + "/sub", true));
    EXPECT_FALSE(DirExists(dir + "/sub"));
}

TEST(FileSystem, PathPieces)
{
    // The directory part has no trailing slash except the root "/". The extension is taken only
    // from the last part ("a.d/file" has none). A trailing dot gives an empty extension, yet
    // StripExt still drops the dot. The incbin:: prefix is treated as plain folder text.
    struct Case {
        const char *path, *dir, *name, *ext, *noExt;
    } cases[] = {
        {"a/b/c.txt", "a/b", "c.txt", "txt", "a/b/c"},
        {"c.txt", "", "c.txt", "txt", "c"},
        {"/c.txt", "/", "c.txt", "txt", "/c"},
        {"a.d/file", "a.d", "file", "", "a.d/file"},
        {"x/arch.tar.gz", "x", "arch.tar.gz", "gz", "x/arch.tar"},
        {"x/name.", "x", "name.", "", "x/name"},
        {"x/", "x", "", "", "x/"},
        {"", "", "", "", ""},
        {"incbin::res/tab.png", "incbin::res", "tab.png", "png", "incbin::res/tab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractDir(c.path), c.dir) << c.path;
        EXPECT_EQ(StripDir(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractExt(c.path), c.ext) << c.path;
        EXPECT_EQ(StripExt(c.path), c.noExt) << c.path;
    }
}

TEST(FileSystem, ProgramDirHoldsTheTestProgram)
{
    std::string dir = ProgramDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(DirExists(dir));
    std::string before = CurrentDir();
    // The previous folder is restored afterwards so that later relative paths still resolve as
    // before.
    ASSERT_TRUE(ChangeToProgramDir());
    EXPECT_EQ(CurrentDir(), dir);
    EXPECT_TRUE(ChangeDir(before));
}

} // namespace
