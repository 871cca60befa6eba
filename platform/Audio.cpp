/*
 * Holds the program's one audio backend in a function-local static. Audio() creates the SDL
 * backend on first use, and SetAudio replaces or clears it, so a test installs a TRecordingAudio
 * before the first call. The recording backend appends a Call for each load, cue and channel
 * setting. Each cued channel keeps a raw pointer to its backend and its cue number, so it must not
 * outlive that backend.
 */
#include "platform/Audio.h"

#include <algorithm>

namespace {
std::unique_ptr<TAudio>& current()
{
    static std::unique_ptr<TAudio> audio;
    return audio;
}

class TRecordedSound : public TSound {};

class TRecordedChannel : public TChannel {
public:
    TRecordedChannel(TRecordingAudio* owner, int number) : owner_(owner), number_(number) {}
    void SetVolume(float v) override { record("volume", std::clamp(v, 0.0f, 1.0f)); }
    void SetPan(float p) override { record("pan", std::clamp(p, -1.0f, 1.0f)); }
    void SetPaused(bool paused) override { record(paused ? "pause" : "resume", 0.0f); }
    void Stop() override
    {
        // A second Stop records nothing, so each channel gets at most one "stop" entry, and
        // Playing turns false after the first.
        if (stopped_) return;
        stopped_ = true;
        record("stop", 0.0f);
    }
    bool Playing() const override { return !stopped_; }

private:
    void record(const char* what, float value) { owner_->calls.push_back({what, number_, value}); }
    TRecordingAudio* owner_;
    int number_;
    bool stopped_ = false;
};
} // namespace

TAudio& Audio()
{
    auto& a = current();
    if (!a) a = CreateSDLAudio();
    return *a;
}

void SetAudio(std::unique_ptr<TAudio> audio) { current() = std::move(audio); }

TSoundPtr TRecordingAudio::LoadSound(const std::vector<uint8_t>& pcm8, int rate, bool loop)
{
    if (pcm8.empty() || rate <= 0) return nullptr;
    auto s = std::make_shared<TRecordedSound>();
    s->frames = int(pcm8.size());
    s->rate = rate;
    s->loop = loop;
    loaded.push_back(pcm8);
    calls.push_back({"load", -1, float(pcm8.size())});
    return s;
}

TChannelPtr TRecordingAudio::CueSound(const TSoundPtr& sound)
{
    if (!sound) return nullptr;
    int n = channelsCued++;
    calls.push_back({"cue", n, 0.0f});
    return std::make_shared<TRecordedChannel>(this, n);
}
