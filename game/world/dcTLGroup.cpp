/*
 * Runs a junction's lamps through green, amber and red on a single timer and fades them towards
 * their state. Update changes the states and then calls FadeLamps, which skips phases whose lamps
 * have come to rest. Whatever changes a lamp's state must therefore clear its phase's resting flag
 * and m_allResting, or the fade would never be shown. Small groups are stepped from a compact copy
 * inside the object, which Keep refreshes whenever phases or lamps are added.
 */
#include "game/world/dcTLGroup.h"

#include "engine/core/dcClassInfo.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/runtime/dcEngine.h"
#include "game/world/dcTrafficLamp.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <iterator>

const int32_t dcMsgTLData = dcHashName("dcTLData");

DC_DEFINE_ENTITY(dcTLGroup, dcEntity)

dcTLGroup::dcTLGroup()
{
    DC_MESSAGE(dcMsgGameReset, Reset);
    DC_MESSAGE(dcMsgUpdate, Update);
    DC_MESSAGE(dcMsgTLData, OnTLData);
}

void dcTLGroup::Reset()
{
    // No lamp turns green here. Phase 0 first runs out its five seconds, and the first green goes
    // to the phase after it.
    m_timer = 0.0f;
    m_current = 0;
    for (std::vector<dcTrafficLamp*>& phase : m_phases)
        for (dcTrafficLamp* lamp : phase)
            lamp->SetRed();
    std::fill(m_resting.begin(), m_resting.end(), uint8_t{0});
    std::fill(std::begin(m_keptResting), std::end(m_keptResting), uint8_t{0});
    m_allResting = false;
}

void dcTLGroup::Update(float* dt)
{
    m_timer += dt ? *dt : 0.0f;
    const int32_t count = PhaseCount();
    if (m_timer >= kGreenTime && count > 0) {
        m_current %= count;
        // One timer serves both stages: a timer of 5.02 turns the phase amber and jumps to 100.02,
        // and red follows once it passes 101, about a second later. Between 100 and 101 neither
        // branch runs.
        if (m_timer < kAmberStart) {
            for (dcTrafficLamp* lamp : m_phases[static_cast<size_t>(m_current)])
                lamp->SetState(dcTrafficLamp::kAmber);
            Resting(static_cast<size_t>(m_current)) = 0;
            m_allResting = false;
            m_timer += kAmberJump;
        } else if (m_timer > kAmberEnd) {
            // With a single phase next equals the current one, so red has to be set before green
            // for the lamps to end up green.
            const int32_t next = (m_current + 1) % count;
            for (dcTrafficLamp* lamp : m_phases[static_cast<size_t>(m_current)])
                lamp->SetState(dcTrafficLamp::kRed);
            for (dcTrafficLamp* lamp : m_phases[static_cast<size_t>(next)])
                lamp->SetState(dcTrafficLamp::kGreen);
            Resting(static_cast<size_t>(m_current)) = 0;
            Resting(static_cast<size_t>(next)) = 0;
            m_allResting = false;
            m_timer = 0.0f;
            m_current = next;
        }
    }
    // One frame time for all: a negative one would stir lamps at rest.
    const float t = dcGetEngine()->GetFrameTime();
    const bool mayRest = !(t < 0.0f);
    if (mayRest && m_allResting)
        return;
    m_allResting = FadeLamps(t, mayRest);
}

bool dcTLGroup::FadeLamps(float t, bool mayRest)
{
    bool allResting = true;
    if (!m_kept) {
        for (size_t k = 0; k < m_phases.size(); ++k) {
            if (mayRest && m_resting[k])
                continue;
            bool resting = true;
            // Fade stands before the && so that it runs for every lamp; the other way round, the
            // first lamp still fading would stop the rest of the phase.
            for (dcTrafficLamp* lamp : m_phases[k])
                resting = lamp->Fade(t) && resting;
            m_resting[k] = resting ? 1 : 0;
            allResting = allResting && resting;
        }
        return allResting;
    }
    // The lamps first asked for, all at once: they lie apart in memory.
    const auto phases = static_cast<size_t>(m_phaseCount);
    // Phase k's lamps run from the end of the phase before it up to m_keptEnd[k]: phases of 2 and
    // 3 lamps have the ends 2 and 5. A skipped phase must still move begin on.
    size_t begin = 0;
    for (size_t k = 0; k < phases; ++k) {
        const size_t end = m_keptEnd[k];
        if (!(mayRest && m_keptResting[k]))
            for (size_t j = begin; j < end; ++j)
                m_keptLamps[j]->PrefetchFade();
        begin = end;
    }
    begin = 0;
    for (size_t k = 0; k < phases; ++k) {
        const size_t end = m_keptEnd[k];
        if (!(mayRest && m_keptResting[k])) {
            bool resting = true;
            for (size_t j = begin; j < end; ++j)
                resting = m_keptLamps[j]->Fade(t) && resting;
            m_keptResting[k] = resting ? 1 : 0;
            allResting = allResting && resting;
        }
        begin = end;
    }
    return allResting;
}

void dcTLGroup::Keep()
{
    size_t lamps = 0;
    for (const std::vector<dcTrafficLamp*>& phase : m_phases)
        lamps += phase.size();
    const bool fits = m_phases.size() <= static_cast<size_t>(kKeptPhases) && lamps <= static_cast<size_t>(kKeptLamps);
    // The move to the lists happens once. The resting flags are carried over, so phases already at
    // rest are not faded again.
    if (m_kept && !fits) {
        // For good: phases and lamps are only ever added.
        m_resting.assign(m_phases.size(), 0);
        std::copy(std::begin(m_keptResting), std::begin(m_keptResting) + std::min(m_phases.size(), size_t{kKeptPhases}),
                  m_resting.begin());
        m_kept = false;
    }
    if (!m_kept) {
        m_resting.resize(m_phases.size(), 0);
        return;
    }
    size_t n = 0;
    for (size_t k = 0; k < m_phases.size(); ++k) {
        for (dcTrafficLamp* lamp : m_phases[k])
            m_keptLamps[n++] = lamp;
        // A byte is enough, since n cannot pass kKeptLamps, which is 12.
        m_keptEnd[k] = static_cast<uint8_t>(n);
    }
}

void dcTLGroup::OnTLData()
{
    // Sent during amber, this starts amber over, because 5 lies below kAmberStart.
    m_timer = kGreenTime;
}

bool dcTLGroup::GrowPhases(int32_t count)
{
    if (count > kMaxPhases) {
        dcLogger::Print(dcGetLogger(), "dcTLGroup %s: %d phases are too many", name.c_str(), count);
        return false;
    }
    // A count no larger than the present one changes nothing and still succeeds. Growing may move
    // the lists, so a reference obtained from Phase must not be held across this call.
    if (count > PhaseCount()) {
        m_phases.resize(static_cast<size_t>(count));
        m_phaseCount = count;
        Keep();
    }
    return true;
}

bool dcTLGroup::AddLamp(int32_t phase, dcTrafficLamp* lamp)
{
    if (!lamp || phase < 0 || phase >= PhaseCount()) {
        dcLogger::Print(dcGetLogger(), "dcTLGroup %s: no phase %d for a lamp (%d phases)", name.c_str(), phase,
                        PhaseCount());
        return false;
    }
    m_phases[static_cast<size_t>(phase)].push_back(lamp);
    // Keep comes before Resting because it may switch the flags from the kept array to the list; a
    // flag cleared earlier could belong to the wrong one.
    Keep();
    Resting(static_cast<size_t>(phase)) = 0;
    m_allResting = false;
    lamp->SetRed();
    return true;
}
