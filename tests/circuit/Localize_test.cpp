#include "platform/Localize.h"

#include <gtest/gtest.h>

namespace {

TEST(Localize, KeysResolveOrShowBare)
{
    EXPECT_EQ(Localize("{{menu_file}}"), "menu_file");   // no language installed
    SetLocalizeLookup([](const std::string& key, std::string& text) {
        if (key != "a") return false;
        text = "Alpha";
        return true;
    });
    EXPECT_EQ(Localize("x {{a}} y {{b}} z"), "x Alpha y b z");
    EXPECT_EQ(Localize("plain"), "plain");
    EXPECT_EQ(Localize("open {{a"), "open {{a");
    EXPECT_EQ(Localize("{{a}}{{a}}"), "AlphaAlpha");
    SetLocalizeLookup(nullptr);
    EXPECT_EQ(Localize("{{a}}"), "a");
}

} // namespace
