// The Info menu's windows and commands.
#include "app/InfoWindows.h"

#include "app/Language.h"
#include "app/UpdateReport.h"

#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Pixmap.h"
#include "platform/qt/Gui.h"

#include <cctype>

namespace {

// The history text, shown in German whatever the language.
const char* const kHistoryText =
    "quorvex begann als kleines Werkzeug zum Ausprobieren von Logikschaltungen. "
    "Dann kamen eigene ICs, Lua-Bausteine, Netzwerk und serielle Schnittstelle dazu.";

} // namespace

const char* TInfoWindows::homepage() { return "https://quorvex.example.org/"; }

std::vector<std::string> TInfoWindows::creditLines()
{
    // The homepage goes on the last line, after the credits.
    return {"  quorvex - build, simulate and share digital logic circuits",
            "  written by the quorvex developers",
            "  circuit model and simulation: the quorvex developers",
            "  pictures, fonts and icons: made for quorvex",
            "  translations: the quorvex developers",
            "  thanks to everyone who reported a fault",
            "  thanks to the makers of Qt, SDL, Lua, zlib, libpng and FreeType",
            std::string("  made by the quorvex project - ") + homepage()};
}

std::string TInfoWindows::historyText() { return kHistoryText; }

int TInfoWindows::showHistory()
{
    // The board's tones are silenced before the notice is shown.
    host_.silenceBoard();
    host_.showNotice(historyText());
    return 0;
}

int TInfoWindows::showRights()
{
    host_.silenceBoard();
    askForAgreement(host_.parentWindow(), false);
    return 0;
}

int TInfoWindows::showHelp()
{
    // A window is created when none exists yet or the old one has been freed; otherwise the hidden
    // one is shown again.
    if (!helpWindow || helpWindow->Freed()) {
        const TGadgetPtr parent = host_.parentWindow();
        helpWindow = CreateWindow("{{help_title}}", 0, 0, 650, 400, parent,
                                  WINDOW_TITLEBAR | WINDOW_RESIZABLE | WINDOW_HIDDEN | WINDOW_CENTER |
                                      WINDOW_CLIENTCOORDS);
        // Without a window, nothing is shown.
        if (!helpWindow) {
            DebugLog("Cannot create help window!");
            return 0;
        }
        helpWindow->SetMinSize(500, 300);
        BindDialogKeys(helpWindow);   // Escape hides it, as its close box does
        helpView = CreateHTMLView(0, 0, 650, 400, helpWindow);
        // Without a view the window still opens, but empty.
        if (helpView) {
            helpView->SetLayout(LAYOUT_ALL);
            const std::string page = CurrentDir() + "/help/index.html";
            // A missing page is only logged; the view is still sent to it.
            if (!FileExists(page)) DebugLog("No help page at '" + page + "'");
            helpView->HtmlViewGo(page);
        }
    }
    helpWindow->Show();
    helpWindow->Activate();
    return 0;
}

int TInfoWindows::openHomepage()
{
    if (!OpenURL(homepage())) DebugLog("Cannot open '" + std::string(homepage()) + "'");
    return 0;
}

int TInfoWindows::showAbout()
{
    // A second call only raises the open window; the main window is already disabled.
    if (aboutWindow) {   // already open: bring it up
        aboutWindow->Activate();
        return 0;
    }
    host_.silenceBoard();
    const TGadgetPtr parent = host_.parentWindow();
    TGadgetPtr win = CreateWindow("Der Autor", 0, 0, 400, 310, parent,
                                  WINDOW_TITLEBAR | WINDOW_HIDDEN | WINDOW_CENTER | WINDOW_CLIENTCOORDS);
    if (!win) {
        DebugLog("Cannot create about window!");
        return 0;
    }
    const int W = win->ClientWidth(), H = win->ClientHeight();
    TGadgetPtr panel = CreatePanel(0, 0, W, H, win);
    if (panel) {
        panel->SetColor(0, 80, 200);
        panel->SetLayout(LAYOUT_ALL);
        // The logo over the panel's colour.
        if (TPixmapPtr logo = LoadPixmapPNG(host_.pictureFolder() + "/logo.png")) {
            TGadgetPtr picture = CreateCanvas(110, 2, 180, 180, panel);
            if (picture) {
                // A 180 × 180 buffer with 4 bytes per pixel.
                std::vector<uint8_t> rgba(size_t(180) * 180 * 4);
                for (int y = 0; y < 180; ++y) {
                    for (int x = 0; x < 180; ++x) {
                        // The pixel holds alpha in the top byte, then red, green and blue at bits
                        // 16, 8 and 0, which the loop over c reads in that order.
                        const uint32_t p = logo->ReadPixel(x, y);
                        const int a = int(p >> 24);
                        const int bg[3] = {0, 80, 200};
                        uint8_t* o = &rgba[(size_t(y) * 180 + size_t(x)) * 4];
                        for (int c = 0; c < 3; ++c) {
                            const int v = int((p >> (16 - 8 * c)) & 0xff);
                            // The logo is blended over the panel's colour. For example, with alpha
                            // 128, red 255 over background 0: (255 × 128 + 0 × 127) / 255 = 128.
                            o[c] = uint8_t((v * a + bg[c] * (255 - a)) / 255);
                        }
                        // Fully opaque, since the blend has already applied the alpha.
                        o[3] = 255;
                    }
                }
                picture->Flip(rgba.data(), 180, 180, 180 * 4);
            }
        } else {
            DebugLog("Cannot load the logo for the about window");
        }
        const std::string version = updates_.versionText();
        // A version starting with a digit is appended as "v2.3.1"; any other text appears in
        // parentheses, as "v2 (dev)".
        const bool known = !version.empty() && std::isdigit(static_cast<unsigned char>(version[0]));
        std::string text = "quorvex v2" + (known ? "." + version : " (" + version + ")") + "\n" + aboutText();
        if (const std::string result = updates_.updateResultText(); !result.empty()) text += "\n" + result;
        // The label fills the space between the logo, which ends at y 182, and the link, which
        // starts at H - 30.
        TGadgetPtr label = CreateLabel(text, 2, 184, W - 4, H - 220, panel, LABEL_CENTER);
        if (label) {
            label->SetTextColor(255, 255, 255);
            label->SetFont(14);
        }
        TGadgetPtr link = CreateHyperlink(homepage(), 2, H - 30, W - 4, 28, panel, LABEL_CENTER);
        if (link) {
            link->SetFont(20);
            link->SetTextColor(180, 200, 255);
        }
    }

    // The window is stored even when its panel could not be made, so that update and closeAbout
    // still handle it.
    aboutWindow = win;
    aboutPanel = panel;
    BindDialogKeys(win);
    win->Show();
    // The main window stays disabled until closeAbout enables it again.
    if (parent) parent->Disable();
    return 0;
}

TEventPtr TInfoWindows::update(const TEventPtr& event)
{
    // With no about window open, every event passes through unchanged.
    if (!event || !aboutWindow) return event;
    if (event->id == EVENT_APPTERMINATE) {
        closeAbout();
        return event;
    }
    const TGuiObjectPtr& source = event->source;
    // Events from other sources go on to the dispatcher.
    if (source != aboutWindow && !(aboutPanel && source == aboutPanel)) return event;
    if (source == aboutWindow && event->id == EVENT_WINDOWCLOSE) closeAbout();
    // All other events of the about window, and all events of its panel, are swallowed.
    return nullptr;
}

void TInfoWindows::closeAbout()
{
    if (!aboutWindow) return;
    const TGadgetPtr parent = host_.parentWindow();
    // The main window is enabled before the about window is freed.
    if (parent) parent->Enable();
    ReleaseDialogKeys(aboutWindow);
    aboutWindow->Free();
    // Cleared so that update passes events on again and showAbout creates a new window.
    aboutWindow = nullptr;
    aboutPanel = nullptr;
}

std::string TInfoWindows::aboutText()
{
    return "made by the quorvex developers\nfor everyone who builds logic circuits";
}

void TInfoWindows::close()
{
    closeAbout();
    // The help window exists only after showHelp has been used once.
    if (!helpWindow) return;
    ReleaseDialogKeys(helpWindow);
    helpWindow->Free();
}
