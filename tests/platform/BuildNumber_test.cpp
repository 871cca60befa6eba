// The build number both programs log at start.
#include "platform/BuildNumber.h"

#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(BuildNumber, IsTheEmbeddedFileReadLittleEndian)
{
    RegisterEmbeddedResources();
    const TEmbeddedFile* f = FindEmbeddedFile("res/version.bin");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->size, 4u);
    const int expected = int(uint32_t(f->data[0]) | uint32_t(f->data[1]) << 8 | uint32_t(f->data[2]) << 16 |
                             uint32_t(f->data[3]) << 24);
    EXPECT_EQ(EmbeddedBuildNumber(), expected);
    EXPECT_GT(EmbeddedBuildNumber(), 0);
}

TEST(BuildNumber, ShortOrMissingFileGivesMinusOne)
{
    RegisterEmbeddedResources();
    const TEmbeddedFile* real = FindEmbeddedFile("res/version.bin");
    ASSERT_TRUE(real);
    const TEmbeddedFile saved = *real;
    static const uint8_t two[] = {1, 2};
    RegisterEmbeddedFile("res/version.bin", two, sizeof two);
    EXPECT_EQ(EmbeddedBuildNumber(), -1);
    // The real file again, for whatever runs after in this process (the
    // registry is filled only once per process).
    RegisterEmbeddedFile("res/version.bin", saved.data, saved.size);
}

} // namespace
