#include "engine/core/dcWindow.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/input/dcInputDevice.h"
#include "engine/runtime/dcEngine.h"
#include "engine/runtime/dcGUIConsole.h"
#include "tools/fixtures/DclWriter.h"
#include "tools/fixtures/HandClock.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/WorkDir.h"
#include "tools/fixtures/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

using fixtures::HandClock;

// Writes what happens to it into a shared journal.
class JournalMLP : public MLP {
public:
    JournalMLP(const char* name, std::vector<std::string>* journal) : m_journal(journal) { SetName(name); }
    void Input() override { Note("Input"); }
    void Update() override
    {
        Note("Update");
        if (onUpdate)
            onUpdate();
    }
    void Render() override { Note("Render"); }
    void Enter() override { Note("Enter"); }
    void Leave() override { Note("Leave"); }
    void OnPop() override { Note("OnPop"); }
    std::function<void()> onUpdate;

private:
    void Note(const char* what) { m_journal->push_back(std::string(GetName().c_str()) + "." + what); }
    std::vector<std::string>* m_journal;
};

class Recorder : public dcConsoleCommand {
public:
    Recorder(const char* name, std::vector<std::string>* journal, const char* who)
        : dcConsoleCommand(name), m_journal(journal), m_who(who)
    {
    }
    void Execute(const dcString& arg) override
    {
        m_journal->push_back(m_who + "(" + std::string(arg.c_str(), arg.Length()) + ")");
    }

private:
    std::vector<std::string>* m_journal;
    std::string m_who;
};

int Count(const std::vector<std::string>& j, const std::string& what)
{
    int n = 0;
    for (const std::string& s : j)
        n += s == what;
    return n;
}

struct EngineFixture : ::testing::Test {
    fixtures::WorkDir dir;
    HandClock clock;
    dcEngine engine;
    std::vector<std::string> journal;

    void SetUp() override
    {
        engine.Init(1);
        engine.RegisterCommands();
        engine.SetClock(&clock);
        engine.Begin();
    }

    // One frame of `ms` milliseconds.
    void Frame(uint32_t ms)
    {
        clock.ms += ms;
        engine.Tick();
    }
};

TEST_F(EngineFixture, FrameTimeIsTheScaledMeanOfTheLastDeltas)
{
    JournalMLP game("Game", &journal);
    engine.SetMLP(&game, true);
    engine.SetAveraging(3);
    Frame(10);
    Frame(20);
    Frame(30);
    EXPECT_NEAR(engine.GetFrameTime(), 0.02f, 1e-6f);
    EXPECT_NEAR(engine.GetRawDelta(), 0.03f, 1e-6f);

    engine.ExecuteLine(S("T 0.5"));
    Frame(30);
    EXPECT_NEAR(engine.GetFrameTime(), 0.5f * (0.02f + 0.03f + 0.03f) / 3.0f, 1e-6f);

    // T without a number stops time, and with it every MLP's clock.
    engine.ExecuteLine(S("T"));
    const float before = game.time;
    Frame(50);
    EXPECT_EQ(engine.GetFrameTime(), 0.0f);
    EXPECT_EQ(game.time, before);

    engine.SetAveraging(40);
    EXPECT_EQ(engine.GetAveraging(), 10);
}

// The FPS overlay counts frames per second of the wall clock: the time
// scale of "T" slows the game's time, not the frames.
TEST_F(EngineFixture, FpsCountsRealTimeWhateverTheTimeScale)
{
    JournalMLP game("Game", &journal);
    engine.SetMLP(&game, true);
    for (const char* line : {"T 0.25", "T 1", "T 4", "T"}) {
        SCOPED_TRACE(line);
        engine.ExecuteLine(S(line));
        // 20 ms frames for 5.2 s (1.3 s of the game's time at a quarter):
        // 50 frames a second.
        for (int32_t i = 0; i < 260; ++i)
            Frame(20);
        EXPECT_NEAR(engine.GetFps(), 50.0f, 0.5f);
    }
}

// A frame that starts again (the active MLP changed) still counts its
// whole real time once.
TEST_F(EngineFixture, FpsCountsTheTimeOfARestartedFrame)
{
    JournalMLP first("First", &journal);
    JournalMLP second("Second", &journal);
    engine.SetMLP(&first, true);
    bool onFirst = true;
    bool armed = false;
    // Once a frame: the switch, and 10 ms pass before the frame starts again.
    auto flip = [&] {
        if (!armed)
            return;
        armed = false;
        onFirst = !onFirst;
        engine.SwitchMLP(onFirst ? &first : &second, false);
        clock.ms += 10;
    };
    first.onUpdate = flip;
    second.onUpdate = flip;
    for (int32_t i = 0; i < 110; ++i) {
        armed = true;
        Frame(10);
    }
    EXPECT_NEAR(engine.GetFps(), 50.0f, 0.5f);
}

TEST_F(EngineFixture, SwitchedMLPRendersOverTheOldUntilFadedIn)
{
    JournalMLP menu("Menu", &journal), options("Options", &journal);
    engine.SetMLP(&menu, true);
    menu.transition = 1.0f;
    Frame(10);
    journal.clear();

    engine.SwitchMLP(&options, true);
    EXPECT_EQ(journal, (std::vector<std::string>{"Menu.Leave", "Options.Enter"}));
    journal.clear();
    Frame(10);
    // Fading in: the old screen renders beneath the new one.
    EXPECT_EQ(Count(journal, "Menu.Render"), 1);
    EXPECT_EQ(Count(journal, "Options.Render"), 1);
    EXPECT_LT(std::find(journal.begin(), journal.end(), "Menu.Render") - journal.begin(),
              std::find(journal.begin(), journal.end(), "Options.Render") - journal.begin());
    EXPECT_EQ(Count(journal, "Menu.OnPop"), 0);

    options.transition = 1.0f;
    journal.clear();
    Frame(10);
    Frame(10);
    // Faded in: the old one leaves the stack with exactly one OnPop.
    EXPECT_EQ(Count(journal, "Menu.OnPop"), 1);
    EXPECT_EQ(Count(journal, "Menu.Render"), 0);
    EXPECT_EQ(Count(journal, "Options.Render"), 2);
    EXPECT_TRUE(engine.GetStack().empty());
}

TEST_F(EngineFixture, OnlyEntriesFromTheTopmostFadedInOneRender)
{
    JournalMLP a("A", &journal), b("B", &journal), c("C", &journal), d("D", &journal);
    engine.SetMLP(&a, true);
    engine.SwitchMLP(&b, true); // stack: A
    engine.SwitchMLP(&c, true); // stack: A B
    engine.SwitchMLP(&d, true); // stack: A B C
    a.transition = 1.0f;
    b.transition = 1.0f; // topmost faded-in entry: B at index 1
    journal.clear();
    Frame(10);
    EXPECT_EQ(Count(journal, "A.OnPop"), 1);
    EXPECT_EQ(Count(journal, "A.Render"), 0);
    EXPECT_EQ(Count(journal, "B.Render"), 1);
    EXPECT_EQ(Count(journal, "C.Render"), 1);
    EXPECT_EQ(Count(journal, "D.Render"), 1);
    EXPECT_EQ(engine.GetStack().size(), 2u);
}

// An MLP its owner deletes while the engine still holds it (a screen gone
// in mid-fade, the active one of a run that ended) leaves a null place: the
// next frames neither draw, update nor pop it, and other engines let it go
// as well.
TEST_F(EngineFixture, AnMLPDeletedWhileActiveOrStackedLeavesANullPlace)
{
    dcEngine other;
    auto* a = new JournalMLP("A", &journal);
    auto* b = new JournalMLP("B", &journal);
    JournalMLP c("C", &journal);
    engine.SetMLP(a, true);
    engine.SwitchMLP(b, true); // stack: A
    engine.SwitchMLP(&c, true); // stack: A B
    other.SetMLP(a, false);
    b->SetFlags(MLP::UpdatesWhileStacked);
    delete a;
    delete b;
    EXPECT_EQ(engine.GetStack(), (std::vector<MLP*>{nullptr, nullptr}));
    EXPECT_EQ(other.GetActiveMLP(), nullptr);
    journal.clear();
    Frame(10);
    c.transition = 1.0f;
    Frame(10);
    EXPECT_EQ(journal, (std::vector<std::string>{"C.Input", "C.Update", "C.Render", "C.Input", "C.Update",
                                                 "C.Render"}));
    EXPECT_TRUE(engine.GetStack().empty());
    auto* d = new JournalMLP("D", &journal);
    engine.SetMLP(d, true);
    delete d;
    EXPECT_EQ(engine.GetActiveMLP(), nullptr);
    EXPECT_EQ(engine.GetPreviousMLP(), &c);
    Frame(10);
}

TEST_F(EngineFixture, ChangeDuringUpdateRestartsTheFrame)
{
    JournalMLP first("First", &journal), second("Second", &journal);
    second.transition = 1.0f;
    first.onUpdate = [&] { engine.SetMLP(&second, true); };
    engine.SetMLP(&first, true);
    journal.clear();
    Frame(10);
    // The new MLP is updated in the same tick, before anything renders.
    const auto updated = std::find(journal.begin(), journal.end(), "Second.Update");
    const auto rendered = std::find(journal.begin(), journal.end(), "Second.Render");
    ASSERT_NE(updated, journal.end());
    ASSERT_NE(rendered, journal.end());
    EXPECT_LT(updated - journal.begin(), rendered - journal.begin());
    EXPECT_EQ(Count(journal, "First.Render"), 0);
}

TEST_F(EngineFixture, CommandsAreOfferedToEveryStackedMLPThenTheActiveOne)
{
    JournalMLP stacked("Stacked", &journal), active("Active", &journal);
    Recorder inStack("SAY", &journal, "stacked"), inActive("SAY", &journal, "active");
    Recorder fpsInStack("FPS", &journal, "stacked-fps");
    stacked.AddCommand(&inStack);
    stacked.AddCommand(&fpsInStack);
    active.AddCommand(&inActive);
    engine.SetMLP(&stacked, true);
    engine.SwitchMLP(&active, true);

    engine.ExecuteLine(S("SAY HELLO THERE"));
    EXPECT_EQ(Count(journal, "stacked(HELLO THERE)"), 1);
    EXPECT_EQ(Count(journal, "active(HELLO THERE)"), 1);

    // An engine command a stacked MLP also has runs only there.
    const bool fpsBefore = (engine.GetEngineFlags() & dcEngine::ShowFps) != 0;
    engine.ExecuteLine(S("FPS"));
    EXPECT_EQ(Count(journal, "stacked-fps()"), 1);
    EXPECT_EQ((engine.GetEngineFlags() & dcEngine::ShowFps) != 0, fpsBefore);
}

TEST_F(EngineFixture, BuiltInCommands)
{
    fixtures::LogCapture log(0);
    JournalMLP menu("Menu", &journal), game("Game", &journal);
    engine.SetMLP(&menu, true);
    engine.SwitchMLP(&game, true);
    engine.ExecuteLine(S("PRINTMLPSTACK"));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"MLPStack has 2 entries", "0. Menu", "1. Game"}));

    struct Case {
        const char* line;
        bool on;
    };
    for (const Case& c : {Case{"FPS", true}, Case{"FPS 1", true}, Case{"FPS 1", true}, Case{"FPS 0", false},
                          Case{"FPS", true}}) {
        engine.ExecuteLine(S(c.line));
        EXPECT_EQ((engine.GetEngineFlags() & dcEngine::ShowFps) != 0, c.on) << c.line;
    }

    engine.ExecuteLine(S("SETWARNINGLEVEL"));
    EXPECT_EQ(dcGetLogger()->GetWarningLevel(), 3);
    engine.ExecuteLine(S("SETWARNINGLEVEL 0"));
    EXPECT_EQ(dcGetLogger()->GetWarningLevel(), 0);

    EXPECT_TRUE(engine.IsRunning());
    engine.ExecuteLine(S("EXIT"));
    EXPECT_FALSE(engine.IsRunning());
}

TEST(EngineLanguage, EnglishIsChosenByItsFileName)
{
    fixtures::WorkDir dir;
    ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Data.DCP",
                                   {{"Misc/Deutsch.DCL", fixtures::MakeDcl({{1, "Spiel starten"}}), true},
                                    {"Misc/English.DCL", fixtures::MakeDcl({{1, "Start game"}}), true}}));
    dcMountFileSystem(new dcDirectoryFileSystem);
    dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
    dcEngine engine;
    engine.Init(1);
    // The first table in name order is loaded first...
    EXPECT_EQ(std::string(engine.GetText(1)->c_str()), "Spiel starten");
    // ...and asking for "English" by name shows its texts.
    EXPECT_TRUE(engine.SelectLanguageByName(S("english")));
    EXPECT_EQ(std::string(engine.GetText(1)->c_str()), "Start game");
    EXPECT_FALSE(engine.SelectLanguageByName(S("Misc\\English.DCL")));
}

// The seconds of every sleep the tick asks for.
std::vector<float> g_sleeps;
void CountSleep(float seconds) { g_sleeps.push_back(seconds); }

// A frame sleeps 50 ms while its window is not in front, unless the
// environment says DC_NO_BACKGROUND_SLEEP (benchmarks and tests on a virtual
// display, whose window never gets the focus).
TEST(EngineBackgroundSleep, SleepsBehindOtherWindowsUnlessTheEnvironmentSaysNot)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    const char* saved = std::getenv("DC_NO_BACKGROUND_SLEEP");
    const std::string keep = saved ? saved : "";
    struct Case {
        const char* env; // null: unset
        bool sleeps;
    };
    const Case cases[] = {{nullptr, true}, {"", true}, {"0", true}, {"1", false}, {"yes", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        if (c.env)
            setenv("DC_NO_BACKGROUND_SLEEP", c.env, 1);
        else
            unsetenv("DC_NO_BACKGROUND_SLEEP");
        fixtures::WorkDir dir;
        HandClock clock;
        dcEngine engine;
        engine.Init(1);
        engine.SetClock(&clock);
        engine.SetSleep(CountSleep);
        engine.Begin();
        EXPECT_EQ(engine.SleepsInBackground(), c.sleeps);
        std::unique_ptr<dcWindow> window(dcCreateWindow(S("Sleep"), {0, 0, 320, 240}, false));
        ASSERT_NE(window->GetHandle(), nullptr);
        engine.SetWindow(window.get());
        std::vector<std::string> journal;
        JournalMLP game("Game", &journal);
        engine.SetMLP(&game, true);
        g_sleeps.clear();

        dcWindow::SetForegroundOverride(0);
        for (int i = 0; i < 3; ++i) {
            clock.ms += 16;
            engine.Tick();
        }
        const std::vector<float> behind = g_sleeps;
        g_sleeps.clear();
        dcWindow::SetForegroundOverride(1);
        for (int i = 0; i < 3; ++i) {
            clock.ms += 16;
            engine.Tick();
        }
        dcWindow::SetForegroundOverride(-1);

        EXPECT_EQ(behind, c.sleeps ? std::vector<float>(3, 0.05f) : std::vector<float>{});
        EXPECT_TRUE(g_sleeps.empty()); // in front, never
        EXPECT_EQ(Count(journal, "Game.Update"), 6);
        engine.SetMLP(nullptr, false);
        engine.SetWindow(nullptr);
    }
    if (saved)
        setenv("DC_NO_BACKGROUND_SLEEP", keep.c_str(), 1);
    else
        unsetenv("DC_NO_BACKGROUND_SLEEP");
    g_sleeps.clear();
}

// The program's engine goes at shutdown with the window handlers it
// installed, and a later start (a second run in one process) gets a new one.
TEST(EngineShutdown, RemovesItsWindowHandlersAndAFreshEngineFollows)
{
    fixtures::WorkDir dir;
    const int32_t before = dcWindowHandlerCount();
    dcEngine* first = dcGetEngine();
    first->Init(1);
    EXPECT_EQ(dcWindowHandlerCount(), before + 4);
    first->Stop();
    first->Shutdown();
    EXPECT_EQ(dcWindowHandlerCount(), before);

    dcEngine* second = dcGetEngine();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetActiveMLP(), nullptr);
    EXPECT_EQ(second->GetWindow(), nullptr);
    second->Init(1);
    EXPECT_TRUE(second->IsRunning());
    EXPECT_EQ(dcWindowHandlerCount(), before + 4);
    second->Shutdown();
    EXPECT_EQ(dcWindowHandlerCount(), before);
}

// A start adds the engine's log outputs (the console and the "Console.RTF"
// file) to the program's logger; its shutdown takes both away, so that a
// later start (a second run in one process) neither writes every line twice
// nor leaves the last run's file open.
TEST(EngineShutdown, TakesItsLogOutputsAway)
{
    fixtures::WorkDir dir;
    dcMountFileSystem(new dcDirectoryFileSystem);
    const int32_t before = dcGetLogger()->ConsoleCount();
    for (int32_t run = 0; run < 2; ++run) {
        dcEngine* engine = dcGetEngine();
        engine->Init(1);
        engine->Start(nullptr, nullptr, nullptr, S("English"));
        EXPECT_EQ(dcGetLogger()->ConsoleCount(), before + 2);
        dcPrintLog(nullptr, "run %d", run);
        engine->Shutdown();
        EXPECT_EQ(dcGetLogger()->ConsoleCount(), before);
    }
    const std::string path = dir.Path() + "/Console.RTF";
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;)
        text.append(chunk, n);
    std::fclose(file);
    // The second run's file holds its own line, and the first run's file was
    // closed before the second run made it again.
    EXPECT_NE(text.find("run 1"), std::string::npos);
    EXPECT_EQ(text.find("run 0"), std::string::npos);
    dcPrintLog(nullptr, "after the runs");
    file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string after;
    for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;)
        after.append(chunk, n);
    std::fclose(file);
    EXPECT_EQ(after, text) << "no line reaches the file once the engine is gone";
}

// The language tables load before the log has its outputs (the first
// table at Init, the chosen one at Start): what a damaged table's load says
// still reaches "Console.RTF", once.
TEST(EngineLanguage, ADamagedTableSaysSoInTheLogFile)
{
    fixtures::WorkDir dir;
    const std::string good = fixtures::MakeDcl({{1, "Start game"}, {2, "Quit"}});
    // First in name order, and so loaded at Init: no table at all.
    ASSERT_TRUE(dir.Write("Misc\\Broken.DCL", "XYZ" + good.substr(3)));
    // Chosen by name at Start: its last entry cut short.
    ASSERT_TRUE(dir.Write("Misc\\English.DCL", good.substr(0, good.size() - 2)));
    dcMountFileSystem(new dcDirectoryFileSystem);
    dcEngine* engine = dcGetEngine();
    engine->Init(1);
    engine->Start(nullptr, nullptr, nullptr, S("English"));
    EXPECT_EQ(std::string(engine->GetText(1)->c_str()), "Start game") << "the entries before the damage stay";
    engine->Shutdown();

    FILE* file = std::fopen((dir.Path() + "/Console.RTF").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;)
        text.append(chunk, n);
    std::fclose(file);
    auto count = [&](const std::string& what) {
        int32_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Broken.DCL is NOT a DCL File"), 1) << text;
    EXPECT_EQ(count("English.DCL is a damaged DCL File (entry 1)"), 1) << text;
}

} // namespace
