// Answers the windows a test opens that run a loop of their own (system
// dialogs, pop-up menus, the program's own modal windows), from inside that
// loop, and ends the loop with a failure when what the test waits for never
// comes, so that no test waits without a limit.
//
//   TModalAnswer answer([] { return VisibleWindow<QMessageBox>("Replace?"); },
//                       [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
//   Confirm("Replace?");   // returns once answered, or at the limit with a failure
//
// Every 20 ms `find` looks for the window; each time it finds one, `answer`
// runs on it, so an answer the window missed (it came too early, before the
// window could take it) is given again. An answer that must not be repeated
// counts its own calls. At the limit the test fails and `giveUp` ends the
// loop (by default every open system dialog and pop-up is cancelled).
// Polling stops at the limit or when the object goes out of scope. Needs a QApplication
// (tests/support/QtTestEnvironment.cpp).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>

// How long a test waits for a window to come up and be answered.
constexpr int kModalLimitMs = 10000;

// The visible top-level window of type T; with a title, only one of that title.
template <class T> T* VisibleWindow(const QString& title = QString())
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && (title.isEmpty() || t->windowTitle() == title))
            return t;
    return nullptr;
}

// Cancels every open pop-up and system dialog, topmost first. A dialog that
// took an answer before its loop ran is hidden while that loop still runs:
// shown and cancelled again, it ends the loop.
inline void CancelModalWindows()
{
    for (int i = 0; i < 20; ++i) {   // nested windows, at most
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
        else break;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog || !dialog->isHidden() || !dialog->testAttribute(Qt::WA_ShowModal)) continue;
        dialog->show();
        dialog->reject();
    }
}

class TModalAnswer {
public:
    using TFind = std::function<QWidget*()>;
    using TAnswer = std::function<void(QWidget*)>;

    TModalAnswer(TFind find, TAnswer answer, std::function<void()> giveUp = CancelModalWindows,
                 int limitMs = kModalLimitMs)
        : find_(std::move(find)), answer_(std::move(answer)), giveUp_(std::move(giveUp)), limitMs_(limitMs)
    {
        clock_.start();
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    TModalAnswer(const TModalAnswer&) = delete;
    TModalAnswer& operator=(const TModalAnswer&) = delete;

    // How often `answer` ran.
    int Answers() const { return answers_; }
    // Whether the limit passed before the loop ended.
    bool GaveUp() const { return gaveUp_; }

private:
    void poll()
    {
        if (clock_.elapsed() >= limitMs_) {
            timer_.stop();
            gaveUp_ = true;
            ADD_FAILURE() << "the awaited window was not answered within " << limitMs_ << " ms (answered "
                          << answers_ << " times)";
            if (giveUp_) giveUp_();
            return;
        }
        if (QWidget* w = find_ ? find_() : nullptr) {
            ++answers_;
            answer_(w);
        }
    }

    TFind find_;
    TAnswer answer_;
    std::function<void()> giveUp_;
    int limitMs_;
    int answers_ = 0;
    bool gaveUp_ = false;
    QElapsedTimer clock_;
    QTimer timer_;
};

// A limit alone, for a loop that ends on events the test queued beforehand:
// should it still run at the limit, the test fails and `giveUp` ends it.
class TLoopLimit : public TModalAnswer {
public:
    explicit TLoopLimit(std::function<void()> giveUp, int limitMs = kModalLimitMs)
        : TModalAnswer(nullptr, nullptr, std::move(giveUp), limitMs)
    {
    }
};
