// The built-in output kinds: TLed (a coloured lamp), TDigital (a seven-
// segment display fed by a hexadecimal digit or by one input per segment)
// and TSoundEmitter (a tone played while any input is high, fading in and
// out). None drives outputs; each keeps what it shows in the placed device.
//
// A colour or tone parameter below 0 means the value is asked when a device
// is placed and read from the device's creation info ("0,255,0",
// "440,100").
//
// Tones are generated once per frequency (SoundSampleCache, shared by every
// board for the whole run) and played through the audio layer
// (platform/Audio.h) on one channel per device, held in the device's
// TSoundContainer until the device closes.
//
// Drawing (circuit/LampsDrawing.cpp): each kind shows a picture of its own
// instead of the default body; lampColor, segmentColor and title say what.
#pragma once

#include "circuit/CreationInfo.h"
#include "circuit/Device.h"
#include "circuit/Draft.h"
#include "platform/Audio.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TLed : public TFeatureDraft {
public:
    static std::shared_ptr<TLed> Create(int r, int g, int b);
    void generate(int r, int g, int b);

    int r = 0, g = 0, b = 0;

    // data: 1 while lit; it goes dark in the step after the last high input.
    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    int clickAble() override { return 0; }
    std::string GetName() override { return "LED"; }
    std::string getID() override;
    int useExternalCreationInfo() override { return r < 0 || g < 0 || b < 0; }
    std::vector<TRequestKind> requestKinds() const override { return {TRequestKind::Color}; }

    // The lamp colour of a device: the type's, or the creation info's when
    // any type component is below 0.
    void lampColor(const TDevice* device, int& cr, int& cg, int& cb) const;

    // The lamp (frame 0 off, 1 lit) in the lamp colour lightened by the
    // current colour (each channel x (0.5 + 0.5 x current / 255)), then its
    // glow (frame 2 or 3) added as light. Colour kept, alpha blending after.
    void Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device) override;
    // Frame 0 in the type colour times the current colour / 255; a lamp that
    // asks for its colour shows the colour its panel starts with.
    void DrawGhost(float x, float y, float zoomX, float zoomY, float tileW, float tileH) override;
};

class TDigital : public TFeatureDraft {
public:
    // analog 0: four inputs read as a hexadecimal digit (input 0 the least
    // significant); otherwise seven inputs, one per segment.
    static std::shared_ptr<TDigital> Create(int analog, int r, int g, int b);
    void generate(int analog, int r, int g, int b);

    int analog = 0;

    // Segment bits: 0 upper right, 1 lower right, 2 upper left, 3 lower left,
    // 4 bottom, 5 middle, 6 top.
    static constexpr int hexMasks[16] = {95, 3, 121, 115, 39, 118, 126, 71, 127, 119, 111, 62, 92, 59, 124, 108};

    // data: the lit segments as a 7-bit mask.
    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    int clickAble() override { return 0; }
    std::string GetName() override { return ""; }
    // "$digital" + analog + r + "|" + g + "|" + b (no separator after analog).
    std::string getID() override;
    int useExternalCreationInfo() override { return colR < 0 && colG < 0 && colB < 0; }
    std::vector<TRequestKind> requestKinds() const override { return {TRequestKind::Color}; }

    // The segment colour: the type's, or the creation info's when all three
    // type components are below 0.
    void segmentColor(const TDevice* device, int& cr, int& cg, int& cb) const;

    // The display half a tile right of the device's tile, for a placed
    // device its lit segments in the segment colour times the current
    // colour / 255, then the pins.
    void Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device) override;
};

// What a tone device holds while it exists: its channel and fade level.
class TSoundContainer : public TDeviceObject {
public:
    ~TSoundContainer() override;
    int on = 0;                 // 1 while sounding
    TChannelPtr channel;        // null until the first high input
    float vol = 0.0f;           // fade level, 0 .. 0.5
    const TDraft* sourceDraft = nullptr;   // the type that made it (compared only, never used)
    int hz = 0;                 // the frequency it plays
};

// Generated tones by the decimal text of their frequency.
extern std::map<std::string, TSoundPtr> SoundSampleCache;

class TSoundEmitter : public TFeatureDraft {
public:
    static constexpr int minHz = 1;
    static constexpr int maxHz = 20000;
    static constexpr float fadeIn = 0.025f;     // per step while sounding
    static constexpr float fadeOut = 0.0125f;   // per step after release
    static constexpr float maxVol = 0.5f;

    // hz > 0: the tone frequency; hz < 0: frequency and volume from the
    // creation info. desc is the title.
    static std::shared_ptr<TSoundEmitter> Create(int hz, const std::string& desc);
    void generate(int hz, const std::string& desc);

    int hz = 0;
    TSoundPtr sample;           // this type's tone, made on first use
    std::string desc;

    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    int clickAble() override { return 0; }
    std::string GetName() override { return desc; }
    std::string getID() override { return "$soundemitter" + std::to_string(hz); }
    int useExternalCreationInfo() override { return hz < 0; }
    std::vector<TRequestKind> requestKinds() const override { return {TRequestKind::Sound}; }
    // Stops the device's channel and drops its container.
    int onClose(TDevice* device) override;
    // Silences the channel until the next step.
    int mute(TDevice* device) override;

    // Frequency (clamped to minHz..maxHz) and level (0..1) a device plays.
    void toneOf(const TDevice* device, int& f, float& level) const;
    // The looping tone for a frequency (clamped), from the cache or made and
    // cached: 96000 / f frames (two periods) of unsigned 8-bit mono at 48 kHz.
    // Null when the audio layer cannot load it.
    TSoundPtr _generateSample(int f);
    // The sample bytes of a frequency (clamped).
    static std::vector<uint8_t> sampleBytes(int f);
    // The title drawn beside the speaker: desc, or the manual frequency.
    std::string title(const TDevice* device) const;
    // The container of a device, null when it has none.
    static TSoundContainer* containerOf(const TDevice* device);

    // The speaker (sounding or silent) and the title in black beside it.
    void Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device) override;
};
