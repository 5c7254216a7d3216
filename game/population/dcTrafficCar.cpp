#include "game/population/dcTrafficCar.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcFileSystem.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsDeferred.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/population/dcFleetCar.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarType.h"
#include "game/services/dcDamageMessage.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"
#include "game/particles/dcParticle.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

DC_DEFINE_ENTITY(dcTrafficCar, dcEntity)

namespace {

// Every traffic chassis slides on one material.
dcPhysicsMaterial& ChassisMaterial()
{
    static dcPhysicsMaterial material(100.0f, 0.0f);
    return material;
}

dcPhysicsWorld* GamePhysics()
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer ? &layer->GetWorld().GetPhysicsWorld() : nullptr;
}

dcScene* GameScene()
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer ? layer->GetScene() : nullptr;
}

float R(float a, float b)
{
    return dcRandomFloat(a, b);
}

float Length(const dcVector3& v)
{
    return std::sqrt(dcVec3Dot(v, v));
}

} // namespace

dcTrafficServices& dcGetTrafficServices()
{
    static dcTrafficServices services;
    return services;
}

dcTrafficCar::Horns& dcTrafficCar::SharedHorns()
{
    static Horns horns;
    return horns;
}

dcTrafficCar::dcTrafficCar(dcCarType* carType, dcPhysicsWorld* physics)
    : dcCollisionHandler(kCull | kForceListener | kContact)
{
    DC_MESSAGE(dcMsgDamage, OnDamage);
    DC_MESSAGE(dcMsgVisTest, OnVisTest);
    DC_MESSAGE(dcMsgRender, Render);
    Setup(carType, physics);
}

dcTrafficCar::~dcTrafficCar()
{
    if (IsActive())
        Leave();
    else if (GetScene())
        GetScene()->Remove(this);
    // Geometries before the body they hang on.
    sensorGeom.reset();
    if (body)
        body->SetGeom(nullptr);
    chassisGeom.reset();
    body.reset();
    ReleaseVoice(engineVoice);
    ReleaseVoice(fireVoice);
    m_haloTexture[0].reset();
    m_haloTexture[1].reset();
    if (video)
        video->ReleaseQuery(this);
}

bool dcTrafficCar::IsTruck() const
{
    if (!type)
        return false;
    // "TRUCK" first in the file name, in either case: read in place, as
    // every blow to a car asks, rather than through an upper-case copy.
    static constexpr char kTruck[] = "TRUCK";
    constexpr int32_t kLength = sizeof(kTruck) - 1;
    const dcString& name = type->fileName;
    if (name.Length() < kLength)
        return false;
    const char* chars = name.c_str();
    for (int32_t i = 0; i < kLength; ++i) {
        char c = chars[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != kTruck[i])
            return false;
    }
    return true;
}

void dcTrafficCar::Setup(dcCarType* carType, dcPhysicsWorld* physics)
{
    type = carType;
    m_physics = physics ? physics : GamePhysics();
    health = maxHealth = kMaxHealth;
    // The game world's device draws the car; the engine's where there is no
    // world.
    dcWorld* world = dcGetWorld();
    Video* device = world && world->GetVideo() ? world->GetVideo() : dcGetEngine()->GetVideo();
    if (device) {
        video = device;
        device->CreateQuery(this);
    }
    const dcVector3 half = type ? type->collisionBox.halfExtents : dcVector3{0.0f, 0.0f, 0.0f};
    // A type without a chassis mesh has no box; the library needs a size.
    const dcVector3 size = {std::max(half.x, 0.5f), std::max(half.y, 0.5f), std::max(half.z, 0.5f)};

    chassisGeom = dcFleetCar::MakeChassis(size, &ChassisMaterial(), this, this);
    sensorGeom = dcFleetCar::MakeSensor({size.x, size.y, size.z * kSensorLength}, this, this);

    if (m_physics) {
        body = std::make_unique<dcPhysicsBody>(m_physics);
        if (IsTruck())
            body->SetFrozen();
        body->SetMass(kMass);
        body->SetBoxInertia(size);
        body->Disable();
        body->SetGeom(chassisGeom.get());
    }

    m_audio = dcGetEngine()->GetAudio();
    engineVoice = dcMakeCarVoice(m_audio, dcString::FromChars("Audio\\Traffic\\Engine.WAV"), 50.0f, 500.0f);
    fireVoice = dcMakeCarVoice(m_audio, dcString::FromChars("Audio\\Fire.WAV"), 50.0f, 500.0f);

    if (type) {
        for (auto& mesh : type->chassisMeshes)
            damageMeshes.push_back(mesh.get());
        for (auto& mesh : type->lodMeshes)
            lodMeshes.push_back(mesh.get());
        wheelMesh = type->frontWheelMesh.get();
    }
    currentNode = nextNode = nullptr;
    wheelSpin = 0.0f;
    state = kNotPlaced;
    SetupHalos();

    Horns& horns = SharedHorns();
    if (m_audio && horns.deviceSerial != m_audio->GetSerial()) {
        horns.deviceSerial = m_audio->GetSerial();
        horns.voices.clear();
        for (const dcString& file : dcListFiles(dcString::FromChars("Audio\\Traffic\\Horn*.WAV")))
            if (dcSoundVoice* voice = dcMakeCarVoice(m_audio, dcFormat("Audio\\Traffic\\%s", file.c_str()), 250.0f, 1000.0f))
                horns.voices.push_back(voice);
    }
}

void dcTrafficCar::ReleaseVoice(dcSoundVoice*& voice)
{
    if (voice && dcSoundEffectAlive(m_audio, voice)) {
        voice->StopAndRewind();
        m_audio->DestroyVoice(voice);
    }
    voice = nullptr;
}

void dcTrafficCar::StopVoice(dcSoundVoice*& voice)
{
    if (voice && voice->IsPlaying())
        voice->Stop();
}

// ------------------------------------------------------------ placing

void dcTrafficCar::Place(dcGraphNode* node, int32_t seed, int32_t instanceId, dcScene* scene)
{
    routeSeed = seed;
    state = kDriving;
    currentNode = node;
    nextNode = node ? node->RandomNeighbourSeeded(routeSeed, nullptr, false, true) : nullptr;
    if (m_physics)
        m_physics->AddStepListener(this);
    if (!scene)
        scene = GameScene();
    if (scene)
        scene->AddWithId(this, instanceId);
}

void dcTrafficCar::Leave()
{
    if (dcPhysicsWorld* world = GetWorld())
        world->RemoveStepListener(this);
    if (dcScene* scene = GetScene())
        scene->Remove(this);
}

void dcTrafficCar::OnAdd(dcPhysicsWorld* world)
{
    chassisGeom->AddToWorld(world);
    sensorGeom->AddToWorld(world);
    dcFleetCar::StandOnNode(*this);
    speed = kCruiseSpeed;
    sensorGeom->Enable();
    health = maxHealth;
    touchCount = 0;
    deadTime = smokeAccumulator = fireAccumulator = 0.0f;
    if (currentNode) {
        ++currentNode->occupancy;
        m_occupied = currentNode;
    }
    MoveVoices();
    if (state != 0 && engineVoice)
        engineVoice->Play(true);
}

void dcTrafficCar::OnRemove(dcPhysicsWorld* world)
{
    chassisGeom->RemoveFromWorld(world);
    sensorGeom->RemoveFromWorld(world);
    if (body) {
        body->Disable();
        body->SetLinearVel(dcVector3Zero);
        body->SetAngularVel(dcVector3Zero);
    }
    // Given back where it was taken: a count handed to the node the car
    // stands at now would pile up at the nodes cars enter by and go below
    // zero where they leave.
    if (m_occupied)
        --m_occupied->occupancy;
    m_occupied = nullptr;
    if (state != 0) {
        StopVoice(engineVoice);
        StopVoice(fireVoice);
    }
}

// ------------------------------------------------------------ place and turn

// Inline here, where all its callers are: the question asked twice a step
// with the kept answer stays in registers.
inline dcVector3 dcTrafficCar::CentreOffset(const dcQuaternion& rotation) const
{
    const dcVector3 centre = type ? type->collisionBox.centre : dcVector3Zero;
    // Compared bit for bit: the same bits give the same offset, where equal
    // values (0 and -0) might not.
    const auto& kept = m_centreOffset;
    if (kept.kept && std::memcmp(&kept.rotation, &rotation, sizeof(rotation)) == 0
        && std::memcmp(&kept.centre, &centre, sizeof(centre)) == 0)
        return kept.offset;
    return KeepCentreOffset(rotation, centre);
}

dcVector3 dcTrafficCar::KeepCentreOffset(const dcQuaternion& rotation, const dcVector3& centre) const
{
    auto& kept = m_centreOffset;
    kept.rotation = rotation;
    kept.centre = centre;
    kept.offset = dcVec3TransformNormal(centre, dcQuatToMatrix(rotation));
    kept.kept = true;
    return kept.offset;
}

dcVector3 dcTrafficCar::GetPosition() const
{
    const dcQuaternion q = chassisGeom->GetRotation();
    return chassisGeom->GetPosition() - CentreOffset(q);
}

void dcTrafficCar::SetPosition(const dcVector3& position)
{
    PlaceAt(position, GetRotation());
}

void dcTrafficCar::PlaceAt(const dcVector3& position, const dcQuaternion& rotation)
{
    const dcVector3 at = position + CentreOffset(rotation);
    sensorGeom->SetPosition(at);
    if (body)
        body->SetPosition(at);
    else
        chassisGeom->SetPosition(at);
}

dcQuaternion dcTrafficCar::GetRotation() const
{
    return body ? body->GetQuaternion() : chassisGeom->GetRotation();
}

dcQuaternion dcTrafficCar::Turn(const dcQuaternion& rotation)
{
    // The body is always a plain one (made in Setup), whose own turn the
    // sensor's shares.
    if (body)
        return sensorGeom->SetRotationWith(*body, rotation, &m_turn);
    sensorGeom->SetRotation(rotation);
    chassisGeom->SetRotation(rotation);
    return chassisGeom->GetRotation();
}

void dcTrafficCar::SetRotation(const dcQuaternion& rotation)
{
    // The reference point stays where it is while the box turns about it.
    const dcVector3 at = GetPosition();
    PlaceAt(at, Turn(rotation));
}

void dcTrafficCar::SetPlacement(const dcVector3& position, const dcQuaternion& rotation)
{
    SetPlacement(position, rotation, GetRotation());
}

void dcTrafficCar::SetPlacement(const dcVector3& position, const dcQuaternion& rotation, const dcQuaternion& now)
{
    // SetRotation keeps the reference point that SetPosition leaves, which
    // it reads back from the chassis: the library holds the floats exactly,
    // so it is worked out here instead of placing the boxes twice. A place
    // the boxes would refuse, or one a running collision pass would defer,
    // takes the long way.
    const dcVector3 placed = position + CentreOffset(now);
    // A chassis riding the body has the body's turn, to the bit.
    const dcVector3 at = placed - CentreOffset(chassisGeom->RidesOn(body.get()) ? now : chassisGeom->GetRotation());
    auto finite = [](const dcVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (!finite(placed) || !finite(at) || dcPhysicsDeferred::Locked()) {
        SetPosition(position);
        SetRotation(rotation);
        return;
    }
    PlaceAt(at, Turn(rotation));
}

// ------------------------------------------------------------ the step

void dcTrafficCar::OnStep(dcPhysicsWorld*, float dt)
{
    BaseStep(dt);
}

void dcTrafficCar::BaseStep(float dt)
{
    touchCount = 0;
    if (health == 0.0f)
        deadTime += dt;
    Horn();
    brakeTimer -= dt;
    if (health < 0.25f * maxHealth) {
        const dcDamageMessage wear = {nullptr, nullptr, 10.0f * dt, dcDamageMessage::kImpact,
                                      dcDamageMessage::kCauseTrafficWear};
        dcSendDamage(this, wear);
    }
    if (body && body->IsEnabled()) {
        sensorGeom->Disable();
        chassisGeom->SetCollideBits(kLooseCollide);
    } else {
        chassisGeom->SetCollideBits(kChassisCollide);
        sensorGeom->Enable();
    }
    DamageEffects(dt);
    if (state == kDriving)
        Drive(dt);
    MoveVoices();
}

void dcTrafficCar::Horn()
{
    Horns& horns = SharedHorns();
    if (!(health > 0.25f) || std::rand() % 100 != 0 || horns.voices.empty())
        return;
    // Made on another device than the engine's: that one took them with it.
    const dcAudioDevice* audio = dcGetEngine()->GetAudio();
    if (!audio || horns.deviceSerial != audio->GetSerial())
        return;
    dcSoundVoice* horn = horns.voices[static_cast<size_t>(std::rand()) % horns.voices.size()];
    if (horn && !horn->IsPlaying()) {
        horn->Set3DPosition(GetPosition());
        horn->Play(false);
    }
}

void dcTrafficCar::DamageEffects(float dt)
{
    if (!visible) {
        if (deadTime > 20.0f)
            StopVoice(fireVoice);
        return;
    }
    const dcTrafficServices& services = dcGetTrafficServices();
    if (health <= 0.25f * maxHealth && deadTime < 10.0f) {
        const dcVector3 p = GetPosition();
        fireAccumulator += dt;
        if (fireVoice && !fireVoice->IsPlaying())
            fireVoice->Play(true);
        while (fireAccumulator > 0.0f) {
            if (dcParticle* f = services.fireParticle ? services.fireParticle() : nullptr) {
                f->position = p + dcVector3{R(-12.5f, 12.5f), R(0.0f, 1.0f) * 5.0f, R(-12.5f, 12.5f)};
                f->velocity = {R(0.0f, 1.0f) * 75.0f, R(0.0f, 1.0f) * 30.0f + 20.0f, R(-12.5f, 12.5f)};
                f->colour[0] = f->colour[1] = f->colour[2] = 1.0f;
                f->colour[3] = 0.5f;
            }
            fireAccumulator -= 0.01f;
        }
    } else if (health <= 0.5f * maxHealth && deadTime < 20.0f) {
        const dcVector3 p = GetPosition();
        smokeAccumulator += dt;
        if (fireVoice && !fireVoice->IsPlaying())
            fireVoice->Play(true);
        while (smokeAccumulator > 0.0f) {
            if (dcParticle* s = services.smokeParticle ? services.smokeParticle() : nullptr) {
                s->position = p + dcVector3{R(-0.5f, 0.5f), R(0.0f, 1.0f), R(-0.5f, 0.5f)};
                s->velocity = {R(0.0f, 1.0f) * 50.0f, R(0.0f, 1.0f) * 30.0f + 20.0f, R(-50.0f, 50.0f)};
                const float g = R(0.0f, 1.0f) * 0.5f;
                s->colour[0] = s->colour[1] = s->colour[2] = g;
                s->colour[3] = 1.0f;
            }
            smokeAccumulator -= 0.01f;
        }
    } else {
        StopVoice(fireVoice);
    }
}

void dcTrafficCar::Drive(float dt)
{
    // The route seed picks the same turns on every machine.
    dcFleetCar::Drive(*this, dt, kCruiseSpeed, [this](dcGraphNode* node) {
        return node->RandomNeighbourSeeded(routeSeed, node, false, false);
    });
    wheelSpin += speed * 0.002f;
}

void dcTrafficCar::MoveVoices()
{
    if (!engineVoice && !fireVoice)
        return;
    const dcVector3 at = chassisGeom->GetPosition();
    for (dcSoundVoice* voice : {engineVoice, fireVoice})
        if (voice)
            voice->Set3DPosition(at);
}

// ------------------------------------------------------------ damage

void dcTrafficCar::OnDamage(dcDamageMessage* damage, int32_t size, int32_t)
{
    if (!damage || size < static_cast<int32_t>(sizeof(dcDamageMessage)) || health == 0.0f || IsTruck())
        return;
    const float blow = dcScaleDamage(damage->amount, damage->damageClass, kDamageTargetCar);
    // Two driving cars that brush are both moved along their lanes: their
    // contact carries no force and reports a blow of nothing. Taken as a
    // hit, it stopped both for good and the lanes behind them with them.
    if (!(blow > 0.0f))
        return;
    if (body)
        body->Enable();
    // A blow that is not a number would leave the car neither whole nor
    // destroyed for good.
    if (std::isfinite(blow))
        health -= blow;
    if (health <= 0.0f) {
        state = kDestroyed;
        health = 0.0f;
        if (dcGetTrafficServices().explode)
            dcGetTrafficServices().explode(chassisGeom.get(), GetPosition());
    } else if (state == kDriving || state == kHit) {
        state = health < 0.5f * maxHealth ? kHitBadly : kHit;
    }
}

// ------------------------------------------------------------ collisions

bool dcTrafficCar::Cull(dcPhysicsGeom* geometry, dcPhysicsGeom* other)
{
    return geometry == sensorGeom.get() && other == chassisGeom.get();
}

dcPhysicsJointForce* dcTrafficCar::GetForceListener(dcPhysicsGeom* geometry, dcPhysicsGeom* other)
{
    return dcFleetCar::ForceListener(*this, geometry, other);
}

bool dcTrafficCar::OnContact(dcPhysicsGeom* geometry, dcPhysicsGeom* other, dcVector3& position, dcVector3& normal,
                             float& depth)
{
    if (geometry != chassisGeom.get())
        return true;
    dcFleetCar::Unwedge(*this, other, normal, depth);
    // A quiet geometry (another car's sensor, a ray, a trigger) is nothing
    // to run into: a car would knock loose the one queueing behind it. The
    // speed is asked last: most contacts are with the city, which has no
    // owner to hurt.
    const bool solid = (other->GetFlags() & dcPhysicsGeom::kQuiet) == 0;
    if (!solid || other->GetBody() || !other->GetOwner())
        return true;
    const float bodySpeed = body ? Length(body->GetLinearVel()) : 0.0f;
    if (bodySpeed > 100.0f) {
        dcPhysicsWorld* world = GetWorld();
        const float step = world ? world->GetLastStepTime() : 0.0f;
        dcExtDamageMessage ext{};
        ext.damage = {nullptr, nullptr, bodySpeed * step * 25.0f, dcDamageMessage::kImpact,
                      dcDamageMessage::kCauseTrafficCollision};
        ext.position = position;
        ext.normal = normal;
        dcSendExtDamage(other->GetOwner(), ext);
    }
    return true;
}

void dcTrafficCar::OnForce(dcPhysicsContactJoint* record, float dt, dcVector3& force1, dcVector3&, dcVector3& force2,
                           dcVector3&)
{
    dcFleetCar::PushDamage(this, body.get(), record, dt, force1, force2, dcDamageMessage::kCauseTrafficCollision);
}
