// The start panel: while no tab is open the board area shows a picture with
// links to the first actions (new board, open, exit, the recent files, help,
// homepage, author). A clicked link's action runs once the frame is over, so
// that a file dialog or a notice never opens in the middle of drawing.
#include "app/App.h"

#include "gui/HypText.h"
#include "gui/Pics.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/qt/RasterGraphics.h"

#include <algorithm>

namespace {
constexpr int POINTER_HAND = 12;

std::string linkText(const char* key)
{
    std::string t = LocalizeString(key);
    t.erase(std::remove(t.begin(), t.end(), '&'), t.end());
    return t;
}
} // namespace

int TApp::rebuildStarttool()
{
    auto list = std::make_shared<std::vector<std::shared_ptr<THypText>>>();
    TGraphics& g = CurrentGraphics();
    TGraphicsStateSaver saver(g);
    const int W = registryPictureWidth(PicsStartTool), Hs = registryPictureHeight(PicsStartTool);
    g.SetImageFont(PicsFont13);
    const int m = g.TextHeight(" ") + 1;
    auto add = [&](const TImageFontPtr& font, const std::string& text, float x, float y, const std::string& action,
                   bool link, const std::string& tip) {
        g.SetImageFont(font);
        auto h = THypText::Create(text, x, y, action, nullptr, 255, 255, 255, 1.0f, link ? 1 : 0, tip);
        list->push_back(h);
        return h;
    };
    add(PicsFont16, linkText("{{wmf_chooseaction}}"), 20, 80, "", false, "");
    add(PicsFont13, linkText("{{wmf_newfile}}"), 30, 95, "newfile", true, "");
    add(PicsFont13, linkText("{{wmf_openfile}}"), 30, float(m + 95), "openfile", true, "");
    add(PicsFont13, linkText("{{wmf_close}}"), 30, float(2 * m + 95), "close", true, "");
    std::vector<std::string> recent = _getLastOpenedFiles();
    std::reverse(recent.begin(), recent.end());   // newest first
    if (!recent.empty()) add(PicsFont16, linkText("{{wmf_lastopened}}"), 20, 155, "", false, "");
    for (int i = 0; i < int(recent.size()); ++i) {
        const int y = 170 + i * m;
        if (y + m + 30 >= Hs) break;
        const std::string& path = recent[size_t(i)];
        add(PicsFont13, StripExt(StripDir(path)), 30, float(y), "lastopen|" + path, true, path);
    }
    const char* right[][2] = {{"{{wmi_help}}", "help"}, {"{{wmi_homepage}}", "homepage"}, {"{{wmi_author}}", "author"}};
    for (int i = 0; i < 3; ++i) {
        auto h = add(PicsFont13, linkText(right[i][0]), 0, float(i * m + 95), right[i][1], true, "");
        h->x = float(W - 20 - h->getWidth());
    }
    starttoolHypTextList = list;
    return 0;
}

int TApp::drawStarttool(int x, int y, int w, int h)
{
    TGraphics& g = CurrentGraphics();
    g.ResetState();
    g.SetOrigin(float(x), float(y));
    g.SetColor(100, 100, 100);
    g.DrawRect(0, 0, float(w), float(h));
    g.SetColor(0, 0, 0);
    if (PicsScreenBorder) PicsScreenBorder->Draw(0, 0, float(w), float(h));
    const int W = registryPictureWidth(PicsStartTool), Hs = registryPictureHeight(PicsStartTool);
    g.SetOrigin(float(x + w / 2 - W / 2), float(y + h / 2 - Hs / 2));
    g.SetColor(255, 255, 255);
    TPics::DrawImage(PicsStartTool, 0, 0);
    if (!starttoolHypTextList) rebuildStarttool();
    const float step = float(500.0 / (FPS > 0 ? FPS : 60.0));
    for (const auto& link : *starttoolHypTextList) {
        const bool lit = link->hover && !link->action.empty();
        g.SetColor(link->r, link->g, link->b);
        g.SetAlpha(lit ? link->a - 0.4f : link->a);
        g.DrawImage(link->getImage(), link->x, link->y);
        if (lit) {
            g.SetImageFont(PicsFont13);
            link->prerender(link->phase + step);
        }
    }
    g.ResetState();
    g.SetOrigin(0, 0);
    return 0;
}

int TApp::updateStarttool(int x, int y, int w, int h, int& pointer)
{
    const bool pressed = md[0] && !amd[0];
    if (!starttoolHypTextList) rebuildStarttool();
    const int W = registryPictureWidth(PicsStartTool), Hs = registryPictureHeight(PicsStartTool);
    const float ox = float(x + w / 2 - W / 2), oy = float(y + h / 2 - Hs / 2);
    std::shared_ptr<THypText> hovered;
    for (const auto& link : *starttoolHypTextList) {
        link->hover = 0;
        if (link->action.empty() || !hoverCan) continue;
        if (inField(float(mx), float(my), ox + link->x, oy + link->y, float(link->getWidth()), float(link->getHeight())))
            hovered = link;
    }
    if (!hovered) return 0;
    hovered->hover = 1;
    pointer = POINTER_HAND;
    if (!hovered->tip.empty()) canTip = hovered->tip;
    if (pressed) {
        amd = md;
        starttoolPending = hovered->action;
    }
    return 0;
}

int TApp::runStarttoolAction()
{
    if (starttoolPending.empty()) return 0;
    const std::string action = starttoolPending;
    starttoolPending.clear();
    const size_t bar = action.find('|');
    const std::string name = action.substr(0, bar);
    const std::string path = bar == std::string::npos ? "" : action.substr(bar + 1);
    if (name == "newfile") menNew();
    else if (name == "openfile") menOpen("");
    else if (name == "lastopen") menOpen(path);
    else if (name == "close") cmdClose();
    else if (name == "help") performMenuAction(tagHelp, nullptr);
    else if (name == "right") performMenuAction(tagRights, nullptr);
    else if (name == "author") performMenuAction(tagAuthor, nullptr);
    else if (name == "homepage") performMenuAction(tagHomepage, nullptr);
    else DebugLog("Unknown start panel action '" + action + "'");
    return 0;
}
