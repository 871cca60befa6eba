#include "tools/TextBoardEngine.h"

#include "circuit/Draft.h"
#include "gui/Pics.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Graphics.h"
#include "platform/KeyCodes.h"
#include "platform/Localization.h"
#include "platform/Stream.h"
#include "platform/TextHelpers.h"
#include "script/LuaDraft.h"
#include "tools/DefaultLuaScript.h"
#include "tools/ScriptHost.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// A whole, non-negative decimal number (blanks around it allowed).
bool lineNumber(const std::string& text, int& line)
{
    const std::string t = Trimmed(text);
    if (t.empty() || t.size() > 9) return false;
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    line = std::stoi(t);
    return true;
}

// A line read from a script file: every tab becomes two spaces.
std::string untabbed(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        if (c == '\t') out += "  ";
        else out += c;
    }
    return out;
}

// An absolute path free of "." and ".." and of links where they exist.
std::filesystem::path realPath(const std::string& path)
{
    std::error_code ec;
    auto abs = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec) return std::filesystem::path(path).lexically_normal();
    auto real = std::filesystem::weakly_canonical(abs, ec);
    return ec ? abs.lexically_normal() : real;
}

// Little-endian int32, whatever the machine's order.
void writeLE(TStream& s, int v)
{
    const uint32_t u = uint32_t(v);
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    s.WriteBytes(b, 4);
}

int readLE(TStream& s)
{
    uint8_t b[4];
    s.ReadBytes(b, 4);
    return int(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

// A text position from a snapshot, moved onto the restored text; column -1
// stands for "none" (the anchor).
TTextPos snapshotPos(const TContent& text, int column, int row)
{
    if (column < 0) return {-1, -1};
    return text.ClampPos({column, row});
}

void writeLines(TStream& stream, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) stream.WriteRawLine(line);
}

} // namespace

TScriptError ParseScriptError(const std::string& text)
{
    // Lua's form: chunk name, ":", line, ":", message. The chunk name of a
    // script is its first line in double quotes ([string "..."]), which may
    // hold colons and quotes of its own.
    auto split = [&](size_t from, size_t& first, size_t& second) {
        bool quoted = false;
        first = second = std::string::npos;
        for (size_t i = from; i < text.size(); ++i) {
            if (text[i] == '"') quoted = !quoted;
            else if (text[i] == ':' && !quoted) {
                if (first == std::string::npos) first = i;
                else {
                    second = i;
                    return;
                }
            }
        }
    };
    TScriptError result;
    size_t a = 0, b = 0;
    int line = 0;
    split(0, a, b);
    bool found = b != std::string::npos && lineNumber(text.substr(a + 1, b - a - 1), line);
    if (!found) {
        // A chunk name with an odd number of quotes: it ends with the "]" of [string "...].
        for (size_t at = text.find("\"]:"); at != std::string::npos && !found; at = text.find("\"]:", at + 1)) {
            a = at + 2;
            b = text.find(':', a + 1);
            found = b != std::string::npos && lineNumber(text.substr(a + 1, b - a - 1), line);
        }
    }
    if (found) {
        result.line = line;
        result.message = Trimmed(text.substr(b + 1));
    } else {
        result.message = Trimmed(text);
    }
    return result;
}

TTextBoardEnginePtr TTextBoardEngine::CreateTextBoard()
{
    scriptEditorFont = PicsFont16;
    auto b = std::make_shared<TTextBoardEngine>();
    b->editor = TScriptEditor::Create(kEditorWidth, kEditorHeight);
    b->_filetype = 1;
    b->setDefaultText();
    b->filename = "";
    b->imported = 0;
    b->lastText = b->editor->GetText();
    b->_fileSize = int64_t(b->lastText.size());
    return b;
}

void TTextBoardEngine::setDefaultText()
{
    myText = TDefaultLuaScript::generate();
    editor->setArrText(myText);
    myPos = caret();
}

std::string TTextBoardEngine::scriptFileName(const std::string& path)
{
    return ExtractExt(StripDir(path)).empty() ? path + ".lua" : path;
}

std::string TTextBoardEngine::getSource() const { return Latin1ToUtf8(editor->GetText()); }

int TTextBoardEngine::isImported() const
{
    if (filename.empty()) return 0;
    const std::filesystem::path folder = realPath(ExtractDir(filename).empty() ? "." : ExtractDir(filename));
    const std::filesystem::path scripts = realPath(scriptsDir);
    // The folder is the scripts folder or lies inside it, part by part.
    auto f = folder.begin();
    for (auto s = scripts.begin(); s != scripts.end(); ++s, ++f) {
        if (s->empty()) continue;   // a trailing separator
        if (f == folder.end() || *f != *s) return 0;
    }
    return 1;
}

std::array<int, 4> TTextBoardEngine::caret() const
{
    const TTextArea& area = *editor->textarea;
    return {area.pos1.column, area.pos1.row, area.pos2.column, area.pos2.row};
}

// ---- undo history -----------------------------------------------------------------

std::string TTextBoardEngine::saveChange(const std::string& action)
{
    savingUndone_ = action == "undone";
    const std::string path = TBoardEngine::saveChange(action);
    savingUndone_ = 0;
    if (!path.empty()) _fileSize = std::max<int64_t>(FileSize(path), 0);
    return path;
}

int TTextBoardEngine::writeSnapshot(const std::string& path, const std::array<int, 4>& pos,
                                    const std::vector<std::string>& lines)
{
    auto file = TFileStream::Open(path, TFileStream::WriteNew);
    if (!file) return 0;
    for (int v : pos) writeLE(*file, v);
    writeLines(*file, lines);
    const bool written = file->Flush() && !file->WriteFailed();
    file->Close();
    if (!written) DeleteFile(path);
    return written ? 1 : 0;
}

int TTextBoardEngine::_saveChange(const std::string& path)
{
    // The current-state snapshot leaves the undo state (myText, myPos) alone.
    if (savingCurrent_) return writeSnapshot(path, caret(), editor->getArrText());
    // A snapshot before an edit holds the state the edit started from; the
    // one an undo takes holds the state the undo leaves (redo comes back to it).
    if (savingUndone_) {
        myText = editor->getArrText();
        myPos = caret();
    }
    const int ok = writeSnapshot(path, myPos, myText);
    myText = editor->getArrText();
    myPos = caret();
    return ok;
}

std::string TTextBoardEngine::saveCurrentState()
{
    savingCurrent_ = 1;
    const std::string path = TBoardEngine::saveChange(kCurrentStateAction);
    savingCurrent_ = 0;
    lastKept_ = MilliSecs();   // a failed write is tried again a spacing later
    if (path.empty()) return "";
    if (!keptPath_.empty() && keptPath_ != path) DeleteFile(keptPath_);
    keptPath_ = path;
    keptText_ = editor->GetText();
    noteFileName();
    return path;
}

void TTextBoardEngine::noteFileName()
{
    const std::string note = fileNameNotePath();
    if (filename.empty()) {
        if (FileType(note) == FILETYPE_FILE) DeleteFile(note);
        return;
    }
    if (!AtomicWriteFile(note, TBank(filename.begin(), filename.end())))
        DebugLog("Cannot note the file name of script '" + filename + "' in '" + note + "'");
}

int TTextBoardEngine::restoreSnapshot(const std::string& path, const std::string& file)
{
    if (!loadChange(path)) return 0;
    filename = file;
    imported = isImported();
    return 1;
}

int TTextBoardEngine::loadChange(const std::string& path)
{
    auto file = ReadStream(path);
    if (!file) return 0;
    std::array<int, 4> pos{};
    try {
        for (int& v : pos) v = readLE(*file);
    } catch (const TReadError&) {
        DebugLog("Text snapshot '" + path + "' is too short");
        return 0;
    }
    _fileSize = file->Size();
    const int ok = ReadFromStream(*file);
    TTextArea& area = *editor->textarea;
    const TContent& text = *area.Content();
    area.pos1 = snapshotPos(text, pos[0], pos[1]);
    if (area.pos1.column < 0) area.pos1 = {0, 0};
    area.pos2 = snapshotPos(text, pos[2], pos[3]);
    lastText = editor->GetText();
    lastPos = myPos = caret();
    DebugLog(std::to_string(pos[0]) + "," + std::to_string(pos[1]) + "," + std::to_string(pos[2]) + "," +
             std::to_string(pos[3]));
    return ok;
}

int TTextBoardEngine::undoChange()
{
    const int r = TBoardEngine::undoChange();
    editor->textarea->clicked = 1;
    if (r) saveCurrentState();
    return r;
}

int TTextBoardEngine::redoChange()
{
    const int r = TBoardEngine::redoChange();
    editor->textarea->clicked = 1;
    if (r) saveCurrentState();
    return r;
}

// ---- files ----------------------------------------------------------------------------

int TTextBoardEngine::readFromFile(const std::string& path)
{
    filename = path;
    imported = isImported();
    auto file = ReadStream(path);
    if (!file) {
        DebugLog("Cannot open script '" + path + "'");
        return 0;
    }
    _fileSize = file->Size();
    const int ok = ReadFromStream(*file);
    lastText = editor->GetText();
    lastPos = myPos = caret();
    // An opened script is not run until it is edited or tried.
    editor->changed = 0;
    tested_ = 0;
    testFailed_ = 0;
    lastResult_.clear();
    editor->setError(0, "", 0);
    return ok;
}

int TTextBoardEngine::writeToFile(const std::string& path, int)
{
    auto file = TAtomicFile::Create(path);
    if (!file) {
        DebugLog("Cannot create script '" + path + "'");
        return 0;
    }
    const std::vector<std::string> lines = editor->getArrText();
    writeLines(file->Stream(), lines);
    if (!file->Commit()) {
        DebugLog("Cannot write script '" + path + "'");
        return 0;
    }
    // Only a script that was written takes the new name (and with it the
    // imported state).
    filename = path;
    imported = isImported();
    myText = lines;
    myPos = caret();
    _fileSize = std::max<int64_t>(FileSize(path), 0);
    // What was saved is the text later changes are measured against.
    lastText = editor->GetText();
    // A board with snapshots keeps the saved text as its newest state (and
    // the new name beside it): recovery never brings back an older one.
    if (!keptPath_.empty()) saveCurrentState();
    return 1;
}

int TTextBoardEngine::ReadFromStream(TStream& stream)
{
    myText.clear();
    while (!stream.Eof()) myText.push_back(untabbed(stream.ReadRawLine()));
    editor->setArrText(myText);
    return 1;
}

int TTextBoardEngine::WriteToStream(TStream& stream)
{
    writeLines(stream, myText);
    return 1;
}

// ---- lifetime ---------------------------------------------------------------------------

void TTextBoardEngine::closeEditor()
{
    if (editorClosed_ || !editor) return;
    editorClosed_ = 1;
    editor->onClose();
}

void TTextBoardEngine::Shutdown()
{
    closeEditor();
    TBoardEngine::Shutdown();
}

void TTextBoardEngine::Destroy()
{
    closeEditor();
    TBoardEngine::Destroy();
}

// ---- frame ---------------------------------------------------------------------------------

void TTextBoardEngine::onMoveBoard(int dx, int dy)
{
    if (dx == 0 || dy == 0 || editorClosed_) return;
    auto scroll = [](TSlider& slider, int d) {
        slider.Status = std::round(std::clamp(slider.Status - float(d), 0.0f, slider.MaxStatus()));
    };
    if (!editor->helpWindow->hidev) {
        TListBox& list = editor->lb1->MouseIn() ? *editor->lb1 : *editor->lb2;
        if (list.Slider) scroll(*list.Slider, dy);
        return;
    }
    TTextArea& area = *editor->textarea;
    if (area.sl0) scroll(*area.sl0, dx);
    if (area.sl1) scroll(*area.sl1, dy);
}

TScriptError TTextBoardEngine::typeProblem(TLuaDraft& type) const
{
    // The line that defines init, where the identifier and the size are given.
    int initLine = 0;
    const std::vector<std::string> lines = editor->getArrText();
    for (size_t i = 0; i < lines.size() && initLine == 0; ++i)
        if (lines[i].find("function init") != std::string::npos) initLine = int(i) + 1;
    const std::string id = type.getID();
    if (id.empty()) return {LocalizeString("{{le_noid}}"), initLine};
    if (type.width > TDraftTool::maxDraftSide || type.Height > TDraftTool::maxDraftSide)
        return {ReplacePlaceholder(LocalizeString("{{le_toolarge}}"), "dat", std::to_string(TDraftTool::maxDraftSide)),
                initLine};
    const TDraftPtr registered = TDraftTool::getDraft(id);
    if (registered && !std::dynamic_pointer_cast<TLuaDraft>(registered))
        return {ReplacePlaceholder(LocalizeString("{{le_idtaken}}"), "dat", id), initLine};
    return {};
}

void TTextBoardEngine::runTest()
{
    editor->changed = 0;
    auto type = std::make_shared<TLuaDraft>();
    std::string error;
    std::string result;
    TScriptError e;
    if (type->TestCode(Latin1ToUtf8(editor->GetText()), error)) e = typeProblem(*type);
    else e = ParseScriptError(error);
    if (e.message.empty()) {
        editor->setError(0, "", 0);
        testFailed_ = 0;
        result = "Script test passed";
    } else {
        editor->setError(1, Utf8ToLatin1(e.message), e.line);
        testFailed_ = 1;
        result = "Script test failed (line " + std::to_string(e.line) + "): " + e.message;
    }
    // Each new result once, not every test run.
    if (result != lastResult_) DebugLog(result);
    lastResult_ = result;
    LuaTestMode = 0;
    tested_ = 1;
    lastCheck = MilliSecs();
}

void TTextBoardEngine::takeFrameInput(const TGuiFrameInput& input)
{
    if (!inUpdate_) input_ = input;
}

void TTextBoardEngine::Update(int, int, int mh_, int md_, int ctrl_, int enter_)
{
    // A save dialog or notice opened below runs the frame function again;
    // this board's frame is not entered twice.
    if (inUpdate_ || editorClosed_) return;
    ++inUpdate_;
    const int64_t now = MilliSecs();
    // 1, 2: the editor's frame with the input the board was handed; where
    // the mouse is, for the pointer.
    const TGuiFrameInput input = std::exchange(input_, TGuiFrameInput());
    // Ctrl+Z and Ctrl+Y step through the undo history when the frame takes
    // them, so that they act on the text typed before them and before what
    // is typed after them. The application does the step (the Action menu
    // and its keys are off on a script tab).
    const bool control = input.keyDown[KEY_LCONTROL] || input.keyDown[KEY_RCONTROL];
    if (control && app && (input.keyHit['Z'] || input.keyHit['Y'])) {
        const TBoardEnginePtr self = shared_from_this();
        app->undoStep(self, input.keyHit['Z'] ? 0 : 1);
    }
    editor->Update(input, _MouseX, _MouseY, mh_, md_, ctrl_, enter_);
    _overTextarea = editor->mouseOverText();
    // 3: test run, at most every kTestSpacingMs.
    if (editor->changed && now - lastCheck > kTestSpacingMs) runTest();
    // 4: the try/import button.
    if (editor->buttonTextHit()) {
        if (!tested_ || editor->changed) runTest();
        if (!testFailed_ && app) {
            // The host may replace the tab's path; the board stays alive meanwhile.
            const TBoardEnginePtr self = shared_from_this();
            if (imported) app->menSave("");
            else app->luaImportScript(self);
            if (!editorClosed_) app->luaReloadScript(self);
        }
    }
    if (editorClosed_) {
        --inUpdate_;
        return;
    }
    // 5: the button says what it does and is usable while the script is clean.
    const std::string text = LocalizeString(imported ? "{{le_reload}}" : "{{le_import}}");
    editor->setTryButtonText(Utf8ToLatin1(text), imported ? 4 : 3, testFailed_ ? 0 : 1);
    // 6: the tab changes with the first differing character; the snapshot
    // of the state before the edit follows at most every kSnapshotSpacingMs.
    const std::string current = editor->GetText();
    bool snapshotTaken = false;
    if (current != lastText) {
        if (!isChanged()) setChanged(1);
        if (now - lastChange > kSnapshotSpacingMs) {
            willChange(kEditAction);
            lastText = current;
            myText = editor->getArrText();
            lastChange = now;
            snapshotTaken = true;
        }
    }
    // The unsaved text as it stands follows into the history folder.
    if (isChanged() && current != keptText_ && (snapshotTaken || now - lastKept_ > kSnapshotSpacingMs))
        saveCurrentState();
    // 7. The caret belongs to the snapshot text while the text is unchanged.
    lastPos = caret();
    if (current == lastText) myPos = lastPos;
    --inUpdate_;
}

void TTextBoardEngine::Draw(float originX, float originY, float zoomX, float zoomY, float viewWidth,
                            float viewHeight, int)
{
    TGraphics& g = CurrentGraphics();
    g.ResetState();
    g.SetColor(200, 200, 200);
    g.DrawRect(0, 0, viewWidth, viewHeight);
    // The skin's pictures take the drawing colour as a tint: white draws them as they are.
    g.ResetState();
    if (!editorClosed_) {
        float ox = 0, oy = 0;
        g.GetOrigin(ox, oy);
        g.SetOrigin(0, 0);
        editor->Draw(int(ox), int(oy), int(viewWidth), int(viewHeight));
        g.SetOrigin(ox, oy);
    }
    g.ResetState();
    if (bBorderOn) drawBorder(originX, originY, zoomX, zoomY, viewWidth, viewHeight);
}
