/*
 * Drives the program frame by frame around one active MLP and a stack of MLPs beneath it. Init
 * must come first, since it clears the window, font and active MLP; Start then takes the devices
 * and attaches the log outputs, and Begin makes the sprite batcher and restarts the timer. Each
 * Tick measures time, feeds input and updates, repeats that pass when the active MLP changed, then
 * renders, draws the overlays and runs the typed console lines. The input, stack and timing code
 * share m_active, m_stack and m_frameTime. Shutdown releases what the engine owns and ends the
 * program's engine itself.
 */
#include "engine/runtime/dcEngine.h"

#include "engine/core/dcConsole.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcWindow.h"
#include "engine/files/ResourceFactory.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcRTFConsole.h"
#include "engine/files/dcWriteFile.h"
#include "engine/input/dcDI8Input.h"
#include "engine/input/dcInputDevice.h"
#include "engine/render/Video.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcMeshData.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcGUIConsole.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundLoader.h"
#include "os/osWindow.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

constexpr dcInputCode kKeyEscape = 1;
constexpr dcInputCode kKeyGrave = 41;
constexpr dcInputCode kKeyPrintScreen = 183;
// Lines of the language loads kept for the log's outputs, at most.
constexpr size_t kMostHeldLines = 64;

// A built-in command that runs a function of the engine.
class EngineCommand : public dcConsoleCommand {
public:
    EngineCommand(const char* name, std::function<void(const dcString&)> run)
        : dcConsoleCommand(name), m_run(std::move(run))
    {
    }
    void Execute(const dcString& argument) override { m_run(argument); }

private:
    std::function<void(const dcString&)> m_run;
};

// Skips spaces only, not tabs: "  2" stops at i = 2 and gives "2". The length test comes first, so
// an empty or all-blank string is never read past its end.
dcString TrimLeftBlanks(const dcString& s)
{
    int32_t i = 0;
    while (i < s.Length() && s[i] == ' ')
        ++i;
    return s.Mid(i);
}

// Keeps the lines written to it, for outputs that come later.
class HeldLines : public dcConsole {
public:
    void Write(const dcString& text) override { lines.push_back(text.Mid(0)); }
    std::vector<dcString> lines;
};

// The program's engine; Shutdown deletes it and clears this.
dcEngine* g_engine = nullptr;

} // namespace

dcEngine* dcGetEngine()
{
    // Made on first use, and again after a shutdown (tests run the program
    // more than once in one process; code that runs at exit may still ask).
    if (g_engine == nullptr)
        g_engine = new dcEngine;
    return g_engine;
}

dcVolumeGroup* dcGetGUIVolumeGroup()
{
    static dcVolumeGroup* group = new dcVolumeGroup;
    return group;
}

dcEngine::dcEngine()
{
    SetName("dcEngine");
    MLP::AddKeeper(this);
    // Five quick presses of Shift must not pop a system dialog over the game.
    osDisableStickyKeys();
}

dcEngine::~dcEngine()
{
    MLP::RemoveKeeper(this);
    // The window's handlers call back into this object.
    dcUnregisterWindowHandlers();
}

// The upper limit is the size of m_deltas, and the lower one keeps MeasureFrame from dividing by
// zero: 0 becomes 1, 25 becomes 10.
void dcEngine::SetAveraging(int32_t n)
{
    m_averaging = n < 1 ? 1 : (n > 10 ? 10 : n);
}

// The whole timer is replaced, not just its clock, so no time measured by the old clock carries
// over.
void dcEngine::SetClock(osClock* clock)
{
    m_timer = dcTimer(clock);
}

int32_t dcEngine::ViewportWidth() const
{
    return m_video ? m_video->viewportWidth : 0;
}

int32_t dcEngine::ViewportHeight() const
{
    return m_video ? m_video->viewportHeight : 0;
}

void dcEngine::Init(int32_t warningLevel)
{
    // Cleared first so that a second Init does not list every table twice.
    m_languagePaths.Clear();
    for (const dcString& name : dcListFiles(dcString::FromChars("Misc\\*.DCL")))
        m_languagePaths.Add(dcFormat("Misc\\%s", name.c_str()));
    // With no table found the call returns at once; GetText and FindText make a default language
    // when they meet none.
    SelectLanguage(0);

    // These pointers are dropped, not deleted, and no Leave is called. SetWindow, SetFont and
    // SetMLP therefore have to come after Init, or their values are lost.
    m_active = nullptr;
    m_window = nullptr;
    m_font = nullptr;
    m_frameTime = m_rawDelta = 0.0f;
    m_frameCount = 0;
    m_timeScale = 1.0f;
    m_flags |= Running;
    for (float& d : m_deltas)
        d = 0.0f;
    m_deltaIndex = 0;
    // A SetAveraging made before Init is undone here. With a larger count, the zeros just put in
    // m_deltas pull the first averages down until real deltas have replaced them.
    m_averaging = 1;
    const char* noSleep = std::getenv("DC_NO_BACKGROUND_SLEEP");
    m_backgroundSleep = noSleep == nullptr || noSleep[0] == '\0' || std::strcmp(noSleep, "0") == 0;

    // The factories are program-wide: a second engine start (tests run the
    // program more than once) must not search every folder twice.
    static bool factoriesReady = false;
    if (!factoriesReady) {
        dcTextureFactory().AddFolder("Textures");
        dcTextureFactory().AddFolder("Menu");
        dcShaderFactory().AddFolder("Shaders");
        dcSoundFactory().AddFolder("Audio");
        dcSoundFactory().AddDecoder(&dcWavLoader());
        dcSoundFactory().AddDecoder(&dcOggLoader());
        dcResourceFactory().AddFolder("Models");
        factoriesReady = true;
    }

    m_flags |= StackEnabled;
    m_fpsTime = 0.0f;
    m_fpsFrames = 0;
    m_fps = 0.0f;
    dcGetLogger()->SetWarningLevel(warningLevel);

    // The hooks read m_input, m_video and m_window when they are called, not now, so they can be
    // installed before Start and SetWindow have supplied those.
    dcWindowHooks hooks;
    hooks.typeChar = [this](int32_t c) {
        // The cast gives null for a missing device and for one of another type; the typed
        // character is then dropped.
        if (auto* input = dynamic_cast<dcDI8Input*>(m_input))
            input->TypeChar(c);
    };
    hooks.resizeVideo = [this](int32_t w, int32_t h) {
        // A size with a zero side, as a minimized window may have, leaves the video device as it
        // was.
        if (m_video && w > 0 && h > 0)
            m_video->Init(m_window, VideoSize{w, h});
    };
    hooks.close = [this] { Stop(); };
    dcRegisterWindowHandlers(hooks);
}

// An index outside the list changes nothing, so the current language stays. m_keys is not emptied
// here; a caller that wants only the new table's texts clears it first, as SelectLanguageByName
// does.
void dcEngine::SelectLanguage(int32_t index)
{
    if (index < 0 || index >= m_languagePaths.Count())
        return;
    // Before the start the log has no outputs: what the table's load says
    // (a file that is no table, or a damaged one) is kept for them.
    const bool holding = m_logFile == nullptr;
    HeldLines held;
    if (holding)
        dcGetLogger()->AddConsole(&held);
    m_language = std::make_unique<dcLanguage>(m_languagePaths[index], &m_keys);
    if (holding) {
        // The logger holds a pointer to a local object, so it has to be removed before this
        // function returns.
        dcGetLogger()->RemoveConsole(&held);
        // The limit counts over all loads together. Once 64 lines are held, later ones are dropped
        // and the earliest stay.
        for (dcString& line : held.lines)
            if (m_heldLines.size() < kMostHeldLines)
                m_heldLines.push_back(std::move(line));
    }
    dcLogger::Info(dcGetLogger(), "ENGINE: Language = %s", m_languagePaths[index].c_str());
}

// The first match in list order wins. When nothing matches, the current language and its texts
// stay untouched, because m_keys is cleared only after a match.
bool dcEngine::SelectLanguageByName(const dcString& name)
{
    dcString wanted = name.Mid(0);
    wanted.ToUpper();
    for (int32_t i = 0; i < m_languagePaths.Count(); ++i) {
        const dcString& path = m_languagePaths[i];
        // The table's name is its file name without folder and extension.
        int32_t start = path.FindCharReverse('\\', 1) + 1;
        // For Misc\English.DCL the backslash is at 4, so start is 5 and file is "English.DCL"; its
        // dot is at 7, which leaves "English", compared as "ENGLISH". A path without a folder
        // gives start 0.
        dcString file = path.Mid(start);
        int32_t dot = file.FindCharReverse('.', 1);
        dcString stem = dot < 0 ? file : file.Substring(0, dot);
        stem.ToUpper();
        if (!dcString::Equals(stem, wanted))
            continue;
        // A table chosen by name is what the player reads: its texts replace
        // those of the table loaded first.
        m_keys.clear();
        SelectLanguage(i);
        return true;
    }
    return false;
}

const dcString* dcEngine::GetText(int32_t key)
{
    if (!m_language)
        m_language = std::make_unique<dcLanguage>(&m_keys);
    return m_language->GetText(key);
}

const dcString* dcEngine::FindText(int32_t key)
{
    if (!m_language)
        m_language = std::make_unique<dcLanguage>(&m_keys);
    return m_language->FindText(key);
}

void dcEngine::Start(Video* video, dcAudioDevice* audio, dcInputDevice* input, const dcString& language)
{
    m_video = video;
    m_audio = audio;
    m_input = input;
    // The sources given out here and below ask dcGetEngine at each call instead of capturing this,
    // so they still reach the right object after a shutdown has replaced the engine.
    if (auto* di = dynamic_cast<dcDI8Input*>(input))
        di->SetLanguageSource([] { return dcGetEngine()->GetLanguage(); });
    dcMeshData::SetVideoSource([] { return dcGetEngine()->GetVideo(); });
    // Runs before the outputs are attached, so on a first start what this load logs goes to
    // m_heldLines and is written out below.
    SelectLanguageByName(language);

    m_console = new dcGUIConsole;
    dcGetLogger()->AddConsole(m_console);
    if (!m_logFile) {
        m_logFile = new dcRTFConsole(dcString::FromChars("Console.RTF"));
        dcGetLogger()->AddConsole(m_logFile);
    }
    // Written straight to both outputs, not through the logger, in the order the lines were
    // logged.
    for (const dcString& line : m_heldLines) {
        m_console->Write(line);
        m_logFile->Write(line);
    }
    m_heldLines.clear();

    // Only the overlay bits are cleared; Running and StackEnabled, set by Init, must survive.
    m_flags &= ~static_cast<uint32_t>(ShowFps | ShowPoly | ShowVertex | ShowRenderCall | ShowShaderVar |
                                      ShowShaderVarIgnore | ShowTexSwitch);
    RegisterCommands();
}

void dcEngine::RegisterCommands()
{
    if (!m_commands.empty())
        return;
    // AddCommand gets a raw pointer while m_commands owns the command. As each is held by a
    // unique_ptr, its address stays the same when the vector grows.
    auto add = [this](const char* name, std::function<void(const dcString&)> run) {
        m_commands.push_back(std::make_unique<EngineCommand>(name, std::move(run)));
        AddCommand(m_commands.back().get());
    };
    // Builds the handler for one flag bit. The bit is captured by value because the handler
    // outlives this call, and the flag's present state is handed to dcParseSwitch along with the
    // argument.
    auto toggle = [this](uint32_t bit) {
        return [this, bit](const dcString& arg) {
            if (dcParseSwitch(arg, (m_flags & bit) != 0))
                m_flags |= bit;
            else
                m_flags &= ~bit;
        };
    };
    add("EXIT", [this](const dcString&) { Stop(); });
    add("FPS", toggle(ShowFps));
    add("POLY", toggle(ShowPoly));
    add("VERTEX", toggle(ShowVertex));
    add("RENDERCALL", toggle(ShowRenderCall));
    add("SHADERVAR", toggle(ShowShaderVar));
    add("SHADERVARIGNORE", toggle(ShowShaderVarIgnore));
    add("TEXSWITCH", toggle(ShowTexSwitch));
    add("SETWARNINGLEVEL", [](const dcString& arg) {
        dcString a = TrimLeftBlanks(arg);
        int32_t level = 3;
        // Only the first character after the blanks counts: "1" gives 1, "25" gives 2, and "7", a
        // word or nothing gives 3.
        if (a.Length() > 0 && a[0] >= '0' && a[0] <= '2')
            level = a[0] - '0';
        dcGetLogger()->SetWarningLevel(level);
    });
    // Takes effect at the next MeasureFrame: with "T 0.5" a raw delta of 0.02 s becomes a frame
    // time of 0.01 s, and a scale of 0 stops the game's time.
    add("T", [this](const dcString& arg) { m_timeScale = TrimLeftBlanks(arg).ToFloat(0); });
    add("PRINTMLPSTACK", [this](const dcString&) {
        dcLogger* log = dcGetLogger();
        auto entry = [log](int32_t i, const MLP* m) {
            if (m)
                dcLogger::Print(log, "%d. %s", i, m->GetName().c_str());
            else
                dcLogger::Print(log, "%d. null", i);
        };
        const int32_t n = static_cast<int32_t>(m_stack.size());
        // The active MLP is counted and listed last, as if on top. With two stacked the count is
        // 3: entries 0 and 1 are the stack from the bottom, entry 2 is the active one.
        dcLogger::Print(log, "MLPStack has %d entries", n + 1);
        for (int32_t i = 0; i < n; ++i)
            entry(i, m_stack[i]);
        entry(n, m_active);
    });
    add("WIREFRAME", [this](const dcString& arg) {
        if (!m_video)
            return;
        if (dcParseSwitch(arg, (m_video->flags & Video::Wireframe) != 0))
            m_video->flags |= Video::Wireframe;
        else
            m_video->flags &= ~Video::Wireframe;
    });
    add("MEMREPORT", [](const dcString&) {});
}

void dcEngine::Begin()
{
    if (m_video && !m_sprites)
        m_sprites = new dcSpriteBatch(m_video);
    // The time spent loading since the timer last ran would otherwise count as the first frame.
    m_timer.Reset();
}

// Changes the active MLP without touching the stack; PushMLP and SwitchMLP save the old one there
// first. A null mlp is allowed and leaves none active.
void dcEngine::SetMLP(MLP* mlp, bool callEnter)
{
    // Set before Leave runs, so that if the old MLP is deleted during Leave, OnMLPDeleted can
    // still clear this pointer.
    m_previous = m_active;
    if (m_active)
        m_active->Leave();
    if (mlp) {
        mlp->time = 0.0f;
        if (callEnter)
            mlp->Enter();
    }
    // Assigned last: during both Leave and Enter, GetActiveMLP still returns the old MLP.
    m_active = mlp;
}

// Stack places are set to null, not erased, so the loops that walk m_stack by index keep their
// positions when an MLP is deleted during an update. Every user of the stack must therefore test
// for null.
void dcEngine::OnMLPDeleted(const MLP* mlp)
{
    for (MLP*& stacked : m_stack)
        if (stacked == mlp)
            stacked = nullptr;
    if (m_active == mlp)
        m_active = nullptr;
    if (m_previous == mlp)
        m_previous = nullptr;
}

void dcEngine::PushMLP(MLP* mlp, bool fadeIn)
{
    // The old active one stays on the stack (even when null) under the new.
    m_stack.push_back(m_active);
    // A transition of 1 means fully faded in, and Tick or RenderMLPs then empties the stack, so
    // the MLPs below get OnPop soon after. A transition of 0 keeps them stacked, and rendered,
    // during the fade.
    if (mlp)
        mlp->transition = fadeIn ? 0.0f : 1.0f;
    SetMLP(mlp, true);
}

// Differs from PushMLP in that the new MLP always starts its fade at 0 and the caller may leave
// out Enter.
void dcEngine::SwitchMLP(MLP* mlp, bool callEnter)
{
    m_stack.push_back(m_active);
    if (mlp)
        mlp->transition = 0.0f;
    SetMLP(mlp, callEnter);
}

void dcEngine::PopStack()
{
    // Taken out first: an OnPop may change the stack.
    std::vector<MLP*> popped;
    popped.swap(m_stack);
    for (MLP* m : popped)
        if (m)
            m->OnPop();
}

void dcEngine::MeasureFrame()
{
    const float raw = m_timer.Delta();
    m_deltas[m_deltaIndex] = raw;
    m_deltaIndex = (m_deltaIndex + 1) % 10;
    // Sums the newest m_averaging entries backwards round the ring. If the delta just went into
    // slot 0, m_deltaIndex is 1, and an average of 3 takes slots 0, 9 and 8; adding 10 keeps the
    // index from going negative.
    float sum = 0.0f;
    for (int32_t i = 1; i <= m_averaging; ++i)
        sum += m_deltas[(m_deltaIndex - i + 10) % 10];
    m_frameTime = m_timeScale * sum / static_cast<float>(m_averaging);
    m_rawDelta = m_timeScale * raw;
    // Frames per second of the wall clock, whatever "T" makes of the game's
    // time; every measure counts, a restarted frame's too.
    m_fpsTime += raw;
}

void dcEngine::Tick()
{
    // One pass handles time, input and updates. It repeats until the active MLP stays the same for
    // a whole pass, so a newly activated MLP has been updated before it is drawn.
    for (;;) {
        MeasureFrame();
        // The sleep comes after the measure, so its time shows up in the next delta. Frames that
        // already take 0.1 s or more are not slowed further.
        if (m_backgroundSleep && m_frameTime < 0.1f && m_window && !m_window->IsForeground())
            m_sleep(0.05f);

        // Remembered from before the input step. If input brings in the first MLP, this pass skips
        // the updates and the repeated pass gives it its first one.
        const bool noMlp = m_active == nullptr;
        if (noMlp) {
            if (m_console)
                m_console->Write(dcString::FromChars("dcEngine: No MLP loaded!"));
            m_sleep(0.1f);
        } else {
            dcLogger::Info(dcGetLogger(), "dcEngine: Using %s for %.2f seconds", m_active->GetName().c_str(),
                           m_active->time);
            m_active->time += m_frameTime;
        }
        // Tells changed() which MLP the pass began with; a switch made in input or in an update
        // shows up as a difference from m_active.
        MLP* a = m_active;

        if (!m_active || !m_active->RefusesInput())
            ProcessInput(m_frameTime);

        bool restart = false;
        auto changed = [&] {
            if ((m_flags & StackEnabled) && m_active != a) {
                // A new MLP that needs no fade covers the others at once, so they leave before the
                // next updates. One still fading in keeps them.
                if (m_active && m_active->transition >= 1.0f)
                    PopStack();
                restart = true;
                a = m_active;
            }
        };
        changed();
        if (!noMlp) {
            if (m_flags & StackEnabled) {
                for (size_t i = 0; i < m_stack.size(); ++i) {
                    MLP* m = m_stack[i];
                    if (m && m->KeepsUpdatingWhileStacked())
                        m->Update();
                }
            }
            if (a)
                a->Update();
        }
        // Checked a second time because an Update may switch MLPs as well.
        changed();

        if (m_console)
            m_console->Tick(m_frameTime);
        if (m_audio)
            m_audio->Update(m_frameTime);
        if (!restart)
            break;
    }

    if (m_video)
        m_video->BeginScene();
    if (m_audio)
        m_audio->BeginFrame();
    RenderMLPs();
    if (m_console)
        m_console->Render();

    // Counts drawn frames, while m_fpsTime also holds the time of repeated passes: 60 frames in
    // 1.2 s show 50. Until the first full second has passed, the shown value is 0.
    m_fpsFrames += 1;
    if (m_fpsTime >= 1.0f) {
        m_fps = static_cast<float>(m_fpsFrames) / m_fpsTime;
        // The next count starts afresh: time kept over would be divided among
        // frames it never held.
        m_fpsFrames = 0;
        m_fpsTime = 0.0f;
    }
    DrawOverlays();

    if (m_video) {
        // Whatever the batcher still holds has to be drawn before the scene ends.
        if (m_sprites)
            m_sprites->DrawQueued();
        m_video->EndScene();
        m_video->Present();
    }
    if (m_audio)
        m_audio->EndFrame();
    m_frameCount += 1;
    (void)std::rand(); // the frame's draw of the C generator keeps replays in step

    // Comes last, so a command that switches MLPs or stops the engine acts between frames and not
    // in the middle of an update or a render.
    ExecuteQueuedLines();
}

void dcEngine::RenderMLPs()
{
    // Without an active MLP the stacked ones are not drawn either; the screen is just cleared to
    // white.
    if (!m_active) {
        if (m_video)
            m_video->Clear(7, dcColor{1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 0);
        return;
    }
    if (!(m_flags & StackEnabled)) {
        m_active->Render();
        return;
    }
    if (m_active->transition >= 1.0f) {
        PopStack();
        m_active->Render();
        return;
    }
    // Fading in: everything below the topmost fully faded-in entry leaves.
    int32_t k = 0;
    // Example: with stacked transitions 1, 1 and 0.5 from the bottom, the search from the top
    // stops at k = 1. Entry 0 is hidden and leaves; entries 1 and 2 are drawn under the active
    // MLP. If none is fully faded in, k stays 0 and all remain.
    for (int32_t i = static_cast<int32_t>(m_stack.size()) - 1; i >= 0; --i) {
        if (m_stack[i] && m_stack[i]->transition >= 1.0f) {
            k = i;
            break;
        }
    }
    for (int32_t i = 0; i < k && !m_stack.empty(); ++i) {
        MLP* bottom = m_stack.front();
        // Removed before its OnPop is called, because OnPop may change the stack; the loop tests
        // for an empty stack for the same reason.
        m_stack.erase(m_stack.begin());
        if (bottom)
            bottom->OnPop();
    }
    for (size_t i = 0; i < m_stack.size(); ++i)
        if (m_stack[i])
            m_stack[i]->Render();
    m_active->Render();
}

void dcEngine::DrawOverlays()
{
    if (!m_sprites || !m_font || !m_video)
        return;
    const VideoStats& s = m_video->stats;
    struct Row {
        uint32_t flag;
        float y;
        int32_t value;
    };
    // The values are copied before any overlay text is drawn, so the overlays do not count
    // themselves. Each counter has its own fixed height, and switching one off leaves its row
    // blank.
    const Row rows[] = {
        {ShowPoly, 40.0f, s.primitives},
        {ShowVertex, 60.0f, s.vertices},
        {ShowRenderCall, 80.0f, s.drawCalls},
        {ShowShaderVar, 100.0f, s.constantUploads},
        {ShowShaderVarIgnore, 120.0f, s.constantSkips + s.unused},
        {ShowTexSwitch, 140.0f, s.textureChanges},
    };
    const dcColor white{1.0f, 1.0f, 1.0f, 1.0f};
    Shader* alpha = m_sprites->AlphaShader();
    // Anchored to the viewport's right edge.
    constexpr int32_t kRightEdge = 0x21;
    if (m_flags & ShowFps) {
        m_sprites->DrawTextAligned(dcFormat("%.4f", m_fps), m_font, kRightEdge, dcVector2{-180.0f, 20.0f},
                                   kRightEdge, white, alpha, true);
    }
    for (const Row& r : rows) {
        if (m_flags & r.flag) {
            m_sprites->DrawTextAligned(dcFormat("%d", r.value), m_font, kRightEdge, dcVector2{-180.0f, r.y},
                                       kRightEdge, white, alpha, true);
        }
    }
}

// An open console takes the input for itself, and the active MLP's Input is not called. The key
// press that opens or closes the console is not passed on either.
void dcEngine::ProcessInput(float stepTime)
{
    const float saved = m_frameTime;
    m_frameTime = stepTime;
    if (m_input) {
        m_input->Update(stepTime);
        if (m_input->WasPressed(kKeyPrintScreen))
            TakeScreenshot();
        if (m_console && m_console->IsOpen()) {
            if (m_input->WasPressed(kKeyGrave) || m_input->WasPressed(kKeyEscape))
                m_console->Close();
            else
                m_console->Type(stepTime);
        } else if (m_console && m_input->WasPressed(kKeyGrave)) {
            m_console->Enter();
        } else if (m_active) {
            m_active->Input();
        }
    } else if (m_active) {
        m_active->Input();
    }
    // The frame time is swapped only for the length of this call; the updates that follow in Tick
    // need the measured value back.
    m_frameTime = saved;
}

void dcEngine::ExecuteQueuedLines()
{
    // Asked again after each line, so a line queued by a command still runs in the same frame.
    while (m_console && m_console->HasQueuedLine())
        ExecuteLine(m_console->TakeQueuedLine());
}

void dcEngine::ExecuteLine(const dcString& line)
{
    const int32_t blank = line.FindChar(' ', 1);
    // "T 0.5" has its blank at 1, giving the command "T" and the argument "0.5". For "FPS " the
    // blank is the last character, so the argument is empty.
    const dcString command = line.Substring(0, blank);
    const dcString argument = blank + 1 < line.Length() ? line.Mid(blank + 1) : dcString::MakeEmpty();

    bool taken = false;
    // Every stacked MLP hears it, even after one has taken it.
    for (size_t i = 0; i < m_stack.size(); ++i)
        if (m_stack[i] && m_stack[i]->ExecuteCommand(command, argument))
            taken = true;
    if (m_active && m_active->ExecuteCommand(command, argument))
        taken = true;
    // The engine's own commands are tried only when no MLP took the line, and the console's only
    // when the engine did not, so an MLP can override a built-in command by using its name.
    if (!taken)
        taken = ExecuteCommand(command, argument) || (m_console && m_console->ExecuteCommand(command, argument));
    if (!taken && m_console)
        m_console->Write(dcString::FromChars("Command not recognized"));
}

bool dcEngine::TakeScreenshot()
{
    if (!m_video)
        return false;
    dcArray<uint32_t> pixels;
    if (!m_video->GetScreenshot(pixels))
        return false;
    const int32_t w = m_video->viewportWidth, h = m_video->viewportHeight;
    // The rows below read w * h pixels, so a shorter buffer is refused before any file is created.
    if (w <= 0 || h <= 0 || pixels.Count() < w * h)
        return false;

    dcString name;
    // Pads to four digits: 7 gives Shot0007.TGA, 12 gives Shot0012.TGA, and from 1000 on nothing
    // is added. The first unused number is taken, so a gap left by a deleted shot is filled again.
    for (int32_t i = 1;; ++i) {
        const char* pad = i < 10 ? "000" : i < 100 ? "00" : i < 1000 ? "0" : "";
        name = dcFormat("Shot%s%d.TGA", pad, i);
        if (!dcFileExists(name))
            break;
    }
    dcWriteFile file(name);
    // Together with the writes up to the second WriteChar this makes the 18-byte TGA header for an
    // uncompressed true-colour image of 32 bits a pixel.
    const uint8_t head[8] = {0, 0, 2, 0, 0, 0, 0, 0};
    file.Write(head, 8);
    file.WriteShort(0);
    file.WriteShort(0);
    file.WriteShort(w);
    file.WriteShort(h);
    file.WriteChar(32);
    file.WriteChar(0);
    // Rows bottom to top: the origin is the bottom left.
    for (int32_t y = h - 1; y >= 0; --y)
        file.Write(&pixels[y * w], 4 * w);
    return file.Close();
}

void dcEngine::Shutdown()
{
    // Each output is taken off the logger before it is deleted, so that nothing logged during the
    // rest of the shutdown reaches a deleted object.
    if (m_console)
        dcGetLogger()->RemoveConsole(m_console);
    delete m_console;
    m_console = nullptr;
    // The log file closes with its output; a later start opens it again.
    if (m_logFile)
        dcGetLogger()->RemoveConsole(m_logFile);
    delete m_logFile;
    m_logFile = nullptr;
    delete m_font;
    m_font = nullptr;
    // The batcher's rings, format and texture belong to the video device, so
    // it goes before the device (a later start makes a new one).
    delete m_sprites;
    m_sprites = nullptr;
    delete m_audio;
    m_audio = nullptr;
    delete m_video;
    m_video = nullptr;
    delete m_window;
    m_window = nullptr;

    // The program's engine goes last, and with it the window's message
    // handlers that call back into it; the next dcGetEngine makes a new one.
    if (this == g_engine) {
        // Cleared before the delete, so that g_engine never points at an engine being destroyed.
        // No member may be touched after this block. An engine other than the program's own stays
        // alive for whoever made it.
        g_engine = nullptr;
        delete this;
    }
}

// Uses the video device the engine holds at the time of the call, which is null until Start has
// set one.
dcFont* dcCreateFont(int32_t mask, const dcString& face, int32_t size, bool bold, float blur)
{
    return dcCreateFontOn(dcGetEngine()->GetVideo(), mask, face, size, bold, blur);
}
