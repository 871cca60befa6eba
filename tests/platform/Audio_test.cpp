/*
 * Tests of the audio backends. The SDL backend is run through SDL's disk driver, and the file it
 * writes is read back to measure the tone's frequency and panning. With an unknown driver, the
 * backend must still load sounds but give no channel. The recording backend must log clamped
 * values per channel. SDL_AUDIODRIVER is set before each CreateSDLAudio call and set back to
 * "dummy" afterwards, so later tests do not open a disk or real device.
 */
#include "platform/Audio.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

// Makes unsigned 8-bit samples centred on 127 with amplitude 100, so each value lies in 27..227.
// For 440 Hz at 48000 Hz, 218 frames hold about 1.998 periods, so the loop joins almost
// seamlessly.
std::vector<uint8_t> sine8(int hz, int rate, int frames)
{
    std::vector<uint8_t> pcm(size_t(frames), 0);
    for (int i = 0; i < frames; ++i)
        pcm[size_t(i)] = uint8_t(127.0 + 100.0 * std::sin(2.0 * M_PI * hz * i / rate));
    return pcm;
}

struct Rendered {
    std::vector<int16_t> left, right;
};

long fileSize(const std::string& path)
{
    // Opening at the end makes tellg the file size. A file that does not exist yet gives 0.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? long(in.tellg()) : 0;
}

// Plays a sound through SDL's "disk" driver, which writes the mixed output
// (48 kHz, signed 16-bit stereo) to a file in real time, until at least
// minFrames frames were written (or 10 s passed), and returns them.
Rendered renderThroughDisk(const std::vector<uint8_t>& pcm, float pan, int minFrames)
{
    // The pan is part of the file name, so the two pans write different files; pan -5 writes
    // audio_disk_-50.raw. The old file is removed so that size polling starts from zero.
    std::string file = ScratchFile("audio_disk_" + std::to_string(int(pan * 10)) + ".raw");
    std::remove(file.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    {
        // The backend is destroyed at the end of this block, before the file is read back.
        auto audio = CreateSDLAudio();
        EXPECT_TRUE(audio->Available());
        TSoundPtr sound = audio->LoadSound(pcm, 48000, true);
        TChannelPtr channel = audio->CueSound(sound);
        EXPECT_TRUE(channel);
        if (channel) {
            channel->SetVolume(1.0f);
            channel->SetPan(pan);
            channel->SetPaused(false);
        }
        // Each frame is 4 bytes, two 16-bit channels. For example, 36000 frames wait for 144000
        // bytes, checked every 20 ms for at most 10000 ms.
        for (int waited = 0; waited < 10000 && fileSize(file) < long(minFrames) * 4; waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (channel) channel->Stop();
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Rendered r;
    std::ifstream in(file, std::ios::binary);
    int16_t frame[2];
    // Reads interleaved left/right pairs. A partial frame at the end is dropped.
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) {
        r.left.push_back(frame[0]);
        r.right.push_back(frame[1]);
    }
    return r;
}

double peak(const std::vector<int16_t>& v)
{
    int m = 0;
    // The absolute value is taken as int, so a sample of -32768 does not overflow.
    for (int16_t s : v) m = std::max(m, std::abs(int(s)));
    return m;
}

} // namespace

TEST(Audio, LoopedToneComesOutAtItsFrequency)
{
    // Two periods of 440 Hz in 218 frames, as the tone devices make them.
    Rendered r = renderThroughDisk(sine8(440, 48000, 218), 0.0f, 36000);
    // Skip the silent start (the channel was cued paused) and count rising
    // zero crossings over the audible part.
    size_t first = 0;
    while (first < r.left.size() && std::abs(r.left[first]) < 500) ++first;
    // 24000 frames are 0.5 s at 48 kHz.
    ASSERT_GT(r.left.size(), first + 24000) << "less than 0.5 s of sound was rendered";
    // n is at most one second of audible frames, less 480 frames (10 ms).
    size_t n = std::min<size_t>(r.left.size() - first, 48000) - 480;
    int crossings = 0;
    for (size_t i = first + 1; i < first + n; ++i)
        if (r.left[i - 1] < 0 && r.left[i] >= 0) ++crossings;
    // Crossings per frame times 48000 give hertz. For example, 435 crossings in 47520 frames give
    // about 439.4 Hz.
    double hz = crossings * 48000.0 / double(n);
    EXPECT_NEAR(hz, 440.0, 6.0);
}

TEST(Audio, PanBeyondTheLeftEdgeIsClampedToFullLeft)
{
    // A pan of -5 lies beyond -1. Full left means a loud left channel and a near-silent right one.
    // 9600 frames are 0.2 s.
    Rendered r = renderThroughDisk(sine8(440, 48000, 218), -5.0f, 9600);
    ASSERT_FALSE(r.left.empty());
    EXPECT_GT(peak(r.left), 3000);
    EXPECT_LT(peak(r.right), 200);
}

TEST(Audio, WithoutADeviceEverythingStillWorksSilently)
{
    // The unknown driver leaves the backend unavailable. Loading still gives a sound with its 218
    // frames, while cueing gives no channel.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto audio = CreateSDLAudio();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_FALSE(audio->Available());
    TSoundPtr sound = audio->LoadSound(sine8(440, 48000, 218), 48000, true);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->frames, 218);
    EXPECT_EQ(audio->CueSound(sound), nullptr);
}

TEST(Audio, RecordingBackendRecordsClampedCallsPerChannel)
{
    TRecordingAudio rec;
    TSoundPtr s = rec.LoadSound({1, 2, 3}, 48000, true);
    TChannelPtr a = rec.CueSound(s);
    TChannelPtr b = rec.CueSound(s);
    a->SetVolume(2.0f);
    b->SetPan(-3.0f);
    a->SetPaused(false);
    a->Stop();
    a->Stop();
    EXPECT_FALSE(a->Playing());
    EXPECT_TRUE(b->Playing());
    // The calls are load, cue, cue, volume, pan, unpause and stop, which is seven, so the second
    // Stop is not recorded. Volume 2.0 on channel 0 is kept at 1.0, and pan -3 on channel 1 is
    // kept at -1.
    ASSERT_EQ(rec.calls.size(), 7u);
    EXPECT_EQ(rec.calls[0].what, "load");
    EXPECT_EQ(rec.calls[3].what, "volume");
    EXPECT_EQ(rec.calls[3].channel, 0);
    EXPECT_FLOAT_EQ(rec.calls[3].value, 1.0f);
    EXPECT_EQ(rec.calls[4].what, "pan");
    EXPECT_EQ(rec.calls[4].channel, 1);
    EXPECT_FLOAT_EQ(rec.calls[4].value, -1.0f);
    EXPECT_EQ(rec.calls[6].what, "stop");
    EXPECT_EQ(rec.loaded.size(), 1u);
}
