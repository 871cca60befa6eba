// The program's own notice window (TApp::Notify): the text laid out over a
// background picture with a pulsing kind icon and an "Ok" button, shown in a
// loop of its own. The application owns one.
#pragma once
#include "platform/qt/CanvasBuffer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TSystemDialogs;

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

class TNoticeWindow {
public:
    // How the owner shows a notice (text, kind): the system dialogs'
    // message box goes there once InstallDialogs has run.
    using TNotifyRoute = std::function<int(const std::string& text, int kind)>;
    explicit TNoticeWindow(TNotifyRoute notify);
    // Removes the installed dialogs.
    ~TNoticeWindow();
    TNoticeWindow(const TNoticeWindow&) = delete;
    TNoticeWindow& operator=(const TNoticeWindow&) = delete;

    // The modal notice (kind 0 information, 1 error) over parent (null:
    // none), which it disables while open; returns 0 when it closes. While
    // it is open only the notice, the terminate request (emitted again, it
    // ends the notice) and timer ticks (which redraw it) are handled.
    int Show(const TGadgetPtr& parent, const std::string& text, int kind);
    // Draws one frame of the notice onto target (nothing for a null or freed one).
    int Redraw(const TGadgetPtr& target, const std::string& text, int kind);
    // Routes the system dialogs' message box to the owner's notify route;
    // everything else still goes to the dialogs installed before. 1 when
    // installed now.
    int InstallDialogs();
    // Puts the dialogs installed before back (unless others replaced ours).
    void RemoveDialogs();

    // The open notice's window and canvas (null while none is open) and
    // the number of open notices (nested ones count).
    TGadgetPtr window, canvas;
    int open = 0;

private:
    TNotifyRoute notify_;
    TCanvasBuffer buffer_;
    std::shared_ptr<TSystemDialogs> dialogs_, dialogsBefore_;
};
