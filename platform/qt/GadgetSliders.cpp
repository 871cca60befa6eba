// Sliders and progress bars.
#include "platform/qt/GuiPrivate.h"

#include <QProgressBar>
#include <QSlider>

#include <algorithm>

// ---- sliders, progress ------------------------------------------------------

void TGadget::SetSliderRange(int low, int high)
{
    if (impl->cls != GADGET_SLIDER || !impl->widget) return;
    auto* s = static_cast<QAbstractSlider*>(impl->widget.data());
    TProgrammatic guard(*this);
    if (impl->style & SLIDER_TRACKBAR) {
        s->setRange(low, high);
        // A tick per step while they stay apart; about ten otherwise (a tick
        // per value of 0..255 would draw a solid bar).
        const int span = std::max(1, high - low);
        static_cast<QSlider*>(s)->setTickInterval(span <= 20 ? 1 : (span + 9) / 10);
    } else {   // a scroll bar: low is the visible part of a total of high
        s->setRange(0, std::max(0, high - low));
        s->setPageStep(std::max(1, low));
    }
}

void TGadget::SetSliderValue(int value)
{
    if (impl->cls != GADGET_SLIDER || !impl->widget) return;
    TProgrammatic guard(*this);
    static_cast<QAbstractSlider*>(impl->widget.data())->setValue(value);
}

int TGadget::SliderValue() const
{
    if (impl->cls != GADGET_SLIDER || !impl->widget) return 0;
    return static_cast<QAbstractSlider*>(impl->widget.data())->value();
}

void TGadget::SetProgress(float fraction)
{
    if (impl->cls != GADGET_PROGBAR || !impl->widget) return;
    static_cast<QProgressBar*>(impl->widget.data())->setValue(int(std::clamp(fraction, 0.0f, 1.0f) * 1000.0f + 0.5f));
}

float TGadget::Progress() const
{
    if (impl->cls != GADGET_PROGBAR || !impl->widget) return 0;
    return float(static_cast<QProgressBar*>(impl->widget.data())->value()) / 1000.0f;
}
