#include "tests/support/ModalAnswer.h"

#include <QMessageBox>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {
// A box that closes while it is being shown, before its loop runs, as one
// answered too early does.
class TClosedEarly : public QMessageBox {
public:
    TClosedEarly() : QMessageBox(QMessageBox::Information, "early", "x", QMessageBox::Ok) {}

protected:
    void showEvent(QShowEvent* e) override
    {
        QMessageBox::showEvent(e);
        if (!closed_) {
            closed_ = true;
            accept();
        }
    }

private:
    bool closed_ = false;
};

int result;
} // namespace

// A window that nobody answers, or that took its answer too early, ends at
// the limit with a failure instead of a hang.
TEST(ModalAnswer, AWaitThatNeverEndsFailsAtTheLimit)
{
    EXPECT_NONFATAL_FAILURE(
        {
            TModalAnswer never([] { return nullptr; }, nullptr, CancelModalWindows, 200);
            QMessageBox box(QMessageBox::Information, "unanswered", "x", QMessageBox::Ok);
            result = box.exec();
        },
        "not answered within 200 ms");
    EXPECT_EQ(result, QDialog::Rejected);

    result = -1;
    EXPECT_NONFATAL_FAILURE(
        {
            TModalAnswer never([] { return nullptr; }, nullptr, CancelModalWindows, 200);
            TClosedEarly box;
            result = box.exec();
        },
        "not answered within 200 ms");
    EXPECT_EQ(result, QDialog::Rejected);
}

// An answer that closes the window ends the wait at once, without a failure.
TEST(ModalAnswer, AnAnsweredWindowEndsTheWait)
{
    TModalAnswer ok([] { return VisibleWindow<QMessageBox>("asked"); },
                    [](QWidget* w) { static_cast<QMessageBox*>(w)->accept(); });
    QMessageBox box(QMessageBox::Question, "asked", "x", QMessageBox::Ok);
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    EXPECT_EQ(ok.Answers(), 1);
    EXPECT_FALSE(ok.GaveUp());
}
