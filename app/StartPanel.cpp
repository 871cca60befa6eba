/*
 * Lays out the start panel's links as THypText objects placed relative to the start picture, draws
 * them over the picture centred in the given area, tracks hover and clicks, and runs a clicked
 * action later. Draw and Update call Rebuild whenever links is null, so setting links to null is
 * how a fresh layout is forced. Update only stores a click's action in pending. RunPending, called
 * on its own, splits that action and dispatches it through the TActions callbacks. The TApp entry
 * points at the end pass the application's frame calls and mouse state in.
 */
#include "app/StartPanel.h"

#include "app/App.h"
#include "app/MenuTags.h"

#include "gui/HypText.h"
#include "gui/Pics.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/qt/RasterGraphics.h"

#include <algorithm>

namespace {
// The pointer code Update hands back while the mouse is over a link.
constexpr int POINTER_HAND = 12;

std::string linkText(const char* key) { return LocalizePlain(key); }
} // namespace

void TStartPanel::Rebuild()
{
    auto list = std::make_shared<std::vector<std::shared_ptr<THypText>>>();
    TGraphics& g = CurrentGraphics();
    // Restores the graphics state on return, since add switches fonts while the links are
    // measured.
    TGraphicsStateSaver saver(g);
    const int W = registryPictureWidth(PicsStartTool), Hs = registryPictureHeight(PicsStartTool);
    g.SetImageFont(PicsFont13);
    // Row spacing: the height of a space in the 13-size font plus one pixel; every column of links
    // steps down by m.
    const int m = g.TextHeight(" ") + 1;
    auto add = [&](const TImageFontPtr& font, const std::string& text, float x, float y, const std::string& action,
                   bool link, const std::string& tip) {
        g.SetImageFont(font);
        // The colour is white at full alpha; a heading gets an empty action, which Draw and Update
        // treat as not clickable.
        auto h = THypText::Create(text, x, y, action, nullptr, 255, 255, 255, 1.0f, link ? 1 : 0, tip);
        list->push_back(h);
        return h;
    };
    add(PicsFont16, linkText("{{wmf_chooseaction}}"), 20, 80, "", false, "");
    add(PicsFont13, linkText("{{wmf_newfile}}"), 30, 95, "newfile", true, "");
    add(PicsFont13, linkText("{{wmf_openfile}}"), 30, float(m + 95), "openfile", true, "");
    add(PicsFont13, linkText("{{wmf_close}}"), 30, float(2 * m + 95), "close", true, "");
    std::vector<std::string> recent = actions_.recentFiles();
    std::reverse(recent.begin(), recent.end());   // newest first
    if (!recent.empty()) add(PicsFont16, linkText("{{wmf_lastopened}}"), 20, 155, "", false, "");
    for (int i = 0; i < int(recent.size()); ++i) {
        const int y = 170 + i * m;
        // Stops before a row whose bottom plus a 30-pixel margin reaches the picture height; e.g.
        // with m 15 and Hs 400, rows up to y 350 fit and y 365 stops, since 365 + 15 + 30 = 410 ≥
        // 400.
        if (y + m + 30 >= Hs) break;
        const std::string& path = recent[size_t(i)];
        // The label is the bare file name, while the action carries the full path after
        // "lastopen|" and the path is also the tooltip.
        add(PicsFont13, StripExt(StripDir(path)), 30, float(y), "lastopen|" + path, true, path);
    }
    const char* right[][2] = {{"{{wmi_help}}", "help"}, {"{{wmi_homepage}}", "homepage"}, {"{{wmi_author}}", "author"}};
    for (int i = 0; i < 3; ++i) {
        // Created at x 0 because the width is known only after creation; each link is then moved
        // so its right edge sits 20 pixels inside the picture's right edge.
        auto h = add(PicsFont13, linkText(right[i][0]), 0, float(i * m + 95), right[i][1], true, "");
        h->x = float(W - 20 - h->getWidth());
    }
    links = list;
}

void TStartPanel::Draw(int x, int y, int w, int h, double fps)
{
    TGraphics& g = CurrentGraphics();
    g.ResetState();
    g.SetOrigin(float(x), float(y));
    g.SetColor(100, 100, 100);
    g.DrawRect(0, 0, float(w), float(h));
    g.SetColor(0, 0, 0);
    if (PicsScreenBorder) PicsScreenBorder->Draw(0, 0, float(w), float(h));
    const int W = registryPictureWidth(PicsStartTool), Hs = registryPictureHeight(PicsStartTool);
    // Centres the picture in the area; Update computes the same offset for its hit tests, so the
    // two must stay in step.
    g.SetOrigin(float(x + w / 2 - W / 2), float(y + h / 2 - Hs / 2));
    g.SetColor(255, 255, 255);
    TPics::DrawImage(PicsStartTool, 0, 0);
    if (!links) Rebuild();
    // The shine's advance per frame is 500 divided by the frame rate, e.g. 60 fps gives about
    // 8.33, so it moves equally fast per second at any rate; an fps of 0 or below counts as 60.
    const float step = float(500.0 / (fps > 0 ? fps : 60.0));
    for (const auto& link : *links) {
        const bool lit = link->hover && !link->action.empty();
        g.SetColor(link->r, link->g, link->b);
        // A hovered link is drawn 0.4 more transparent than its own alpha.
        g.SetAlpha(lit ? link->a - 0.4f : link->a);
        g.DrawImage(link->getImage(), link->x, link->y);
        if (lit) {
            g.SetImageFont(PicsFont13);
            // PicsFont13 is set before prerender renders the link's image again with its advanced
            // phase.
            link->prerender(link->phase + step);
        }
    }
    g.ResetState();
    // Origin back to 0, 0 so later drawing is not offset by the panel.
    g.SetOrigin(0, 0);
}

bool TStartPanel::Update(int x, int y, int w, int h, int mx, int my, bool over, bool pressed, int& pointer,
                         std::string& tip)
{
    if (!links) Rebuild();
    const int W = registryPictureWidth(PicsStartTool), Hs = registryPictureHeight(PicsStartTool);
    const float ox = float(x + w / 2 - W / 2), oy = float(y + h / 2 - Hs / 2);
    std::shared_ptr<THypText> hovered;
    for (const auto& link : *links) {
        // Every link's hover is cleared each call; when the pointer overlaps several links, the
        // last one in list order wins.
        link->hover = 0;
        // Headings, and any pointer off the canvas, never produce a hover.
        if (link->action.empty() || !over) continue;
        if (TApp::inField(float(mx), float(my), ox + link->x, oy + link->y, float(link->getWidth()),
                          float(link->getHeight())))
            hovered = link;
    }
    if (!hovered) return false;
    hovered->hover = 1;
    pointer = POINTER_HAND;
    if (!hovered->tip.empty()) tip = hovered->tip;
    // A press only records the action for RunPending; returning pressed tells the caller the press
    // was taken.
    if (pressed) pending = hovered->action;
    return pressed;
}

void TStartPanel::RunPending()
{
    if (pending.empty()) return;
    // pending is cleared before the command runs, so the action runs once even if RunPending is
    // reached again while it is still running.
    const std::string action = pending;
    pending.clear();
    // Splits at the first '|': "lastopen|a|b" gives name "lastopen" and path "a|b"; with no bar
    // the whole string is the name and the path is empty.
    const size_t bar = action.find('|');
    const std::string name = action.substr(0, bar);
    const std::string path = bar == std::string::npos ? "" : action.substr(bar + 1);
    static const struct {
        const char* name;
        int tag;
    } commands[] = {{"newfile", tagNew}, {"openfile", tagOpen}, {"close", tagExit},     {"help", tagHelp},
                    {"right", tagRights}, {"author", tagAuthor}, {"homepage", tagHomepage}};
    if (name == "lastopen") return actions_.openFile(path);
    for (const auto& c : commands)
        if (name == c.name) return actions_.menuCommand(c.tag);
    // Reached only when no entry of commands matches the name.
    DebugLog("Unknown start panel action '" + action + "'");
}

// ---- the application's entry points -----------------------------------------

int TApp::rebuildStarttool()
{
    startPanel.Rebuild();
    return 0;
}

int TApp::drawStarttool(int x, int y, int w, int h)
{
    startPanel.Draw(x, y, w, h, FPS);
    return 0;
}

int TApp::updateStarttool(int x, int y, int w, int h, int& pointer)
{
    // A press counts only on the frame the left button goes down (md[0] set, amd[0] not); when the
    // panel takes it, copying md into amd marks the current buttons as handled.
    if (startPanel.Update(x, y, w, h, mx, my, hoverCan != 0, md[0] && !amd[0], pointer, canTip)) amd = md;
    return 0;
}
