// Pointer shapes of a gadget: each shape number gives its Qt cursor while the
// pointer is over the gadget, and the default shape gives the gadget back
// the normal pointer.
#include "QtTestUtil.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(GadgetPointer, ShapesMapToTheirCursors)
{
    TGadgetPtr window = CreateWindow("", 0, 0, 200, 100, nullptr, WINDOW_HIDDEN);
    TGadgetPtr canvas = CreateCanvas(0, 0, 200, 100, window);
    QWidget* w = GadgetWidget(canvas);
    ASSERT_TRUE(w);
    struct Case {
        int shape;
        Qt::CursorShape cursor;
    } cases[] = {
        {POINTER_HAND, Qt::PointingHandCursor}, {POINTER_NO, Qt::ForbiddenCursor},
        {POINTER_IBEAM, Qt::IBeamCursor},       {POINTER_SIZEALL, Qt::SizeAllCursor},
    };
    for (const auto& c : cases) {
        canvas->SetPointer(c.shape);
        EXPECT_TRUE(w->testAttribute(Qt::WA_SetCursor)) << c.shape;
        EXPECT_EQ(w->cursor().shape(), c.cursor) << c.shape;
    }
    canvas->SetPointer(POINTER_DEFAULT);
    EXPECT_FALSE(w->testAttribute(Qt::WA_SetCursor));
    window->Free();
    Drain();
}
