// The tabs: six parallel arrays (board, file path and view of each tab), the
// context menu of the tab strip, and the main window's title.
#include "app/App.h"
#include "app/TabLabels.h"
#include "app/MenuItems.h"

#include "circuit/WirelessChannels.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/qt/Gui.h"

#include <algorithm>
#include <cstdio>

// The six tab arrays stay the same length, so one index names one tab in each of them; the new
// board's icHost is pointed at this application. Returns the new index, e.g. 3 when three tabs
// existed before.
int TApp::_addTab(const TBoardEnginePtr& newBoard, const std::string& fileName, float xm, float ym, float xs,
                  float ys)
{
    tabBoards.push_back(newBoard);
    if (newBoard) newBoard->icHost = this;
    tabFileNames.push_back(fileName);
    tabXMove.push_back(xm);
    tabYMove.push_back(ym);
    tabXScale.push_back(xs);
    tabYScale.push_back(ys);
    return int(tabBoards.size()) - 1;
}

int TApp::_removeTab(int index)
{
    // An index out of range changes nothing; otherwise the same position is erased from all six
    // arrays.
    if (index < 0 || index >= tabCount()) return 0;
    tabBoards.erase(tabBoards.begin() + index);
    tabFileNames.erase(tabFileNames.begin() + index);
    tabXMove.erase(tabXMove.begin() + index);
    tabYMove.erase(tabYMove.begin() + index);
    tabXScale.erase(tabXScale.begin() + index);
    tabYScale.erase(tabYScale.begin() + index);
    return 0;
}

int TApp::_moveTab(int from, int to)
{
    const int n = tabCount();
    // to is a gap between tabs, 0 to n, so n means after the last tab; to equal to from or from +
    // 1 would leave the tab where it is.
    if (from < 0 || from >= n || to < 0 || to > n) return 0;
    if (to == from || to == from + 1) return 0;
    TBoardEnginePtr b = tabBoards[size_t(from)];
    std::string f = tabFileNames[size_t(from)];
    float xm = tabXMove[size_t(from)], ym = tabYMove[size_t(from)];
    float xs = tabXScale[size_t(from)], ys = tabYScale[size_t(from)];
    _removeTab(from);
    // Removing the tab shifts the later gaps down by one: with tabs A B C D, from 1 and to 3, B is
    // removed, to becomes 2 and the order is A C B D.
    if (to > from) --to;
    tabBoards.insert(tabBoards.begin() + to, b);
    tabFileNames.insert(tabFileNames.begin() + to, f);
    tabXMove.insert(tabXMove.begin() + to, xm);
    tabYMove.insert(tabYMove.begin() + to, ym);
    tabXScale.insert(tabXScale.begin() + to, xs);
    tabYScale.insert(tabYScale.begin() + to, ys);
    return 0;
}

int TApp::getBoardIdx(const TBoardEngine* b) const
{
    // Compares raw pointers; gives -1 for null or for a board that is in no tab.
    if (!b) return -1;
    for (size_t i = 0; i < tabBoards.size(); ++i)
        if (tabBoards[i].get() == b) return int(i);
    return -1;
}

std::string tabLabel(const std::string& fileName)
{
    // An unsaved tab yields a localisation key, which the caller resolves.
    return fileName.empty() ? "{{wnd_unsaved}}" : StripDir(fileName);
}

namespace {
// The length of text without its last UTF-8 character (continuation bytes
// belong to the character they follow).
size_t withoutLastCharacter(const std::string& text)
{
    // Steps back over continuation bytes, then drops the lead byte as well: for the bytes 61 C3
    // A9, n goes from 3 to 2 and 1 is returned. A string of only continuation bytes gives 0.
    size_t n = text.size();
    while (n > 0 && (static_cast<unsigned char>(text[n - 1]) & 0xC0) == 0x80) --n;
    return n > 0 ? n - 1 : 0;
}
} // namespace

std::string tabStripLabel(const std::string& fileName, bool changed, int maxWidth,
                          const std::function<int(const std::string&)>& width)
{
    std::string label = fileName.empty() ? LocalizeString("{{wnd_unsaved}}") : StripExt(StripDir(fileName));
    bool shortened = false;
    // The width test adds four extra characters, keeping room for the ".." and "*" marks; each
    // pass removes one character, and a label trimmed to nothing becomes "..".
    while (!label.empty() && width(label + "..**") > maxWidth) {
        label.resize(withoutLastCharacter(label));
        shortened = true;
    }
    if (shortened) label += "..";
    if (changed) label += "*";
    return label;
}

std::string tabInfoText(const std::string& fileName, TBoardEngine* b)
{
    // Each line is resolved first: the placeholders are in the key's text.
    auto with = [](const char* key, const char* name, const std::string& value) {
        return ReplacePlaceholder(LocalizeString(key), name, value);
    };
    std::vector<std::string> lines;
    lines.push_back(LocalizeString(tabLabel(fileName)));
    if (b && b->isChanged()) lines.push_back(LocalizeString("{{tab_unsaved}}"));
    // Device, wire and caption counts are listed only for a board whose _filetype is 0.
    if (b && b->_filetype == 0) {
        lines.push_back(with("{{tab_devices}}", "devices", std::to_string(b->countDevices())));
        lines.push_back(with("{{tab_wires}}", "wires", std::to_string(b->countWires())));
        lines.push_back(with("{{tab_captions}}", "captions", std::to_string(b->countCaptions())));
    }
    if (b) {
        std::string digits = std::to_string(b->getFileSize());
        std::string sep = LocalizeString("{{tab_filesizesep}}");
        std::string grouped;
        for (size_t i = 0; i < digits.size(); ++i) {
            // Puts the separator before each group of three digits counted from the right: 1234567
            // gives 1, sep, 234, sep, 567. A size whose text starts with '-' gets no separator.
            if (i > 0 && (digits.size() - i) % 3 == 0 && digits[0] != '-') grouped += sep;
            grouped += digits[i];
        }
        lines.push_back(with("{{tab_filesize}}", "size", grouped));
        int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
        // The creation line is added only when the board reports creation data; every field except
        // the year is zero-padded to two digits.
        if (b->getCreationInformation(day, month, year, hour, minute, second)) {
            auto two = [](int v) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%02d", v);
                return std::string(buf);
            };
            std::string line = LocalizeString("{{tab_creation}}");
            line = ReplacePlaceholder(line, "day", two(day));
            line = ReplacePlaceholder(line, "month", two(month));
            line = ReplacePlaceholder(line, "year", std::to_string(year));
            line = ReplacePlaceholder(line, "hour", two(hour));
            line = ReplacePlaceholder(line, "minute", two(minute));
            line = ReplacePlaceholder(line, "second", two(second));
            lines.push_back(line);
        }
    }
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

std::string windowTitle(const TApp& app)
{
    std::string title;
    // The start panel's key is used when no tabs exist or currentTab is out of range.
    if (app.tabBoards.empty() || app.currentTab < 0 || app.currentTab >= app.tabCount()) {
        title = "{{wnd_startpanel}}";
    } else {
        title = tabLabel(app.tabFileNames[size_t(app.currentTab)]);
        const TBoardEnginePtr& b = app.tabBoards[size_t(app.currentTab)];
        if (b && b->isChanged()) title += "*";
    }
    title += " - ";
    title += TApp::version;
    const TWirelessNetwork& net = WirelessNetwork();
    // For example, a changed, unsaved tab while a wireless server runs gives "{{wnd_unsaved}}* - "
    // + version + " - {{wnd_server}}".
    if (net.networkExists()) title += net.WirelessIsServer ? " - {{wnd_server}}" : " - {{wnd_client}}";
    return title;
}

int TApp::updateWindowTitle()
{
    if (Window) Window->SetText(windowTitle(*this));
    return 0;
}

int TApp::showPopupMenuOfTab(int index)
{
    if (!Window) return 0;
    // A negative index shows only the two new-file items; an index past the last tab shows no menu
    // at all.
    if (index >= tabCount()) return 0;
    TMenuItemPtr root = CreateMenu("", tagNone, nullptr);
    setFileTypeIcon(CreateMenu("{{wmf_newFile}}", tagNew, root), 0);
    setFileTypeIcon(CreateMenu("{{wmf_newLua}}", tagNewScript, root), 1);
    if (index >= 0) {
        TBoardEnginePtr b = tabBoards[size_t(index)];
        // One shared carrier holds the clicked tab's board as the context of the save, save-as and
        // close items, whichever tab is current.
        auto carrier = std::make_shared<TBoardObject>(b);
        CreateMenu("", tagNone, root);
        CreateMenu("{{wmf_save}}", tagTabSave, root)->context = carrier;
        CreateMenu("{{wmf_saveAs}}", tagTabSaveAs, root)->context = carrier;
        CreateMenu("", tagNone, root);
        CreateMenu("{{wmf_exit}}", tagTabClose, root)->context = carrier;
    }
    PopupWindowMenu(Window, root);
    FlushKeys();
    return 0;
}
