// The program's own notice window (TApp::Notify): the text laid out over a
// background picture with a pulsing kind icon and an "Ok" button. This header
// holds the pieces of the window that can be used and tested alone.
#pragma once
#include "platform/qt/Gui.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TApp;

// One laid-out line of a notice: its words joined by blanks, and its top.
struct TNoticeLine {
    std::string text;
    int y = 0;
};

// Lays a notice text out in lines: words split at blanks, placed from x = 94
// and y = 10; a word that would reach past x = 390 starts a new line one
// blank's height lower (so an over-long first word leaves the first line
// empty) and is never cut. widthOf measures a text in the notice's font.
// An empty text gives one empty line.
std::vector<TNoticeLine> layoutNoticeText(const std::string& text, const std::function<int(const std::string&)>& widthOf,
                                          int lineHeight);

// The system dialogs with their message box replaced by the application's
// notice window: everything else goes to the dialogs it wraps.
class TNoticeDialogs : public TSystemDialogs {
public:
    TNoticeDialogs(TApp& app, std::shared_ptr<TSystemDialogs> inner) : app_(app), inner_(std::move(inner)) {}
    std::string RequestFile(const std::string& title, const std::string& filter, bool save,
                            const std::string& initialPath) override
    {
        return inner_->RequestFile(title, filter, save, initialPath);
    }
    std::string RequestDir(const std::string& title, const std::string& initialPath) override
    {
        return inner_->RequestDir(title, initialPath);
    }
    bool RequestColor(int& r, int& g, int& b) override { return inner_->RequestColor(r, g, b); }
    int Confirm(const std::string& text, bool serious) override { return inner_->Confirm(text, serious); }
    int Proceed(const std::string& text, bool serious) override { return inner_->Proceed(text, serious); }
    void Notify(const std::string& text, bool serious) override;

private:
    TApp& app_;
    std::shared_ptr<TSystemDialogs> inner_;
};
