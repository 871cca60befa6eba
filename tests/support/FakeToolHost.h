// The application as the editing tools see it (TToolHost), for tests of the
// tools on their own.
//
// It answers: hostBoard() with `board`, hostWindow() and hostCanvas() with
// `window` and `canvas` (all null until a test sets them), hostRunning() with
// `running`, and registerUserIC() with what `onRegisterUserIC` gives (null,
// refused, when it is not set).
// It records: every selectMode call in `calls`, the ids of the events handed
// to OnEvent in `events` (then runs `onEvent`, when set, on the event), each
// redrawCanvas call's arguments in `redraws`, every description handed to
// registerUserIC in `registered`, and each showBusy argument in `busy`.
#pragma once

#include "tools/ToolHost.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TFakeToolHost : public TToolHost {
public:
    struct TModeCall {
        int mode;
        std::shared_ptr<TDraft> draft;
        std::string info;
    };

    // Answers.
    TBoardEnginePtr board;
    std::shared_ptr<TGadget> window, canvas;
    int running = 1;
    std::function<void(const TEventPtr&)> onEvent;
    std::function<std::shared_ptr<TDraft>(const std::shared_ptr<TICDescription>&)> onRegisterUserIC;

    // Record.
    std::vector<TModeCall> calls;
    std::vector<int> events;
    std::vector<std::pair<int, int>> redraws;   // (draw, flip)
    std::vector<std::shared_ptr<TICDescription>> registered;
    std::vector<int> busy;

    int selectMode(int mode, const std::shared_ptr<TDraft>& draft, const std::string& info) override
    {
        calls.push_back({mode, draft, info});
        return 0;
    }
    int OnEvent(const TEventPtr& event) override
    {
        events.push_back(event->id);
        if (onEvent) onEvent(event);
        return 0;
    }
    int redrawCanvas(int draw, int flip) override
    {
        redraws.emplace_back(draw, flip);
        return 0;
    }
    TBoardEnginePtr hostBoard() override { return board; }
    std::shared_ptr<TGadget> hostWindow() override { return window; }
    std::shared_ptr<TGadget> hostCanvas() override { return canvas; }
    int hostRunning() override { return running; }
    std::shared_ptr<TDraft> registerUserIC(const std::shared_ptr<TICDescription>& description) override
    {
        registered.push_back(description);
        return onRegisterUserIC ? onRegisterUserIC(description) : nullptr;
    }
    void showBusy(int on) override { busy.push_back(on); }
};
