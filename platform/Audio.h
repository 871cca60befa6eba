// Audio playback of generated samples on channels. The program makes its
// tones itself (raw 8-bit PCM) and plays them looping on channels whose
// volume, pan and pause state change every simulation step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSound {
public:
    virtual ~TSound() = default;
    int frames = 0;      // sample frames of the source data
    int rate = 0;        // source sample rate in Hz
    bool loop = false;
};
using TSoundPtr = std::shared_ptr<TSound>;

class TChannel {
public:
    virtual ~TChannel() = default;
    virtual void SetVolume(float volume) = 0; // clamped to 0..1
    virtual void SetPan(float pan) = 0;       // -1 left .. 1 right, clamped
    virtual void SetPaused(bool paused) = 0;
    virtual void Stop() = 0;                  // the channel cannot be used again
    virtual bool Playing() const = 0;         // cued or playing and not stopped
};
using TChannelPtr = std::shared_ptr<TChannel>;

class TAudio {
public:
    virtual ~TAudio() = default;
    // A sound from unsigned 8-bit mono PCM at the given rate. Null on failure.
    virtual TSoundPtr LoadSound(const std::vector<uint8_t>& pcm8, int rate, bool loop) = 0;
    // Starts a sound on a new channel, paused (not audible yet). Null when
    // there is no audio device; callers treat that as silence.
    virtual TChannelPtr CueSound(const TSoundPtr& sound) = 0;
    virtual bool Available() const = 0;
};

// The audio backend the program plays through. Until one is set, the SDL
// backend is created on first use (falling back to silence without a device).
TAudio& Audio();
void SetAudio(std::unique_ptr<TAudio> audio);

// The SDL2/SDL2_mixer backend. With no sound device it reports unavailable
// and plays nothing; everything else keeps working.
std::unique_ptr<TAudio> CreateSDLAudio();

// A backend that plays nothing and records every call, for tests.
class TRecordingAudio : public TAudio {
public:
    struct Call {
        std::string what;   // "load", "cue", "volume", "pan", "pause", "resume", "stop"
        int channel = -1;   // channel number in order of cueing, from 0
        float value = 0.0f;
    };
    std::vector<Call> calls;
    TSoundPtr LoadSound(const std::vector<uint8_t>& pcm8, int rate, bool loop) override;
    TChannelPtr CueSound(const TSoundPtr& sound) override;
    bool Available() const override { return true; }
    int channelsCued = 0;
    // The PCM of every loaded sound, in order.
    std::vector<std::vector<uint8_t>> loaded;
};
