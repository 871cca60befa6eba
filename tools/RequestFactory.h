// Property panels of the placement dialog. A device type that asks for
// parameters when it is placed offers one panel per parameter
// (TDraft::useExternalRequestFactories, made through the maker that
// InstallRequestFactories installs); the dialog (tools/CreationInfoDialog.cpp)
// stacks them in titled groups, hands them the GUI events and joins their
// answers into the device's creation info.
//
// Answers are comma-separated decimal numbers, read back by the device types
// with CreationInfoInt (circuit/CreationInfo.h). Presets are read the same
// lenient way, so an answer stored with the dialog's trailing ";" parses.
#pragma once
#include "circuit/CreationInfo.h"
#include "platform/qt/Gui.h"

#include <array>
#include <memory>
#include <string>

class TRequestFactory {
public:
    virtual ~TRequestFactory() = default;
    // Pixel height of the panel's group in the dialog.
    virtual int getHeight() = 0;
    // Title of the panel's group (a localisation text).
    virtual std::string GetName() = 0;
    // Builds the gadgets inside parent (width x height: its client size) from
    // the panel's piece of the preset ("" for the defaults).
    virtual int generate(const TGadgetPtr& parent, int width, int height, const std::string& preset) = 0;
    // Reacts to an event of the dialog.
    virtual int Update(const TEventPtr& event) = 0;
    // The current answer.
    virtual std::string getCreationString() = 0;
};
using TRequestFactoryPtr = std::shared_ptr<TRequestFactory>;

// Red, green and blue on three sliders, with a preview that opens the system
// colour chooser when pressed. Answer "r,g,b" (each 0..255).
class TRequestColorFactory : public TRequestFactory {
public:
    static std::shared_ptr<TRequestColorFactory> Create() { return std::make_shared<TRequestColorFactory>(); }
    int getHeight() override { return 100; }
    std::string GetName() override { return "{{rcf_name}}"; }
    int generate(const TGadgetPtr& parent, int width, int height, const std::string& preset) override;
    int Update(const TEventPtr& event) override;
    std::string getCreationString() override;

    TGadgetPtr panel;                  // the colour preview (reports mouse presses)
    std::array<TGadgetPtr, 3> lbl;     // "Red: 255", ...
    std::array<int, 3> col{};          // red, green, blue
    std::array<TGadgetPtr, 3> sld;

private:
    void showColor();
};

// On and off times of a manual clock in milliseconds. Answer "on,off".
class TRequestTimerFactory : public TRequestFactory {
public:
    static std::shared_ptr<TRequestTimerFactory> Create() { return std::make_shared<TRequestTimerFactory>(); }
    int getHeight() override { return 74; }
    std::string GetName() override { return "{{rtf_name}}"; }
    int generate(const TGadgetPtr& parent, int width, int height, const std::string& preset) override;
    int Update(const TEventPtr& event) override;
    // A field that is not a number answers 0.
    std::string getCreationString() override;

    TGadgetPtr tftOn, tftOff;
};

// Pitch in Hz and volume in percent of a tone generator. Answer "hz,volume".
// The pitch is taken as typed: the tone generator keeps what it plays within
// its own limits (TSoundEmitter::minHz .. maxHz).
class TRequestSoundFactory : public TRequestFactory {
public:
    static std::shared_ptr<TRequestSoundFactory> Create() { return std::make_shared<TRequestSoundFactory>(); }
    int getHeight() override { return 120; }
    std::string GetName() override { return "{{rsf_name}}"; }
    int generate(const TGadgetPtr& parent, int width, int height, const std::string& preset) override;
    int Update(const TEventPtr& event) override;
    std::string getCreationString() override;

    TGadgetPtr tftFreq, sldVol, lblVol;

private:
    void showVolume();
};

// The panel of one kind (never null).
TRequestFactoryPtr CreateRequestFactory(TRequestKind kind);
// Makes the device types' panels these (SetRequestFactoryMaker); the program
// calls it once at start-up.
void InstallRequestFactories();
