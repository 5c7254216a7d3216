#include "game/world/dcTLGroup.h"

#include "engine/core/dcClassInfo.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/runtime/dcEngine.h"
#include "game/world/dcTrafficLamp.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>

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
    m_timer = 0.0f;
    m_current = 0;
    for (std::vector<dcTrafficLamp*>& phase : m_phases)
        for (dcTrafficLamp* lamp : phase)
            lamp->SetRed();
    std::fill(m_resting.begin(), m_resting.end(), uint8_t{0});
    m_allResting = false;
}

void dcTLGroup::Update(float* dt)
{
    m_timer += dt ? *dt : 0.0f;
    const int32_t count = PhaseCount();
    if (m_timer >= kGreenTime && count > 0) {
        m_current %= count;
        if (m_timer < kAmberStart) {
            for (dcTrafficLamp* lamp : m_phases[static_cast<size_t>(m_current)])
                lamp->SetState(dcTrafficLamp::kAmber);
            m_resting[static_cast<size_t>(m_current)] = 0;
            m_allResting = false;
            m_timer += kAmberJump;
        } else if (m_timer > kAmberEnd) {
            const int32_t next = (m_current + 1) % count;
            for (dcTrafficLamp* lamp : m_phases[static_cast<size_t>(m_current)])
                lamp->SetState(dcTrafficLamp::kRed);
            for (dcTrafficLamp* lamp : m_phases[static_cast<size_t>(next)])
                lamp->SetState(dcTrafficLamp::kGreen);
            m_resting[static_cast<size_t>(m_current)] = 0;
            m_resting[static_cast<size_t>(next)] = 0;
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
    bool allResting = true;
    for (size_t k = 0; k < m_phases.size(); ++k) {
        if (mayRest && m_resting[k])
            continue;
        bool resting = true;
        for (dcTrafficLamp* lamp : m_phases[k])
            resting = lamp->Fade(t) && resting;
        m_resting[k] = resting ? 1 : 0;
        allResting = allResting && resting;
    }
    m_allResting = allResting;
}

void dcTLGroup::OnTLData()
{
    m_timer = kGreenTime;
}

bool dcTLGroup::GrowPhases(int32_t count)
{
    if (count > kMaxPhases) {
        dcLogger::Print(dcGetLogger(), "dcTLGroup %s: %d phases are too many", name.c_str(), count);
        return false;
    }
    if (count > PhaseCount()) {
        m_phases.resize(static_cast<size_t>(count));
        m_resting.resize(static_cast<size_t>(count), 0);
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
    m_resting[static_cast<size_t>(phase)] = 0;
    m_allResting = false;
    lamp->SetRed();
    return true;
}
