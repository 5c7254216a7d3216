// Shared helpers of the GUI tests: the engine as a menu needs it (the demo
// data mounted, the real input device fed by injected platform events, an
// audio device that writes down what it plays and, for the drawing tests, a
// headless 800 x 600 video device), driven frame by frame on a hand clock;
// and bound objects that count and record what the controls tell them.
#pragma once

#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/gui/dcGUIBound.h"
#include "engine/gui/dcGUIScreen.h"
#include "engine/gui/dcGUIKeyBinding.h"
#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcDI8Input.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/dcFont.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/DS8Audio.h"
#include "os/osInput.h"
#include "os/osSound.h"
#include "tests/DemoDataCache.h"
#include "tools/fixtures/HandClock.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace guitest {

inline dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }
inline std::string Str(const dcString& s) { return std::string(s.c_str(), static_cast<size_t>(s.Length())); }

// Never started, so it makes real but silent voices; every sound played once
// is written down by its file name, upper-cased, without its folder.
class RecordingAudio : public DS8Audio {
public:
    RecordingAudio() : DS8Audio(new osManualSoundOutput) {}

    void QueueSound(dcSoundRequest& request, float volume, dcSoundHandle*) override
    {
        std::string name = request.fileName.c_str();
        name = name.substr(name.find_last_of("\\/") + 1);
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        played.push_back(name);
        volumes.push_back(volume);
    }

    // The rates the options asked for, in kHz.
    void SetSampleRate(int32_t kiloHertz) override { sampleRates.push_back(kiloHertz); }

    int Count(const std::string& name) const { return static_cast<int>(std::count(played.begin(), played.end(), name)); }

    std::vector<std::string> played;
    std::vector<float> volumes;
    std::vector<int32_t> sampleRates;
};

class CountingCommand : public dcGUICommand {
public:
    void Execute() override { ++runs; }
    int runs = 0;
};

// Writes down every value it is told; `correct` may change it in place.
template <typename T>
class RecordingValue : public dcGUIValueOf<T> {
public:
    explicit RecordingValue(T initial) : dcGUIValueOf<T>(initial) {}
    void Set(T* v) override
    {
        if (correct)
            correct(v);
        told.push_back(*v);
    }
    std::vector<T> told;
    void (*correct)(T*) = nullptr;
};

// A binding that writes down every pair it is told.
class RecordingBinding : public dcKeyBinding {
public:
    void Set(const dcKeyPair* pair) override { told.push_back({pair->code1, pair->code2}); }
    std::vector<std::pair<dcInputCode, dcInputCode>> told;
};

// Stands in for "no screen" at the end of a test, so the engine's stack can
// be emptied while the test's screens still live.
class IdleMLP : public MLP {};

class GuiTest : public ::testing::Test {
protected:
    explicit GuiTest(bool withVideo = false) : m_withVideo(withVideo) {}

    void SetUp() override
    {
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        engine = dcGetEngine();
        engine->Init(1);
        engine->SetClock(&clock);
        BeforeInput();
        input.reset(dcCreateInputDevice());
        input->Init(nullptr, false);
        audio = new RecordingAudio;
        if (m_withVideo) {
            video = static_cast<D3D9Video*>(dcCreateVideo());
            video->Init(nullptr, {800, 600});
        }
        engine->Start(video, audio, input.get(), S("English"));
        engine->SetFont(dcCreateFontOn(video, dcGlyphsAll, S("Arial"), 14, true, 0.0f));
        engine->Begin();
        dcGUIKeyBinding::SetColumn(0);
        if (video && !video->Gpu())
            GTEST_SKIP() << "no headless GL device";
    }

    void TearDown() override
    {
        if (!engine)
            return;
        // Empty the stack (every screen there hears its OnPop) before the
        // screens go, and the screens before the devices they drew with.
        m_idle.transition = 1.0f;
        engine->SetMLP(&m_idle, false);
        Frame(10);
        screens.clear();
        engine->SetMLP(nullptr, false);
        dcGUIReleaseSharedTextures();
        engine->Shutdown();
        input.reset();
        engine = nullptr;
    }

    // Makes what must exist before the input device enumerates controllers.
    virtual void BeforeInput() {}

    // One engine frame of `ms` milliseconds.
    void Frame(uint32_t ms = 20)
    {
        clock.ms += ms;
        engine->Tick();
    }
    void Key(const char* name, bool down) { ASSERT_TRUE(osInjectKey(name, down)) << name; }
    void Tap(const char* name)
    {
        Key(name, true);
        Key(name, false);
    }
    // SDL's numbers: 1 left, 2 middle, 3 right.
    void Button(int32_t sdlButton, bool down) { ASSERT_TRUE(osInjectMouseButton(sdlButton, down)); }
    void Click(int32_t sdlButton = 1)
    {
        Button(sdlButton, true);
        Button(sdlButton, false);
    }
    // Puts the cursor there with a small motion, so the screen sees it move.
    void Point(int32_t x, int32_t y)
    {
        input->SetCursor({x, y});
        ASSERT_TRUE(osInjectMouseMotion(1, 0, 0, 0));
    }

    // The screen lives until the end of the test.
    template <typename T>
    T* Keep(T* screen)
    {
        screens.emplace_back(screen);
        return screen;
    }
    // Makes the screen the active MLP, entered and fully faded in.
    void Show(dcGUIScreen* screen)
    {
        engine->SetMLP(screen, true);
        screen->transition = 1.0f;
    }
    int Played(const std::string& name) const { return audio->Count(name); }

    fixtures::WorkDir dir;
    fixtures::HandClock clock;
    dcEngine* engine = nullptr;
    std::unique_ptr<dcDI8Input> input;
    RecordingAudio* audio = nullptr; // the engine's
    D3D9Video* video = nullptr;      // the engine's
    std::vector<std::unique_ptr<dcGUIScreen>> screens;

private:
    bool m_withVideo;
    IdleMLP m_idle;
};

} // namespace guitest
