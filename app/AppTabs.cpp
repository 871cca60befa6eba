// The tabs: six parallel arrays (board, file path and view of each tab), the
// context menu of the tab strip, and the main window's title.
#include "app/App.h"

#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/qt/Gui.h"

#include <algorithm>

int TApp::_addTab(const TBoardEnginePtr& newBoard, const std::string& fileName, float xm, float ym, float xs,
                  float ys)
{
    tabBoards.push_back(newBoard);
    tabFileNames.push_back(fileName);
    tabXMove.push_back(xm);
    tabYMove.push_back(ym);
    tabXScale.push_back(xs);
    tabYScale.push_back(ys);
    return int(tabBoards.size()) - 1;
}

int TApp::_removeTab(int index)
{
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
    if (from < 0 || from >= n || to < 0 || to > n) return 0;
    if (to == from || to == from + 1) return 0;
    TBoardEnginePtr b = tabBoards[size_t(from)];
    std::string f = tabFileNames[size_t(from)];
    float xm = tabXMove[size_t(from)], ym = tabYMove[size_t(from)];
    float xs = tabXScale[size_t(from)], ys = tabYScale[size_t(from)];
    _removeTab(from);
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
    if (!b) return -1;
    for (size_t i = 0; i < tabBoards.size(); ++i)
        if (tabBoards[i].get() == b) return int(i);
    return -1;
}

std::string TApp::tabLabel(int index) const
{
    if (index < 0 || index >= tabCount()) return "";
    const std::string& path = tabFileNames[size_t(index)];
    return path.empty() ? "{{wnd_unsaved}}" : StripDir(path);
}

std::string TApp::windowTitle() const
{
    std::string title;
    if (tabBoards.empty() || currentTab < 0 || currentTab >= tabCount()) {
        title = "{{wnd_startpanel}}";
    } else {
        title = tabLabel(currentTab);
        const TBoardEnginePtr& b = tabBoards[size_t(currentTab)];
        if (b && b->isChanged()) title += "*";
    }
    title += " - ";
    title += version;
    // The wireless connection's part (" - Server" / " - Client") joins here
    // once the network dialogs exist.
    return title;
}

int TApp::updateWindowTitle()
{
    if (Window) Window->SetText(windowTitle());
    return 0;
}

int TApp::showPopupMenuOfTab(int index)
{
    if (!Window) return 0;
    if (index >= tabCount()) return 0;
    TMenuItemPtr root = CreateMenu("", 0, nullptr);
    CreateMenu("{{wmf_newFile}}", 9, root);
    CreateMenu("{{wmf_newLua}}", 132, root);
    if (index >= 0) {
        TBoardEnginePtr b = tabBoards[size_t(index)];
        auto carrier = std::make_shared<TBoardObject>(b);
        CreateMenu("", 0, root);
        CreateMenu("{{wmf_save}}", 96, root)->context = carrier;
        CreateMenu("{{wmf_saveAs}}", 97, root)->context = carrier;
        CreateMenu("", 0, root);
        CreateMenu("{{wmf_exit}}", 98, root)->context = carrier;
    }
    PopupWindowMenu(Window, root);
    FlushKeys();
    return 0;
}
