// A traffic-light group: the lamps of one junction in phases that take turns.
// The lamps of the current phase show green for 5 s, then amber for about a
// second, then red while the next phase turns green. An entity of the game
// scene; "dcTLData" cuts the current green short.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"

#include <cstdint>
#include <vector>

class dcTrafficLamp;

// "dcTLData": the group's current phase turns amber at its next update.
extern const int32_t dcMsgTLData;

class dcTLGroup : public dcEntity {
    DC_DECLARE_ENTITY(dcTLGroup);

public:
    static constexpr float kGreenTime = 5.0f;
    // The timer jumps here when amber begins; red follows once it passes
    // kAmberEnd.
    static constexpr float kAmberJump = 95.0f;
    static constexpr float kAmberStart = 100.0f;
    static constexpr float kAmberEnd = 101.0f;
    // A sane bound on the phases a prop's name may ask for.
    static constexpr int32_t kMaxPhases = 256;

    // No name, no phases, timer 0, phase 0.
    dcTLGroup();

    // "dcGameReset": every lamp red, the cycle from its start.
    virtual void Reset();
    // "dcUpdate".
    virtual void Update(float* dt);
    // "dcTLData": the payload is not read.
    virtual void OnTLData();

    // Makes room for phases 0 .. count - 1 (never shrinks); more than
    // kMaxPhases is refused with a log line.
    bool GrowPhases(int32_t count);
    // Puts the lamp (not owned) into the phase and turns it red; a phase the
    // group does not have is refused with a log line.
    bool AddLamp(int32_t phase, dcTrafficLamp* lamp);

    int32_t PhaseCount() const { return static_cast<int32_t>(m_phases.size()); }
    const std::vector<dcTrafficLamp*>& Phase(int32_t phase) const { return m_phases[static_cast<size_t>(phase)]; }
    float GetTimer() const { return m_timer; }
    void SetTimer(float timer) { m_timer = timer; }
    int32_t GetCurrentPhase() const { return m_current; }

    // The three-character group id from the lamps' names.
    dcString name;

private:
    std::vector<std::vector<dcTrafficLamp*>> m_phases;
    // Per phase: its lamps have all come to rest since their state last
    // changed, so the fade leaves them alone (most of a cycle, for most
    // phases; the lamps lie apart in memory).
    std::vector<uint8_t> m_resting;
    // Every phase at rest: not even the lists are read.
    bool m_allResting = false;
    float m_timer = 0.0f;
    int32_t m_current = 0;
};
