/*
 * Keeps a car in step between the host that simulates it and the clients that mirror it. A
 * client's car forwards its driver's input; the host's car applies it and repeats the held keys
 * each step until new input comes. At short intervals the host's car packs its bodies and drive
 * state into a snapshot, which the client's car blends in over its next updates. Weapon and
 * special changes travel as records of their own. Both classes handle the same four messages, but
 * one side sends where the other applies.
 */
#include "game/vehicles/dcCarNet.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcMatrix.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "game/vehicles/dcCarHorn.h"
#include "game/services/dcGameMode.h"
#include "game/layer/dcPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

// Both classes are defined under the one name "dcCar", so host and client speak of the same entity
// class though their C++ types differ.
DC_DEFINE_ENTITY_AS(dcCar_S, dcCar, "dcCar")
DC_DEFINE_ENTITY_AS(dcCar_C, dcCar, "dcCar")

const int32_t dcMsgCarInput = dcHashName("dcCarInput");
// The hashed names are the same strings the record shapes below are built with; change one and the
// other must follow.
const int32_t dcMsgCarData = dcHashName("dcCarData");
const int32_t dcMsgCarSetWeapon = dcHashName("dcCarSetWeapon");
const int32_t dcMsgCarSetSpecial = dcHashName("dcCarSetSpecial");

namespace {

// The records each side lets in from the other, once for the program. The
// ranges are the ones an honest peer keeps to: controls as the drivers make
// them, the state as the simulation leaves it, with room to spare.
constexpr float kPi = 3.14159265f;
constexpr float kMaxHealth = 100000.0f;
constexpr float kMaxRpm = 1000.0f;

void AcceptCarRecords()
{
    // Whichever car is built first registers both directions: the host takes in only input, a
    // client only the three records that come from the host.
    static const bool done = [] {
        dcServerScene::AcceptRecord(dcCarInputShape());
        dcClientScene::AcceptRecord(dcCarDataShape());
        dcClientScene::AcceptRecord(dcCarSetWeaponShape());
        dcClientScene::AcceptRecord(dcCarSetSpecialShape());
        return true;
    }();
    (void)done;
}

dcServerScene* HostScene(const dcEntity& car)
{
    auto* scene = dynamic_cast<dcServerScene*>(car.GetScene());
    // A server scene without a transport counts as no host: the car still simulates there, but the
    // senders below stay quiet.
    return scene && scene->GetTransport() ? scene : nullptr;
}

dcPhysicsBody* Body(const dcCar& car, int32_t i)
{
    // Body 0 is the chassis and bodies 1 to 4 are wheels 0 to 3, so body 3 is wheel 2. Snapshots
    // are written and read in this order, and callers must expect null for a body that is missing.
    return i == 0 ? car.GetChassis() : car.GetWheelBody(i - 1);
}

// Hamilton product a after b.
dcQuaternion Compose(const dcQuaternion& a, const dcQuaternion& b)
{
    // The turn b comes first, then a. The braces take x, y, z, w, so the real part stands last.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

dcQuaternion Conjugate(const dcQuaternion& q)
{
    // This is the inverse only while q has unit length, which the error arithmetic in dcCar_C
    // counts on.
    return {-q.x, -q.y, -q.z, q.w};
}

bool Finite(const dcCarBodyState& s)
{
    // One NaN or infinity would stay in the body and in the stored error, and each later blend
    // would carry it on, so a state is taken whole or not at all.
    const float values[] = {s.position.x, s.position.y, s.position.z, s.rotation.x, s.rotation.y, s.rotation.z,
                            s.rotation.w, s.linear.x,   s.linear.y,   s.linear.z,   s.angular.x, s.angular.y,
                            s.angular.z};
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

dcNetRecordShape dcCarInputShape()
{
    using R = dcCarInputRecord;
    // The analogue controls are clamped one by one; the keys go as one run of bytes from hornHeld
    // up to padding. A new key field has to stand between those two to be covered.
    return dcNetRecordShape("dcCarInput", sizeof(R))
        .FloatClamp("throttleKey", offsetof(R, throttleKey), 0.0f, 1.0f)
        .FloatClamp("reverseKey", offsetof(R, reverseKey), 0.0f, 1.0f)
        .FloatClamp("steer", offsetof(R, steer), -1.0f, 1.0f)
        .FloatClamp("handbrake", offsetof(R, handbrake), 0.0f, 1.0f)
        .Bytes("keys", offsetof(R, hornHeld), offsetof(R, padding) - offsetof(R, hornHeld))
        .Bytes("padding", offsetof(R, padding), sizeof(R::padding));
}

dcNetRecordShape dcCarDataShape()
{
    using R = dcCarDataRecord;
    dcNetRecordShape shape("dcCarData", sizeof(R));
    // The rows follow the order of Body(): chassis first, then wheels 0 to 3.
    static const char* const kBodies[5][4] = {
        {"chassis position", "chassis rotation", "chassis velocity", "chassis spin"},
        {"wheel 0 position", "wheel 0 rotation", "wheel 0 velocity", "wheel 0 spin"},
        {"wheel 1 position", "wheel 1 rotation", "wheel 1 velocity", "wheel 1 spin"},
        {"wheel 2 position", "wheel 2 rotation", "wheel 2 velocity", "wheel 2 spin"},
        {"wheel 3 position", "wheel 3 rotation", "wheel 3 velocity", "wheel 3 spin"}};
    for (int32_t i = 0; i < 5; ++i) {
        // Offset of body i in the record: wheel 1 is body 2 and starts two body states after the
        // start of `bodies`.
        const int32_t at = static_cast<int32_t>(offsetof(R, bodies) + sizeof(dcCarBodyState) * i);
        shape.Position(kBodies[i][0], at + offsetof(dcCarBodyState, position))
            .Rotation(kBodies[i][1], at + offsetof(dcCarBodyState, rotation))
            .Velocity(kBodies[i][2], at + offsetof(dcCarBodyState, linear))
            .Spin(kBodies[i][3], at + offsetof(dcCarBodyState, angular));
    }
    // The bounds are those of the values Update sends: pedals 0 to 1, steering -1 to 1, the
    // steering angle within half a turn either way. dcCar_C::OnCarData clamps the gear to the same
    // -1 to 64.
    return shape.Bytes("boostEngaged", offsetof(R, boostEngaged), 4)
        .FloatClamp("boostAmount", offsetof(R, boostAmount), 0.0f, 1.0f)
        .FloatClamp("health", offsetof(R, health), 0.0f, kMaxHealth)
        .Bytes("killedEvent", offsetof(R, killedEvent), 4)
        .FloatClamp("rpm", offsetof(R, rpm), 0.0f, kMaxRpm)
        .IntClamp("gear", offsetof(R, gear), -1, 64)
        .FloatClamp("steerAngle", offsetof(R, steerAngle), -kPi, kPi)
        .FloatClamp("throttle", offsetof(R, throttle), 0.0f, 1.0f)
        .FloatClamp("brake", offsetof(R, brake), 0.0f, 1.0f)
        .FloatClamp("steer", offsetof(R, steer), -1.0f, 1.0f)
        .FloatClamp("handbrake", offsetof(R, handbrake), 0.0f, 1.0f)
        .Bytes("resetEvent", offsetof(R, resetEvent), 4)
        .Int("lights", offsetof(R, lights));
}

dcNetRecordShape dcCarSetWeaponShape()
{
    // Code -1 means no weapon and 0 to 5 are the weapon types, the same range
    // dcCar_C::OnCarSetWeapon checks.
    return dcNetRecordShape("dcCarSetWeapon", sizeof(dcCarSetRecord))
        .IntRange("weapon type", offsetof(dcCarSetRecord, code), -1, 5)
        .InstanceId("entity", offsetof(dcCarSetRecord, entityId), true);
}

dcNetRecordShape dcCarSetSpecialShape()
{
    // 0 means no special. The six names must match kSpecials in dcCar_C::OnCarSetSpecial: a
    // special listed only here would be taken off the client's car instead of being given.
    return dcNetRecordShape("dcCarSetSpecial", sizeof(dcCarSetRecord))
        .OneOf("special", offsetof(dcCarSetRecord, code),
               {0, dcHashName("dcVurnRock"), dcHashName("dcVurnRocket"), dcHashName("dcVurnGravity"),
                dcHashName("dcVurnJump"), dcHashName("dcVurnBrake"), dcHashName("dcVurnFat")})
        .InstanceId("entity", offsetof(dcCarSetRecord, entityId), true);
}

dcCarGiveServices& dcGetCarGiveServices()
{
    // The car reaches weapons and specials only through these pointers. Each use in this code
    // tests its pointer first, so an unset service skips its part of the work.
    static dcCarGiveServices services;
    return services;
}

// ---- the simulating car ----

dcCar_S::dcCar_S(dcCarType* type) : dcCar_S(ConstructForCab{})
{
    Setup(type);
}

dcCar_S::dcCar_S(ConstructForCab)
{
    // Setup is not run here; the constructor that takes a type calls it after this one, when the
    // handlers are in place.
    AcceptCarRecords();
    DC_MESSAGE(dcMsgCarInput, OnCarInput);
    DC_MESSAGE(dcMsgCarData, OnCarData);
    DC_MESSAGE(dcMsgCarSetWeapon, OnCarSetWeapon);
    DC_MESSAGE(dcMsgCarSetSpecial, OnCarSetSpecial);
}

dcCar_S::~dcCar_S() = default;

void dcCar_S::AddToScene(dcPhysicsWorld* world)
{
    // The car goes in first, because the horn's id in the scene is derived from the car's own id.
    dcCar::AddToScene(world);
    AttachHorn();
}

void dcCar_S::OnCarInput(dcCarInputRecord* record, int32_t size, int32_t extra)
{
    // A null or short record is dropped before any field is read.
    if (!record || size < static_cast<int32_t>(sizeof(dcCarInputRecord)))
        return;
    // A client's input (extra is its id) moves only its own player's car.
    if (extra != 0 && !dcClientDrivesCar(extra, GetInstanceId())) {
        if (auto* scene = dynamic_cast<dcServerScene*>(GetScene()))
            scene->RefuseRecord(dcMsgCarInput, extra,
                                dcFormat("car %d is not its player's car", GetInstanceId()).c_str());
        return;
    }
    // A copy: the record may be our own last input.
    const dcCarInputRecord input = *record;
    // Both pedals start from zero, so a car with no key held coasts, and a pedal set by the last
    // input does not linger.
    SetThrottle(0.0f);
    SetBrake(0.0f);
    SetSteerInput(input.steer);
    SetHandbrake(input.handbrake);
    float forward = 0.0f;
    if (dcPhysicsBody* chassis = GetChassis()) {
        const dcMatrix r = dcQuatToMatrix(GetRotation());
        const dcVector3 v = chassis->GetLinearVel();
        // Row 2 of the rotation is the car's z axis in the world. The minus sign makes the speed
        // positive when the car moves towards its -z end.
        forward = -(v.x * r(2, 0) + v.y * r(2, 1) + v.z * r(2, 2));
    }
    // The forward key brakes a car that rolls backwards at 20 or more and otherwise drives: at -30
    // it brakes, at -10 it engages a forward gear and gives throttle.
    if (input.throttleKey != 0.0f) {
        if (forward <= -20.0f) {
            SetBrake(input.throttleKey);
        } else {
            GearForward();
            SetThrottle(input.throttleKey);
        }
    }
    // The reverse key mirrors this: at 50 it brakes, at 10 it engages reverse. It is handled
    // second, so with both keys held at low speed reverse wins, while at 50 throttle and brake are
    // both set.
    if (input.reverseKey != 0.0f) {
        if (forward <= 20.0f) {
            GearReverse();
            SetThrottle(input.reverseKey);
        } else {
            SetBrake(input.reverseKey);
        }
    }
    if (dcGetCarServices().applyInput)
        dcGetCarServices().applyInput(*this, input.hornHeld, input.hornPressed, input.fireHeld, input.firePressed,
                                      input.fireReleased, input.secondFireHeld);
    if (weapon && dcGetCarServices().weaponInput)
        dcGetCarServices().weaponInput(weapon, input.fireHeld, input.firePressed, input.fireReleased,
                                       input.secondFireHeld);
    if (horn)
        horn->OnTrigger(input.hornHeld != 0, input.hornPressed != 0);
    // The cast is unchecked: any special mounted on a car must derive from dcCarSpecialImpl.
    if (special)
        static_cast<dcCarSpecialImpl*>(special)->OnTrigger(input.fireHeld != 0, input.firePressed != 0);
    GetBoost()->SetEngaged(input.boostHeld != 0);
    if (input.actionPressed) {
        if (dcGameMode* game = dcGetGameMode())
            game->SpawnPlayer(this);
    }
    if (input.lightsPressed)
        ToggleLights();
    // What is kept is replayed each step, so one-time presses are cleared here. Otherwise a single
    // press of the lights key would toggle them again at each update.
    dcCarInputRecord kept = input;
    kept.hornPressed = kept.firePressed = kept.fireReleased = kept.secondFireHeld = 0;
    kept.actionPressed = kept.lightsPressed = 0;
    std::memcpy(lastInput, &kept, sizeof(kept));
    inputReceived = true;
}

void dcCar_S::Update(float* dt, int32_t size, int32_t extra)
{
    dcCar::Update(dt, size, extra);
    // The step arrives as a message payload: a pointer to one float and its size in bytes.
    if (!dt || size < 4)
        return;
    // Input may come less often than steps do. Replaying the last one keeps the car driving, and
    // extra 0 lets it past the ownership test.
    if (inputReceived) {
        dcCarInputRecord held;
        std::memcpy(&held, lastInput, sizeof(held));
        HandleMessage(dcMsgCarInput, &held, sizeof(held), 0);
    }
    if (!HostScene(*this) || !GetChassis())
        return;
    // With steps of 1/75 s the timer falls from 0.05 to 0.037, 0.023, 0.01 and then below zero, so
    // every fourth step sends a snapshot.
    sendTimer -= *dt;
    if (sendTimer >= 0.0f)
        return;
    dcCarDataRecord data;
    for (int32_t i = 0; i < 5; ++i) {
        dcPhysicsBody* body = Body(*this, i);
        if (!body)
            continue;
        // The order is position, rotation, velocity, spin, as the body state lays them out.
        data.bodies[i] = {body->GetPosition(), body->GetQuaternion(), body->GetLinearVel(), body->GetAngularVel()};
    }
    data.boostEngaged = GetBoost()->engaged ? 1 : 0;
    data.boostAmount = GetBoost()->amount;
    data.health = health;
    data.killedEvent = killedEvent ? 1 : 0;
    data.rpm = rpm;
    data.gear = gear;
    data.steerAngle = steerAngle;
    data.throttle = throttle;
    data.brake = brake;
    data.steer = steer;
    data.handbrake = handbrake;
    data.resetEvent = resetEvent ? 1 : 0;
    data.lights = (flags & kLightsOn) ? 1 : 0;
    // Cleared only once they are in a snapshot. A kill or reset between two snapshots waits for
    // the next one and is then reported once.
    killedEvent = resetEvent = false;
    // Sent through the car's own message handling, which ends in OnCarData below.
    HandleMessage(dcMsgCarData, &data, sizeof(data), 0);
    sendTimer = 0.05f;
}

void dcCar_S::OnCarData(dcCarDataRecord* record, int32_t size, int32_t)
{
    // On this side the handler only sends. It passes on exactly one record, even if the message
    // was longer.
    if (dcServerScene* scene = HostScene(*this); scene && record && size >= static_cast<int32_t>(sizeof(*record)))
        scene->Send(GetInstanceId(), dcMsgCarData, record, sizeof(*record), 0);
}

void dcCar_S::OnCarSetWeapon(dcCarSetRecord* record, int32_t size, int32_t)
{
    if (dcServerScene* scene = HostScene(*this); scene && record && size >= static_cast<int32_t>(sizeof(*record)))
        scene->Send(GetInstanceId(), dcMsgCarSetWeapon, record, sizeof(*record), 0);
}

void dcCar_S::OnCarSetSpecial(dcCarSetRecord* record, int32_t size, int32_t)
{
    if (dcServerScene* scene = HostScene(*this); scene && record && size >= static_cast<int32_t>(sizeof(*record)))
        scene->Send(GetInstanceId(), dcMsgCarSetSpecial, record, sizeof(*record), 0);
}

void dcCar_S::Spawn(const dcVector3& position, const dcQuaternion& rotation, const dcVector3& velocity)
{
    dcCar::Spawn(position, rotation, velocity);
    // Tells the clients to jump to the new place; without it they would glide there from the old
    // one.
    resetEvent = true;
}

void dcCar_S::Kill(const dcDamageMessage* damage)
{
    dcCar::Kill(damage);
    // The next snapshot carries this, and the client's car then runs its own Kill.
    killedEvent = true;
}

void dcCar_S::Recover()
{
    if (!GetChassis())
        return;
    // Puts the car back on its wheels while keeping its heading: the z axis is flattened to the
    // ground plane and the other two axes are built around it. A z axis of (0.6, 0.8, 0) becomes
    // (1, 0, 0), and x comes out as (0, 0, -1).
    const dcMatrix r = dcQuatToMatrix(GetRotation());
    dcVector3 z = {r(2, 0), 0.0f, r(2, 2)};
    const float length = std::sqrt(z.x * z.x + z.z * z.z);
    // A car standing on its nose or tail has no heading left after flattening, so the world's z
    // axis stands in and nothing is divided by zero.
    z = length > 1e-6f ? z * (1.0f / length) : dcVector3{0.0f, 0.0f, 1.0f};
    const dcVector3 y = {0.0f, 1.0f, 0.0f};
    const dcVector3 x = dcVec3Cross(y, z);
    dcMatrix upright = dcMatrixIdentity;
    // The axes go in as rows, the same layout in which r(2, c) is read above.
    for (int32_t c = 0; c < 3; ++c) {
        upright(0, c) = (&x.x)[c];
        upright(1, c) = (&y.x)[c];
        upright(2, c) = (&z.x)[c];
    }
    SetRotation(dcQuatFromMatrix(upright));
    // Lifted 10 units, so that the righted car drops onto the ground rather than starting inside
    // it.
    MoveTo(GetPosition() + dcVector3{0.0f, 10.0f, 0.0f});
    ResetDrive();
    recoverTime = 0.0f;
    // Clients place the car at once, as after a spawn.
    resetEvent = true;
}

void dcCar_S::SetWeapon(dcCarWeapon* newWeapon)
{
    // Giving the weapon already mounted must not take it out of the scene or send a record.
    if (newWeapon == weapon)
        return;
    const dcCarGiveServices& give = dcGetCarGiveServices();
    auto* scene = dynamic_cast<dcServerScene*>(GetScene());
    // The old weapon leaves the scene before the base call, since `weapon` names the new one
    // afterwards. One that sits in another scene, or in none, is left alone.
    if (scene && weapon && give.weaponEntity)
        if (dcEntity* old = give.weaponEntity(weapon); old && old->GetScene() == scene)
            scene->Remove(old);
    dcCar::SetWeapon(newWeapon);
    if (!scene)
        return;
    // Starts as "no weapon, no entity", which is what goes out when the slot was emptied.
    dcCarSetRecord record{-1, 0};
    if (weapon) {
        dcEntity* entity = give.weaponEntity ? give.weaponEntity(weapon) : nullptr;
        // The id is read only after the entity is in the scene. If it could not be added the id
        // stays 0, and the client mounts the weapon by its type alone.
        if (entity && scene->Add(entity))
            record.entityId = entity->GetInstanceId();
        record.code = give.weaponType ? give.weaponType(weapon) : -1;
    }
    HandleMessage(dcMsgCarSetWeapon, &record, sizeof(record), 0);
}

void dcCar_S::SetSpecial(dcCarSpecial* newSpecial)
{
    const dcCarGiveServices& give = dcGetCarGiveServices();
    // A locked special stays; none is always allowed.
    if (newSpecial && special && give.specialLocked && give.specialLocked(special))
        return;
    dcCar::SetSpecial(newSpecial);
    // The special is mounted either way; only a car in a server scene has a record to give out.
    if (!dynamic_cast<dcServerScene*>(GetScene()))
        return;
    dcCarSetRecord record{0, 0};
    if (special) {
        record.code = give.specialClassId ? give.specialClassId(special) : 0;
        dcEntity* entity = give.specialEntity ? give.specialEntity(special) : nullptr;
        // Unlike a weapon, the special's entity is not added to the scene here; only the id it
        // already has is sent.
        record.entityId = entity ? entity->GetInstanceId() : 0;
    }
    HandleMessage(dcMsgCarSetSpecial, &record, sizeof(record), 0);
}

// ---- the client's mirror ----

dcCar_C::dcCar_C(dcCarType* type)
{
    AcceptCarRecords();
    DC_MESSAGE(dcMsgCarInput, OnCarInput);
    DC_MESSAGE(dcMsgCarData, OnCarData);
    DC_MESSAGE(dcMsgCarSetWeapon, OnCarSetWeapon);
    DC_MESSAGE(dcMsgCarSetSpecial, OnCarSetSpecial);
    Setup(type);
}

dcCar_C::~dcCar_C() = default;

void dcCar_C::AddToScene(dcPhysicsWorld* world)
{
    dcCar::AddToScene(world);
    AttachHorn();
}

void dcCar_C::OnCarInput(dcCarInputRecord* record, int32_t size, int32_t)
{
    // Nothing is applied locally. The input goes to the host, and its effect comes back in the
    // snapshots.
    auto* scene = dynamic_cast<dcClientScene*>(GetScene());
    if (scene && record && size >= static_cast<int32_t>(sizeof(*record)))
        scene->Send(GetInstanceId(), dcMsgCarInput, record, sizeof(*record));
}

void dcCar_C::OnCarData(dcCarDataRecord* record, int32_t size, int32_t)
{
    if (!record || size < static_cast<int32_t>(sizeof(*record)))
        return;
    for (int32_t i = 0; i < 5; ++i) {
        // Each body is judged by itself, so a bad or missing one does not hold up the other four.
        const dcCarBodyState& state = record->bodies[i];
        dcPhysicsBody* body = Body(*this, i);
        if (!body)
            continue;
        if (!Finite(state)) {
            dcLogger::Warning(dcGetLogger(), "dcCar_C: Skipped a snapshot body that is not finite");
            continue;
        }
        // After a spawn or recovery the body is placed outright and its errors are cleared, so
        // Update has nothing left to blend.
        if (record->resetEvent) {
            body->SetPosition(state.position);
            body->SetQuaternion(state.rotation);
            positionError[i] = dcVector3Zero;
            rotationError[i] = dcQuaternionIdentity;
        } else {
            // The body stays where it is and only the distance to the host's state is noted. It
            // replaces what was left of the last error, so corrections do not add up.
            positionError[i] = state.position - body->GetPosition();
            // Target times inverse of current: composing this error with the body's present
            // rotation gives the host's rotation.
            rotationError[i] = Compose(state.rotation, Conjugate(body->GetQuaternion()));
        }
        // Velocities are taken over at once, so the body moves as the host's does while its place
        // is still being corrected.
        body->SetLinearVel(state.linear);
        body->SetAngularVel(state.angular);
    }
    GetBoost()->amount = record->boostAmount;
    GetBoost()->SetEngaged(record->boostEngaged != 0);
    health = record->health;
    rpm = record->rpm;
    gear = std::clamp(record->gear, -1, 64);
    steerAngle = record->steerAngle;
    throttle = record->throttle;
    brake = record->brake;
    steer = record->steer;
    handbrake = record->handbrake;
    // Only bit 0 of the record counts, and the car's other flags stay as they are.
    flags = (record->lights & 1) ? (flags | kLightsOn) : (flags & ~static_cast<uint32_t>(kLightsOn));
    if (record->killedEvent) {
        // The record does not say who or what did it, so the local Kill gets a damage message
        // without a source and with zero damage.
        dcDamageMessage none{nullptr, nullptr, 0.0f, dcDamageMessage::kImpact, 0};
        Kill(&none);
    }
}

void dcCar_C::Update(float* dt, int32_t size, int32_t extra)
{
    dcCar::Update(dt, size, extra);
    if (!dt || size < 4)
        return;
    // The share of the remaining error corrected in this step equals the step's length. An error
    // of 10 with a step of 0.02 s moves the body 0.2 and leaves 9.8. The cap at 1 keeps a long
    // step from overshooting, and a step that is not finite corrects nothing.
    const float f = std::clamp(std::isfinite(*dt) ? *dt : 0.0f, 0.0f, 1.0f);
    for (int32_t i = 0; i < 5; ++i) {
        dcPhysicsBody* body = Body(*this, i);
        if (!body)
            continue;
        const dcVector3 move = positionError[i] * f;
        body->SetPosition(body->GetPosition() + move);
        // What was applied is taken off the error, so the same part is not applied twice.
        positionError[i] = positionError[i] - move;
        // The same share of the turn. The part lies on the error's own axis, so taking it off the
        // front leaves exactly the rest.
        const dcQuaternion part = dcQuaternionSlerp(dcQuaternionIdentity, rotationError[i], f);
        body->SetQuaternion(Compose(part, body->GetQuaternion()));
        rotationError[i] = Compose(Conjugate(part), rotationError[i]);
    }
}

void dcCar_C::SetWeapon(dcCarWeapon* newWeapon)
{
    if (newWeapon == weapon)
        return;
    const dcCarGiveServices& give = dcGetCarGiveServices();
    dcScene* scene = GetScene();
    // Only the old weapon's entity is dealt with here. The new one joins the scene in
    // OnCarSetWeapon, which knows the host's id for it.
    if (weapon && give.weaponEntity && scene)
        if (dcEntity* entity = give.weaponEntity(weapon); entity && entity->GetScene() == scene)
            scene->Remove(entity);
    dcCar::SetWeapon(newWeapon);
}

void dcCar_C::OnCarSetWeapon(dcCarSetRecord* record, int32_t size, int32_t)
{
    if (!record || size < static_cast<int32_t>(sizeof(*record)))
        return;
    const dcCarGiveServices& give = dcGetCarGiveServices();
    dcScene* scene = GetScene();
    // The host's slot is empty; SetWeapon also takes the old entity out of the scene.
    if (record->code == -1) {
        SetWeapon(nullptr);
        return;
    }
    if (record->code < 0 || record->code > 5) {
        dcLogger::Warning(dcGetLogger(), "dcCar_C: Ignored weapon type %d", record->code);
        return;
    }
    if (!give.giveWeapon)
        return;
    // `weapon` is read again below, after the service has had its chance to mount the new one. Its
    // entity goes in under the host's id, so both machines know it by the same number.
    give.giveWeapon(*this, record->code);
    // A weapon the host keeps out of its scene (id 0) stays out here too.
    if (weapon && give.weaponEntity && scene && record->entityId != 0)
        if (dcEntity* entity = give.weaponEntity(weapon))
            scene->AddWithId(entity, record->entityId);
}

void dcCar_C::OnCarSetSpecial(dcCarSetRecord* record, int32_t size, int32_t)
{
    if (!record || size < static_cast<int32_t>(sizeof(*record)))
        return;
    // Only the six specials are made; any other class id means none.
    static const int32_t kSpecials[] = {dcHashName("dcVurnRock"),    dcHashName("dcVurnRocket"),
                                        dcHashName("dcVurnGravity"), dcHashName("dcVurnJump"),
                                        dcHashName("dcVurnBrake"),   dcHashName("dcVurnFat")};
    const dcCarGiveServices& give = dcGetCarGiveServices();
    const bool known = std::find(std::begin(kSpecials), std::end(kSpecials), record->code) != std::end(kSpecials);
    // The host's id is handed on to the service, as no entity is added here. Code 0 ends in the
    // other branch, and so does a known special while no giveSpecial is set.
    if (known && give.giveSpecial)
        give.giveSpecial(*this, record->code, record->entityId);
    else
        SetSpecial(nullptr);
}
