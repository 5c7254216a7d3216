// The drivable car: one entity of the game scene that owns a rigid-body
// model built from its dcCarType (a chassis body with a box geometry and
// four wheel bodies with spheres, joined by hinge-2 wheel joints), its
// voices, its attached effects, weapon, special, boost and horn. dcCar_S is
// the simulating form (host and single player); every form answers the
// class id of "dcCar". The driving step, the networked records and the
// drawing come with their own files; the world, the game layer's commands
// and the scripts reach the car through dcWorldCar and its queries.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcKept.h"
#include "engine/core/dcQuaternion.h"
#include "engine/physics/dcPhysicsTypes.h"
#include "engine/render/OcclusionQuery.h"
#include "game/vehicles/dcCarBoost.h"
#include "game/vehicles/dcCarType.h"
#include "game/services/dcDamageMessage.h"
#include "game/particles/dcParticle.h"
#include "game/world/dcWorldCar.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class dcAudioDevice;
class dcCarHorn;
class dcCarShadow;
class dcCarSpecial;
class dcCarWeapon;
class dcDriver;
class dcPhysicsBody;
class dcPhysicsBox;
class dcPhysicsGeom;
class dcPhysicsOffsetBody;
class dcPhysicsSpace;
struct dcRenderParams;
class dcPhysicsSphere;
class dcPhysicsWheelJoint;
class dcPhysicsWorld;
class dcPlayer;
class dcSoundVoice;
class Texture;
struct dcCameraSlot;
struct dcCarEffectSet;
struct dcContactMessage;
struct dcDamageMessage;
struct dcOrientationReply;
struct dcTargetInfo;

// "dcCamOrientation" (32 bytes): the camera mode in, the car's place out.
struct dcCamOrientationMessage {
    int32_t mode;
    dcVector3 position;
    dcQuaternion orientation;
};
static_assert(sizeof(dcCamOrientationMessage) == 32, "the camera's orientation query is 32 bytes");
static_assert(sizeof(dcCameraSlot) == 44, "a camera record is 44 bytes");

extern const int32_t dcMsgCamOrientation;  // "dcCamOrientation"
extern const int32_t dcMsgCamModeOverride; // "dcCamModeOverride": int32 mode, may be changed
extern const int32_t dcMsgCamMode;         // "dcCamMode": a dcCameraSlot whose first int32 is the mode

// The 32 voices every car shares for bullet hits, made by the first car set
// up on an audio device; `next` cycles through them. The device deletes
// them, so they count only while `deviceSerial` is the engine's device's.
struct dcBulletHitVoices {
    static constexpr int32_t kCount = 32;
    dcAudioDevice* device = nullptr;
    uint64_t deviceSerial = 0;
    dcSoundVoice* voices[kCount] = {};
    int32_t next = 0;
};
dcBulletHitVoices& dcGetBulletHitVoices();
// Once per device: voice j plays file j modulo the number of files of
// "Audio\bullethit_impact*.WAV", range 100 to 250, in the effects group.
void dcMakeBulletHitVoices(dcAudioDevice* audio);
// The next of them in turn; null when they were made on another device
// than the engine's current one (that device has gone, and its voices).
dcSoundVoice* dcNextBulletHitVoice();
// A voice a car (or traffic car) makes from a sound file: positional, not
// streamed, in the sound-effects group; null without a device.
dcSoundVoice* dcMakeCarVoice(dcAudioDevice* audio, const dcString& name, float nearDistance, float farDistance);

class dcCar;

// What a car calls in the folders above its own (effects, weapons);
// they install their entries, and a car does without any that is missing.
struct dcCarServices {
    // Once, when the first car ever is set up: the shared car shadow.
    void (*makeShadow)() = nullptr;
    // When a car enters the scene (skid marks, smoke and speed trails, the
    // shared particle renderer, the horn) and when it leaves.
    void (*addEffects)(dcCar& car) = nullptr;
    void (*removeEffects)(dcCar& car) = nullptr;
    // A wrecked car's explosion at its chassis.
    void (*explode)(dcPhysicsGeom* owner, const dcVector3& position) = nullptr;
    // A weapon or special attached to a car, or detached (car null).
    void (*attachWeapon)(dcCarWeapon* weapon, dcCar* car) = nullptr;
    void (*attachSpecial)(dcCarSpecial* special, dcCar* car) = nullptr;
    // Each driving step, first: boost, horn and special.
    void (*updateGear)(dcCar& car, float dt) = nullptr;
    // Then the weapon's step, before the car asks for its ammunition.
    void (*updateWeapon)(dcCarWeapon* weapon, float dt) = nullptr;
    // The fire buttons of each applied input (held, pressed, released,
    // second button held).
    void (*weaponInput)(dcCarWeapon* weapon, bool fireDown, bool firePressed, bool fireReleased,
                        bool secondFireDown) = nullptr;
    // Drawn with the car in each of its render passes.
    void (*renderWeapon)(dcCarWeapon* weapon, const dcRenderParams& params) = nullptr;
    // Particles: the damage-stage puff, the smoke of a hit, the sparks of a
    // chassis contact; a wheel's contact for its skid marks.
    void (*damagePuff)(dcCar& car) = nullptr;
    void (*hitSmoke)(dcCar& car, float amount) = nullptr;
    void (*contactSparks)(dcCar& car, const dcContactMessage& contact) = nullptr;
    void (*wheelContact)(dcCar& car, int32_t wheel, const dcContactMessage& contact) = nullptr;
    // The car's halo emitter through the shared car-light particle renderer,
    // in render pass 2, once its halos are placed.
    void (*drawHalos)(dcCar& car, const dcRenderParams& params) = nullptr;
    // A damaged car's smoke from its engine point: count particles, dark
    // (black) or light, with the smoke maker's shader index; and a burning
    // car's fire particles there.
    void (*engineSmoke)(dcCar& car, const dcVector3& point, int32_t count, bool dark, int32_t shader) = nullptr;
    void (*engineFire)(dcCar& car, const dcVector3& point, int32_t count) = nullptr;
    // A fast car's speed trail i (one per trail point of its type) grows
    // at the point along the car's back axis; a slow car's trails reset.
    void (*speedTrail)(dcCar& car, int32_t trail, const dcVector3& point, const dcVector3& axis, float width,
                       float intensity) = nullptr;
    void (*resetSpeedTrails)(dcCar& car) = nullptr;
    // The simulating car's input for its horn, special and weapon.
    void (*applyInput)(dcCar& car, bool hornHeld, bool hornPressed, bool fireHeld, bool firePressed,
                       bool fireReleased, bool secondFireHeld) = nullptr;
    // Whether the weapon lets the driving HUD show; every one does without.
    bool (*weaponShowsHud)(dcCarWeapon* weapon) = nullptr;
    // The HUD's ammunition gauge (0..1) and the weapon's icon (null: none).
    float (*weaponAmmo)(dcCarWeapon* weapon) = nullptr;
    Texture* (*weaponIcon)(dcCarWeapon* weapon) = nullptr;
};
dcCarServices& dcGetCarServices();

class dcCar : public OcclusionQuery, public dcEntity, public dcWorldCar {
    DC_DECLARE_ENTITY(dcCar);

public:
    // Category bits of the chassis box and the car's space.
    static constexpr uint32_t kChassisCategory = 0x204;
    static constexpr uint32_t kCarCategory = 0x200;
    static constexpr uint32_t kTrafficCategory = 0x800;
    enum Flags : uint32_t { kFrozen = 1, kComputerDriven = 2, kLightsOn = 4, kCabFlag = 8 };

    ~dcCar() override;

    // Slot 0: the occlusion result, kept for the drawing.
    void OnQueryResult(bool visible) override;
    // Binds a type: health, controls, voices of the crashes.
    virtual void Setup(dcCarType* type);
    // The first car set up in a game layer makes the one shared shadow,
    // which goes with that layer; after this the next car does again.
    static void ForgetSharedShadow();
    // Voices of fire, idle, engine, slip and gear (the idle, engine and skid
    // voices looping).
    virtual void LoadSounds();
    // Builds the physical model in the world, then the effects and voices.
    virtual void AddToScene(dcPhysicsWorld* world);
    virtual void ReleaseSounds();
    virtual void RemoveFromScene(dcPhysicsWorld* world);
    virtual void ResetDrive();
    virtual void SetThrottle(float value);
    virtual void SetBrake(float value);
    virtual void SetSteer(float value);
    virtual void SetSteerNegated(float value);
    virtual void SetHandbrake(float value);
    virtual void GearForward();
    virtual void GearReverse();
    virtual void ToggleLights();
    virtual void Spawn(const dcVector3& position, const dcQuaternion& rotation, const dcVector3& velocity);
    virtual void SpawnKeepWeapon(const dcVector3& position, const dcQuaternion& rotation, const dcVector3& velocity);
    virtual void Recover() {}
    virtual void SetWeapon(dcCarWeapon* weapon);
    virtual void SetSpecial(dcCarSpecial* special);
    virtual void Kill(const dcDamageMessage* damage);

    // Into the game layer's scene under the id (a new one for 0), then
    // Spawn. False (logged) without a game scene or when the id is taken.
    bool SpawnAt(int32_t id, const dcVector3& position, const dcQuaternion& rotation, const dcVector3& velocity);
    // The earlier argument order, which the game layer's callers use.
    bool SpawnAt(const dcVector3& position, const dcQuaternion& rotation, const dcVector3& velocity, int32_t id)
    {
        return SpawnAt(id, position, rotation, velocity);
    }
    void ClearControls();
    void SetFrozen(bool frozen);
    dcVector3 GetPosition() const;
    dcQuaternion GetRotation() const;
    void SetRotation(const dcQuaternion& rotation);
    void SetVelocity(const dcVector3& velocity);
    void SetSteerInput(float value);
    void Reorient(const dcQuaternion& rotation);
    // Frees the spot or takes a road node near it; see the .cpp.
    void Place(const dcVector3& position, const dcQuaternion& rotation);
    bool WeaponFlag() const;

    dcCarType* GetCarType() const { return m_type; }
    dcCarBoost* GetBoost() { return &m_boost; }
    // Null before the car is in a scene.
    dcPhysicsBody* GetChassis() const;
    dcPhysicsGeom* GetChassisGeometry() const;
    dcPhysicsBody* GetWheelBody(int32_t i) const;
    dcPhysicsWheelJoint* GetWheelJoint(int32_t i) const;
    dcPhysicsSphere* GetWheelSphere(int32_t i) const;
    dcPhysicsSpace* GetSpace() const { return m_space.get(); }
    const std::vector<int32_t>& GetListeners() const { return listeners; }

    // dcWorldCar.
    dcEntity* GetEntity() override { return this; }
    dcVector3& GetPosition(dcVector3& out) const override;
    // The chassis at the position at rest, each wheel at its place around it.
    void MoveTo(const dcVector3& position) override;
    dcVector3 GetLinearVelocity() const override;
    int32_t& Cash() override { return m_cash; }
    void FillBoost() override { m_boost.amount = 1.0f; }
    dcString GetCarTypeName() const override;
    dcCameraSlot* GetCameraSlot(int32_t mode) override;

    // Not owned: the driver entity that drives the car now, the player whose
    // car this is, the fare passenger riding in it.
    dcEntity* driver = nullptr;
    dcPlayer* player = nullptr;
    dcEntity* passenger = nullptr;
    std::vector<int32_t> listeners;
    uint8_t inWater = 0;
    float health = 1000.0f;
    float maxHealth = 1000.0f;
    bool doorOpening = false;
    float door = 0.0f;
    float anyWheelContact = 0.0f;
    float anyPartContact = 0.0f;
    float wheelContact[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    dcMesh* chassisMesh = nullptr;
    float skidVolume = 0.0f;
    // Owned: made by the networked forms when the car enters the scene,
    // released when it leaves.
    dcCarHorn* horn = nullptr;
    dcCarSpecial* special = nullptr;
    dcCarWeapon* weapon = nullptr;
    float steerAngle = 0.0f;
    float throttle = 0.0f;
    float brake = 0.0f;
    float handbrake = 0.0f;
    float steer = 0.0f;
    float handbrakePeak = 0.0f;
    float drift = 0.0f;
    float engineVolume = 0.0f;
    float rpm = 0.0f;
    int32_t gear = 1;
    float slideTime = 0.0f;
    float recoverTime = 0.0f;
    float crashTimer = 0.0f;
    float crashMeter = 0.0f;
    float fireTime = 0.0f;
    dcEntity* fireSource = nullptr;
    std::vector<dcSoundVoice*> crashVoices[6];
    dcSoundVoice* idleVoice = nullptr;
    dcSoundVoice* engineVoice = nullptr;
    dcSoundVoice* skidVoice = nullptr;
    dcSoundVoice* gearVoice = nullptr;
    dcSoundVoice* fireVoice = nullptr;
    // One halo particle per light point of the type, from the car's own
    // emitter (made when the car enters the scene).
    std::unique_ptr<dcParticleEmitter> haloEmitter;
    std::vector<dcParticle*> headHalos;
    std::vector<dcParticle*> tailHalos;
    std::vector<dcParticle*> reverseHalos;
    // The car's effect set while it has one: kept by the effects' add and
    // remove, so that the step's two questions a car do not search the
    // table of every car's set.
    dcCarEffectSet* effects = nullptr;
    float skidSmoke[2] = {0.0f, 0.0f};
    uint8_t skidFlag[2] = {0, 0};
    // Per wheel: time to the next skid-mark segment and the last point it
    // slid on (a jump starts a new strip).
    float skidTimer[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    dcVector3 skidPoint[4] = {};
    float brakeGlow = 0.0f;
    uint32_t flags = 0;
    float slipScale = 1.0f;
    float downforceGate = 1.0f;
    float downforceScale = 1.0f;
    bool visible = true;
    // What the last driving step did: the front wheels' motor and the
    // slide amount; the last crash sound's loudness step (-1 none yet).
    float motorSpin = 0.0f;
    float motorForce = 0.0f;
    float lastSlide = 0.0f;
    int32_t lastCrashStep = -1;

    // The engine and brake part of the driving step.
    void Drive(float dt);

protected:
    // The type is bound by Setup, which the networked forms call.
    dcCar();

    // The networked forms' horn, or siren for a police type, attached to
    // this car; the car releases it when it leaves the scene.
    void AttachHorn();
    void ReleaseHorn();

    // The message slots, each a virtual operation.
    virtual void OnSceneAdd(dcEntity** self);
    virtual void OnSceneDel(dcEntity** self);
    virtual void OnGameReset();
    virtual void OnCamOrientation(dcCamOrientationMessage* message, int32_t size, int32_t extra);
    // The queries decline a reply too small for the record (the place and
    // geometry queries also while the car is not built), so that the asker
    // never takes the untouched reply for an answer.
    virtual dcHandled OnOrientation(dcOrientationReply* reply, int32_t size, int32_t extra);
    virtual dcHandled OnGetGeometry(dcPhysicsGeom** reply, int32_t size, int32_t extra);
    virtual dcHandled OnTargetMessage(dcTargetInfo* reply, int32_t size, int32_t extra);
    virtual void OnDamage(dcDamageMessage* damage, int32_t size, int32_t extra);
    virtual void OnCamModeOverride(int32_t* mode, int32_t size, int32_t extra);
    // False (not handled) for a mode outside 0..9.
    virtual dcHandled OnCamMode(dcCameraSlot* record, int32_t size, int32_t extra);
    virtual void OnAddEntityListener(int32_t* id, int32_t size, int32_t extra);
    virtual void OnDelEntityListener(int32_t* id, int32_t size, int32_t extra);
    // Not bound here: a car that reads triangle reports binds
    // "dcTriangleContact" to its override.
    virtual void OnTriangleContact(void* payload, int32_t size, int32_t extra);
    virtual void OnContact(void* payload, int32_t size, int32_t extra);
    virtual void OnPhysicsForce(void* payload, int32_t size, int32_t extra);
    virtual void Update(float* dt, int32_t size, int32_t extra);
    virtual void OnVisTest(void* payload, int32_t size, int32_t extra);
    virtual void Render(void* payload, int32_t size, int32_t extra);
    // Pass 2: places each halo at its light point and draws them.
    void DrawHalos(const dcRenderParams& params);

    dcCarType* m_type = nullptr;

private:
    // How far above a free spot's ground the chassis goes.
    float LiftHeight() const;
    // Whether a live car or traffic car stands within the probe at the point.
    bool Occupied(dcPhysicsWorld* world, const dcVector3& point) const;
    void StopVoice(dcSoundVoice*& voice, bool playing);
    // Parts of the driving step.
    void DriveStep(float dt);
    // The driver entity as a dcDriver, or null.
    dcDriver* OwnDriver() const;
    void ArcadeSlide(const dcMatrix& rotation);
    void UpdateVoices(float dt);
    void DamageStage();
    // Only the spin about the chassis x axis stays; the front wheels steer.
    void OrientWheels();
    void Downforce(float dt, const dcMatrix& rotation, float speed);
    void CrashSound(float dt);
    void AddCrash(float amount);

    std::unique_ptr<dcPhysicsSpace> m_space;
    std::unique_ptr<dcPhysicsOffsetBody> m_chassis;
    std::unique_ptr<dcPhysicsBox> m_box;
    std::unique_ptr<dcPhysicsBody> m_wheelBody[4];
    std::unique_ptr<dcPhysicsSphere> m_wheelSphere[4];
    std::unique_ptr<dcPhysicsWheelJoint> m_wheelJoint[4];
    // A power whose last arguments and answer are kept: a car at rest or in
    // one gear asks the same ones step after step.
    struct KeptPow {
        dcKeptAnswer<float, float, float> kept;
        float operator()(float b, float e);
    };
    // The steering's two powers, the gear's two, the wobble's, and the
    // downforce share's for the chassis and each wheel.
    KeptPow m_steerPow[2];
    KeptPow m_gearPow[2];
    KeptPow m_wobblePow;
    // The front wheels' turn: the cosine and sine of the last angle.
    dcKeptAnswer<std::pair<float, float>, float> m_turn;
    KeptPow m_sharePow[5];
    // The driver entity OwnDriver cast last: every step asks.
    mutable dcKeptCast<dcDriver> m_ownDriver;
    dcPhysicsMaterial m_wheelMaterial[4] = {{1000.0f, 1000.0f}, {1000.0f, 1000.0f}, {1000.0f, 1000.0f},
                                            {1000.0f, 1000.0f}};
    dcPhysicsWorld* m_world = nullptr;
    dcAudioDevice* m_audio = nullptr;
    // "Halo02.DCT" for head and reverse lights, "Halo01.DCT" for tail lights.
    std::unique_ptr<Texture> m_haloTexture[2];
    dcCarBoost m_boost;
    int32_t m_cash = 0;
};

struct dcCarInputRecord;
struct dcCarDataRecord;
struct dcCarSetRecord;

// The simulating car (host and single player); its network part is in
// dcCarNet.cpp.
class dcCar_S : public dcCar {
    DC_DECLARE_ENTITY(dcCar_S);

public:
    explicit dcCar_S(dcCarType* type);
    ~dcCar_S() override;

    // The base's model, then the horn.
    void AddToScene(dcPhysicsWorld* world) override;

    void Spawn(const dcVector3& position, const dcQuaternion& rotation, const dcVector3& velocity) override;
    // Upright with the same heading, 10 units up.
    void Recover() override;
    void SetWeapon(dcCarWeapon* weapon) override;
    void SetSpecial(dcCarSpecial* special) override;
    void Kill(const dcDamageMessage* damage) override;

    // The last input with its one-frame events cleared (28 bytes).
    uint8_t lastInput[28] = {};
    bool inputReceived = false;
    float sendTimer = 0.0f;
    bool killedEvent = false;
    bool resetEvent = false;

protected:
    // The cab's construction: everything but binding the type, which the
    // cab does itself once its own parts are in place.
    struct ConstructForCab {};
    explicit dcCar_S(ConstructForCab);

    void Update(float* dt, int32_t size, int32_t extra) override;
    virtual void OnCarInput(dcCarInputRecord* record, int32_t size, int32_t extra);
    virtual void OnCarData(dcCarDataRecord* record, int32_t size, int32_t extra);
    virtual void OnCarSetWeapon(dcCarSetRecord* record, int32_t size, int32_t extra);
    virtual void OnCarSetSpecial(dcCarSetRecord* record, int32_t size, int32_t extra);
};
