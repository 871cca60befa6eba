#include "CircuitLanguage.h"

#include <gtest/gtest.h>

namespace {

TEST(Localize, KeysResolveOrShowBare)
{
    {
        TTestLanguage none;
        EXPECT_EQ(LocalizeString("{{menu_file}}"), "menu_file");   // the language lacks the key
    }
    TTestLanguage lang({{"a", "Alpha"}});
    EXPECT_EQ(LocalizeString("x {{a}} y {{b}} z"), "x Alpha y b z");
    EXPECT_EQ(LocalizeString("plain"), "plain");
    EXPECT_EQ(LocalizeString("open {{a"), "open {{a");
    EXPECT_EQ(LocalizeString("{{a}}{{a}}"), "AlphaAlpha");
    EXPECT_EQ(LocalizeString("{{A}}"), "Alpha");   // keys match without regard to case
}

} // namespace
