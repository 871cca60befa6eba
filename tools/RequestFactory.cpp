/*
 * Three property panels for the placement dialog: a colour with three sliders and a preview that
 * opens the system colour chooser, on and off times in two text fields, and a tone's pitch field
 * with a volume slider. generate builds each panel's gadgets from its preset. Update returns 1
 * only for events the panel handled. getCreationString turns the current gadget values into
 * comma-separated numbers. CreateRequestFactory picks a panel by kind, and InstallRequestFactories
 * makes it the maker the device types use.
 */
#include "tools/RequestFactory.h"

#include "platform/Localization.h"
#include "platform/TextHelpers.h"

#include <algorithm>

namespace {

const char* const colorLabelKeys[3] = {"{{rcf_red}}", "{{rcf_green}}", "{{rcf_blue}}"};

int clampColor(int v) { return std::clamp(v, 0, 255); }

} // namespace

// ---- colour -------------------------------------------------------------------

int TRequestColorFactory::generate(const TGadgetPtr& parent, int width, int height, const std::string& preset)
{
    // Parts beyond 0..255 would answer a colour the sliders cannot show.
    for (int i = 0; i < 3; ++i) col[size_t(i)] = clampColor(CreationInfoInt(preset, i));
    // The preview is a square at the right, height-4 on a side. The sliders fill the rest: with
    // width 300 and height 100, the preview starts at x 202 and each slider is 116 pixels wide.
    panel = CreatePanel(width - height + 2, 2, height - 4, height - 4, parent, PANEL_ACTIVE | PANEL_BORDER);
    for (int i = 0; i < 3; ++i) {
        // The three rows sit 24 pixels apart.
        int y = 2 + 24 * i;
        lbl[size_t(i)] = CreateLabel("", 2, y, 80, 20, parent);
        sld[size_t(i)] = CreateSlider(84, y, width - height - 84, 20, parent, SLIDER_HORIZONTAL | SLIDER_TRACKBAR);
        if (sld[size_t(i)]) {
            sld[size_t(i)]->SetSliderRange(0, 255);
            sld[size_t(i)]->SetSliderValue(col[size_t(i)]);
        }
    }
    showColor();
    return 1;
}

// Brings the labels, sliders and preview into line with col. It is called after every change, so
// all three always show the same colour.
void TRequestColorFactory::showColor()
{
    for (size_t i = 0; i < 3; ++i) {
        if (lbl[i]) lbl[i]->SetText(std::string(colorLabelKeys[i]) + " " + std::to_string(col[i]));
        if (sld[i]) sld[i]->SetSliderValue(col[i]);
    }
    if (panel) panel->SetColor(col[0], col[1], col[2]);
}

int TRequestColorFactory::Update(const TEventPtr& event)
{
    if (!event) return 0;
    if (event->id == EVENT_MOUSEDOWN && panel && event->source == panel) {
        int r = col[0], g = col[1], b = col[2];
        if (!RequestColor(r, g, b)) return 0;   // cancelled: the colour stays
        // The chooser's answer is clamped, so the sliders' 0..255 range always holds it.
        col = {clampColor(r), clampColor(g), clampColor(b)};
        showColor();
        return 1;
    }
    if (event->id == EVENT_GADGETACTION) {
        bool mine = false;
        // Only actions from one of this panel's sliders count. All three are then read, not just
        // the one that moved.
        for (const auto& s : sld) mine = mine || (s && event->source == s);
        if (!mine) return 0;
        for (int i = 0; i < 3; ++i)
            if (sld[size_t(i)]) col[size_t(i)] = clampColor(sld[size_t(i)]->SliderValue());
        showColor();
        return 1;
    }
    return 0;
}

std::string TRequestColorFactory::getCreationString()
{
    return std::to_string(col[0]) + "," + std::to_string(col[1]) + "," + std::to_string(col[2]);
}

// ---- on and off times -----------------------------------------------------------

int TRequestTimerFactory::generate(const TGadgetPtr& parent, int width, int, const std::string& preset)
{
    int half = width / 2, w = half - 4;
    CreateLabel("{{rtf_ontime}}", 2, 2, w, 20, parent);
    CreateLabel("{{rtf_offtime}}", half + 1, 2, w, 20, parent);
    tftOn = CreateTextField(2, 22, w, 26, parent);
    tftOff = CreateTextField(half + 1, 22, w, 26, parent);
    // With no preset, both times default to 500. Otherwise each comes from its place in the
    // preset.
    std::string on = "500", off = "500";
    if (!preset.empty()) {
        on = std::to_string(CreationInfoInt(preset, 0));
        off = std::to_string(CreationInfoInt(preset, 1));
    }
    if (tftOn) tftOn->SetText(on);
    if (tftOff) tftOff->SetText(off);
    return 1;
}

// The text fields are read only when the answer is asked for, so no event needs handling.
int TRequestTimerFactory::Update(const TEventPtr&) { return 0; }

std::string TRequestTimerFactory::getCreationString()
{
    int on = tftOn ? LeadingInteger(tftOn->Text()) : 0;
    int off = tftOff ? LeadingInteger(tftOff->Text()) : 0;
    return std::to_string(on) + "," + std::to_string(off);
}

// ---- tone ---------------------------------------------------------------------------

int TRequestSoundFactory::generate(const TGadgetPtr& parent, int width, int, const std::string& preset)
{
    CreateLabel("{{rsf_hz}}", 2, 2, width - 4, 20, parent);
    tftFreq = CreateTextField(2, 22, width - 4, 26, parent);
    CreateLabel("{{rsf_volume}}", 2, 50, width - 4, 20, parent);
    sldVol = CreateSlider(2, 70, width - 44, 26, parent, SLIDER_HORIZONTAL | SLIDER_TRACKBAR);
    lblVol = CreateLabel("", width - 40, 70, 38, 20, parent, LABEL_RIGHT);
    // The defaults are 440 Hz and 100 percent. A preset volume is clamped to the slider's 0..100
    // range.
    std::string freq = "440";
    int volume = 100;
    if (!preset.empty()) {
        freq = std::to_string(CreationInfoInt(preset, 0));
        volume = CreationInfoInt(preset, 1);
    }
    if (tftFreq) tftFreq->SetText(freq);
    if (sldVol) {
        sldVol->SetSliderRange(0, 100);
        sldVol->SetSliderValue(std::clamp(volume, 0, 100));
    }
    showVolume();
    return 1;
}

void TRequestSoundFactory::showVolume()
{
    if (!lblVol) return;
    int volume = sldVol ? sldVol->SliderValue() : 0;
    // The localised text's "dat" placeholder becomes the slider's value.
    lblVol->SetText(ReplacePlaceholder(LocalizeString("{{rsf_vol}}"), "dat", std::to_string(volume)));
}

int TRequestSoundFactory::Update(const TEventPtr& event)
{
    // Only the volume slider's action changes what the panel shows.
    if (!event || event->id != EVENT_GADGETACTION || !sldVol || event->source != sldVol) return 0;
    showVolume();
    return 1;
}

std::string TRequestSoundFactory::getCreationString()
{
    int freq = tftFreq ? LeadingInteger(tftFreq->Text()) : 0;
    int volume = sldVol ? sldVol->SliderValue() : 0;
    return std::to_string(freq) + "," + std::to_string(volume);
}

// ---- maker --------------------------------------------------------------------------

TRequestFactoryPtr CreateRequestFactory(TRequestKind kind)
{
    switch (kind) {
    case TRequestKind::Color: return TRequestColorFactory::Create();
    case TRequestKind::Timer: return TRequestTimerFactory::Create();
    case TRequestKind::Sound: return TRequestSoundFactory::Create();
    }
    // A kind outside the three cases gets the timer panel, so the result is never null.
    return TRequestTimerFactory::Create();
}

void InstallRequestFactories() { SetRequestFactoryMaker(CreateRequestFactory); }
