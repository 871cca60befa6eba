// Typing a key into a window of the program as the user would: the key's
// events go to the focused widget (or the window) through the application,
// so the hot-key filter sees them first, as it does for real input.
#pragma once

#include "platform/qt/Gui.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/qt/GuiPrivate.h"

inline void typeKey(const TGadgetPtr& window, Qt::Key key)
{
    QWidget* target = QApplication::focusWidget();
    if (!target) target = GadgetWidget(window);
    if (!target) return;
    for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    }
}
