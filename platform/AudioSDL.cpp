// SDL2_mixer backend of the audio layer.
#include "platform/Audio.h"
#include "platform/DebugLog.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>

namespace {

class TSDLAudio;

// Owns the mixer chunk and frees it when the last pointer goes; the chunk stays null when the
// device is closed or the load failed, and CueSound then returns null.
class TSDLSound : public TSound {
public:
    ~TSDLSound() override
    {
        if (chunk) Mix_FreeChunk(chunk);
    }
    Mix_Chunk* chunk = nullptr;
};

// Holds the mixer channel number, or -1 once stopped, and a pointer to the sound so its chunk is
// not freed while the channel plays it. The destructor stops the channel, so dropping the last
// pointer frees the mixer slot.
class TSDLChannel : public TChannel {
public:
    TSDLChannel(int channel, std::shared_ptr<TSDLSound> sound) : channel_(channel), sound_(std::move(sound)) {}
    ~TSDLChannel() override { Stop(); }

    void SetVolume(float v) override
    {
        // The volume scales to the mixer's 0..MIX_MAX_VOLUME (128) range with rounding: 0.5 gives
        // 64.5, stored as 64.
        if (channel_ >= 0) Mix_Volume(channel_, int(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
    }
    void SetPan(float p) override
    {
        if (channel_ < 0) return;
        // Each side is full until the pan moves away from it: pan 0 gives 255/255, pan 1 gives
        // left 1 and right 255, and pan -0.5 gives left 255 and right 128. The +1 keeps a side
        // from reaching 0.
        float pan = std::clamp(p, -1.0f, 1.0f);
        // Equal loudness in the middle, full on one side at the ends.
        int left = int(254 * std::min(1.0f, 1.0f - pan)) + 1;
        int right = int(254 * std::min(1.0f, 1.0f + pan)) + 1;
        Mix_SetPanning(channel_, Uint8(std::min(left, 255)), Uint8(std::min(right, 255)));
    }
    void SetPaused(bool paused) override
    {
        if (channel_ < 0) return;
        if (paused)
            Mix_Pause(channel_);
        else
            Mix_Resume(channel_);
    }
    // Halting alone leaves the panning effect registered on the mixer channel, so the effects are
    // removed before the slot is given back for reuse.
    void Stop() override
    {
        if (channel_ < 0) return;
        Mix_HaltChannel(channel_);
        Mix_UnregisterAllEffects(channel_);
        Release(channel_);
        channel_ = -1;
        sound_.reset();
    }
    bool Playing() const override { return channel_ >= 0; }

    static void Release(int channel);

private:
    int channel_;
    std::shared_ptr<TSDLSound> sound_;
};

// The table of mixer channel slots, shared by the backend and every channel; index i is mixer
// channel i, and true means a TSDLChannel holds it.
std::vector<bool>& channelsInUse()
{
    static std::vector<bool> used;
    return used;
}

// An index outside the table is ignored, so a channel released after the table shrank or was reset
// leaves it unchanged.
void TSDLChannel::Release(int channel)
{
    auto& used = channelsInUse();
    if (channel >= 0 && size_t(channel) < used.size()) used[size_t(channel)] = false;
}

class TSDLAudio : public TAudio {
public:
    // Either failure leaves open_ false; loads then return sounds without chunks and cues return
    // null, so the program runs silently.
    TSDLAudio()
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            DebugLog(std::string("Audio is not available: ") + SDL_GetError());
            return;
        }
        if (Mix_OpenAudio(48000, AUDIO_S16SYS, 2, 1024) != 0) {
            DebugLog(std::string("Audio is not available: ") + Mix_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        // The slot table is sized to match the 32 mixer channels; freeChannel grows both together.
        Mix_AllocateChannels(32);
        channelsInUse().assign(32, false);
        open_ = true;
    }
    // Nothing was opened when construction failed, so there is nothing to close.
    ~TSDLAudio() override
    {
        if (!open_) return;
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Empty data or a rate of 0 or below gives null. Any other input gives a sound whose frame
    // count is its byte count, since each sample is one byte.
    TSoundPtr LoadSound(const std::vector<uint8_t>& pcm8, int rate, bool loop) override
    {
        if (pcm8.empty() || rate <= 0) return nullptr;
        auto sound = std::make_shared<TSDLSound>();
        sound->frames = int(pcm8.size());
        sound->rate = rate;
        sound->loop = loop;
        if (!open_) return sound; // silent stand-in
        // Hand the mixer a small WAV image; it converts to the device format.
        std::vector<uint8_t> wav = makeWav(pcm8, rate);
        // The WAV image is a local vector, so the whole load must finish before this function
        // returns; the 1 hands the RWops to the mixer to close.
        SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), int(wav.size()));
        sound->chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!sound->chunk) DebugLog(std::string("Can't load sound: ") + Mix_GetError());
        return sound;
    }

    // A channel starts at volume 0 and is paused straight after it starts playing, so nothing is
    // heard until the caller sets a volume and resumes it. A looping sound repeats without end
    // (-1).
    TChannelPtr CueSound(const TSoundPtr& s) override
    {
        auto sound = std::dynamic_pointer_cast<TSDLSound>(s);
        if (!open_ || !sound || !sound->chunk) return nullptr;
        int channel = freeChannel();
        if (channel < 0) return nullptr;
        Mix_Volume(channel, 0);
        if (Mix_PlayChannel(channel, sound->chunk, sound->loop ? -1 : 0) < 0) {
            // Playback failed, so the slot claimed by freeChannel is given back at once.
            TSDLChannel::Release(channel);
            return nullptr;
        }
        Mix_Pause(channel);
        return std::make_shared<TSDLChannel>(channel, sound);
    }

    bool Available() const override { return open_; }

private:
    // Takes the lowest free slot. When all are taken, the mixer and the table double together, and
    // the first new slot is returned: 32 full slots grow to 64 and give 32. At 1024 slots a full
    // table gives -1.
    int freeChannel()
    {
        auto& used = channelsInUse();
        for (size_t i = 0; i < used.size(); ++i)
            if (!used[i]) {
                used[i] = true;
                return int(i);
            }
        if (used.size() >= 1024) return -1;
        size_t n = used.size();
        Mix_AllocateChannels(int(n * 2));
        used.resize(n * 2, false);
        used[n] = true;
        return int(n);
    }

    // Writes the value little endian, lowest byte first, as the WAV format needs; put16 does the
    // same for two bytes.
    static void put32(std::vector<uint8_t>& v, uint32_t x)
    {
        for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
    }
    static void put16(std::vector<uint8_t>& v, uint16_t x)
    {
        v.push_back(uint8_t(x));
        v.push_back(uint8_t(x >> 8));
    }
    // Builds a 44-byte header and then the samples: for 1000 bytes the RIFF size is 36 + 1000 =
    // 1036 and the image is 1044 bytes. Mono 8-bit makes the byte rate equal the sample rate and
    // the block align 1.
    static std::vector<uint8_t> makeWav(const std::vector<uint8_t>& pcm8, int rate)
    {
        std::vector<uint8_t> v;
        auto tag = [&](const char* t) { v.insert(v.end(), t, t + 4); };
        tag("RIFF");
        put32(v, uint32_t(36 + pcm8.size()));
        tag("WAVE");
        tag("fmt ");
        put32(v, 16);
        put16(v, 1);              // PCM
        put16(v, 1);              // mono
        put32(v, uint32_t(rate));
        put32(v, uint32_t(rate)); // bytes per second
        put16(v, 1);              // block align
        put16(v, 8);              // bits per sample
        tag("data");
        put32(v, uint32_t(pcm8.size()));
        v.insert(v.end(), pcm8.begin(), pcm8.end());
        return v;
    }

    bool open_ = false;
};

} // namespace

std::unique_ptr<TAudio> CreateSDLAudio() { return std::make_unique<TSDLAudio>(); }
