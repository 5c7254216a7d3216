// The "BULB" props' light: a glowing halo by the lamp and a pool of light on
// the ground below it, drawn while the effects detail is 2 or more. The
// light goes out when its prop is knocked over. It hangs on its prop's
// extension chain and goes with the prop.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/core/dcVector.h"
#include "game/particles/dcDecal.h"
#include "game/world/dcObjectExtension.h"

#include <cstdint>
#include <vector>

class dcDynamicObject;
class dcParticle;

class dcStreetLight : public dcObjectExtension {
public:
    // Lights closer than this (squared) count as neighbours; a light with
    // more than kMaxNeighbours loses its pool.
    static constexpr float kCrowdDistanceSq = 5625.0f;
    static constexpr int32_t kMaxNeighbours = 3;

    struct Halo {
        dcParticle* particle;
        // In the prop's frame.
        dcVector3 offset;
    };

    // No prop, no halo, no pool.
    dcStreetLight();
    // Gives the halos back to the shared emitter.
    ~dcStreetLight() override;

    // A halo at the offset, lit once the light is attached.
    void AddHalo(const dcVector3& offset);
    // Joins the prop's chain and lights every halo at the prop's position
    // plus its offset carried by the prop's rotation.
    void Attach(dcDynamicObject* object);
    // Lays the pool on the ground at the point, turned by the ground rotation.
    void PlacePool(const dcVector3& point, const dcMatrix& rotation);

    void Draw() override;
    void Disable() override { m_disabled = 1; }
    void Enable() override { m_disabled = 0; }

    // The crowding rule of a world's street lights: a light with more than
    // three others within 75 units loses its pool.
    static void ThinOutPools(const std::vector<dcStreetLight*>& lights);

    dcDynamicObject* GetObject() const { return m_object; }
    const std::vector<Halo>& Halos() const { return m_halos; }
    // Where the halo shines: the prop's position plus the offset carried by
    // its rotation.
    dcVector3 HaloPosition(const Halo& halo) const;
    const dcDecal& GetPool() const { return m_pool; }
    bool HasPool() const { return m_hasPool != 0; }
    bool IsDisabled() const { return m_disabled != 0; }

private:
    dcDynamicObject* m_object = nullptr;
    dcDecal m_pool;
    std::vector<Halo> m_halos;
    uint8_t m_disabled = 0;
    uint8_t m_hasPool = 0;
};
