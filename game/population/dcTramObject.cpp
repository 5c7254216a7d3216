/*
 * Runs one tram car from loading to removal. The constructor builds model, boxes, frozen body and
 * engine voice; Place then enters the car into scene and physics and Leave takes it out again, so
 * one car can be placed many times. Each update message passes through the virtual Update to
 * BaseUpdate, which drives the car along the rail with the code shared in dcFleetCar. A car whose
 * model file is missing has no chassis box, and the methods that need one test for it first. The
 * flag m_attached keeps entering and leaving the physics in pairs.
 */
#include "game/population/dcTramObject.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcFileSystem.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/render/Video.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcMeshBatch.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundVoice.h"
#include "game/population/dcFleetCar.h"
#include "game/vehicles/dcCar.h"
#include "game/services/dcDamageMessage.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcGameMode.h"
#include "game/world/dcNodeGraph.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cmath>

DC_DEFINE_ENTITY(dcTramObject, dcEntity)

namespace {

// Every tram chassis slides on one material.
dcPhysicsMaterial& TramMaterial()
{
    // Made at first use and kept until the program ends, because the chassis boxes are given its
    // address.
    static dcPhysicsMaterial material(100.0f, 0.0f);
    return material;
}

constexpr float kTramFarShare = 0.2f;

} // namespace

dcTramObject::dcTramObject(int32_t modelIndex, dcPhysicsWorld* physics)
    : dcCollisionHandler(kCull | kForceListener | kContact)
{
    DC_MESSAGE(dcMsgDamage, OnDamage);
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
    DC_MESSAGE(dcMsgRender, Render);
    DC_MESSAGE(dcMsgVisTest, OnVisTest);
    // Must be settled before Setup, which makes a body only when there is a physics world. With
    // neither a world given nor a game layer, the tram has boxes but no body.
    if (physics)
        m_physics = physics;
    else if (dcGameLayer* layer = dcGameLayer::Get())
        m_physics = &layer->GetWorld().GetPhysicsWorld();
    Setup(modelIndex);
}

// The order matters: the car leaves scene and physics while its boxes still exist, and the body
// lets go of the chassis box before that box is destroyed.
dcTramObject::~dcTramObject()
{
    // A car can be in a scene without being attached, as a client's car is while it waits to be
    // placed, so both are asked.
    if (m_attached || GetScene())
        Leave();
    sensorGeom.reset();
    if (body)
        body->SetGeom(nullptr);
    chassisGeom.reset();
    body.reset();
    // The audio device may have dropped the voice already, so it is asked before the pointer is
    // used.
    if (engineVoice && dcSoundEffectAlive(m_audio, engineVoice)) {
        engineVoice->StopAndRewind();
        m_audio->DestroyVoice(engineVoice);
    }
    engineVoice = nullptr;
    mesh.reset();
    if (video)
        video->ReleaseQuery(this);
}

// File numbers start at 1: model index 0 loads Tram1.dcm. The query is made before the file is
// looked for, so the destructor releases it whenever there is a video device, model or not.
void dcTramObject::Setup(int32_t modelIndex)
{
    health = maxHealth = kMaxHealth;
    modelNumber = modelIndex + 1;
    trainIndex = -1;
    dcWorld* world = dcGetWorld();
    Video* device = world && world->GetVideo() ? world->GetVideo() : dcGetEngine()->GetVideo();
    if (device) {
        video = device;
        device->CreateQuery(this);
    }
    const dcString file = dcFormat("Models\\Tram%d.dcm", modelNumber);
    if (!dcFileExists(file)) {
        dcLogger::Warning(dcGetLogger(), "Missing Tram : %s", file.c_str());
        return;
    }
    mesh = std::make_unique<dcMesh>(file);
    if (world)
        mesh->SetParent(world);
    const dcVector3 h = mesh->GetHalfExtents();
    // A mesh without extent still needs a box the library takes.
    halfExtents = {std::max(h.x, 0.5f), std::max(h.y, 0.5f), std::max(h.z, 0.5f)};

    chassisGeom = dcFleetCar::MakeChassis(halfExtents, &TramMaterial(), this, this);
    // As wide and high as the chassis but 2.5 times as long, about the same centre: a chassis half
    // length of 100 gives 250, which reaches 150 past each end.
    sensorGeom = dcFleetCar::MakeSensor({halfExtents.x, halfExtents.y, kSensorLength * halfExtents.z}, this, this);

    if (m_physics) {
        body = std::make_unique<dcPhysicsBody>(m_physics);
        body->SetMass(kMass);
        body->SetBoxInertia(halfExtents);
        // Nothing pushes a tram.
        body->SetFrozen();
        body->Disable();
        body->SetGeom(chassisGeom.get());
    }
    m_audio = dcGetEngine()->GetAudio();
    engineVoice = dcMakeCarVoice(m_audio, dcString::FromChars("Audio\\TramEngine.WAV"), 500.0f, 800.0f);
    currentNode = nextNode = nullptr;
    state = kNotPlaced;
}

// A null node is accepted too, so Place can pass its node on unchecked. Drive hands this function
// on as the rule for choosing the next node.
dcGraphNode* dcTramObject::FirstLink(const dcGraphNode* node)
{
    return node && !node->links.empty() ? node->links.front() : nullptr;
}

// ------------------------------------------------------------ placing

void dcTramObject::Place(dcGraphNode* node, int32_t, int32_t instanceId, dcScene* scene)
{
    // The seed goes unused, since a tram's route follows from its node alone.
    currentNode = node;
    state = kDriving;
    nextNode = FirstLink(node);
    if (!scene)
        if (dcGameLayer* layer = dcGameLayer::Get())
            scene = layer->GetScene();
    // A client's car waits in its scene under the id it was made with.
    if (GetScene() && GetScene() != scene)
        GetScene()->Remove(this);
    if (scene && !GetScene())
        scene->AddWithId(this, instanceId);
    // Comes last because Attach stands the car on currentNode and counts it there.
    Attach(m_physics);
}

// Can be called on a car that is only in the scene or only in the physics: each half checks for
// itself.
void dcTramObject::Leave()
{
    if (dcScene* scene = GetScene())
        scene->Remove(this);
    Detach(m_physics);
}

// Does nothing for a car without a model or one already attached, so IsPlaced stays false for a
// car that has no boxes.
void dcTramObject::Attach(dcPhysicsWorld* world)
{
    if (!chassisGeom || m_attached)
        return;
    m_attached = true;
    if (world) {
        chassisGeom->AddToWorld(world);
        sensorGeom->AddToWorld(world);
    }
    dcFleetCar::StandOnNode(*this);
    if (currentNode) {
        // Counted once for each attachment and remembered apart from currentNode, which moves on
        // as the tram drives.
        ++currentNode->occupancy;
        m_occupied = currentNode;
    }
    // Cars are used again, so each placing starts with full health, cruising speed and no touches.
    health = maxHealth;
    speed = kCruiseSpeed;
    touchCount = 0;
    if (engineVoice) {
        engineVoice->Set3DPosition(chassisGeom->GetPosition());
        engineVoice->Play(true);
    }
}

// Undoes Attach step by step. The flag ensures that the node's count is given back just once.
void dcTramObject::Detach(dcPhysicsWorld* world)
{
    if (!chassisGeom || !m_attached)
        return;
    m_attached = false;
    if (world) {
        chassisGeom->RemoveFromWorld(world);
        sensorGeom->RemoveFromWorld(world);
    }
    if (body)
        body->Disable();
    // Given back where it was taken, wherever the tram has driven since.
    if (m_occupied)
        --m_occupied->occupancy;
    m_occupied = nullptr;
    if (engineVoice && engineVoice->IsPlaying())
        engineVoice->Stop();
}

// ------------------------------------------------------------ place and turn

dcVector3 dcTramObject::GetPosition() const
{
    // The chassis box hangs on the body when there is one, so the body's place is the true one;
    // without a body the box holds it.
    if (body)
        return body->GetPosition();
    return chassisGeom ? chassisGeom->GetPosition() : dcVector3Zero;
}

void dcTramObject::SetPosition(const dcVector3& position)
{
    if (!chassisGeom)
        return;
    // The sensor is not tied to the body, so it is moved by hand every time; the chassis follows
    // the body.
    sensorGeom->SetPosition(position);
    if (body)
        body->SetPosition(position);
    else
        chassisGeom->SetPosition(position);
}

dcQuaternion dcTramObject::GetRotation() const
{
    if (body)
        return body->GetQuaternion();
    return chassisGeom ? chassisGeom->GetRotation() : dcQuaternionIdentity;
}

void dcTramObject::SetRotation(const dcQuaternion& rotation)
{
    if (!chassisGeom)
        return;
    // The body is always a plain one (made in Setup), whose own turn the
    // sensor's shares.
    if (body) {
        sensorGeom->SetRotationWith(*body, rotation, &turnMemo);
    } else {
        sensorGeom->SetRotation(rotation);
        chassisGeom->SetRotation(rotation);
    }
}

// ------------------------------------------------------------ the step

void dcTramObject::OnUpdate(float* dt, int32_t size, int32_t)
{
    // A step that is infinite or not a number is dropped here, before it can reach the brake timer
    // or the position.
    if (dt && size >= static_cast<int32_t>(sizeof(float)) && std::isfinite(*dt))
        Update(*dt);
}

void dcTramObject::Update(float dt)
{
    BaseUpdate(dt);
}

// The touch count starts afresh and the brake timer runs on in every step, but the tram drives
// only while the local player has a car.
void dcTramObject::BaseUpdate(float dt)
{
    touchCount = 0;
    brakeTimer -= dt;
    const dcGameMode* game = dcGetGameMode();
    if (!game || !game->localPlayer || !game->localPlayer->GetCar() || !chassisGeom)
        return;
    // Set anew each step, because the body may have been enabled or disabled since the last one.
    chassisGeom->SetCollideBits(body && body->IsEnabled() ? kLooseCollide : kChassisCollide);
    if (state == kDriving)
        Drive(dt);
    if (engineVoice)
        engineVoice->Set3DPosition(chassisGeom->GetPosition());
}

void dcTramObject::Drive(float dt)
{
    // A tram takes the same loop every time.
    dcFleetCar::Drive(*this, dt, kCruiseSpeed, FirstLink);
}

// Trams take no damage.
void dcTramObject::OnDamage(dcDamageMessage*, int32_t, int32_t) {}

// ------------------------------------------------------------ drawing

void dcTramObject::OnVisTest(void* payload, int32_t size, int32_t)
{
    if (!payload || size < static_cast<int32_t>(sizeof(dcVisTestParams)))
        return;
    auto* params = static_cast<dcVisTestParams*>(payload);
    // A tram without a model still answers, with 0. The manager reads the kept flag to decide
    // whether a train may go.
    const bool seen = chassisGeom && dcFleetCar::InSight(*chassisGeom, params->camera, kTramFarShare);
    params->visible = seen ? 1 : 0;
    visible = params->visible;
}

void dcTramObject::Render(void* payload, int32_t size, int32_t)
{
    if (!payload || size < static_cast<int32_t>(sizeof(dcRenderParams)) || !mesh)
        return;
    const auto* params = static_cast<const dcRenderParams*>(payload);
    dcMatrix world = dcQuatToMatrix(GetRotation());
    const dcVector3 p = GetPosition();
    // The position goes into the fourth row, beside the turn in the upper three, because vectors
    // are multiplied from the left.
    world(3, 0) = p.x;
    world(3, 1) = p.y;
    world(3, 2) = p.z;
    dcMeshBatch::Draw(*mesh, world, params->pass);
}

// ------------------------------------------------------------ collisions

bool dcTramObject::Cull(dcPhysicsGeom*, dcPhysicsGeom* other)
{
    // The sensor never collides with its own tram.
    return other == chassisGeom.get();
}

dcPhysicsJointForce* dcTramObject::GetForceListener(dcPhysicsGeom* geometry, dcPhysicsGeom* other)
{
    return dcFleetCar::ForceListener(*this, geometry, other);
}

bool dcTramObject::OnContact(dcPhysicsGeom* geometry, dcPhysicsGeom* other, dcVector3&, dcVector3& normal,
                             float& depth)
{
    // Only the chassis is kept from wedging; contacts of the sensor box pass through unchanged.
    if (geometry == chassisGeom.get())
        dcFleetCar::Unwedge(*this, other, normal, depth);
    return true;
}

void dcTramObject::OnForce(dcPhysicsContactJoint* record, float dt, dcVector3& force1, dcVector3&, dcVector3& force2,
                           dcVector3&)
{
    // The tram's body is frozen: nothing pushes it, it pushes.
    dcFleetCar::PushDamage(this, body.get(), record, dt, force1, force2, dcDamageMessage::kCauseTram);
}
