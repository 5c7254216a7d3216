#include "engine/runtime/dcEngine.h"
#include "frontend/dcGameMain.h"
#include "frontend/dcScreens.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "os/osHlsl.h"
#include "tests/DemoDataCache.h"
#include "tools/fixtures/TempDir.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace {

// Starts the program on the demo data and ends it once its first screen has
// drawn; returns the seconds it took and the compiles it ran.
double StartOnce(int64_t& compiles)
{
    const int64_t before = osHlslCompileCount();
    const auto start = std::chrono::steady_clock::now();
    dcCommandLine cl;
    cl.fullScreen = false;
    cl.movie = false;
    const int rc = dcRunGame(cl, [](int32_t frame) { return frame < 3; });
    EXPECT_EQ(rc, 0);
    compiles = osHlslCompileCount() - before;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A second start on the same shaders takes every program from the compile
// cache and compiles none.
TEST(StartUp, WarmShaderCacheCompilesNothing)
{
    fixtures::TempDir cache;
    const std::string previous = osHlslCacheFolder();
    osHlslSetCacheFolder(cache.Path());
    fixtures::WorkDir dir;
    ASSERT_TRUE(dcTestDemoData(dir.Path()));

    int64_t cold = 0, warm = 0;
    const double coldSeconds = StartOnce(cold);
    const double warmSeconds = StartOnce(warm);
    osHlslSetCacheFolder(previous);

    EXPECT_GT(cold, 0) << "the demo data's HLSL programs are compiled on the first start";
    EXPECT_EQ(warm, 0) << "a warm cache compiles nothing";
    std::printf("start-up on the demo data: cold %.3f s (%lld compiles), warm %.3f s (%lld compiles)\n",
                coldSeconds, static_cast<long long>(cold), warmSeconds, static_cast<long long>(warm));
}

// The test start with nothing in the cache: the game's own programs are
// compiled while the load screen is up, none in the frames that fade it out,
// hand over to the game and draw the game's first picture.
TEST(StartUp, TheGamesProgramsAreCompiledDuringTheLoadNotAsTheGameBegins)
{
    fixtures::TempDir cache;
    const std::string previous = osHlslCacheFolder();
    osHlslSetCacheFolder(cache.Path());
    fixtures::WorkDir dir;
    ASSERT_TRUE(dcTestDemoData(dir.Path()));
    dcCommandLine cl;
    cl.fullScreen = false;
    cl.testStart = true;
    const int64_t atStart = osHlslCompileCount();
    int64_t atFadeOut = -1;
    int64_t afterFirstGameFrame = -1;
    int32_t gameFrames = 0;
    dcRunGame(cl, [&](int32_t frame) {
        MLP* active = dcGetEngine()->GetActiveMLP();
        if (auto* screen = dynamic_cast<dcVurnLoadScreen*>(active); screen && screen->IsStarting() && atFadeOut < 0)
            atFadeOut = osHlslCompileCount();
        if (active == dcGetGameLayer() && ++gameFrames == 2) {
            afterFirstGameFrame = osHlslCompileCount();
            return false;
        }
        return frame < 4000;
    });
    osHlslSetCacheFolder(previous);
    ASSERT_GE(atFadeOut, 0) << "the load reached its fade-out";
    ASSERT_GE(afterFirstGameFrame, 0) << "the game drew its first frame";
    EXPECT_GT(atFadeOut - atStart, 0) << "the start compiles the programs it draws with";
    EXPECT_EQ(afterFirstGameFrame - atFadeOut, 0) << "nothing left for the game's first frames";
}

} // namespace
