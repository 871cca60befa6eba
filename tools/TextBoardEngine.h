// A script board: a tab that holds the Lua source of a scripted device type
// instead of a circuit (_filetype 1). The application treats it like any
// other board (frame update, drawing, file commands, undo and redo); its
// content is a script editor (tools/ScriptEditor.h).
//
// While the user types, the board test-runs the script at most every
// kTestSpacingMs and shows the first error with its line in the editor's
// status line (and logs each new result); the editor's try/import button imports the script into the
// scripts folder or, for a script that already lives there, saves it and
// has the application rebuild the device type (TScriptHost). A script that
// was only opened is not run: the first test run follows the first edit or
// the button. Test runs use TLuaDraft::TestCode, which runs restricted and
// under the time limit.
//
// Undo: the board takes a text snapshot at most every kSnapshotSpacingMs
// while the text changes ("lua_" files in the history folder: the caret and
// anchor as they stood with those lines, as four little-endian int32, then
// the lines). Restored positions are moved onto the restored lines. The
// snapshot an undo takes of the current state holds the editor's current
// lines, so a redo never loses typing. Ctrl+Z and Ctrl+Y are taken by the
// board's frame in the order they were typed among the text, and the
// application takes the step (TScriptHost::undoStep). What a paste by a
// typing tool, a scanner or a keyboard macro types before one frame goes in
// within that frame as one edit (gui/PolledInput.h), so it takes at most one
// snapshot, as a paste does.
//
// Crash recovery: while the tab holds unsaved changes, the text as it stands
// (with its caret) is kept in one more "lua_" snapshot that is no undo step
// (kCurrentStateAction): written with every undo snapshot, after every undo
// and redo, and otherwise at most kSnapshotSpacingMs after the text changed;
// it replaces the one before, so it is always this board's newest snapshot.
// The file the script was read from or saved to is noted beside it
// (fileNameNotePath), so that a restored script saves where it was meant to.
//
// Files: one line per line, CR LF after every line (the last one too), one
// byte per character; reading drops the CR before an LF and turns every tab
// into two spaces. Saving writes a temporary file and renames it over the
// old one. The editor's text is Latin-1 like all rich text; getSource hands
// it out as UTF-8, the form the script functions take.
//
// The board changes (isChanged) as soon as its text differs from the text of
// the last read, save or snapshot.
#pragma once

#include "circuit/BoardEngine.h"
#include "circuit/ScriptedTypes.h"
#include "tools/ScriptEditor.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TLuaDraft;
class TScriptHost;
class TTextBoardEngine;
using TTextBoardEnginePtr = std::shared_ptr<TTextBoardEngine>;

// A Lua error text read as "chunk:line:message", where double-quoted
// parts of the chunk name may hold colons. A text of another form is the
// message as a whole, with line 0. The message is trimmed.
struct TScriptError {
    std::string message;
    int line = 0;
};
TScriptError ParseScriptError(const std::string& text);

class TTextBoardEngine : public TBoardEngine, public std::enable_shared_from_this<TTextBoardEngine> {
public:
    static constexpr int64_t kTestSpacingMs = 200;
    static constexpr int64_t kSnapshotSpacingMs = 999;
    static constexpr int kEditorWidth = 800, kEditorHeight = 600;
    // The action name of a text snapshot.
    static constexpr const char* kEditAction = "textarea edit";

    // The folder scripts are imported into (relative to the working
    // directory, which the application makes the program folder).
    static inline std::string scriptsDir = "scripts";

    // A new script board with the template text, no file, not imported;
    // the editor's font is the 16-point font of the image registry.
    static TTextBoardEnginePtr CreateTextBoard();
    // A script board holds text, never a board body: it has no scripted types.
    TTextBoardEngine() : TBoardEngine(NoScriptedTypes()) {}

    TScriptHost* app = nullptr; // not owned
    std::string filename;       // "" for a new script
    TScriptEditorPtr editor;
    std::vector<std::string> myText; // lines as of the last snapshot, save or load
    std::string lastText;            // the text as of the last snapshot, save or load
    std::array<int, 4> lastPos{-1, -1, -1, -1}; // pos1 and pos2 of the previous frame
    // pos1 and pos2 as they stood with myText (the last frame in which the
    // text was myText): a snapshot stores them together.
    std::array<int, 4> myPos{-1, -1, -1, -1};
    int64_t lastCheck = INT64_MIN / 4;  // MilliSecs of the last test run
    int imported = 0;
    int64_t lastChange = INT64_MIN / 4; // MilliSecs of the last text snapshot

    // The template becomes myText and the editor's lines.
    void setDefaultText();
    // The path with ".lua" added when its file name has no extension.
    static std::string scriptFileName(const std::string& path);
    // The editor's text (CR LF after every line) as UTF-8.
    std::string getSource() const;
    // 1 when filename's folder is the scripts folder or lies inside it
    // (compared as real paths, letter case kept); 0 for no file.
    int isImported() const;
    // 1 while the last test run found an error.
    int testFailed() const { return testFailed_; }
    // 1 once the text was test-run (after an edit or the button).
    int tested() const { return tested_; }

    std::string snapshotPrefix() const override { return "lua_"; }
    // The text and caret as they stand (see above); the file name is noted
    // beside it, or the note removed for a script without a file.
    std::string saveCurrentState() override;
    // Crash recovery: the text and caret of a snapshot with the file name it
    // belonged to ("" for none); 1 when the snapshot was read.
    int restoreSnapshot(const std::string& path, const std::string& file);
    std::string saveChange(const std::string& action) override;
    int _saveChange(const std::string& path) override;
    int loadChange(const std::string& path) override;
    int undoChange() override;
    int redoChange() override;
    int readFromFile(const std::string& path) override;
    // compress plays no part. filename and imported change only when the
    // script was written.
    int writeToFile(const std::string& path, int compress) override;
    int ReadFromStream(TStream& stream) override;
    int WriteToStream(TStream& stream) override;
    void Shutdown() override;
    void Destroy() override;
    // The view was panned by (dx, dy): only when both are non-zero, the help
    // list under the mouse (help window open) or the text area scrolls.
    void onMoveBoard(int dx, int dy) override;
    // Keeps the frame's input for the editor's next frame; ignored while the
    // board's frame runs (a dialog it opened runs frames of its own).
    void takeFrameInput(const TGuiFrameInput& input) override;
    // The board's frame: runs the editor's frame with the input taken last
    // (used up then: a frame without new input sees nothing pressed), the
    // mouse at _MouseX, _MouseY, after the undo or redo step of a Ctrl+Z or
    // Ctrl+Y in that input; then the test runs, the try/import button and
    // the snapshots.
    void Update(int mx, int my, int mh, int md, int ctrl, int enter) override;
    void Draw(float originX, float originY, float zoomX, float zoomY, float viewWidth, float viewHeight,
              int showMouse) override;

    // Runs the test of the editor's text now and shows its result: the
    // script's first error, or what keeps it from becoming a device type
    // (typeProblem).
    void runTest();

private:
    int testFailed_ = 0;
    int tested_ = 0;
    int inUpdate_ = 0;        // Update runs (a dialog it opened must not enter it again)
    int savingUndone_ = 0;    // the snapshot being written holds the current state
    int savingCurrent_ = 0;   // the snapshot being written is the current-state one
    std::string keptPath_;    // the newest current-state snapshot; "" while none
    std::string keptText_;    // the text it holds
    int64_t lastKept_ = INT64_MIN / 4;   // MilliSecs when it was written
    int editorClosed_ = 0;
    std::string lastResult_; // the last test run's result as logged
    TGuiFrameInput input_;   // the input for the editor's next frame

    void closeEditor();
    // What keeps a script that ran without an error from being loaded as a
    // device type (no identifier from init, too large, an identifier of a
    // built-in device or an IC), with the line of init; an empty message
    // when nothing does.
    TScriptError typeProblem(TLuaDraft& type) const;
    // The text area's pos1 and pos2 as four ints.
    std::array<int, 4> caret() const;
    // Writes a snapshot file: the four ints, then the lines. 1 on success;
    // a failed file is removed.
    static int writeSnapshot(const std::string& path, const std::array<int, 4>& pos,
                             const std::vector<std::string>& lines);
    void noteFileName();
};
