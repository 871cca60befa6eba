// The application object: creation, start-up, main loop, switching tabs,
// resizing and teardown.
#include "app/App.h"

#include "platform/DebugLog.h"
#include "platform/qt/Gui.h"

TApp* currentApp = nullptr;

TApp::TApp() = default;

TApp::~TApp()
{
    if (currentApp == this) currentApp = nullptr;
}

TApp* TApp::CreateBare()
{
    auto* app = new TApp();
    currentApp = app;
    return app;
}

void TApp::Destroy()
{
    delete this;
}

void OpenInShell(const std::string& target)
{
    if (!OpenURL(target)) DebugLog("Cannot open '" + target + "'");
}
