// What the editing tools (device chooser, placement dialog) need of the
// application that owns them. The application object implements it; tests
// use a small fake.
#pragma once
#include "circuit/BoardEngine.h"
#include "tools/AppToolNumbers.h"
#include "platform/Events.h"

#include <memory>
#include <string>

class TGadget;
class TDraft;
class TICDescription;

class TToolHost {
public:
    virtual ~TToolHost() = default;
    // Selects a tool (TAppTool) on every open board (toolDevice: place `draft`
    // with creationInfo).
    virtual int selectMode(int mode, const std::shared_ptr<TDraft>& draft, const std::string& creationInfo) = 0;
    // The dispatcher: events a tool's own loop does not consume go here.
    virtual int OnEvent(const TEventPtr& event) = 0;
    // The frame function (updates, simulates and draws the current board).
    virtual int redrawCanvas(int draw, int flip) = 0;
    // The current board, or null when no tab is open.
    virtual TBoardEnginePtr hostBoard() = 0;
    virtual std::shared_ptr<TGadget> hostWindow() = 0;
    virtual std::shared_ptr<TGadget> hostCanvas() = 0;
    // 0 once the application is shutting down (nested loops of the tools end then).
    virtual int hostRunning() { return 1; }
    // Registers a user IC the IC tool saved (not carried by a board); the new
    // type, or null when it is refused.
    virtual std::shared_ptr<TDraft> registerUserIC(const std::shared_ptr<TICDescription>&) { return nullptr; }
    // Shows (1) or hides (0) the busy window.
    virtual void showBusy(int) {}
};
