// The pick-ups: each is an invisible trigger sphere over a "BONUS" prop of
// the world file (the prop's seventh character names the kind) and an
// entity of the game scene. A car that drives into the sphere gets the
// gift on the simulating machine (single player or host); on every machine
// the prop vanishes and comes back 20 seconds later (60 for cash), and
// spins while shown. Clients learn the gift through the car's own records.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsShapes.h"

#include <cstdint>

class dcCar;
class dcDynamicObject;
class dcPhysicsWorld;
class dcSoundVoice;

class dcBonus : public dcPhysicsSphere, public dcCollisionHandler, public dcEntity {
    DC_DECLARE_ENTITY(dcBonus);

public:
    // Geometry flags of the trigger: quiet, hearing all.
    static constexpr uint32_t kSphereFlags = 0x11;
    static constexpr uint32_t kCategory = 16;
    // Only car chassis carry this bit: traffic, trams and pedestrians never
    // touch a pick-up.
    static constexpr uint32_t kCollide = 0x200;
    static constexpr float kSpin = 4.0f;

    explicit dcBonus(dcDynamicObject* stand);
    ~dcBonus() override;

    dcDynamicObject* GetStand() const { return m_stand; }
    // Seconds hidden after a touch.
    virtual float RespawnTime() const { return 20.0f; }
    // Whether the car takes the pick-up at all, asked on every machine (a
    // client knows the car's health from its records): false leaves the
    // timer alone, so the pick-up shows again at the next update everywhere.
    virtual bool Takes(const dcCar& car) const;
    // The gift, on the simulating machine only, to a car that takes it;
    // false when the car takes nothing and the pick-up stays.
    virtual bool Apply(dcCar& car) = 0;

    // The touch: the car's gift, then hidden on every machine.
    bool OnGeometryCollision(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;

    dcVector3 position = {0.0f, 0.0f, 0.0f};
    // Negative while hidden; shown from 0.
    float respawnTimer = 0.0f;
    uint8_t spin = 1;
    // Gifts given (counted for the tests).
    int32_t gifts = 0;

protected:
    virtual void OnGameReset(void* payload, int32_t size, int32_t extra);
    virtual void OnSceneAdd(dcEntity** self, int32_t size, int32_t extra);
    virtual void OnSceneDel(dcEntity** self, int32_t size, int32_t extra);
    virtual void Update(float* dt, int32_t size, int32_t extra);

    // A new instance id from the car's scene for a special it is given.
    static int32_t NewId(dcCar& car);

private:
    void Show();

    dcDynamicObject* m_stand;
    dcPhysicsWorld* m_world = nullptr;
};

#define DC_BONUS_CLASS(Name)                                          \
    class Name : public dcBonus {                                     \
        DC_DECLARE_ENTITY(Name);                                      \
                                                                      \
    public:                                                           \
        explicit Name(dcDynamicObject* stand) : dcBonus(stand) {}     \
        bool Apply(dcCar& car) override;                              \
    }

// A wreck is not mended: it takes nothing, on any machine.
class dcRepairBonus : public dcBonus {
    DC_DECLARE_ENTITY(dcRepairBonus);

public:
    explicit dcRepairBonus(dcDynamicObject* stand) : dcBonus(stand) {}
    bool Takes(const dcCar& car) const override;
    bool Apply(dcCar& car) override;
};

DC_BONUS_CLASS(dcGravityBonus);
DC_BONUS_CLASS(dcBrakeBonus);
DC_BONUS_CLASS(dcJumpBonus);
DC_BONUS_CLASS(dcBoostBonus);
DC_BONUS_CLASS(dcFatBonus);
DC_BONUS_CLASS(dcRocketBonus);
DC_BONUS_CLASS(dcRockBonus);

#undef DC_BONUS_CLASS

class dcCashBonus : public dcBonus {
    DC_DECLARE_ENTITY(dcCashBonus);

public:
    explicit dcCashBonus(dcDynamicObject* stand) : dcBonus(stand) {}
    float RespawnTime() const override { return 60.0f; }
    // 100 for a cab; a car without a purse (any other) gets nothing.
    bool Apply(dcCar& car) override;
};

// "Repair.WAV", the one voice every repair pick-up plays (not positional,
// in the effects group), on the engine's audio device: made there at first
// use. Null without a device.
dcSoundVoice* dcRepairVoice();

// The pick-up a kind letter makes: 'A' repair, 'B' gravity, 'C' cash, 'D'
// brake, 'E' jump, 'F' boost, 'I' fat, 'J' rocket, any other a rock.
dcBonus* dcCreateBonus(char kind, dcDynamicObject* stand);
