// INI files: whatever a file holds, loading, saving and loading again gives
// the same groups, keys and values.
#include "FuzzSupport.h"

#include "platform/INIFile.h"

namespace {

// Every group with its keys and values, in saved order, names as written.
std::string dump(const TINIFile& f)
{
    std::string out;
    for (const auto& g : f.getGroupList()) {
        out += "[" + g->GetName() + "]\n";
        for (const auto& k : g->getKeyList()) out += k->GetName() + "=" + k->getValue() + "\n";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzScratchFile(data, size, ".ini");
    auto first = TINIFile::Load(path);
    if (!first) FuzzFail("an existing file did not load");
    const std::string before = dump(*first);
    for (bool blankLines : {false, true}) {
        if (!first->Save(blankLines)) FuzzFail("the file could not be saved");
        auto second = TINIFile::Load(path);
        if (!second) FuzzFail("the saved file did not load");
        const std::string after = dump(*second);
        if (after != before) FuzzFail("save and load changed the file:\n" + before + "--- became ---\n" + after);
    }
    FuzzResetAfterInput();
    return 0;
}
