#include "game/world/dcTLGroup.h"

#include "engine/core/dcClassInfo.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "game/world/dcTrafficLamp.h"
#include "game/world/dcWorldMessages.h"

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
            m_timer += kAmberJump;
        } else if (m_timer > kAmberEnd) {
            const int32_t next = (m_current + 1) % count;
            for (dcTrafficLamp* lamp : m_phases[static_cast<size_t>(m_current)])
                lamp->SetState(dcTrafficLamp::kRed);
            for (dcTrafficLamp* lamp : m_phases[static_cast<size_t>(next)])
                lamp->SetState(dcTrafficLamp::kGreen);
            m_timer = 0.0f;
            m_current = next;
        }
    }
    for (std::vector<dcTrafficLamp*>& phase : m_phases)
        for (dcTrafficLamp* lamp : phase)
            lamp->Fade();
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
    if (count > PhaseCount())
        m_phases.resize(static_cast<size_t>(count));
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
    lamp->SetRed();
    return true;
}
