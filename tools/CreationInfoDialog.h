// The placement dialog (TDraftTool::popupRequestWindow): one titled group per
// property panel of a device type, "Use" and "Cancel". Its answer, the
// creation info, is each panel's answer followed by ";" ("440,100;").
#pragma once
#include "platform/qt/Gui.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRequestFactory;

// The gadgets of the running dialog, handed to a test once the dialog is
// shown and before it waits for events.
struct TCreationInfoDialog {
    TGadgetPtr window, panel, cmdUse, cmdCancel;
    std::vector<TGadgetPtr> groups;   // one per panel, in order
};
extern std::function<void(const TCreationInfoDialog&)> onCreationInfoDialog;

// The dialog's window: made on first use and kept for the whole run (null
// before the first use).
TGadgetPtr CreationInfoWindow();

// The preset's first `count` pieces between ";" (missing pieces are "").
std::vector<std::string> SplitCreationPreset(const std::string& preset, size_t count);
// Each panel's answer followed by ";".
std::string JoinCreationStrings(const std::vector<std::shared_ptr<TRequestFactory>>& factories);
