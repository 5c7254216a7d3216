// The wandering pedestrian of the population and the standing one at the
// world's "HOOKER" points. A car's look-ahead sphere beside them or a hit
// frightens them: they run to a far node, turn back along their path or,
// after fleeing too often (or, standing ones, with nowhere to run), cower
// and pray facing the danger. Damage never kills them.
#pragma once

#include "game/population/dcSmartPed.h"

class dcAmbientPed : public dcSmartPed {
    DC_DECLARE_ENTITY(dcAmbientPed);

public:
    // The category bit of the sphere a cab carries ahead of itself.
    static constexpr uint32_t kLookAheadBit = 0x2000;
    static constexpr int32_t kMaxFlights = 25;

    explicit dcAmbientPed(dcPedType* type);

    void Setup(dcPedType* type) override;
    void SetState(int32_t state) override;
    // The pair test with another geometry: a cab's look-ahead sphere
    // frightens it; no pair is ever abandoned.
    bool OnGeometryCollision(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;

    float fear = 0.0f;
    int32_t fleeCount = 0;
    dcVector3 threat = {0.0f, 0.0f, 0.0f};
    uint8_t cowers = 0;
    uint8_t facesThreat = 0;

protected:
    dcAmbientPed() = default;
    void OnSceneAdd(dcEntity** self) override;
    void Update(float* dt) override;
    void OnDamage(dcDamageMessage* damage) override;
    void OnGroundContact(const dcVector3& normal, float offset) override;
    // A cab close by at the point: fear grows, and once it is above 0 the
    // pedestrian runs to a far node, turns back or cowers.
    void FearCab(const dcVector3& car);
    // Fear and flights start again; what every entry shares.
    void Calm();
    // Turns toward the threat while cowering.
    void FaceThreat(float dt);
    // A graph node 100 to 1000 units away that is not the from-node, or none.
    dcPedNode* FarNode() const;
    // Runs to the node (a flight).
    void FleeTo(dcPedNode* node);
    // Runs back the way it came.
    void TurnBack();
};

class dcHookerPed : public dcAmbientPed {
    DC_DECLARE_ENTITY(dcHookerPed);

public:
    explicit dcHookerPed(dcPedType* type);
    void Setup(dcPedType* type) override;

protected:
    void OnSceneAdd(dcEntity** self) override;
};
