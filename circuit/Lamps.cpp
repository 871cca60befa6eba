/*
 * Sets up three output devices, a lamp, a segment display and a tone emitter, each shaped by
 * generate and driven each step by Update. Update keeps the device's state in data, or in a
 * TSoundContainer in obj. Negative colour components (any one for the lamp, all three for the
 * display) or a negative frequency mean the value comes from the device's creation info. Generated
 * tone samples are shared by frequency through SoundSampleCache.
 */
#include "circuit/Lamps.h"

#include <algorithm>
#include <cmath>

namespace {
void clearPins(TDraft& t)
{
    t.input_xpos.clear(); t.input_ypos.clear(); t.input_cap.clear();
    t.output_xpos.clear(); t.output_ypos.clear(); t.output_cap.clear();
}

// Four inputs, one in the middle of each side of a 2 x 2 body.
void fourInputs(TDraft& t)
{
    t.width = 2;
    t.Height = 2;
    clearPins(t);
    t.input_xpos = {1, 0, -1, 0};
    t.input_ypos = {0, 1, 0, -1};
    t.input_cap = {"", "", "", ""};
}

bool anyHigh(std::span<const int> in)
{
    return std::any_of(in.begin(), in.end(), [](int v) { return v != 0; });
}

std::string colorID(int r, int g, int b)
{
    return std::to_string(r) + "|" + std::to_string(g) + "|" + std::to_string(b);
}

void colorFromInfo(const TDevice* device, int& r, int& g, int& b)
{
    // A null device reads from an empty string; indexes 0, 1 and 2 give red, green and blue.
    const std::string& info = device ? device->creationInfo : std::string();
    r = CreationInfoInt(info, 0);
    g = CreationInfoInt(info, 1);
    b = CreationInfoInt(info, 2);
}
} // namespace

// ---------------------------------------------------------------- TLed

std::shared_ptr<TLed> TLed::Create(int r, int g, int b)
{
    auto t = std::make_shared<TLed>();
    t->generate(r, g, b);
    return t;
}

void TLed::generate(int r_, int g_, int b_)
{
    r = r_;
    g = g_;
    b = b_;
    fourInputs(*this);
    turnable = 1;
    lastCreationInfo = "255,255,255";
    stepSkip = skipSettled;
}

std::string TLed::getID() { return "$led" + colorID(r, g, b); }

int TLed::Update(std::span<const int> in, std::span<int>, TDevice* device)
{
    // A lit lamp goes dark one step at a time; a file may hold any word, so
    // the step down starts only from a positive one.
    if (anyHigh(in))
        device->data = 1;
    else
        device->data = device->data > 0 ? device->data - 1 : 0;
    return 0;
}

void TLed::lampColor(const TDevice* device, int& cr, int& cg, int& cb) const
{
    // One negative component takes the whole colour from creation info.
    if (r < 0 || g < 0 || b < 0) {
        colorFromInfo(device, cr, cg, cb);
    } else {
        cr = r;
        cg = g;
        cb = b;
    }
}

// ---------------------------------------------------------------- TDigital

std::shared_ptr<TDigital> TDigital::Create(int analog, int r, int g, int b)
{
    auto t = std::make_shared<TDigital>();
    t->generate(analog, r, g, b);
    return t;
}

void TDigital::generate(int analog_, int r, int g, int b)
{
    analog = analog_;
    colR = r;
    colG = g;
    colB = b;
    width = 5;
    Height = 8;
    clearPins(*this);
    // Seven inputs, one per segment, for analog; four for a hex digit. They sit at x -3 with y
    // from -3 upward, e.g. -3..3 for seven.
    const int n = analog ? 7 : 4;
    for (int i = 0; i < n; ++i) {
        input_xpos.push_back(-3);
        input_ypos.push_back(i - 3);
        input_cap.push_back("");
    }
    lastCreationInfo = "255,255,255";
    stepSkip = skipSettled;
}

std::string TDigital::getID() { return "$digital" + std::to_string(analog) + colorID(colR, colG, colB); }

int TDigital::Update(std::span<const int> in, std::span<int>, TDevice* device)
{
    // Missing inputs read as 0.
    auto bit = [&](size_t i) { return i < in.size() && in[i] != 0 ? 1 : 0; };
    int mask = 0;
    if (analog) {
        // Input i drives mask bit i directly; e.g. inputs 1, 0, 1 give 5.
        for (size_t i = 0; i < 7; ++i) mask |= bit(i) << i;
    } else {
        // Input 0 is the low bit; e.g. inputs 1, 1, 0, 1 give 11, which picks its mask from
        // hexMasks.
        const int v = bit(0) | bit(1) << 1 | bit(2) << 2 | bit(3) << 3;
        mask = hexMasks[v];
    }
    device->data = mask;
    return 0;
}

void TDigital::segmentColor(const TDevice* device, int& cr, int& cg, int& cb) const
{
    // Only when all three are negative.
    if (colR < 0 && colG < 0 && colB < 0) {
        colorFromInfo(device, cr, cg, cb);
    } else {
        cr = colR;
        cg = colG;
        cb = colB;
    }
}

// ---------------------------------------------------------------- TSoundEmitter

std::map<std::string, TSoundPtr> SoundSampleCache;

TSoundContainer::~TSoundContainer()
{
    if (channel) channel->Stop();
}

std::shared_ptr<TSoundEmitter> TSoundEmitter::Create(int hz, const std::string& desc)
{
    auto t = std::make_shared<TSoundEmitter>();
    t->generate(hz, desc);
    return t;
}

void TSoundEmitter::generate(int hz_, const std::string& desc_)
{
    hz = hz_;
    desc = desc_;
    sample.reset();
    fourInputs(*this);
    invisibleOutput = 1;
    lastCreationInfo = "440,100";
}

void TSoundEmitter::toneOf(const TDevice* device, int& f, float& level) const
{
    if (hz < 0) {
        const std::string& info = device ? device->creationInfo : std::string();
        f = CreationInfoInt(info, 0);
        // The second value is a percentage clamped to 0..100; e.g. 250 gives 1.0.
        level = float(std::clamp(CreationInfoInt(info, 1), 0, 100)) / 100.0f;
    } else {
        f = hz;
        level = 1.0f;
    }
    // Above 48 kHz a sample would have one frame or none; far below hearing
    // anyway. 1 Hz stays possible (the manual tone's lower bound).
    f = std::clamp(f, minHz, maxHz);
}

TSoundContainer* TSoundEmitter::containerOf(const TDevice* device)
{
    return device ? dynamic_cast<TSoundContainer*>(device->obj.get()) : nullptr;
}

int TSoundEmitter::Update(std::span<const int> in, std::span<int>, TDevice* device)
{
    int f;
    float level;
    toneOf(device, f, level);

    auto* c = containerOf(device);
    // A container left by another draft or frequency is stopped and replaced, so a changed tone
    // restarts its sound.
    if (c && (c->sourceDraft != this || c->hz != f)) {
        if (c->channel) c->channel->Stop();
        c->channel.reset();
        c = nullptr;
    }
    if (!c) {
        auto made = std::make_shared<TSoundContainer>();
        made->sourceDraft = this;
        made->hz = f;
        c = made.get();
        device->obj = std::move(made);
    }

    float pan = device->currentPan, panY = device->currentPanY;
    if (!std::isfinite(pan)) pan = 0;
    if (!std::isfinite(panY)) panY = 0;
    // Volume falls with the product of the pans; e.g. pan 0.5 and panY -2 halve it.
    const float volume = level / (std::fabs(pan * panY) + 1.0f);

    if (anyHigh(in)) {
        if (!c->channel) {
            // A fixed-frequency draft reuses its stored sample. A creation-info tone always
            // fetches the sample for f, because f may differ per device.
            TSoundPtr s = (sample && hz >= 0) ? sample : _generateSample(f);
            if (s) c->channel = Audio().CueSound(s);
            // A new channel starts silent and rises by fadeIn each high step, up to maxVol.
            c->vol = 0.0f;
        }
        if (c->channel) {
            c->channel->SetVolume(volume * c->vol);
            c->channel->SetPan(std::clamp(pan, -1.0f, 1.0f));
            c->channel->SetPaused(false);
        }
        c->on = 1;
        c->vol = std::min(c->vol + fadeIn, maxVol);
    } else if (c->channel) {
        c->on = 0;
        c->vol -= fadeOut;
        // The level moves in whole fade steps; what float rounding leaves
        // below half a step is silence.
        if (c->vol < fadeOut / 2) c->vol = 0.0f;
        c->channel->SetVolume(volume * c->vol);
    }
    return 0;
}

int TSoundEmitter::onClose(TDevice* device)
{
    if (auto* c = containerOf(device)) {
        if (c->channel) c->channel->Stop();
        c->channel.reset();
    }
    // The container is dropped even when it held no channel.
    if (device) device->obj.reset();
    return 1;
}

int TSoundEmitter::mute(TDevice* device)
{
    if (auto* c = containerOf(device))
        if (c->channel) c->channel->SetVolume(0.0f);
    return 1;
}

std::vector<uint8_t> TSoundEmitter::sampleBytes(int f)
{
    f = std::clamp(f, minHz, maxHz);
    constexpr double degree = M_PI / 180.0;
    // Angles advance f * 360 / 48000 degrees per frame, so 96000 / f frames hold one cycle of the
    // half-frequency term; e.g. 440 Hz gives 218 frames.
    const int64_t frames = 96000 / f;
    std::vector<uint8_t> pcm(size_t(frames), 0);
    for (int64_t i = 0; i < frames; ++i) {
        const int64_t a1 = (int64_t(f) * 360 * i) / 48000;
        const int64_t a2 = (int64_t(f) * 720 * i) / 48000 - 20;
        const int64_t a3 = (int64_t(f) * 180 * i) / 48000 + 20;
        // The three amplitudes sum to at most 120, so samples stay within 7..247 around 127.
        const double wave = 60.0 * std::sin(double(a1) * degree) + 30.0 * std::sin(double(a2) * degree) +
                            30.0 * std::sin(double(a3) * degree);
        // Whole degrees make exact sums (127 at frame 0) that rounding could
        // put just below the integer; the nudge keeps them on it.
        pcm[size_t(i)] = uint8_t(std::clamp(std::floor(127.0 + wave + 1e-9), 0.0, 255.0));
    }
    return pcm;
}

TSoundPtr TSoundEmitter::_generateSample(int f)
{
    f = std::clamp(f, minHz, maxHz);
    // The key is the clamped frequency as text; a cached null entry is generated again.
    const std::string key = std::to_string(f);
    auto it = SoundSampleCache.find(key);
    if (it != SoundSampleCache.end() && it->second) {
        sample = it->second;
        return sample;
    }
    TSoundPtr s = Audio().LoadSound(sampleBytes(f), 48000, true);
    if (!s) return nullptr;
    sample = s;
    SoundSampleCache[key] = s;
    return s;
}

std::string TSoundEmitter::title(const TDevice* device) const
{
    // A creation-info tone is titled by its frequency number.
    if (hz < 0) return std::to_string(CreationInfoInt(device ? device->creationInfo : std::string(), 0));
    return desc;
}
