// The world file's load steps and the driver that runs them one call at a
// time: a load screen calls Run once per frame and shows the fraction it
// returns, so a long load never freezes the screen.
#pragma once

#include "game/world/dcWorldFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A load step: returns 1.0 when finished, a smaller fraction while it still
// has work; subStep carries its progress between calls (0 at its start).
using dcLoadStep = dcWorldLoadStep;

class dcLoadSteps {
public:
    explicit dcLoadSteps(std::vector<dcLoadStep> steps) : m_steps(std::move(steps)) {}
    template <std::size_t N>
    explicit dcLoadSteps(const std::array<dcLoadStep, N>& steps) : m_steps(steps.begin(), steps.end())
    {
    }

    // The overall progress 0..1 after one call of the current step:
    // current / count + p / count. A step that returned exactly 1.0 hands
    // over to the next with the sub-step counter back at 0. Once every step
    // is done: loaded, 1.0.
    float Run(dcWorld& world);
    bool IsLoaded() const { return m_loaded; }

    int32_t Current() const { return m_current; }
    int32_t Count() const { return static_cast<int32_t>(m_steps.size()); }
    // Program-wide, as the steps see it.
    static int32_t& SubStep();

private:
    std::vector<dcLoadStep> m_steps;
    int32_t m_current = 0;
    bool m_loaded = false;
};
