// The one engine object: itself an MLP named "dcEngine" holding the built-in
// console commands. It owns the devices, the window, the graphical console
// and the font, keeps the frame time every other part reads, the active MLP
// and the stack under it, and the language tables. The main loop calls Tick.
#pragma once

#include "engine/core/MLP.h"
#include "engine/core/dcStringArray.h"
#include "engine/core/dcTimer.h"
#include "engine/files/dcLanguage.h"
#include "engine/sound/dcVolumeGroup.h"

#include <cstdint>
#include <memory>
#include <vector>

class Video;
class dcAudioDevice;
class dcFont;
class dcGUIConsole;
class dcInputDevice;
class dcSpriteBatch;
class dcWindow;
class dcConsole;
class osClock;

class dcEngine : public MLP, public MLPKeeper {
public:
    enum Flags : uint32_t {
        Running = 1u << 0,
        StackEnabled = 1u << 1,
        ShowFps = 1u << 2,
        ShowPoly = 1u << 3,
        ShowVertex = 1u << 4,
        ShowRenderCall = 1u << 5,
        ShowShaderVar = 1u << 6,
        ShowShaderVarIgnore = 1u << 7,
        ShowTexSwitch = 1u << 8,
    };

    dcEngine();
    ~dcEngine() override;

    // Lists and selects the language tables, resets the timing, gives the
    // resource factories their folders and the sound factory its loaders,
    // sets the warning level and installs the window's message handlers.
    void Init(int32_t warningLevel);
    // Takes the devices, selects the language by name, attaches the graphical
    // console and the log file and registers the built-in commands.
    void Start(Video* video, dcAudioDevice* audio, dcInputDevice* input, const dcString& language);
    // Makes the sprite and text batcher and resets the frame timer.
    void Begin();
    // The next frame's time counts from now: a switch between menus and game
    // (or a long load) is not taken as one long frame.
    void ResetFrameTimer() { m_timer.Reset(); }
    // One frame.
    void Tick();
    // The input step; code called from here reads `stepTime` as the frame time.
    void ProcessInput(float stepTime);

    void SetMLP(MLP* mlp, bool callEnter);
    void PushMLP(MLP* mlp, bool fadeIn);
    void SwitchMLP(MLP* mlp, bool callEnter);
    // An MLP deleted while active or stacked (its owner went first, as a
    // screen may in mid-fade) is no longer one: its place holds null.
    void OnMLPDeleted(const MLP* mlp) override;

    void SelectLanguage(int32_t index);
    // Selects the table whose file name, without folder and extension, is
    // the name (letter case ignored); false when there is none.
    bool SelectLanguageByName(const dcString& name);
    // The text of a key in the current language (never null).
    const dcString* GetText(int32_t key);
    // The text of a key that the language supplies; null when it has none.
    const dcString* FindText(int32_t key);

    // Detaches the graphical console and deletes, in order, the console, the
    // font, the sprite batcher, the audio device, the video device and the
    // window. The input device stays with whoever made it. The program's
    // engine (dcGetEngine's) then deletes itself: do not use it afterwards.
    void Shutdown();

    // Writes a screenshot "Shot%s%d.TGA" with the first free number.
    bool TakeScreenshot();

    float GetFrameTime() const { return m_frameTime; }
    float GetRawDelta() const { return m_rawDelta; }
    int32_t GetFrameCount() const { return m_frameCount; }
    float GetTimeScale() const { return m_timeScale; }
    // The number of recent frame deltas averaged into the frame time (1..10).
    int32_t GetAveraging() const { return m_averaging; }
    void SetAveraging(int32_t n);
    bool IsRunning() const { return (m_flags & Running) != 0; }
    void Stop() { m_flags &= ~static_cast<uint32_t>(Running); }
    uint32_t GetEngineFlags() const { return m_flags; }
    float GetFps() const { return m_fps; }

    MLP* GetActiveMLP() const { return m_active; }
    MLP* GetPreviousMLP() const { return m_previous; }
    const std::vector<MLP*>& GetStack() const { return m_stack; }

    Video* GetVideo() const { return m_video; }
    dcSpriteBatch* GetSpriteBatch() const { return m_sprites; }
    dcInputDevice* GetInput() const { return m_input; }
    dcAudioDevice* GetAudio() const { return m_audio; }
    dcWindow* GetWindow() const { return m_window; }
    void SetWindow(dcWindow* window) { m_window = window; }
    dcGUIConsole* GetConsole() const { return m_console; }
    dcFont* GetFont() const { return m_font; }
    void SetFont(dcFont* font) { m_font = font; }
    dcVolumeGroup& GetVolumeGroup() { return m_volumeGroup; }
    dcLanguage* GetLanguage() const { return m_language.get(); }
    const dcStringArray& GetLanguagePaths() const { return m_languagePaths; }
    // Viewport size in pixels (0 without a video device).
    int32_t ViewportWidth() const;
    int32_t ViewportHeight() const;

    // Replaces the frame timer's clock (tests drive time by hand).
    void SetClock(osClock* clock);
    // Replaces the tick's sleeps (tests count them); null restores dcSleep.
    using SleepFunction = void (*)(float seconds);
    void SetSleep(SleepFunction sleep) { m_sleep = sleep ? sleep : dcSleep; }
    // Whether a frame sleeps 50 ms while the window is not in front, which
    // spares a desktop's other programs. Init turns it off when the
    // environment sets DC_NO_BACKGROUND_SLEEP (to anything but "" or "0"):
    // a virtual display never gives the window the focus, and benchmarks and
    // tests there would measure or wait on the sleeps.
    bool SleepsInBackground() const { return m_backgroundSleep; }

    // Adds the built-in commands to the engine's own map (once; Start does it).
    void RegisterCommands();

    // Runs the console lines typed this frame (the tick's last step).
    void ExecuteQueuedLines();
    // Offers one typed line to the MLPs, the engine and the console.
    void ExecuteLine(const dcString& line);

private:
    void MeasureFrame();
    void RenderMLPs();
    void DrawOverlays();
    void PopStack();

    // Frame deltas.
    float m_deltas[10] = {};
    int32_t m_deltaIndex = 0;
    int32_t m_averaging = 1;
    uint32_t m_flags = 0;
    float m_fpsTime = 0.0f; // unscaled seconds since the last FPS value
    int32_t m_fpsFrames = 0;
    float m_fps = 0.0f;
    std::vector<MLP*> m_stack; // bottom first
    MLP* m_previous = nullptr;
    MLP* m_active = nullptr;
    Video* m_video = nullptr;
    dcSpriteBatch* m_sprites = nullptr;
    dcInputDevice* m_input = nullptr;
    dcAudioDevice* m_audio = nullptr;
    dcWindow* m_window = nullptr;
    dcGUIConsole* m_console = nullptr;
    // The log file's output ("Console.RTF"), which goes at shutdown.
    dcConsole* m_logFile = nullptr;
    dcFont* m_font = nullptr;
    float m_rawDelta = 0.0f;
    float m_frameTime = 0.0f;
    int32_t m_frameCount = 0;
    dcTimer m_timer;
    SleepFunction m_sleep = dcSleep;
    bool m_backgroundSleep = true;
    float m_timeScale = 1.0f;
    dcVolumeGroup m_volumeGroup;
    dcLanguageMap m_keys;
    dcStringArray m_languagePaths;
    std::unique_ptr<dcLanguage> m_language;
    // What the language loads logged before the log had its outputs; Start
    // gives it to them.
    std::vector<dcString> m_heldLines;
    std::vector<std::unique_ptr<dcConsoleCommand>> m_commands;
};

// The program's engine object, made on first use and again after Shutdown.
dcEngine* dcGetEngine();

// The program-wide volume group of the menu and GUI sounds (the menu screens'
// and the controls' feedback sounds), apart from the engine's own group of
// the console's sounds. Made on first use and kept for the whole run, so
// that its voices may leave it whenever they go.
dcVolumeGroup* dcGetGUIVolumeGroup();
