/*
 * Helpers for the Qt tests. Drain lets Qt deliver pending events and then empties the platform
 * event queue. IdsAndData and CountId summarise what came out. TCanvasWindow builds a shown,
 * focused window with a canvas filling it, and frees it again when it goes out of scope.
 */
#pragma once
#include "platform/Events.h"
#include "platform/qt/GuiPrivate.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

// Lets Qt deliver what is pending, then takes every queued event.
inline std::vector<TEventPtr> Drain(int waitMs = 0)
{
    if (waitMs > 0) QTest::qWait(waitMs);
    // Runs twice because events handled in the first pass can post more.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    std::vector<TEventPtr> out;
    while (TEventPtr e = PollEvent()) out.push_back(e);
    return out;
}

inline std::vector<std::pair<int, int>> IdsAndData(const std::vector<TEventPtr>& events)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& e : events) out.emplace_back(e->id, e->data);
    return out;
}

inline int CountId(const std::vector<TEventPtr>& events, int id)
{
    int n = 0;
    for (const auto& e : events) n += e->id == id;
    return n;
}

// A shown window with a canvas filling it, events flushed.
struct TCanvasWindow {
    TGadgetPtr window, canvas;
    TCanvasWindow()
    {
        window = CreateWindow("test", 10, 10, 200, 150, nullptr, WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS);
        canvas = CreateCanvas(0, 0, 200, 150, window);
        canvas->SetLayout(LAYOUT_ALL);
        window->Activate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(GadgetWidget(window)));
        canvas->Activate();
        // Ends on a drain so each test starts with an empty queue.
        Drain(20);
    }
    ~TCanvasWindow()
    {
        // Frees the window and then drains, so its closing events are not left for the next test.
        window->Free();
        Drain();
    }
    QWidget* w() const { return GadgetWidget(canvas); }
};
