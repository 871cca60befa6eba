// The property panels of the placement dialog: presets, answers, sliders and
// the colour chooser.
#include "tools/RequestFactory.h"

#include "PanelTestUtil.h"
#include "circuit/Lamps.h"
#include "circuit/Switches.h"
#include "platform/qt/GuiPrivate.h"
#include "tests/support/FakeDialogs.h"

#include <QAbstractSlider>
#include <QCoreApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Flushes the event queue before and after each test, so events from one test never reach another.
struct TPanelFixture : public ::testing::Test {
    void SetUp() override
    {
        FlushEvents();
        window = CreateWindow("panels", 0, 0, 300, 200, nullptr, WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS | WINDOW_HIDDEN);
    }
    void TearDown() override
    {
        window->Free();
        SetSystemDialogs(nullptr);
        FlushEvents();
    }
    // A group as the dialog makes it, with the factory's gadgets inside.
    TGadgetPtr place(TRequestFactory& factory, const std::string& preset)
    {
        // Sizes the group by the factory's own height, then lets the factory fill it using the
        // preset.
        auto group = CreateGroupPanel(factory.GetName(), 2, 2, 296, factory.getHeight(), window);
        factory.generate(group, group->ClientWidth(), group->ClientHeight(), preset);
        return group;
    }
    // Lets Qt report what a user's change emitted and hands it to the factory.
    static void deliver(TRequestFactory& factory)
    {
        // processEvents lets Qt turn a widget change into queued events. Each one then goes to
        // Update in order.
        QCoreApplication::processEvents();
        while (TEventPtr e = PollEvent()) factory.Update(e);
    }
    // Built with the fixture, before SetUp, so the test language is active while the panels are
    // made.
    TPanelTestLanguage language;
    TGadgetPtr window;
};

} // namespace

TEST_F(TPanelFixture, AnswersWithoutUserChange)
{
    struct Case {
        TRequestKind kind;
        std::string preset, answer;
    };
    // Missing or non-numeric parts become 0, a trailing ';' is dropped, colours are clamped to
    // 0..255, and a sound volume above 100 becomes 100. For example, "1000,250" answers
    // "1000,100".
    const Case cases[] = {
        {TRequestKind::Color, "", "0,0,0"},
        {TRequestKind::Color, "255,255,255", "255,255,255"},
        {TRequestKind::Color, "10,20", "10,20,0"},
        {TRequestKind::Color, "a,5,6", "0,5,6"},
        {TRequestKind::Color, "10,20,30;", "10,20,30"},   // stored with the dialog's separator
        {TRequestKind::Color, "300,-4,7", "255,0,7"},     // kept within what the sliders show
        {TRequestKind::Timer, "", "500,500"},
        {TRequestKind::Timer, "100,x", "100,0"},
        {TRequestKind::Timer, "250,750;", "250,750"},
        {TRequestKind::Timer, "40", "40,0"},
        {TRequestKind::Sound, "", "440,100"},
        {TRequestKind::Sound, "880,30", "880,30"},
        {TRequestKind::Sound, "880,30;", "880,30"},
        {TRequestKind::Sound, "1000,250", "1000,100"},
    };
    for (const Case& c : cases) {
        auto factory = CreateRequestFactory(c.kind);
        place(*factory, c.preset);
        EXPECT_EQ(factory->getCreationString(), c.answer) << "preset \"" << c.preset << "\"";
    }
}

TEST_F(TPanelFixture, TimerFieldsShowThePresetAndAnswerWhatIsTyped)
{
    TRequestTimerFactory timer;
    EXPECT_EQ(timer.getHeight(), 74);
    EXPECT_EQ(timer.GetName(), "{{rtf_name}}");
    auto group = place(timer, "");
    EXPECT_EQ(timer.tftOn->Text(), "500");
    EXPECT_EQ(timer.tftOff->Text(), "500");
    // The two timer fields split the group. With a client width of 200, half is 100, so the off
    // field starts at x 101 and the on field is 96 wide.
    int half = group->ClientWidth() / 2;
    EXPECT_EQ(timer.tftOff->X(), half + 1);
    EXPECT_EQ(timer.tftOn->Width(), half - 4);

    // The answer is read from the fields when it is asked for. "abc" answers 0.
    timer.tftOn->SetText("abc");
    timer.tftOff->SetText("1200");
    EXPECT_EQ(timer.getCreationString(), "0,1200");
    // Typed by the user: the field reports it, the answer follows.
    auto* field = static_cast<QLineEdit*>(GadgetWidget(timer.tftOn));
    field->clear();
    field->insert("75");
    EXPECT_EQ(timer.getCreationString(), "75,1200");
}

TEST_F(TPanelFixture, VolumeLabelFollowsTheSlider)
{
    TRequestSoundFactory sound;
    EXPECT_EQ(sound.getHeight(), 120);
    EXPECT_EQ(sound.GetName(), "{{rsf_name}}");
    place(sound, "");
    EXPECT_EQ(sound.tftFreq->Text(), "440");
    EXPECT_EQ(sound.lblVol->Text(), "100%");

    // The user drags the slider: each move updates the label.
    auto* slider = static_cast<QAbstractSlider*>(GadgetWidget(sound.sldVol));
    // Each change of the Qt slider is delivered to the factory, and the label takes the new value.
    slider->setValue(35);
    deliver(sound);
    EXPECT_EQ(sound.lblVol->Text(), "35%");
    slider->setValue(0);
    deliver(sound);
    EXPECT_EQ(sound.lblVol->Text(), "0%");
    sound.tftFreq->SetText("523");
    EXPECT_EQ(sound.getCreationString(), "523,0");

    // Another gadget's action leaves the label alone.
    auto other = CreateSlider(0, 0, 10, 10, window, SLIDER_HORIZONTAL | SLIDER_TRACKBAR);
    // The slider is set to 80 without an event. Another gadget's action returns 0 and leaves the
    // label, while the volume slider's own action returns 1 and updates it.
    sound.sldVol->SetSliderValue(80);
    EXPECT_EQ(sound.Update(TEvent::Create(EVENT_GADGETACTION, other, 5)), 0);
    EXPECT_EQ(sound.lblVol->Text(), "0%");
    EXPECT_EQ(sound.Update(TEvent::Create(EVENT_GADGETACTION, sound.sldVol, 80)), 1);
    EXPECT_EQ(sound.lblVol->Text(), "80%");

    // A preset volume shows in the label at once.
    TRequestSoundFactory preset;
    place(preset, "880,30");
    EXPECT_EQ(preset.lblVol->Text(), "30%");
    EXPECT_EQ(preset.tftFreq->Text(), "880");
}

TEST_F(TPanelFixture, ColourSlidersUpdateLabelsAndPreview)
{
    TRequestColorFactory color;
    EXPECT_EQ(color.getHeight(), 100);
    EXPECT_EQ(color.GetName(), "{{rcf_name}}");
    auto group = place(color, "10,20,30");
    int w = group->ClientWidth(), h = group->ClientHeight();
    // The preview panel is a square at the right edge, starting at x w-h+2 and h-4 wide.
    EXPECT_EQ(color.panel->X(), w - h + 2);
    EXPECT_EQ(color.panel->Width(), h - 4);
    EXPECT_EQ(color.sld[2]->Y(), 50);
    EXPECT_EQ(color.lbl[1]->Text(), "{{rcf_green}} 20");
    EXPECT_EQ(color.sld[2]->SliderValue(), 30);
    EXPECT_EQ(GadgetWidget(color.panel)->palette().color(QPalette::Window), QColor(10, 20, 30));

    static_cast<QAbstractSlider*>(GadgetWidget(color.sld[1]))->setValue(200);
    deliver(color);
    EXPECT_EQ(color.col[1], 200);
    EXPECT_EQ(color.lbl[1]->Text(), "{{rcf_green}} 200");
    EXPECT_EQ(GadgetWidget(color.panel)->palette().color(QPalette::Window), QColor(10, 200, 30));
    EXPECT_EQ(color.getCreationString(), "10,200,30");
}

TEST_F(TPanelFixture, PreviewPressOpensTheColourChooser)
{
    auto dialogs = std::make_shared<TFakeDialogs>();
    SetSystemDialogs(dialogs);
    TRequestColorFactory color;
    place(color, "1,2,3");

    // Cancelled: the colour stays.
    dialogs->colors = {{false, 0, 0, 0}};
    // A press on the preview offers the current colour, 1,2,3, to the chooser. Cancelling leaves
    // the answer and the sliders unchanged.
    color.Update(TEvent::Create(EVENT_MOUSEDOWN, color.panel, 1));
    ASSERT_EQ(dialogs->offered.size(), 1u);
    EXPECT_EQ(dialogs->offered[0][0], 1);
    EXPECT_EQ(dialogs->offered[0][2], 3);
    EXPECT_EQ(color.getCreationString(), "1,2,3");
    EXPECT_EQ(color.sld[0]->SliderValue(), 1);

    // Confirmed: colour, labels, sliders and preview take the choice.
    dialogs->colors = {{true, 250, 128, 0}};
    color.Update(TEvent::Create(EVENT_MOUSEDOWN, color.panel, 1));
    EXPECT_EQ(color.getCreationString(), "250,128,0");
    EXPECT_EQ(color.lbl[0]->Text(), "{{rcf_red}} 250");
    EXPECT_EQ(color.sld[1]->SliderValue(), 128);
    EXPECT_EQ(GadgetWidget(color.panel)->palette().color(QPalette::Window), QColor(250, 128, 0));

    // A press elsewhere asks nothing.
    color.Update(TEvent::Create(EVENT_MOUSEDOWN, window, 1));
    EXPECT_EQ(dialogs->offered.size(), 2u);
}

TEST(RequestFactories, InstalledMakerGivesEachTypeItsPanel)
{
    // Once the maker is installed, each device type gets exactly one panel of its own kind.
    InstallRequestFactories();
    auto led = TLed::Create(-1, -1, -1)->useExternalRequestFactories();
    ASSERT_EQ(led.size(), 1u);
    EXPECT_NE(dynamic_cast<TRequestColorFactory*>(led[0].get()), nullptr);
    auto digital = TDigital::Create(0, -1, -1, -1)->useExternalRequestFactories();
    ASSERT_EQ(digital.size(), 1u);
    EXPECT_NE(dynamic_cast<TRequestColorFactory*>(digital[0].get()), nullptr);
    auto clock = TTicker::Create(1)->useExternalRequestFactories();
    ASSERT_EQ(clock.size(), 1u);
    EXPECT_NE(dynamic_cast<TRequestTimerFactory*>(clock[0].get()), nullptr);
    auto tone = TSoundEmitter::Create(-1, "tone")->useExternalRequestFactories();
    ASSERT_EQ(tone.size(), 1u);
    EXPECT_NE(dynamic_cast<TRequestSoundFactory*>(tone[0].get()), nullptr);
    // Each request gets fresh panels.
    EXPECT_NE(TLed::Create(-1, -1, -1)->useExternalRequestFactories()[0], led[0]);
    // Without a maker, types get no panels.
    SetRequestFactoryMaker(nullptr);
    EXPECT_TRUE(TLed::Create(-1, -1, -1)->useExternalRequestFactories().empty());
}
