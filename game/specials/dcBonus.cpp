/*
 * Runs a pick-up through its life: placed over its prop on joining the scene, touched by a car,
 * hidden, and shown again when its timer allows. A touch arrives in OnGeometryCollision, which
 * asks Takes and then, on the simulating machine, lets Apply hand out the gift. respawnTimer links
 * the touch to Update: a taken pick-up sets it below zero and Update counts it back up. Subclasses
 * that give a special start it themselves unless it waits for the fire button.
 */
#include "game/specials/dcBonus.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundVoice.h"
#include "game/vehicles/dcCar.h"
#include "game/specials/dcGiveSpecial.h"
#include "game/specials/dcVurnSpecials.h"
#include "game/world/dcDynamicObject.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldMessages.h"
#include "game/world/dcWorldTables.h"

#include <cmath>

DC_DEFINE_ENTITY(dcBonus, dcEntity)
DC_DEFINE_ENTITY(dcRepairBonus, dcBonus)
DC_DEFINE_ENTITY(dcGravityBonus, dcBonus)
DC_DEFINE_ENTITY(dcCashBonus, dcBonus)
DC_DEFINE_ENTITY(dcBrakeBonus, dcBonus)
DC_DEFINE_ENTITY(dcJumpBonus, dcBonus)
DC_DEFINE_ENTITY(dcBoostBonus, dcBonus)
DC_DEFINE_ENTITY(dcFatBonus, dcBonus)
DC_DEFINE_ENTITY(dcRocketBonus, dcBonus)
DC_DEFINE_ENTITY(dcRockBonus, dcBonus)

namespace {

// Single player, or the host of a network game.
bool Simulating()
{
    // No layer, or a layer without a client, counts as single player; with a client, a server must
    // run beside it.
    dcGameLayer* layer = dcGameLayer::Get();
    return !layer || !layer->GetClient() || layer->GetServer();
}

} // namespace

// Kept by the serial of the device that made it: a later device at a freed
// one's address may have put a voice of its own where this one was.
dcSoundVoice* dcRepairVoice()
{
    static uint64_t device = 0;
    static dcSoundVoice* voice = nullptr;
    dcAudioDevice* audio = dcGetEngine() ? dcGetEngine()->GetAudio() : nullptr;
    if (!audio)
        return nullptr;
    // The serial is compared first, so a voice left from another device is not passed to the alive
    // check. A newly made voice has to join the effects group again.
    if (device != audio->GetSerial() || !dcSoundEffectAlive(audio, voice)) {
        device = audio->GetSerial();
        voice = audio->PlaySound("Repair.WAV", false, false);
        if (voice)
            dcGetSoundEffectsGroup()->AddMember(voice);
    }
    return voice;
}

dcBonus::dcBonus(dcDynamicObject* stand) : dcPhysicsSphere(1.0f), dcCollisionHandler(kGeometryCollision), m_stand(stand)
{
    dcPhysicsSphere::SetFlags(kSphereFlags);
    SetCategoryBits(kCategory);
    SetCollideBits(kCollide);
    SetCollisionHandler(this);
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
    DC_MESSAGE(dcMsgSceneAdd, OnSceneAdd);
    DC_MESSAGE(dcMsgSceneDel, OnSceneDel);
    DC_MESSAGE(dcMsgUpdate, Update);
}

dcBonus::~dcBonus()
{
    if (m_world)
        m_world->RemoveGeom(this);
    m_world = nullptr;
}

int32_t dcBonus::NewId(dcCar& car)
{
    // Without a scene the id is 0, and the give functions then add the special to no scene, so the
    // 0 goes unused.
    dcScene* scene = car.GetScene();
    return scene ? static_cast<int32_t>(scene->NextId()) : 0;
}

void dcBonus::Show()
{
    if (m_stand)
        m_stand->SetHidden(false);
    Enable();
}

void dcBonus::OnSceneAdd(dcEntity**, int32_t, int32_t)
{
    respawnTimer = 0.0f;
    if (m_stand) {
        // position keeps the prop's own origin, because Update puts the prop back there; only the
        // sphere is shifted by the mesh centre.
        position = m_stand->GetPosition();
        dcVector3 centre = {0.0f, 0.0f, 0.0f};
        if (const dcWorldMesh* mesh = m_stand->GetMesh()) {
            const dcVector3& h = mesh->halfExtents;
            // Half the box diagonal, so the sphere encloses the whole box: half extents 3, 4 and
            // 12 give 13.
            const float radius = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
            if (radius > 0.0f)
                SetRadius(radius);
            centre = mesh->centre;
        }
        SetPosition(position + centre);
    }
    dcGameLayer* layer = dcGameLayer::Get();
    if (layer && !m_world) {
        m_world = &layer->GetWorld().GetPhysicsWorld();
        m_world->AddGeom(this);
    }
}

void dcBonus::OnSceneDel(dcEntity**, int32_t, int32_t)
{
    dcPhysicsSphere::SetFlags(0);
    if (m_world)
        m_world->RemoveGeom(this);
    m_world = nullptr;
}

void dcBonus::OnGameReset(void*, int32_t, int32_t)
{
    Show();
}

void dcBonus::Update(float* dtIn, int32_t size, int32_t)
{
    // A NaN added to the timer would stay there, and the test against 0 would then keep failing.
    if (!dtIn || size < 4 || !std::isfinite(*dtIn))
        return;
    const float dt = *dtIn;
    respawnTimer += dt;
    // Once the timer is up this runs at each update, which is also how a pick-up hidden but not
    // taken returns.
    if (respawnTimer >= 0.0f)
        Show();
    if (!m_stand || !spin)
        return;
    dcQuaternion rotation = m_stand->GetRotation();
    dcQuatRotateY(rotation, kSpin * dt);
    m_stand->Place(position, rotation);
}

bool dcBonus::OnGeometryCollision(dcPhysicsGeom*, dcPhysicsGeom* other)
{
    auto* car = other ? dynamic_cast<dcCar*>(other->GetOwner()) : nullptr;
    // The first touch disables the sphere, so a second car in the same step gets nothing.
    if (!car || !IsEnabled())
        return true;
    // A client goes by Takes alone; the simulating machine lets Apply overrule it. False from
    // either leaves the timer as it was.
    bool taken = Takes(*car);
    if (taken && Simulating()) {
        taken = Apply(*car);
        if (taken)
            ++gifts;
    }
    if (taken)
        respawnTimer = -RespawnTime();
    if (m_stand)
        m_stand->SetHidden(true);
    Disable();
    // A trigger: no contact, nothing pushed.
    return true;
}

bool dcBonus::Takes(const dcCar&) const
{
    return true;
}

bool dcRepairBonus::Takes(const dcCar& car) const
{
    // A wreck is not mended here; the pick-up comes straight back.
    return car.health != 0.0f;
}

bool dcRepairBonus::Apply(dcCar& car)
{
    if (!Takes(car))
        return false;
    car.health = car.maxHealth;
    if (car.driver)
        if (dcSoundVoice* voice = dcRepairVoice()) {
            // Rewound first, so a repair during an earlier one's sound starts it from the
            // beginning.
            voice->StopAndRewind();
            voice->Play(false);
        }
    return true;
}

bool dcGravityBonus::Apply(dcCar& car)
{
    // This special does not wait for the button, so it is started here. A refusal gives null, yet
    // the pick-up is still used up.
    if (dcVurnGravity* special = dcGiveSpecialGravity(&car, NewId(car)))
        special->Start();
    return true;
}

bool dcCashBonus::Apply(dcCar& car)
{
    // Another class of car gets no money but still sends the pick-up away for its 60 seconds.
    if (car.GetClassId() == dcHashName("dcVurn"))
        car.Cash() += 100;
    return true;
}

bool dcBrakeBonus::Apply(dcCar& car)
{
    dcGiveSpecialBrake(&car, NewId(car));
    return true;
}

bool dcJumpBonus::Apply(dcCar& car)
{
    dcGiveSpecialJump(&car, NewId(car));
    return true;
}

bool dcBoostBonus::Apply(dcCar& car)
{
    car.GetBoost()->AddAmount(0.25f);
    return true;
}

bool dcFatBonus::Apply(dcCar& car)
{
    if (dcVurnFat* special = dcGiveSpecialFat(&car, NewId(car)))
        special->Start();
    return true;
}

bool dcRocketBonus::Apply(dcCar& car)
{
    dcGiveSpecialRocket(&car, NewId(car));
    return true;
}

bool dcRockBonus::Apply(dcCar& car)
{
    if (dcVurnRock* special = dcGiveSpecialRock(&car, NewId(car)))
        special->Start();
    return true;
}

dcBonus* dcCreateBonus(char kind, dcDynamicObject* stand)
{
    switch (kind) {
    case 'A': return new dcRepairBonus(stand);
    case 'B': return new dcGravityBonus(stand);
    case 'C': return new dcCashBonus(stand);
    case 'D': return new dcBrakeBonus(stand);
    case 'E': return new dcJumpBonus(stand);
    case 'F': return new dcBoostBonus(stand);
    case 'I': return new dcFatBonus(stand);
    case 'J': return new dcRocketBonus(stand);
    // 'G' and 'H' have no case, so they make a rock too.
    default: return new dcRockBonus(stand);
    }
}
