/*
 * Checks the per-user key and value store kept in one file. Values written through one
 * TUserRegistry must be read back by a new object opened on the same path, and failures must give
 * 0 or the caller's default. Calls report 1 on success and 0 on failure, and a value can only be
 * written under a key that was created first.
 */
#include "platform/UserRegistry.h"

#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"

#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

namespace {

class UserRegistryTest : public ::testing::Test {
protected:
    // One folder per test: ctest runs the tests of this fixture side by side.
    std::string dir;
    void SetUp() override { dir = ScratchDir(); }
    // DeleteDir with true removes the scratch folder together with the files the test made.
    void TearDown() override { DeleteDir(dir, true); }
};

TEST_F(UserRegistryTest, KeysAndValuesRoundTripThroughTheFile)
{
    // The path lies in a subfolder that does not exist yet, so the creates and writes below must
    // still succeed.
    TUserRegistry reg(dir + "/sub/registry");
    EXPECT_EQ(reg.RegWrite("quorvex", "", "x"), 0);   // the key must exist
    EXPECT_EQ(reg.RegKeyCreate("quorvex"), 1);
    EXPECT_EQ(reg.RegKeyCreate("quorvex\\shell"), 1);
    EXPECT_EQ(reg.RegKeyCreate("quorvex\\shell\\open"), 1);
    EXPECT_EQ(reg.RegWrite("quorvex\\shell", "", "open"), 1);
    // A value name full of '=', brackets and a backslash, and a text with a line break, must come
    // back unchanged from a new object.
    EXPECT_EQ(reg.RegWrite("quorvex", "odd=[name]\\", "line one\nline two"), 1);

    TUserRegistry again(dir + "/sub/registry");
    EXPECT_EQ(again.RegRead("quorvex\\shell", "", "none"), "open");
    EXPECT_EQ(again.RegRead("quorvex", "odd=[name]\\", ""), "line one\nline two");
    EXPECT_EQ(again.RegRead("quorvex", "missing", "def"), "def");
    EXPECT_EQ(again.RegRead("nokey", "", "def"), "def");
    // The lists join direct subkeys, or name=value pairs, with the given separator; the default
    // value has an empty name, hence '=open'.
    EXPECT_EQ(again.RegKeysList("quorvex", "|"), "shell");
    EXPECT_EQ(again.RegValuesList("quorvex\\shell", ";"), "=open");
    EXPECT_EQ(again.RegValuesList("nokey", ";"), "");
    EXPECT_EQ(again.RegValueDelete("quorvex\\shell", ""), 1);
    EXPECT_EQ(again.RegValueDelete("quorvex\\shell", ""), 0);
    EXPECT_EQ(again.RegKeyDelete("quorvex\\shell\\open"), 1);
    EXPECT_EQ(again.RegKeyExists("quorvex\\shell\\open"), 0);
    EXPECT_EQ(again.RegKeyExists("quorvex"), 1);
}

TEST_F(UserRegistryTest, FailuresGiveZeroAndTheDefault)
{
    TLog log;
    SetCurrentLog(&log);
    // The file holds a key line followed by a line without '=', which the store rejects as
    // damaged.
    ASSERT_TRUE(AtomicWriteFile(dir + "/damaged", TBank{'[', 'k', ']', '\n', 'n', 'o', '\n'}));
    TUserRegistry damaged(dir + "/damaged");
    EXPECT_EQ(damaged.RegRead("k", "n", "def"), "def");
    EXPECT_EQ(damaged.RegKeyCreate("other"), 0);   // a damaged store is never overwritten
    EXPECT_NE(log.debugData.find("damaged"), std::string::npos);
    ASSERT_TRUE(AtomicWriteFile(dir + "/file", TBank{'x'}));
    // A path below a regular file can never be created, so every change fails and no key exists.
    TUserRegistry unwritable(dir + "/file/registry");
    EXPECT_EQ(unwritable.RegKeyCreate("k"), 0);
    EXPECT_EQ(unwritable.RegKeyExists("k"), 0);
    SetCurrentLog(nullptr);
}

} // namespace
