/*
 * Makes the demo's movie and menu music from formulas and delivers them in two ways: the movie
 * joins the archive list, the music goes to disk under the given folder. The movie comes first,
 * its sound computed as one block and its frames painted through a callback, and a failure there
 * ends the work before any music is made.
 */
#include "tools/dcmkdata/DemoIntro.h"

#include "tools/fixtures/AviWriter.h"
#include "tools/fixtures/OggWriter.h"
#include "tools/fixtures/TempDir.h"

#include <cmath>
#include <cstdint>
#include <filesystem>

namespace {

constexpr float kTwoPi = 6.2831853f;

// A bright band sweeping down over a dark blue gradient, with a white bar
// growing along the bottom as the movie runs.
void IntroPicture(const fixtures::AviSpec& spec, int32_t frame, std::vector<uint32_t>& pixels)
{
    // t stops short of 1: in the last of 30 frames it is 29/30, so the band centres on row 232 of
    // 240 and the bar is 309 of 320 pixels wide.
    const float t = static_cast<float>(frame) / static_cast<float>(spec.frames);
    const int32_t band = static_cast<int32_t>(t * static_cast<float>(spec.height));
    for (int32_t y = 0; y < spec.height; ++y) {
        for (int32_t x = 0; x < spec.width; ++x) {
            uint32_t blue = static_cast<uint32_t>(80 + 175 * y / spec.height);
            uint32_t red = static_cast<uint32_t>(40 * x / spec.width);
            uint32_t green = 0;
            if (std::abs(y - band) < 12)
                red = green = 220;
            if (y >= spec.height - 16 && x < static_cast<int32_t>(t * static_cast<float>(spec.width)))
                red = green = blue = 255;
            pixels[static_cast<size_t>(y) * spec.width + x] = 0xFF000000u | (red << 16) | (green << 8) | blue;
        }
    }
}

// A rising sweep under a soft drone, fading out at the end.
std::vector<int16_t> IntroSound(int32_t rate, float seconds)
{
    const int32_t count = static_cast<int32_t>(static_cast<float>(rate) * seconds);
    std::vector<int16_t> samples(static_cast<size_t>(count));
    float phase = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        // Summing the phase sample by sample makes the pitch climb evenly from 200 to 500 Hz;
        // sin(2 pi f t) with the changing f would end near 800 Hz.
        phase += kTwoPi * (200.0f + 300.0f * t / seconds) / static_cast<float>(rate);
        // Full level until the last quarter second, then a straight line down to zero.
        const float fade = std::min(1.0f, (seconds - t) * 4.0f);
        const float v = 0.5f * std::sin(phase) + 0.2f * std::sin(kTwoPi * 110.0f * t);
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(20000.0f * fade * v);
    }
    return samples;
}

// Eight bars of a slow arpeggio over A minor and F major, looped by the menu.
std::vector<int16_t> MenuMusic(int32_t rate)
{
    const float chords[2][3] = {{220.0f, 261.6f, 329.6f}, {174.6f, 220.0f, 261.6f}};
    const float step = 0.25f;
    std::vector<int16_t> samples;
    for (int32_t bar = 0; bar < 8; ++bar) {
        const float* chord = chords[bar % 2];
        for (int32_t beat = 0; beat < 4; ++beat) {
            // Beat 3 wraps back to the root and doubles it, so the first bar plays 220, 261.6,
            // 329.6 and 440 Hz.
            const float f = chord[beat % 3] * (beat == 3 ? 2.0f : 1.0f);
            const int32_t n = static_cast<int32_t>(step * static_cast<float>(rate));
            for (int32_t i = 0; i < n; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(rate);
                const float decay = std::exp(-t * 6.0f);
                const float v = std::sin(kTwoPi * f * t) * decay + 0.15f * std::sin(kTwoPi * chord[0] * 0.5f * t);
                samples.push_back(static_cast<int16_t>(14000.0f * v));
            }
        }
    }
    return samples;
}

} // namespace

bool dcWriteDemoIntro(const std::string& folder, std::vector<fixtures::ZipMember>& members)
{
    fixtures::AviSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.framesPerSecond = 15;
    // 30 frames at 15 per second match the 2.0 seconds passed to IntroSound, so change them
    // together.
    spec.frames = 30;
    spec.sampleRate = 22050;
    spec.channels = 1;
    const std::string avi = fixtures::MakeAvi(
        spec, [&](int32_t frame, std::vector<uint32_t>& pixels) { IntroPicture(spec, frame, pixels); },
        IntroSound(spec.sampleRate, 2.0f));
    if (avi.empty())
        return false;
    // Stored: the pictures are compressed already.
    members.push_back({"Intro.AVI", avi, false});
    const std::string music = fixtures::MakeOgg(MenuMusic(22050), 1, 22050, 0.3f);
    // With ec, create_directories reports failure without throwing; a folder that could not be
    // made has to show in the write's result below. By then the movie is already in members, even
    // if this returns false.
    std::error_code ec;
    std::filesystem::create_directories(folder + "/Audio", ec);
    return !music.empty() && fixtures::WriteWholeFile(folder + "/Audio/Intro.OGG", music);
}
