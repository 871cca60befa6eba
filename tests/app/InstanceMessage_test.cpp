/*
 * Checks the "open" message built from file names: the test expects MakeOpenMessage to make each
 * name absolute against the current folder, drop empty ones and end each with a zero byte, and
 * SplitOpenPaths to cut the text back into paths, dropping empty parts.
 */
#include "app/SingleInstance.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

TEST(InstanceMessage, OpenMessageCarriesAbsolutePathsEndedByZero)
{
    std::string cwd = CurrentDir();
    std::string m = MakeOpenMessage({"a b.qvx2", "", "/abs/x|y.qvx2", "sub/../Z\xC3\xA4hler.qvx2"});
    std::string expected = "open " + cwd + "/a b.qvx2" + '\0' + "/abs/x|y.qvx2" + '\0' + cwd + "/Z\xC3\xA4hler.qvx2" + '\0';
    EXPECT_EQ(m, expected);
    // Splitting after the five-character "open " prefix keeps "/abs/x|y.qvx2" whole: when the text
    // holds zero bytes, only they separate paths, and '|' separates only when there are none.
    EXPECT_EQ(SplitOpenPaths(m.substr(5)),
              (std::vector<std::string>{cwd + "/a b.qvx2", "/abs/x|y.qvx2", cwd + "/Z\xC3\xA4hler.qvx2"}));
}

TEST(InstanceMessage, EmptyPartsAreDropped)
{
    EXPECT_EQ(SplitOpenPaths("a||b|"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitOpenPaths(std::string("a") + '\0' + '\0' + "b|c" + '\0'), (std::vector<std::string>{"a", "b|c"}));
    EXPECT_TRUE(SplitOpenPaths("").empty());
    EXPECT_TRUE(SplitOpenPaths("|").empty());
}
