// World files loaded as the game layer's load driver loads them: one step a
// call, the overall progress current/9 + p/9, a step that returns exactly
// 1.0 moves on and resets the shared sub-step counter.
#pragma once

#include "game/world/dcWorld.h"
#include "game/world/dcWorldFile.h"
#include "game/world/dcWorldLoadState.h"
#include "tests/game/GameTestKit.h"
#include "tools/fixtures/DcwCity.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gametest {

class LoadDriver {
public:
    // One call: the overall progress.
    float Run(dcWorld& world)
    {
        if (current == dcWorldLoadStepCount)
            return 1.0f;
        const float p = dcWorldLoadSteps()[static_cast<size_t>(current)](world, subStep);
        values[static_cast<size_t>(current)].push_back(p);
        const float overall = static_cast<float>(current) / dcWorldLoadStepCount + p / dcWorldLoadStepCount;
        if (p == 1.0f) {
            ++current;
            subStep = 0;
        }
        return overall;
    }
    // Until loaded; returns the number of calls (bounded, so a step that
    // never ends fails the test instead of hanging it).
    int32_t RunAll(dcWorld& world)
    {
        int32_t calls = 0;
        while (current < dcWorldLoadStepCount && calls < 100000) {
            Run(world);
            ++calls;
        }
        return calls;
    }
    bool Loaded() const { return current == dcWorldLoadStepCount; }

    int32_t current = 0;
    int32_t subStep = 0;
    // Each step's returned values in order.
    std::vector<float> values[dcWorldLoadStepCount];
};

// A game layer (without a device unless asked) that loads world files
// written under "Maps\".
class WorldFileTest : public GameTest {
protected:
    explicit WorldFileTest(bool withVideo = false) : GameTest(withVideo) {}

    // Writes the file as "Maps\Test.DCW" (or the name given) and loads it
    // through all nine steps.
    LoadDriver Load(const std::string& bytes, const std::string& name = "Maps\\Test.DCW")
    {
        EXPECT_TRUE(dir.Write(name, bytes));
        World().SetFileName(S(name));
        LoadDriver driver;
        driver.RunAll(World());
        EXPECT_TRUE(driver.Loaded());
        return driver;
    }
    LoadDriver Load(const fixtures::DcwFile& file, const std::string& name = "Maps\\Test.DCW")
    {
        return Load(file.Bytes(), name);
    }

    dcWorldLoadState& State() { return World().GetLoadState(); }
};

} // namespace gametest
