// The start panel: while no tab is open the board area shows a picture with
// links to the first actions (new board, open, exit, the recent files, help,
// homepage, author). A clicked link's action runs once the frame is over, so
// that a file dialog or a notice never opens in the middle of drawing. The
// application owns one (TApp::startPanel); rebuildStarttool, drawStarttool
// and updateStarttool of TApp come here.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class THypText;

class TStartPanel {
public:
    // What the links need of the application: its recent files (oldest
    // first), a menu command run by its tag, and opening a file.
    struct TActions {
        std::function<std::vector<std::string>()> recentFiles;
        std::function<void(int tag)> menuCommand;
        std::function<void(const std::string& path)> openFile;
    };
    explicit TStartPanel(TActions actions) : actions_(std::move(actions)) {}

    // Builds the links (the recent files newest first, as many as fit).
    void Rebuild();
    // Draws the panel into the area (x, y, w, h); the hovered link's shine
    // moves on by a step that keeps its speed at the frame rate fps.
    void Draw(int x, int y, int w, int h, double fps);
    // Hover and clicks of the panel in the area for the pointer at (mx, my)
    // (over: it is over the canvas). Over a link pointer becomes the hand
    // and tip its tooltip (when it has one); pressed makes its action wait
    // in pending. True when a press was taken.
    bool Update(int x, int y, int w, int h, int mx, int my, bool over, bool pressed, int& pointer, std::string& tip);
    // Runs the waiting action: "newfile", "openfile", "close", "help",
    // "homepage", "author" and "right" as their menu commands, and
    // "lastopen|<path>" opens the path (split at the first "|", so the path
    // may hold one). Unknown actions are logged.
    void RunPending();

    // The links (null: rebuilt before their next use) and the action of a
    // clicked link that waits for the end of the frame.
    std::shared_ptr<std::vector<std::shared_ptr<THypText>>> links;
    std::string pending;

private:
    TActions actions_;
};
