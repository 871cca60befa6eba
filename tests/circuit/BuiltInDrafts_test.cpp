// Built-in device types made from identifiers that no catalogue entry
// registers: which identifiers are accepted, and a board naming them opens.
#include "BoardPictures.h"
#include "FileTestSupport.h"

#include "circuit/BuiltInDrafts.h"
#include "circuit/ScriptedTypes.h"
#include "platform/FileSystem.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

namespace {

TEST(BuiltInDrafts, ParametrisedIdentifiersMakeTheirKind)
{
    // Each identifier names a kind with parameters no catalogue row has.
    const char* const made[] = {
        "$led230|40|40",      "$led-1|-1|-1",     "$digital0255|40|40", "$digital1250|170|0", "$digital0-1|-1|-1",
        "$soundemitter523",   "$soundemitter-1",  "$ticker333",         "$ticker-1",          "$ticker0",
        "$logic3|1",          "$logic0|7",        "$logic2|3",          "$logic4|3",          "$adder1",
        "$converter1|7",      "$multiplexer5|1",  "$counter30",         "$shiftregister40",   "$ram",
        "$ram|1",             "$ram3",            "$ram5|2",            "$swich1",            "$switch0|1",
        "$keycontrolledswitchv1_200",
    };
    for (const char* id : made) {
        TDraftPtr t = MakeBuiltInDraft(id);
        ASSERT_TRUE(t) << id;
        EXPECT_EQ(t->getID(), id);
    }
}

TEST(BuiltInDrafts, OtherIdentifiersMakeNothing)
{
    const char* const refused[] = {
        "",                 "$",                 "$led",              "$led1|2",          "$led1|2|3|4",
        "$led07|0|0",       "$led256|0|0",       "$led-1|0|0",        "$led+1|0|0",       "$led1||2",
        "$led 1|2|3",       "$digital2255|0|0",  "$digital255|0|0",   "$digital0",        "$logic9|2",
        "$logic0|-1",       "$logic0|99999999",  "$logic0|2|3",       "$ticker",          "$ticker99999999999",
        "$soundemitter0",   "$soundemitter-5",   "$counter0",         "$counter31",       "$converter0|9",
        "$multiplexer0|0",  "$ram0",             "$ram6",             "$ram|0",           "$ram3|",
        "$swich2",          "$switch1|0",        "$ic1000",           "$ImEmpty",         "led1|2|3",
        "$keycontrolledswitchv1_300",
    };
    for (const char* id : refused) EXPECT_FALSE(MakeBuiltInDraft(id)) << id;
}

TEST(BuiltInDrafts, LookupMakesAndRegistersOnlyWhatIsMissing)
{
    TRegistryGuard guard;
    draftRegistry.clear();
    TCapturedLog log;
    auto red = TLed::Create(255, 100, 100);
    ASSERT_TRUE(TDraftTool::registerDraft(red));
    EXPECT_EQ(TDraftTool::getOrMakeDraft("$led255|100|100"), red);
    EXPECT_FALSE(TDraftTool::getDraft("$led230|40|40"));   // the plain lookup never makes a type

    TDraftPtr own = TDraftTool::getOrMakeDraft("$led230|40|40");
    ASSERT_TRUE(own);
    EXPECT_EQ(TDraftTool::getDraft("$led230|40|40"), own);
    EXPECT_EQ(TDraftTool::getOrMakeDraft("$led230|40|40"), own);   // made once
    EXPECT_EQ(log.count("made from its identifier"), 1u);
    EXPECT_FALSE(TDraftTool::getOrMakeDraft("$nosuch"));
    EXPECT_FALSE(draftRegistry.count("$nosuch"));
    // Too large for a board: made, but refused by the registry.
    EXPECT_FALSE(TDraftTool::getOrMakeDraft("$logic0|1000"));
    EXPECT_FALSE(draftRegistry.count("$logic0|1000"));
}

// A board written with types of its own (as boards of other versions may
// hold) opens on a registry that has none of them.
TEST(BuiltInDrafts, ABoardNamingUnregisteredBuiltInKindsOpens)
{
    TRegistryGuard guard;
    draftRegistry.clear();
    TBoardBuilder b;
    b.place(TLogic::Create(1, TLogic::kindConst, 0), 2, 2);
    b.place(TLed::Create(230, 40, 40), 8, 2);
    b.place(TDigital::Create(0, 255, 40, 40), 14, 4);
    b.place(TTicker::Create(333), 22, 2);
    const std::string path = ScratchFile("builtin-drafts.qvx2");
    ASSERT_EQ(b.board->writeToFile(path, 1), 1);
    b.board->Destroy();

    TCapturedLog log;
    auto read = TBoardEngine::Create(NoScriptedTypes());
    ASSERT_EQ(read->readFromFile(path), 1) << log.text();
    std::vector<std::string> ids;
    for (const auto& d : read->deviceList) ids.push_back(d->draft->getID());
    EXPECT_EQ(ids, (std::vector<std::string>{"$logic3|1", "$led230|40|40", "$digital0255|40|40", "$ticker333"}));
    read->Destroy();
    DeleteFile(path);
}

} // namespace
