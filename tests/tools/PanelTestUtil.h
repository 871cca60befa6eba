// Shared by the tests of the property panels and the placement dialog.
#pragma once

#include "platform/Localization.h"

// The panels' texts in a small test language (the volume label and the
// dialog title are built from resolved texts).
class TPanelTestLanguage {
public:
    TPanelTestLanguage()
    {
        SetLocalizationLanguage(TLanguage::FromBytes("[LanguageDefinition]\r\nLanguageID = Test (Test)\r\n"
                                                     "rsf_vol = \"%dat%%\"\r\n"
                                                     "rf_title = \"Settings for '%dat%'\"\r\n"));
        SetLocalizationMode(true);
    }
    TPanelTestLanguage(const TPanelTestLanguage&) = delete;
    TPanelTestLanguage& operator=(const TPanelTestLanguage&) = delete;
    ~TPanelTestLanguage()
    {
        SetLocalizationLanguage(nullptr);
        SetLocalizationMode(false);
    }
};
