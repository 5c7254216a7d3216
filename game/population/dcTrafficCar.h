// A traffic car: a light vehicle that follows the road graph by itself. It
// is no dcCar (no wheel joints, engine or driver): while it drives it is
// moved kinematically from node to node at a cruise speed, brakes for red
// lamps and for what its sensor box sees ahead, and turns toward the next
// node; once hit its rigid body takes over for good, it smokes and burns as
// its health runs low and explodes at zero. The traffic manager owns a fleet
// of them and moves them between its parked list and the world (Place,
// Leave). dcTrafficCar_S simulates (host and single player) and sends its
// state once a second; dcTrafficCar_C drives the same way and blends toward
// the host's records. The drawing is in dcTrafficCarDraw.cpp, the records in
// dcTrafficCarNet.cpp.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsGeom.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/render/OcclusionQuery.h"
#include "game/population/dcFleetTurns.h"

#include <cstdint>
#include <memory>
#include <vector>

class Texture;
class dcAudioDevice;
class dcGraphNode;
class dcMesh;
class dcParticle;
class dcParticleEmitter;
class dcScene;
class dcPhysicsBody;
class dcPhysicsBox;
class dcSoundVoice;
struct dcCarLightPoint;
struct dcCarType;
struct dcDamageMessage;
struct dcRenderParams;

// What a traffic car calls in the folders above its own (weapons, effects);
// they install their entries at start-up, and a car does without any that
// is missing.
struct dcTrafficServices {
    // A destroyed car's explosion at its chassis.
    void (*explode)(dcPhysicsGeom* owner, const dcVector3& position) = nullptr;
    // One particle of the shared fire or smoke maker (made anew when none is
    // free); null when there is none.
    dcParticle* (*fireParticle)() = nullptr;
    dcParticle* (*smokeParticle)() = nullptr;
    // The car's halos through the one shared car-light renderer: built from
    // the emitter and drawn for the pass.
    void (*drawHalos)(dcParticleEmitter& emitter, const dcRenderParams& params) = nullptr;
};
dcTrafficServices& dcGetTrafficServices();

// "dcTrafficCarData" (72 bytes): a host car's state, once a second.
struct dcTrafficCarDataRecord {
    dcVector3 position;
    dcQuaternion rotation;
    dcVector3 linearVelocity;
    dcVector3 angularVelocity;
    float health;
    float speed;
    int32_t currentNode;
    int32_t nextNode;
    int32_t state;
};
static_assert(sizeof(dcTrafficCarDataRecord) == 72, "the traffic car's record is 72 bytes");

extern const int32_t dcMsgTrafficCarData; // "dcTrafficCarData"

class dcTrafficCar : public dcPhysicsStepListener,
                     public dcCollisionHandler,
                     public OcclusionQuery,
                     public dcPhysicsJointForce,
                     public dcEntity {
    DC_DECLARE_ENTITY(dcTrafficCar);

public:
    enum State : int32_t {
        kDriving = 1,
        kHitBadly = 3, // hit, health below half
        kHit = 4,      // hit, health at least half
        kDestroyed = 5,
        kNotPlaced = 6,
    };
    static constexpr uint32_t kChassisCollide = 0xA02;
    static constexpr uint32_t kLooseCollide = 7;
    static constexpr float kMaxHealth = 500.0f;
    static constexpr float kCruiseSpeed = 125.0f;
    static constexpr float kSensorLength = 5.5f;
    static constexpr float kMass = 250.0f;

    ~dcTrafficCar() override;

    // Onto the node with the route seed, into the car's physics world and
    // the scene (the game scene when none is given) under the id (state
    // driving).
    void Place(dcGraphNode* node, int32_t seed, int32_t instanceId, dcScene* scene = nullptr);
    // Out of the physics and the scene.
    void Leave();

    // The car's reference point (the car-space origin), and its turn.
    dcVector3 GetPosition() const;
    void SetPosition(const dcVector3& position);
    dcQuaternion GetRotation() const;
    void SetRotation(const dcQuaternion& rotation);
    // SetPosition, then SetRotation, to the bit, handing the library each
    // place and turn once.
    void SetPlacement(const dcVector3& position, const dcQuaternion& rotation);
    // The same, given GetRotation() as it stands (the caller has just read
    // it).
    void SetPlacement(const dcVector3& position, const dcQuaternion& rotation, const dcQuaternion& now);

    dcCarType* GetType() const { return type; }
    dcPhysicsBody* GetBody() const { return body.get(); }
    dcPhysicsBox* GetChassis() const { return chassisGeom.get(); }
    dcPhysicsBox* GetSensor() const { return sensorGeom.get(); }
    // Whether the car is in a physics world now (placed, not parked).
    bool IsActive() const { return GetWorld() != nullptr; }
    // TRUCK types: heavy, never damaged.
    bool IsTruck() const;

    // The step listener's operations: attach, detach and the step.
    void OnAdd(dcPhysicsWorld* world) override;
    void OnRemove(dcPhysicsWorld* world) override;
    void OnStep(dcPhysicsWorld* world, float dt) override;

    // The collision handler's questions for the chassis and the sensor.
    bool Cull(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;
    dcPhysicsJointForce* GetForceListener(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;
    bool OnContact(dcPhysicsGeom* geometry, dcPhysicsGeom* other, dcVector3& position, dcVector3& normal,
                   float& depth) override;
    // The chassis contact joints' forces after the step.
    void OnForce(dcPhysicsContactJoint* record, float dt, dcVector3& force1, dcVector3& torque1,
                 dcVector3& force2, dcVector3& torque2) override;
    void OnQueryResult(bool hiddenNow) override { hidden = hiddenNow; }

    // The message slots.
    virtual void OnDamage(dcDamageMessage* damage, int32_t size, int32_t extra);
    virtual void OnVisTest(void* payload, int32_t size, int32_t extra);
    virtual void Render(void* payload, int32_t size, int32_t extra);

    // The mesh the body is drawn with at this health and camera distance
    // (none when the list is empty); the wreck at 0 is the caller's.
    dcMesh* BodyMesh(float cameraDistanceSq) const;
    // The four shadow corners under the chassis, in world space.
    void ShadowCorners(dcVector3 corners[4]) const;

    dcCarType* type = nullptr;
    int32_t routeSeed = 0;
    std::unique_ptr<dcPhysicsBody> body;
    std::unique_ptr<dcPhysicsBox> chassisGeom;
    std::unique_ptr<dcPhysicsBox> sensorGeom;
    std::vector<dcMesh*> damageMeshes;
    std::vector<dcMesh*> lodMeshes;
    dcMesh* wheelMesh = nullptr;
    dcSoundVoice* engineVoice = nullptr;
    dcSoundVoice* fireVoice = nullptr;
    struct Halo {
        const dcCarLightPoint* light;
        dcParticle* particle;
    };
    std::vector<Halo> frontHalos;
    std::vector<Halo> rearHalos;
    std::unique_ptr<dcParticleEmitter> haloEmitter;
    float wheelSpin = 0.0f;
    float health = kMaxHealth;
    float maxHealth = kMaxHealth;
    dcGraphNode* currentNode = nullptr;
    dcGraphNode* nextNode = nullptr;
    int32_t state = kNotPlaced;
    dcVector3 heading = {0.0f, 0.0f, 1.0f};
    float speed = 0.0f;
    uint8_t visible = 0;
    float brakeTimer = 0.0f;
    int32_t touchCount = 0;
    dcFleetCar::DriveMemo driveMemo;
    float deadTime = 0.0f;
    float fireAccumulator = 0.0f;
    float smokeAccumulator = 0.0f;

    // The horn voices every traffic car shares, made by the first car set
    // up on an audio device. The device deletes them, so they count only
    // while `deviceSerial` is the engine's device's: a later device at a
    // freed one's address has voices of its own where these were.
    struct Horns {
        uint64_t deviceSerial = 0;
        std::vector<dcSoundVoice*> voices;
    };
    static Horns& SharedHorns();

protected:
    // Binds the type: health, the chassis, sensor and body, voices, meshes,
    // halos; the networked forms call it. The car lives in the physics
    // world given, the game world's when none is.
    dcTrafficCar(dcCarType* carType, dcPhysicsWorld* physics);

    // The shared part of the step; the networked forms add theirs.
    void BaseStep(float dt);
    // Its parts.
    void Horn();
    void DamageEffects(float dt);
    void Drive(float dt);

private:
    void Setup(dcCarType* carType, dcPhysicsWorld* physics);
    void SetupHalos();
    void MoveVoices();
    void StopVoice(dcSoundVoice*& voice);
    // Drops (and releases) a voice made by this car.
    void ReleaseVoice(dcSoundVoice*& voice);
    void DrawHalos(const dcRenderParams& params);
    // The sensor and the body (or the chassis) turned, nothing moved;
    // returns GetRotation() after the turn.
    dcQuaternion Turn(const dcQuaternion& rotation);
    // SetPosition, given GetRotation() as it stands.
    void PlaceAt(const dcVector3& position, const dcQuaternion& rotation);

    // The chassis box's centre turned by the rotation: from the reference
    // point to the box. Kept for the last rotation and centre asked, which
    // most of a step's calls share (each costs a rotation matrix).
    dcVector3 CentreOffset(const dcQuaternion& rotation) const;
    // Works the offset out and keeps it.
    [[gnu::noinline]] dcVector3 KeepCentreOffset(const dcQuaternion& rotation, const dcVector3& centre) const;

    mutable struct {
        dcQuaternion rotation;
        dcVector3 centre;
        dcVector3 offset;
        bool kept = false;
    } m_centreOffset;
    // The last turn Turn gave the body and the sensor.
    dcPhysicsGeom::TurnMemo m_turn;

    dcAudioDevice* m_audio = nullptr;
    dcPhysicsWorld* m_physics = nullptr;
    std::unique_ptr<Texture> m_haloTexture[2];
    // The node whose occupancy Attach raised: Detach gives the count back
    // there, wherever the car has driven since.
    dcGraphNode* m_occupied = nullptr;
};

// The simulating form: sends "dcTrafficCarData" on a host, first on its
// first step, then once a second.
class dcTrafficCar_S : public dcTrafficCar {
    DC_DECLARE_ENTITY(dcTrafficCar_S);

public:
    explicit dcTrafficCar_S(dcCarType* carType, dcPhysicsWorld* physics = nullptr);

    void OnStep(dcPhysicsWorld* world, float dt) override;
    // The record as it stands now.
    dcTrafficCarDataRecord MakeRecord() const;

    float sendTimer = 0.0f;

protected:
    // Sends the record through the car's scene to every client.
    virtual void OnData(dcTrafficCarDataRecord* record, int32_t size, int32_t extra);
};

// The client form: drives locally and works off the host's corrections at
// a share 10 x dt per step.
class dcTrafficCar_C : public dcTrafficCar {
    DC_DECLARE_ENTITY(dcTrafficCar_C);

public:
    explicit dcTrafficCar_C(dcCarType* carType, dcPhysicsWorld* physics = nullptr);

    void OnStep(dcPhysicsWorld* world, float dt) override;

    dcVector3 positionError = {0.0f, 0.0f, 0.0f};
    dcQuaternion rotationError = {0.0f, 0.0f, 0.0f, 1.0f};

protected:
    // Applies a record that passed the network's shape check; node indices
    // outside the road graph are refused through the scene's counted log.
    virtual void OnData(dcTrafficCarDataRecord* record, int32_t size, int32_t extra);
};

// The shape every "dcTrafficCarData" from the host is held to.
class dcNetRecordShape;
dcNetRecordShape dcTrafficCarDataShape();
