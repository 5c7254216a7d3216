/*
 * Runs one step per call and turns its fraction into overall progress: with four steps, the second
 * at 0.5 gives 1/4 + 0.5/4 = 0.375.
 */
#include "game/world/dcLoadSteps.h"

#include <cstddef>

int32_t& dcLoadSteps::SubStep()
{
    static int32_t subStep = 0;
    return subStep;
}

float dcLoadSteps::Run(dcWorld& world)
{
    // Loaded is set on the call after the last step finishes; an empty list also ends here, before
    // the division by count.
    if (m_current >= Count()) {
        m_loaded = true;
        return 1.0f;
    }
    const float count = static_cast<float>(Count());
    const float p = m_steps[static_cast<size_t>(m_current)](world, SubStep());
    const float progress = static_cast<float>(m_current) / count + p / count;
    if (p == 1.0f) {
        ++m_current;
        SubStep() = 0;
    }
    return progress;
}
