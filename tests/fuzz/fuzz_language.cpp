// Language files: whatever the bytes, loading one never crashes, and a
// language that loads resolves its own keys.
#include "FuzzSupport.h"

#include "platform/Localization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto lang = TLanguage::FromBytes(std::string(reinterpret_cast<const char*>(data), size));
    if (lang) {
        if (lang->LanguageID.empty()) FuzzFail("a language loaded without its LanguageID");
        std::string text;
        for (const auto& entry : lang->entries) text += "{{" + entry.first + "}} %dat% ~n ";
        LocalizeWith(lang.get(), text);
    }
    FuzzResetAfterInput();
    return 0;
}
