// The HLSL compile in its own process and its on-disk cache: sources that
// crash glslang fail their compile and the test process goes on, a compiler
// past its time limit is stopped, nothing is left running or unreaped; one
// compiler serves the run, answers as one started for each compile would,
// and is started anew after a crash or a time-out; the cache answers a
// repeated compile without a compiler, misses when anything that decides
// the compile changed, and ignores a damaged entry.
#include "os/osHlsl.h"
#include "os/osHlslCache.h"
#include "os/osHlslWire.h"
#include "tools/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

const char* const kProgram = "float4x4 WorldViewProj;\n"
                             "float4 main(float4 p : POSITION) : POSITION { return mul(p, WorldViewProj); }\n";

// Children of this process, running or waiting to be reaped, over all threads.
std::vector<std::string> ChildPids()
{
    std::vector<std::string> pids;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(task.path() / "children");
        std::string pid;
        while (in >> pid)
            pids.push_back(pid);
    }
    return pids;
}

size_t ChildCount()
{
    return ChildPids().size();
}

// Everything a compile answers, as the cache keeps it.
std::string Answer(bool ok, const osHlslResult& r)
{
    osHlslWriter w;
    osHlslPutResult(w, ok, r);
    return w.bytes;
}

// Every test compiles into a cache folder of its own, which starts empty.
class HlslProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp.Path().empty());
        folder = temp.Path() + "/cache";
        osHlslSetCacheFolder(folder);
    }
    void TearDown() override
    {
        osHlslSetCacheFolder("");
        osHlslSetCompileTimeout(20000);
        osHlslSetCompilerStall(0);
    }

    bool Compile(const std::string& text, osHlslResult& r, const std::string& profile = "vs_1_1",
                 const std::string& entry = "main")
    {
        osHlslSource src;
        src.text = text;
        src.name = "test.hlsl";
        src.profile = profile;
        src.entryPoint = entry;
        src.include = [this](const std::string& name, std::string& bytes) {
            auto it = files.find(name);
            if (it == files.end())
                return false;
            bytes = it->second;
            return true;
        };
        return osCompileHlsl(src, r);
    }

    std::vector<std::filesystem::path> CacheFiles() const
    {
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& f : std::filesystem::directory_iterator(folder, ec))
            found.push_back(f.path());
        return found;
    }

    fixtures::TempDir temp;
    std::string folder;
    std::map<std::string, std::string> files;
};

TEST_F(HlslProcess, SourcesThatCrashTheCompilerFailAndAreRemembered)
{
    const char* crashing[] = {"in", "sampler T(float[", "float WorldArray[4WorldArray"};
    for (const char* text : crashing) {
        const int64_t before = osHlslCompileCount();
        osHlslResult r;
        EXPECT_FALSE(Compile(text, r)) << text;
        EXPECT_EQ(osHlslCompileCount(), before + 1) << text;
        EXPECT_NE(r.log.find("the HLSL compiler crashed (SIG"), std::string::npos) << text << "\n" << r.log;
        EXPECT_TRUE(r.glsl.empty());
        EXPECT_EQ(ChildCount(), 0u) << "the crashed compiler is reaped";

        // The crash is kept: the next start does not run the compiler on it.
        osHlslResult again;
        EXPECT_FALSE(Compile(text, again)) << text;
        EXPECT_EQ(osHlslCompileCount(), before + 1) << text;
        EXPECT_EQ(again.log, r.log);
    }
    // And the process that asked compiles on.
    osHlslResult r;
    EXPECT_TRUE(Compile(kProgram, r)) << r.log;
}

TEST_F(HlslProcess, CompilerPastItsTimeLimitIsStoppedAndNotRemembered)
{
    // 30 s of work against a limit of 300 ms: a compile that waited the
    // stall out would have succeeded.
    osHlslSetCompileTimeout(300);
    osHlslSetCompilerStall(30000);
    osHlslResult r;
    EXPECT_FALSE(Compile(kProgram, r));
    EXPECT_NE(r.log.find("the HLSL compiler took longer than 300 ms and was stopped"), std::string::npos) << r.log;
    EXPECT_EQ(ChildCount(), 0u) << "the stopped compiler is reaped";
    EXPECT_TRUE(CacheFiles().empty()) << "a time-out may not repeat, so it is not kept";

    osHlslSetCompilerStall(0);
    osHlslSetCompileTimeout(20000);
    const int64_t before = osHlslCompileCount();
    EXPECT_TRUE(Compile(kProgram, r)) << r.log;
    EXPECT_EQ(osHlslCompileCount(), before + 1);
}

// The limit counts the compiler's work: one held from every processor (as
// on a machine many times busier than its cores) for three times the limit
// answers when it runs again.
TEST_F(HlslProcess, ACompilerHeldFromTheProcessorPastTheLimitIsNotStopped)
{
    osHlslResult first;
    ASSERT_TRUE(Compile(kProgram, first)) << first.log;
    const std::vector<std::string> pids = ChildPids();
    ASSERT_EQ(pids.size(), 1u);
    const pid_t compiler = static_cast<pid_t>(std::stol(pids[0]));
    osHlslSetCompileTimeout(300);
    osHlslSetCacheFolder(folder + "-miss");
    ASSERT_EQ(kill(compiler, SIGSTOP), 0);
    osHlslResult r;
    bool ok = false;
    std::thread compile([&] { ok = Compile(kProgram, r); });
    // Three times the limit passes while the compiler is stopped: this
    // thread works that long, and its processor time runs no faster than
    // the steady clock.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    const int64_t until = static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec + 900000000;
    for (int64_t worked = 0; worked < until;) {
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        worked = static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    kill(compiler, SIGCONT);
    compile.join();
    EXPECT_TRUE(ok) << r.log;
    EXPECT_EQ(Answer(ok, r), Answer(true, first));
    EXPECT_EQ(ChildPids(), pids) << "the same compiler answered";
}

TEST_F(HlslProcess, RepeatedCompileComesFromTheCache)
{
    osHlslResult first;
    int64_t before = osHlslCompileCount();
    ASSERT_TRUE(Compile(kProgram, first)) << first.log;
    EXPECT_EQ(osHlslCompileCount(), before + 1);
    ASSERT_EQ(CacheFiles().size(), 1u);

    osHlslResult second;
    ASSERT_TRUE(Compile(kProgram, second)) << second.log;
    EXPECT_EQ(osHlslCompileCount(), before + 1) << "a hit runs no compiler";
    EXPECT_EQ(second.glsl, first.glsl);
    ASSERT_EQ(second.constants.size(), 1u);
    EXPECT_EQ(second.constants[0].name, "WorldViewProj");
    EXPECT_EQ(second.constants[0].registerCount, 4);
    ASSERT_EQ(second.attributes.size(), 1u);
    EXPECT_EQ(second.attributes[0].semantic, first.attributes[0].semantic);

    // A failed compile is kept as well.
    osHlslResult bad;
    before = osHlslCompileCount();
    EXPECT_FALSE(Compile("float4 main() : POSITION { return nothing; }", bad));
    EXPECT_FALSE(Compile("float4 main() : POSITION { return nothing; }", bad));
    EXPECT_EQ(osHlslCompileCount(), before + 1);
    EXPECT_NE(bad.log.find("nothing"), std::string::npos) << bad.log;
}

TEST_F(HlslProcess, AnythingThatDecidesTheCompileMisses)
{
    files["Common.hlsl"] = "float4 Offset;\n";
    const std::string withInclude =
        "#include \"Common.hlsl\"\nfloat4 main(float4 p : POSITION) : POSITION { return p + Offset; }\n";
    const std::string withDefine = "#define SCALE 2\nfloat4 main(float4 p : POSITION) : POSITION { return p * SCALE; }\n";
    const std::string twoEntries = "float4 body(float4 p : POSITION) : POSITION { return p; }\n"
                                   "float4 main(float4 p : POSITION) : POSITION { return -p; }\n";
    osHlslResult r;
    ASSERT_TRUE(Compile(withInclude, r)) << r.log;
    ASSERT_TRUE(Compile(withDefine, r)) << r.log;
    ASSERT_TRUE(Compile(twoEntries, r, "vs_1_1", "body")) << r.log;

    struct Case {
        const char* what;
        std::string text;
        std::string profile;
        std::string entry;
        const char* include; // new contents of Common.hlsl, or null
        bool compiles;
    } cases[] = {
        {"same source and include", withInclude, "vs_1_1", "main", nullptr, false},
        {"changed define", "#define SCALE 3\n" + withDefine.substr(16), "vs_1_1", "main", nullptr, true},
        {"changed source", withInclude + "\n", "vs_1_1", "main", nullptr, true},
        {"changed profile", withDefine, "vs_2_0", "main", nullptr, true},
        {"changed entry point", twoEntries, "vs_1_1", "main", nullptr, true},
        {"changed include", withInclude, "vs_1_1", "main", "float4 Offset;\nfloat4 Unused;\n", true},
        {"changed include, again", withInclude, "vs_1_1", "main", nullptr, false},
    };
    for (const Case& c : cases) {
        if (c.include)
            files["Common.hlsl"] = c.include;
        const int64_t before = osHlslCompileCount();
        EXPECT_TRUE(Compile(c.text, r, c.profile, c.entry)) << c.what << "\n" << r.log;
        EXPECT_EQ(osHlslCompileCount(), before + (c.compiles ? 1 : 0)) << c.what;
    }

    // An include that has gone since makes the compile run, and fail.
    files.clear();
    const int64_t before = osHlslCompileCount();
    EXPECT_FALSE(Compile(withInclude, r));
    EXPECT_EQ(osHlslCompileCount(), before + 1);
    EXPECT_NE(r.log.find("Common.hlsl"), std::string::npos) << r.log;
}

TEST_F(HlslProcess, DamagedCacheEntryIsIgnoredAndRewritten)
{
    osHlslResult good;
    ASSERT_TRUE(Compile(kProgram, good)) << good.log;
    ASSERT_EQ(CacheFiles().size(), 1u);
    const std::filesystem::path file = CacheFiles()[0];
    const std::string bytes = fixtures::ReadWholeFile(file.string());
    ASSERT_GT(bytes.size(), 64u);

    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x20;
    std::string longer = bytes;
    longer[12] = static_cast<char>(0xFF); // the payload length
    const struct {
        const char* what;
        std::string bytes;
    } damage[] = {
        {"empty", ""},
        {"cut in the header", bytes.substr(0, 10)},
        {"cut in the payload", bytes.substr(0, bytes.size() - 7)},
        {"one bit flipped", flipped},
        {"length past the end", longer},
        {"bytes appended", bytes + "more"},
        {"not a cache file", std::string(bytes.size(), 'x')},
    };
    for (const auto& d : damage) {
        ASSERT_TRUE(fixtures::WriteWholeFile(file.string(), d.bytes));
        const int64_t before = osHlslCompileCount();
        osHlslResult r;
        EXPECT_TRUE(Compile(kProgram, r)) << d.what << "\n" << r.log;
        EXPECT_EQ(r.glsl, good.glsl) << d.what;
        EXPECT_EQ(osHlslCompileCount(), before + 1) << d.what << ": the damaged entry is no hit";
        EXPECT_EQ(fixtures::ReadWholeFile(file.string()), bytes) << d.what << ": the entry is written anew";
    }
    EXPECT_EQ(CacheFiles().size(), 1u) << "no temporary file is left";
}

// A compile killed while it wrote its entry leaves a temporary (one per
// kill); the next start's first compile removes them, but not the one a
// compile still running writes.
TEST_F(HlslProcess, TemporariesOfKilledWritesGoAtTheNextStart)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string dead = std::to_string(child);
    const std::string alive = std::to_string(getpid());
    std::filesystem::create_directories(folder);
    std::vector<std::string> killed;
    for (int i = 0; i < 3; ++i) {
        killed.push_back(folder + "/00000000000000a" + std::to_string(i) + ".hlslc.tmp" + dead + "-" + std::to_string(i));
        ASSERT_TRUE(fixtures::WriteWholeFile(killed.back(), "DCHLSLC half"));
    }
    const std::string running = folder + "/00000000000000b0.hlslc.tmp" + alive + "-99";
    ASSERT_TRUE(fixtures::WriteWholeFile(running, "DCHLSLC half"));

    osHlslResult r;
    ASSERT_TRUE(Compile(kProgram, r)) << r.log;
    for (const std::string& path : killed)
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_EQ(CacheFiles().size(), 2u) << "the new entry and the running write's temporary";
}

TEST_F(HlslProcess, CompilesFromManyThreads)
{
    const int64_t before = osHlslCompileCount();
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t, &failures] {
            for (int i = 0; i < 3; ++i) {
                osHlslResult r;
                const std::string text =
                    "float4 main(float4 p : POSITION) : POSITION { return p * " + std::to_string(t * 3 + i + 1) + "; }";
                if (!Compile(text, r))
                    ++failures[t];
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    EXPECT_EQ(osHlslCompileCount(), before + 12);
    EXPECT_EQ(ChildCount(), 1u) << "one compiler served every thread";
    osHlslStopCompiler();
    EXPECT_EQ(ChildCount(), 0u);
}

// One compiler answers a run of compiles (successes, a rejected source, an
// include), each answer the same as that of a compiler started for it alone.
TEST_F(HlslProcess, KeptCompilerAnswersAsAFreshOne)
{
    files["Common.hlsl"] = "float4 Offset;\n";
    const std::vector<std::pair<std::string, std::string>> sources = {
        {kProgram, "vs_1_1"},
        {"#include \"Common.hlsl\"\nfloat4 main(float4 p : POSITION) : POSITION { return p + Offset; }\n", "vs_2_0"},
        {"float4 Tint;\nfloat4 main(float4 c : COLOR0) : COLOR0 { return c * Tint; }\n", "ps_2_0"},
        {"float4 main() : POSITION { return nothing; }", "vs_1_1"},
        {"float4 Scale;\nfloat4 main(float4 p : POSITION, float2 t : TEXCOORD0, out float2 o : TEXCOORD0) : POSITION "
         "{ o = t; return p * Scale; }\n",
         "vs_1_1"},
    };
    osHlslStopCompiler();
    std::vector<std::string> kept;
    std::vector<std::string> pids;
    for (const auto& [text, profile] : sources) {
        osHlslResult r;
        const bool ok = Compile(text, r, profile);
        kept.push_back(Answer(ok, r));
        const std::vector<std::string> now = ChildPids();
        if (ok) {
            ASSERT_EQ(now.size(), 1u) << "one compiler, kept after its answer";
            pids.push_back(now[0]);
        }
    }
    // The compiles before the rejected source shared one compiler, and so
    // did those after it.
    ASSERT_EQ(pids.size(), 4u);
    EXPECT_EQ(pids[0], pids[1]);
    EXPECT_EQ(pids[1], pids[2]);

    for (size_t i = 0; i < sources.size(); ++i) {
        osHlslSetCacheFolder(temp.Path() + "/fresh" + std::to_string(i));
        osHlslStopCompiler();
        osHlslResult r;
        const bool ok = Compile(sources[i].first, r, sources[i].second);
        EXPECT_EQ(Answer(ok, r), kept[i]) << sources[i].first;
    }
}

// A compiler that crashed or ran out of time is gone; the next compile
// starts another, which answers as the first did.
TEST_F(HlslProcess, CompilerIsStartedAnewAfterACrashOrATimeOut)
{
    struct Fault {
        const char* what;
        const char* text;
        int32_t timeoutMs;
        int32_t stallMs;
        const char* log;
    };
    // A crash gets all the time a sanitizer's report of it takes.
    const Fault faults[] = {
        {"crash", "sampler T(float[", 20000, 0, "the HLSL compiler crashed (SIG"},
        {"time-out", "float4 main() : POSITION { return 1; }", 300, 30000, "the HLSL compiler took longer than 300 ms"},
    };
    for (const Fault& fault : faults) {
        osHlslSetCacheFolder(temp.Path() + "/" + fault.what);
        osHlslResult before;
        ASSERT_TRUE(Compile(kProgram, before, "vs_1_1", "main")) << before.log;
        const std::vector<std::string> first = ChildPids();
        ASSERT_EQ(first.size(), 1u) << fault.what;

        osHlslSetCompileTimeout(fault.timeoutMs);
        osHlslSetCompilerStall(fault.stallMs);
        osHlslResult failed;
        EXPECT_FALSE(Compile(fault.text, failed)) << fault.what;
        EXPECT_NE(failed.log.find(fault.log), std::string::npos) << fault.what << "\n" << failed.log;
        EXPECT_EQ(ChildCount(), 0u) << fault.what << ": the compiler is reaped";
        osHlslSetCompilerStall(0);
        osHlslSetCompileTimeout(20000);

        osHlslSetCacheFolder(temp.Path() + "/" + fault.what + "-after");
        osHlslResult after;
        EXPECT_TRUE(Compile(kProgram, after)) << fault.what << "\n" << after.log;
        const std::vector<std::string> second = ChildPids();
        ASSERT_EQ(second.size(), 1u) << fault.what;
        EXPECT_NE(second[0], first[0]) << fault.what << ": a new compiler";
        EXPECT_EQ(Answer(true, after), Answer(true, before)) << fault.what;
    }
}

TEST(HlslCache, DefaultFolderFollowsTheEnvironment)
{
    const char* savedXdg = std::getenv("XDG_CACHE_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string xdg = savedXdg ? savedXdg : "";
    const std::string home = savedHome ? savedHome : "";
    const struct {
        const char* xdg;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/var/cache/u", "/home/u", "/var/cache/u/dcengine/hlsl"},
        {"relative/cache", "/home/u", "/home/u/.cache/dcengine/hlsl"},
        {nullptr, "/home/u", "/home/u/.cache/dcengine/hlsl"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        c.xdg ? setenv("XDG_CACHE_HOME", c.xdg, 1) : unsetenv("XDG_CACHE_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(osHlslDefaultCacheFolder(), c.folder);
    }
    savedXdg ? setenv("XDG_CACHE_HOME", xdg.c_str(), 1) : unsetenv("XDG_CACHE_HOME");
    savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
    EXPECT_EQ(osHlslCacheFolder(), osHlslDefaultCacheFolder());
}

TEST(HlslCache, EntryReaderTakesOnlyWholeEntries)
{
    osHlslCacheEntry entry;
    entry.key = "key bytes";
    entry.includes = {{"A.hlsl", true, "float4 A;"}, {"Missing.hlsl", false, ""}};
    entry.ok = true;
    entry.result.stage = osHlslStage::Pixel;
    entry.result.glsl = "void main() {}";
    osHlslConstant array;
    array.name = "Lights";
    array.registerIndex = 2;
    array.registerCount = 4;
    array.elements = 2;
    array.elementList.resize(2, array);
    array.elementList[0].elements = 1;
    array.elementList[1].elements = 1;
    array.elementList[1].registerIndex = 4;
    entry.result.constants = {array};
    entry.result.varyings = {{"TEXCOORD0", 2, 2}};
    entry.result.colorOutputs = 1;
    const std::string bytes = osHlslEncodeCacheEntry(entry);

    osHlslCacheEntry back;
    ASSERT_TRUE(osHlslDecodeCacheEntry(bytes, back));
    EXPECT_EQ(back.key, entry.key);
    ASSERT_EQ(back.includes.size(), 2u);
    EXPECT_EQ(back.includes[0].bytes, "float4 A;");
    EXPECT_FALSE(back.includes[1].found);
    EXPECT_EQ(back.result.stage, osHlslStage::Pixel);
    ASSERT_EQ(back.result.constants.size(), 1u);
    ASSERT_EQ(back.result.constants[0].elementList.size(), 2u);
    EXPECT_EQ(back.result.constants[0].elementList[1].registerIndex, 4);
    EXPECT_EQ(back.result.varyings[0].location, 2);

    // Every shorter prefix is refused, whatever length it cuts at.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(osHlslDecodeCacheEntry(bytes.substr(0, n), back)) << n;

    // A result whose counts and numbers lie is refused even under a good
    // header and hash.
    osHlslWriter lying;
    lying.U8(1);
    lying.I32(0);
    lying.Str("");
    lying.Str("glsl");
    lying.U32(0x7FFFFFFF); // constants
    osHlslReader r(lying.bytes);
    bool ok = false;
    osHlslResult result;
    EXPECT_FALSE(osHlslGetResult(r, ok, result));
    EXPECT_TRUE(result.constants.empty());

    osHlslWriter badStage;
    badStage.U8(0);
    badStage.I32(7);
    badStage.Str("log");
    osHlslReader s(badStage.bytes);
    EXPECT_FALSE(osHlslGetResult(s, ok, result));
}

} // namespace
