// The city's pedestrian population: a fixed pool of 64 wandering
// pedestrians made once; every world step at most one more is put on the
// pedestrian graph in a ring around each player's car, and those no longer
// near any ring and out of view are taken back into the pool. How many may
// be out follows the density. It also keeps standing pedestrians at the
// world's "HOOKER" points near the camera.
#pragma once

#include "engine/core/dcEntity.h"
#include "game/world/dcGraphSearch.h"

#include <cstdint>
#include <map>
#include <vector>

class dcAmbientPed;
class dcSmartPed;
struct dcPedSpawnPair;
struct dcPedType;

class dcPedestrians : public dcEntity {
    DC_DECLARE_ENTITY(dcPedestrians);

public:
    static constexpr int32_t kPoolSize = 64;
    static constexpr float kRingInner = 1500.0f;
    static constexpr float kRingOuter = 2000.0f;
    static constexpr float kKeepDistance = 2500.0f;
    static constexpr float kStandingReach = 2000.0f;

    dcPedestrians();
    ~dcPedestrians() override;

    // Fills the armed, standing and police kind lists from the type table,
    // each only when it is empty.
    virtual void SortTypesByKind();
    // One world step (also what "dcUpdate" runs).
    void Step() { Update(nullptr); }

    const std::vector<dcAmbientPed*>& Active() const { return m_active; }
    const std::vector<dcAmbientPed*>& Idle() const { return m_idle; }
    const std::vector<dcSpawnRing>& Rings() const { return m_rings; }
    // The pedestrian standing at the point, or none.
    dcSmartPed* StandingAt(const dcPedSpawnPair* pair) const;

    // Share of the pool that may be out at once, 0 to 1.
    float density = 0.0f;
    // The level set and the level of the game being played, set by the load
    // screen that makes the manager; the standing points' filters are
    // compared with these (-1 there means any).
    int32_t gameIndex = 0;
    int32_t level = 0;

    static std::vector<dcPedType*>& ArmedTypes();
    static std::vector<dcPedType*>& StandingTypes();
    static std::vector<dcPedType*>& PoliceTypes();

private:
    void Update(float* dt);
    void Reset();
    void TakeBack(size_t index);
    void PutOut();
    void KeepStanding();

    std::vector<dcAmbientPed*> m_active;
    std::vector<dcAmbientPed*> m_idle;
    std::vector<dcSpawnRing> m_rings;
    std::vector<dcSmartPed*> m_armedPool;
    std::vector<dcSmartPed*> m_standingPool;
    // Who stands at which point.
    std::map<const dcPedSpawnPair*, dcSmartPed*> m_standing;
    // Every pedestrian made, owned here.
    std::vector<dcSmartPed*> m_all;
};

// The demo city's population: a manager at full density in the game scene.
void dcStartDemoPedestrians();
