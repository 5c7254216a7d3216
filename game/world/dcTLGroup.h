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

    int32_t PhaseCount() const { return m_phaseCount; }
    const std::vector<dcTrafficLamp*>& Phase(int32_t phase) const { return m_phases[static_cast<size_t>(phase)]; }
    float GetTimer() const { return m_timer; }
    void SetTimer(float timer) { m_timer = timer; }
    int32_t GetCurrentPhase() const { return m_current; }

    // The three-character group id from the lamps' names.
    dcString name;

private:
    // The fade of the lamps of every phase not at rest.
    bool FadeLamps(float t, bool mayRest);

    // What a step reads, together in the group's object: the timer, the
    // phase and, while they fit, every lamp in phase order with where each
    // phase ends. The per-phase lists and the flags lay in as many blocks
    // of memory as the group has phases, and one more, each asked for in
    // turn at every step.
    static constexpr int32_t kKeptPhases = 4;
    static constexpr int32_t kKeptLamps = 12;
    float m_timer = 0.0f;
    int32_t m_current = 0;
    // Every phase at rest: not even the lists are read.
    bool m_allResting = false;
    // Every phase and lamp is in the kept copy below.
    bool m_kept = true;
    int32_t m_phaseCount = 0;
    // Per phase: its lamps have all come to rest since their state last
    // changed, so the fade leaves them alone (most of a cycle, for most
    // phases; the lamps lie apart in memory).
    uint8_t m_keptResting[kKeptPhases] = {};
    uint8_t m_keptEnd[kKeptPhases] = {};
    dcTrafficLamp* m_keptLamps[kKeptLamps] = {};
    std::vector<std::vector<dcTrafficLamp*>> m_phases;
    // The flags of a group with more phases than are kept.
    std::vector<uint8_t> m_resting;

    uint8_t& Resting(size_t phase) { return m_kept ? m_keptResting[phase] : m_resting[phase]; }
    // Fills the kept copy again, or gives it up for the lists.
    void Keep();
};
