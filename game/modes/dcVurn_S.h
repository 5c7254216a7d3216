// The player's cab in the single-player games: a simulating car that
// carries one fare passenger and earns cash from the pick-up and drop-off
// messages its passengers send, opens its door with a sound at each, keeps
// the name of the street it drives on, warns pedestrians with a sphere one
// second ahead of it, and falls into the canals: more than 10 units below
// the ground it splashes, the screen fades to black over 3 s and the cab is
// put back on the nearest road.
#pragma once

#include "engine/core/dcString.h"
#include "game/vehicles/dcCar.h"
#include "game/world/dcExpiringSphere.h"

#include <cstdint>
#include <typeinfo>

class dcVurnPed;

extern const int32_t dcMsgVurnPedPickup;  // "dcVurnPedPickup": 4 bytes, the dcVurnPed getting in
extern const int32_t dcMsgVurnPedDropoff; // "dcVurnPedDropoff": 4 bytes, int32 payment

class dcVurn_S final : public dcCar_S {
    DC_DECLARE_ENTITY(dcVurn_S);

public:
    static constexpr float kLookAheadRadius = 20.0f;
    static constexpr uint32_t kLookAheadCategory = 0x6010;
    static constexpr uint32_t kLookAheadCollide = 0x1000;
    // Faster than this (units per second) the look-ahead sphere is on.
    static constexpr float kLookAheadSpeed = 50.0f;
    // A driven cab below this height is in the water.
    static constexpr float kCanalDepth = -10.0f;
    static constexpr float kCanalFadeTime = 3.0f;

    explicit dcVurn_S(dcCarType* type);
    ~dcVurn_S() override;

    // The riding fare passenger, or null.
    dcVurnPed* GetPassenger() const;
    // The cash the speed camera fines and the dashboard shows.
    int32_t& Cash() override { return cash; }
    dcExpiringSphere& GetLookAhead() { return m_lookAhead; }
    bool IsInWater() const { return inWater != 0; }

    // The door opens and closes with "Vehicles\<type>\Door.wav".
    void PlayDoor();
    // The cab's own part of the step (after the driving step).
    void StepCab(float dt);
    // The street name from a touched triangle of the world mesh.
    void TakeStreetName(int32_t triangle);

    // Name of the road last driven on; empty at first.
    dcString streetName;
    // Black overlay (0..1) while the cab sinks in a canal.
    float canalFade = 0.0f;
    // Money earned in this level.
    int32_t cash = 0;

protected:
    void OnCamModeOverride(int32_t* mode, int32_t size, int32_t extra) override;
    void OnTriangleContact(void* payload, int32_t size, int32_t extra) override;
    void Update(float* dt, int32_t size, int32_t extra) override;
    void Render(void* payload, int32_t size, int32_t extra) override;
    virtual void OnPickup(void* payload, int32_t size, int32_t extra);
    virtual void OnDropoff(void* payload, int32_t size, int32_t extra);

private:
    // Back on the road node nearest to the cab; false when there is none.
    bool PlaceOnNearestRoad();
    // Back where it last stood on the ground above the water line.
    void PlaceOnLastGround();

    dcExpiringSphere m_lookAhead;
    dcVector3 m_ground = {0.0f, 0.0f, 0.0f};
    dcQuaternion m_groundRotation = dcQuaternionIdentity;
    bool m_hasGround = false;
    // Where the wheels touched the ground last step.
    dcVector3 m_candidate = {0.0f, 0.0f, 0.0f};
    dcQuaternion m_candidateRotation = dcQuaternionIdentity;
    bool m_hasCandidate = false;
};

// The entity as a cab, or null: the class is final, so the entity's own
// type says it, where a dynamic cast from a car walked the whole hierarchy
// for every player's car a waiting fare or the clock asked about each step.
inline dcVurn_S* dcAsCab(dcEntity* entity)
{
    return entity && typeid(*entity) == typeid(dcVurn_S) ? static_cast<dcVurn_S*>(entity) : nullptr;
}
