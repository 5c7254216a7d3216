/*
 * Builds a car from a chassis body, four wheel bodies and their joints, and keeps its health,
 * controls, attachments, sounds and light halos around them. Setup stores the type and start
 * values, entering a scene builds the bodies through AddToScene, and Spawn then places the car, so
 * these steps have to come in that order. Other entities reach the car through messages, among
 * them the target query that reports its health. A health of 0 marks a wreck, whose control
 * setters ignore input. RemoveFromScene undoes the build, and the destructor runs it too if the
 * chassis still exists.
 */
#include "game/vehicles/dcCar.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcFileSystem.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsSpace.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/script/dcScriptMessages.h"
#include "game/vehicles/dcCarHorn.h"
#include "game/vehicles/dcDriver.h"
#include "game/services/dcDamageMessage.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"
#include "game/world/dcSky.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cmath>
#include <set>

DC_DEFINE_ENTITY(dcCar, dcEntity)

const int32_t dcMsgCamOrientation = dcHashName("dcCamOrientation");
const int32_t dcMsgCamModeOverride = dcHashName("dcCamModeOverride");
const int32_t dcMsgCamMode = dcHashName("dcCamMode");

namespace {

// The game layer whose first car asked for the shared shadow (its serial;
// ~0 for cars set up without a layer, 0 when none has asked yet). The
// shadow goes with its layer, so a later layer's first car asks again.
constexpr uint64_t kNoLayer = ~uint64_t{0};
uint64_t g_shadowLayer = 0;

// Every car's chassis slides on one material; each wheel grips with its own.
dcPhysicsMaterial& ChassisMaterial()
{
    static dcPhysicsMaterial material(100.0f, 0.0f);
    return material;
}

dcPhysicsWorld* GamePhysics()
{
    // Without a game layer there is no world; AddToScene then returns early and the car stays
    // without bodies.
    dcGameLayer* layer = dcGameLayer::Get();
    return layer ? &layer->GetWorld().GetPhysicsWorld() : nullptr;
}

dcVector3 Rotate(const dcVector3& v, const dcQuaternion& q)
{
    return dcVec3TransformNormal(v, dcQuatToMatrix(q));
}

// The geometries of live cars and traffic cars that a probe sphere touches;
// their contacts never become joints.
class PlaceProbe : public dcCollisionHandler {
public:
    PlaceProbe() : dcCollisionHandler(kContact) {}

    bool OnContact(dcPhysicsGeom*, dcPhysicsGeom* other, dcVector3&, dcVector3&, float&) override
    {
        // Filters by category first, so the target query in Blocks goes only to owners of car or
        // traffic geometries.
        const uint32_t category = other->GetCategoryBits();
        if ((category & (dcCar::kCarCategory | dcCar::kTrafficCategory)) != 0 && Blocks(other->GetOwner()))
            touched.insert(other);
        return false;
    }

    std::set<dcPhysicsGeom*> touched;

private:
    // Cars answer their health in the target query, and a wreck does not
    // count. Traffic cars and trams do not answer it: their bodies stand
    // solid wherever they are, a car stopped by a knock included, and a cab
    // put back on the road inside one stuck there for good.
    static bool Blocks(dcEntity* owner)
    {
        if (!owner)
            return false;
        dcTargetInfo info;
        // An owner that does not handle the query blocks the place; one that does blocks it only
        // with health above 0.
        return !owner->HandleMessage(dcMsgTargetMessage, &info, sizeof(info), 0) || info.a > 0.0f;
    }
};

} // namespace

dcSoundVoice* dcMakeCarVoice(dcAudioDevice* audio, const dcString& name, float nearDistance, float farDistance)
{
    // The result is null without a device or when the sound cannot be made, so callers test the
    // voice before using it.
    if (!audio)
        return nullptr;
    dcSoundVoice* voice = audio->PlaySound(name, true, false);
    if (!voice)
        return nullptr;
    voice->SetRange(nearDistance, farDistance);
    voice->SetFactor(1.0f);
    // Membership of the effects group puts the voice under that group's volume.
    dcGetSoundEffectsGroup()->AddMember(voice);
    return voice;
}

dcBulletHitVoices& dcGetBulletHitVoices()
{
    static dcBulletHitVoices voices;
    return voices;
}

void dcMakeBulletHitVoices(dcAudioDevice* audio)
{
    // Each car's Setup calls this, but the device's serial lets the work be done once per device.
    dcBulletHitVoices& shared = dcGetBulletHitVoices();
    if (!audio || shared.deviceSerial == audio->GetSerial())
        return;
    // Another device's voices went with it, even where this one took its
    // address.
    shared = dcBulletHitVoices{};
    const dcStringArray files = dcListFiles(dcString::FromChars("Audio\\bullethit_impact*.WAV"));
    // Also keeps the modulo below from dividing by zero. The serial is not recorded here, so the
    // next car's Setup looks for the files again.
    if (files.Count() == 0)
        return;
    shared.device = audio;
    shared.deviceSerial = audio->GetSerial();
    for (int32_t j = 0; j < dcBulletHitVoices::kCount; ++j) {
        // With fewer files than voices the files repeat: two files give 0, 1, 0, 1 and so on. The
        // listed names carry no folder, so it is put in front again.
        const dcString name = dcFormat("Audio\\%s", files[j % files.Count()].c_str());
        shared.voices[j] = dcMakeCarVoice(audio, name, 100.0f, 250.0f);
    }
}

dcSoundVoice* dcNextBulletHitVoice()
{
    dcBulletHitVoices& hits = dcGetBulletHitVoices();
    const dcAudioDevice* audio = dcGetEngine()->GetAudio();
    // Voices made by an earlier device are refused by serial, since their pointers no longer lead
    // to anything.
    if (!audio || hits.deviceSerial != audio->GetSerial())
        return nullptr;
    dcSoundVoice* voice = hits.voices[hits.next];
    // Taking the voices in turn lets hits close together sound over one another. The one returned
    // may be null if it could not be made.
    hits.next = (hits.next + 1) % dcBulletHitVoices::kCount;
    return voice;
}

dcCarServices& dcGetCarServices()
{
    static dcCarServices services;
    return services;
}

dcCar::dcCar()
{
    DC_MESSAGE(dcMsgSceneAdd, OnSceneAdd);
    DC_MESSAGE(dcMsgSceneDel, OnSceneDel);
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
    DC_MESSAGE(dcMsgOrientation, OnOrientation);
    DC_MESSAGE(dcMsgGetGeometry, OnGetGeometry);
    DC_MESSAGE(dcMsgTargetMessage, OnTargetMessage);
    DC_MESSAGE(dcMsgDamage, OnDamage);
    DC_MESSAGE(dcMsgCamOrientation, OnCamOrientation);
    DC_MESSAGE(dcMsgCamModeOverride, OnCamModeOverride);
    DC_MESSAGE(dcMsgCamMode, OnCamMode);
    DC_MESSAGE(dcMsgAddEntityListener, OnAddEntityListener);
    DC_MESSAGE(dcMsgDelEntityListener, OnDelEntityListener);
    // No triangle report: a car that would read them (the cab, for the
    // street it is on) binds the message itself, and the collision pass
    // spares the others the reach test and a message per candidate triangle.
    DC_MESSAGE(dcMsgContact, OnContact);
    DC_MESSAGE(dcMsgPhysicsForce, OnPhysicsForce);
    DC_MESSAGE(dcMsgUpdate, Update);
    DC_MESSAGE(dcMsgVisTest, OnVisTest);
    DC_MESSAGE(dcMsgRender, Render);
}

// A car taken out of its scene in the usual way has no chassis left here, and only the horn and
// the visibility query remain to be released.
dcCar::~dcCar()
{
    // A car deleted while still built (its scene went first) tears down.
    if (m_chassis)
        RemoveFromScene(m_world);
    ReleaseHorn();
    if (video)
        video->ReleaseQuery(this);
}

void dcCar::OnQueryResult(bool hiddenNow)
{
    hidden = hiddenNow;
    visible = !hiddenNow;
}

void dcCar::ForgetSharedShadow()
{
    // 0 matches neither a layer's serial nor kNoLayer, so the next Setup asks for the shadow
    // again.
    g_shadowLayer = 0;
}

void dcCar::Setup(dcCarType* type)
{
    m_type = type;
    const dcGameLayer* layer = dcGameLayer::Get();
    const uint64_t shadowLayer = layer ? layer->GetSerial() : kNoLayer;
    // The serial is stored only once the service is installed; until then, later cars keep trying.
    if (g_shadowLayer != shadowLayer && dcGetCarServices().makeShadow) {
        g_shadowLayer = shadowLayer;
        dcGetCarServices().makeShadow();
    }
    const bool grummer = type && dcString::EndsWith(type->fileName, dcString::FromChars("Grummer"));
    // A car set up without a type also gets 1000. SpawnKeepWeapon later refills health from
    // maxHealth.
    health = maxHealth = grummer ? 2500.0f : 1000.0f;
    Video* device = dcGetEngine()->GetVideo();
    // Setup may run more than once on a car, but its query is made once; the destructor hands it
    // back.
    if (device && !video) {
        video = device;
        device->CreateQuery(this);
    }
    // The computer driver's mark is taken off here, so dcAIDriver::AssignCar has to come after
    // Setup.
    flags &= ~static_cast<uint32_t>(kComputerDriven | kCabFlag);
    rpm = 0.0f;
    gear = 1;
    throttle = brake = steer = handbrake = 0.0f;
    skidVolume = brakeGlow = 0.0f;
    slipScale = downforceGate = downforceScale = 1.0f;
    dcWorld* world = dcGetWorld();
    if (world && world->GetSky() && world->GetSky()->carLights)
        flags |= kLightsOn;
    else
        flags &= ~static_cast<uint32_t>(kLightsOn);

    m_audio = dcGetEngine()->GetAudio();
    // Six sets of crash sounds, one per number in the file name. A set stays empty when no file
    // matches or no voice can be made.
    for (int32_t i = 0; i < 6; ++i) {
        crashVoices[i].clear();
        for (const dcString& file : dcListFiles(dcFormat("Audio\\Crash%d*.WAV", i)))
            if (dcSoundVoice* voice = dcMakeCarVoice(m_audio, dcFormat("Audio\\%s", file.c_str()), 100.0f, 1000.0f))
                crashVoices[i].push_back(voice);
    }
    dcMakeBulletHitVoices(m_audio);
    // Written directly rather than through SetWeapon and SetSpecial, so no attach service is
    // called here.
    weapon = nullptr;
    special = nullptr;
    driver = nullptr;
    player = nullptr;
    passenger = nullptr;
    inWater = 0;
    anyWheelContact = anyPartContact = 0.0f;
    std::fill(std::begin(wheelContact), std::end(wheelContact), 0.0f);
    steerAngle = handbrakePeak = drift = engineVolume = slideTime = recoverTime = 0.0f;
    crashTimer = crashMeter = fireTime = 0.0f;
    fireSource = nullptr;
}

void dcCar::LoadSounds()
{
    if (!m_type)
        return;
    if (video) {
        m_haloTexture[0].reset(video->GetTexture(dcString::FromChars("Halo02.DCT")));
        m_haloTexture[1].reset(video->GetTexture(dcString::FromChars("Halo01.DCT")));
    }
    // The emitter is made in AddToScene just before it calls this; without one there are no halos.
    if (haloEmitter) {
        // Head and reverse lights share one texture, the tail lights use the other. Each halo goes
        // into its own group's list, from which ReleaseSounds later kills it.
        const struct {
            const std::vector<dcCarLightPoint>* lights;
            std::vector<dcParticle*>* halos;
            Texture* texture;
        } lists[3] = {{&m_type->headLights, &headHalos, m_haloTexture[0].get()},
                      {&m_type->tailLights, &tailHalos, m_haloTexture[1].get()},
                      {&m_type->reverseLights, &reverseHalos, m_haloTexture[0].get()}};
        for (const auto& list : lists) {
            for (const dcCarLightPoint& light : *list.lights) {
                dcParticle* halo = haloEmitter->Spawn(dcParticleEmitter::kMakeNew);
                if (!halo)
                    continue;
                // The whole texture on a square of 5 by 5 units centred on the light, from -2.5 to
                // 2.5.
                halo->quads = {{0.0f, 0.0f, 1.0f, 1.0f, -2.5f, -2.5f, 5.0f, 5.0f}};
                halo->texture = list.texture;
                halo->position = light.position;
                halo->UpdateRadius();
                list.halos->push_back(halo);
            }
        }
    }
    if (!m_audio)
        return;
    const char* type = m_type->fileName.c_str();
    fireVoice = dcMakeCarVoice(m_audio, dcString::FromChars("Audio\\Fire.wav"), 50.0f, 250.0f);
    idleVoice = dcMakeCarVoice(m_audio, dcFormat("Vehicles\\%s\\Idle.wav", type), 50.0f, 250.0f);
    engineVoice = dcMakeCarVoice(m_audio, dcFormat("Vehicles\\%s\\Engine.wav", type), 50.0f, 500.0f);
    skidVoice = dcMakeCarVoice(m_audio, dcFormat("Vehicles\\%s\\Slip.wav", type), 50.0f, 250.0f);
    gearVoice = dcMakeCarVoice(m_audio, dcFormat("Vehicles\\%s\\Gear.wav", type), 50.0f, 200.0f);
    for (dcSoundVoice* voice : {idleVoice, engineVoice})
        if (voice)
            voice->SetVolume(1.0f);
    // The skid voice is started below with the other two but at volume 0, so it runs unheard until
    // its volume is raised.
    if (skidVoice)
        skidVoice->SetVolume(0.0f);
    for (dcSoundVoice* voice : {idleVoice, engineVoice, skidVoice})
        if (voice)
            voice->Play(true);
}

// The voice is taken by reference and set to null whatever happens, so the car keeps no pointer to
// a destroyed voice and a second call does nothing. The alive test comes first because the voice
// may have gone before the car.
void dcCar::StopVoice(dcSoundVoice*& voice, bool playing)
{
    if (voice && dcSoundEffectAlive(m_audio, voice)) {
        if (playing)
            voice->StopAndRewind();
        m_audio->DestroyVoice(voice);
    }
    voice = nullptr;
}

void dcCar::ReleaseSounds()
{
    // The particles belong to the emitter, so they are killed through it; the lists are emptied in
    // either case, leaving no pointers to dead halos.
    for (auto* halos : {&headHalos, &tailHalos, &reverseHalos}) {
        for (dcParticle* halo : *halos)
            if (haloEmitter)
                haloEmitter->Kill(halo);
        halos->clear();
    }
    // Before the device that made them can go.
    m_haloTexture[0].reset();
    m_haloTexture[1].reset();
    m_boost.Release();
    StopVoice(idleVoice, true);
    StopVoice(engineVoice, true);
    StopVoice(skidVoice, true);
    StopVoice(gearVoice, false);
    StopVoice(fireVoice, true);
}

void dcCar::AddToScene(dcPhysicsWorld* world)
{
    // A second call on a built car does nothing, so its bodies are not made twice.
    if (!world || !m_type || m_chassis)
        return;
    m_world = world;
    chassisMesh = m_type->chassisMeshes.empty() ? nullptr : m_type->chassisMeshes[0].get();
    fireTime = 0.0f;
    fireSource = nullptr;
    const dcBox& box = m_type->collisionBox;
    // A type without a chassis has a zero box; the library needs some size.
    const dcVector3 half = {std::max(box.halfExtents.x, 0.5f), std::max(box.halfExtents.y, 0.5f),
                            std::max(box.halfExtents.z, 0.5f)};
    // The space groups the box and the four wheel spheres, so they enter and leave the world
    // together.
    m_space = std::make_unique<dcPhysicsSpace>();
    m_box = std::make_unique<dcPhysicsBox>(half);
    m_box->SetOwner(this);
    m_box->SetMaterial(&ChassisMaterial());
    m_box->SetCategoryBits(kChassisCategory);
    m_box->SetCollideBits(7);
    m_space->Add(m_box.get());

    m_chassis = std::make_unique<dcPhysicsOffsetBody>(world);
    // The collision box need not be centred on the car's reference point; the offset carries the
    // difference between them.
    m_chassis->SetOffset(box.centre);
    m_chassis->SetFlags(m_chassis->GetFlags() | dcPhysicsBody::kRepair);
    m_chassis->SetMass(std::max(m_type->mass, 1.0f));
    const dcVector3& meshHalf = m_type->meshBox.halfExtents;
    // The inertia comes from the mesh's box, not the collision box, with the same minimum of 0.5
    // for a type without a mesh size.
    m_chassis->SetBoxInertia({std::max(meshHalf.x, 0.5f), std::max(meshHalf.y, 0.5f), std::max(meshHalf.z, 0.5f)});
    // A centre of mass far below the car makes it hard to tip over.
    m_chassis->SetCenterOfMass({0.0f, -100.0f, 0.0f});
    m_chassis->SetGeom(m_box.get());

    for (int32_t i = 0; i < 4; ++i) {
        const float radius = std::max(m_type->wheelRadius[i], 0.5f);
        m_wheelSphere[i] = std::make_unique<dcPhysicsSphere>(radius);
        m_wheelSphere[i]->SetOwner(this);
        m_wheelSphere[i]->SetCategoryBits(0);
        m_wheelSphere[i]->SetCollideBits(1);
        // The material belongs to this wheel alone, so its grip can change without touching the
        // other three.
        m_wheelSphere[i]->SetMaterial(&m_wheelMaterial[i]);
        m_space->Add(m_wheelSphere[i].get());
        m_wheelBody[i] = std::make_unique<dcPhysicsBody>(world);
        m_wheelBody[i]->SetFlags(m_wheelBody[i]->GetFlags() | dcPhysicsBody::kRepair);
        m_wheelBody[i]->SetMass(50.0f);
        m_wheelBody[i]->SetSphereInertia(radius / 3.0f);
        // The chassis still stands at the origin here, so the type's wheel place, lowered by 10,
        // serves directly as a world position. MoveTo later sets wheel and anchor without the 10.
        const dcVector3 at = dcVec3Sub(m_type->wheelPos[i], {0.0f, 10.0f, 0.0f});
        m_wheelBody[i]->SetPosition(at);
        m_wheelBody[i]->SetGeom(m_wheelSphere[i].get());
        m_wheelJoint[i] = std::make_unique<dcPhysicsWheelJoint>(world);
        m_wheelJoint[i]->Attach(m_chassis.get(), m_wheelBody[i].get());
        m_wheelJoint[i]->SetAnchor(at);
        // The wheel rolls about the car's side axis and steers about its up axis.
        m_wheelJoint[i]->SetWheelAxis({1.0f, 0.0f, 0.0f});
        m_wheelJoint[i]->SetSteerAxis({0.0f, 1.0f, 0.0f});
        m_wheelJoint[i]->LockSteering();
        m_wheelJoint[i]->Enable();
    }
    m_space->SetCategoryBits(kChassisCategory);
    m_space->SetCollideBits(7);
    m_space->AddToWorld(world);
    m_chassis->Enable();
    // A freshly built car starts out movable, even if SetFrozen was called before it had bodies.
    flags &= ~static_cast<uint32_t>(kFrozen);
    m_chassis->ClearImmovable();
    for (auto& wheel : m_wheelBody) {
        wheel->ClearImmovable();
        wheel->Enable();
    }
    haloEmitter = std::make_unique<dcParticleEmitter>(0);
    // Skid marks, smoke and speed trails and the shared particle renderer
    // belong to the effects and come with them; the boost is the car's own,
    // the horn the networked forms'.
    m_boost.Init(this);
    if (dcGetCarServices().addEffects)
        dcGetCarServices().addEffects(*this);
    // Comes after the emitter is made, since the light halos are spawned from it.
    LoadSounds();
}

void dcCar::AttachHorn()
{
    // The car owns its horn, so an earlier one is released before the pointer is overwritten.
    ReleaseHorn();
    if (!m_type)
        return;
    horn = dcMakeCarHorn(*m_type);
    horn->Attach(this);
    // Under an id every machine derives from the car's, so that the horn's
    // on and off records reach the clients' copies.
    // A car whose own id is a derived one has no id to give its horn.
    const auto id = static_cast<uint32_t>(GetInstanceId());
    if (dcScene* scene = GetScene(); scene && id != 0 && id < dcScene::kDerivedIdBase)
        scene->AddWithId(horn, dcCarHornId(GetInstanceId()));
}

void dcCar::ReleaseHorn()
{
    if (!horn)
        return;
    // The horn lets go of the car and leaves its scene before it is deleted, so neither the horn
    // nor the scene is left with a dead pointer.
    horn->Attach(nullptr);
    if (dcScene* scene = horn->GetScene())
        scene->Remove(horn);
    delete horn;
    horn = nullptr;
}

void dcCar::RemoveFromScene(dcPhysicsWorld* world)
{
    // The weapon and the special are detached while the car still has its bodies.
    SetWeapon(nullptr);
    SetSpecial(nullptr);
    ReleaseHorn();
    // Joints first: they hold the bodies.
    for (int32_t i = 0; i < 4; ++i)
        m_wheelJoint[i].reset();
    m_chassis.reset();
    for (int32_t i = 0; i < 4; ++i) {
        m_wheelBody[i].reset();
        // A sphere leaves the space before it is destroyed, or the space would keep a pointer to
        // freed memory. The box below follows the same order.
        if (m_wheelSphere[i] && m_space)
            m_space->Remove(m_wheelSphere[i].get());
        m_wheelSphere[i].reset();
    }
    if (m_box && m_space)
        m_space->Remove(m_box.get());
    m_box.reset();
    // The space itself goes last, after its geometries, and is taken out of the world before it is
    // freed.
    if (m_space && world)
        m_space->RemoveFromWorld(world);
    m_space.reset();
    m_world = nullptr;
    if (dcGetCarServices().removeEffects)
        dcGetCarServices().removeEffects(*this);
    ReleaseSounds();
}

// The control setters ignore input once health is 0. The values already set stay until
// ClearControls, which has no such test.
void dcCar::SetThrottle(float value)
{
    if (health != 0.0f)
        throttle = value;
}

void dcCar::SetBrake(float value)
{
    if (health != 0.0f)
        brake = value;
}

void dcCar::SetSteer(float value)
{
    if (health != 0.0f)
        steer = value;
}

void dcCar::SetSteerNegated(float value)
{
    if (health != 0.0f)
        steer = -value;
}

void dcCar::SetHandbrake(float value)
{
    if (health == 0.0f)
        return;
    handbrake = value;
    // Keeps the strongest pull, so easing the handbrake off does not lower the peak.
    handbrakePeak = std::max(handbrakePeak, value);
}

void dcCar::GearForward()
{
    // Acts only from reverse, so a repeated request does not play the gear sound again.
    // GearReverse mirrors this for a forward gear.
    if (health == 0.0f || gear != -1)
        return;
    gear = 1;
    if (gearVoice)
        gearVoice->Play(false);
}

void dcCar::GearReverse()
{
    if (health == 0.0f || gear <= 0)
        return;
    gear = -1;
    if (gearVoice)
        gearVoice->Play(false);
}

void dcCar::ToggleLights()
{
    flags ^= kLightsOn;
}

void dcCar::Spawn(const dcVector3& position, const dcQuaternion& rotation, const dcVector3& velocity)
{
    // The order does not affect the place: the weapon is let go only after the car has been moved
    // and refilled.
    SpawnKeepWeapon(position, rotation, velocity);
    SetWeapon(nullptr);
}

void dcCar::SpawnKeepWeapon(const dcVector3& position, const dcQuaternion& rotation, const dcVector3& velocity)
{
    Place(position, rotation);
    // Has to follow Place, because MoveTo sets the velocities to zero.
    SetVelocity(velocity);
    for (auto& joint : m_wheelJoint)
        if (joint)
            joint->Enable();
    ResetDrive();
    health = maxHealth;
    recoverTime = 0.0f;
    fireTime = 0.0f;
}

void dcCar::SetWeapon(dcCarWeapon* newWeapon)
{
    // The old weapon is told to let go before the new one is told of the car. Without the service
    // only the pointer changes. SetSpecial works the same way.
    auto attach = dcGetCarServices().attachWeapon;
    if (weapon && attach)
        attach(weapon, nullptr);
    weapon = newWeapon;
    if (weapon && attach)
        attach(weapon, this);
}

void dcCar::SetSpecial(dcCarSpecial* newSpecial)
{
    auto attach = dcGetCarServices().attachSpecial;
    if (special && attach)
        attach(special, nullptr);
    special = newSpecial;
    if (special && attach)
        attach(special, this);
}

void dcCar::Kill(const dcDamageMessage* damage)
{
    // Health drops first, so that the driver and the listeners told below already find a wreck.
    health = 0.0f;
    const dcCarServices& services = dcGetCarServices();
    // The cast gives null for no driver or for one of another kind, and the call is then skipped.
    if (auto* carDriver = dynamic_cast<dcDriver*>(driver))
        carDriver->OnCarDestroyed(*this);
    if (services.explode && m_chassis)
        services.explode(m_box.get(), GetPosition());
    dcEntityKilledMessage message;
    message.victim = GetInstanceId();
    dcEntity* source = damage ? damage->source : nullptr;
    // With no known source the car counts as its own killer.
    message.killer = source ? source->GetInstanceId() : GetInstanceId();
    dcScene* scene = GetScene();
    if (!scene)
        return;
    // A copy: a listener may take itself off the list when told.
    const std::vector<int32_t> told = listeners;
    // Listeners are kept by id, not by pointer, so one that has left the scene is simply not found
    // and is passed over.
    for (int32_t id : told)
        if (dcEntity* listener = scene->Find(id))
            listener->HandleMessage(dcMsgEntityKilled, &message, sizeof(message), 0);
}

bool dcCar::SpawnAt(int32_t id, const dcVector3& position, const dcQuaternion& rotation, const dcVector3& velocity)
{
    dcGameLayer* layer = dcGameLayer::Get();
    dcScene* scene = layer ? layer->GetScene() : nullptr;
    if (!scene) {
        dcLogger::Print(dcGetLogger(), "dcCar: no game scene to spawn in");
        return false;
    }
    // An id of 0 leaves the choice of id to the scene; another value is used as given. The car has
    // to enter the scene before Spawn, because its bodies are built on the scene-add message and
    // Place has nothing to move without them.
    if (!(id == 0 ? scene->Add(this) : scene->AddWithId(this, id)))
        return false;
    Spawn(position, rotation, velocity);
    return true;
}

void dcCar::ClearControls()
{
    throttle = brake = handbrake = steer = 0.0f;
}

void dcCar::SetFrozen(bool frozen)
{
    if (frozen)
        flags |= kFrozen;
    else
        flags &= ~static_cast<uint32_t>(kFrozen);
    // The chassis and the wheels are separate bodies, so all five are held or freed together;
    // those not built yet are skipped.
    dcPhysicsBody* bodies[5] = {m_chassis.get(), m_wheelBody[0].get(), m_wheelBody[1].get(), m_wheelBody[2].get(),
                                m_wheelBody[3].get()};
    for (dcPhysicsBody* body : bodies) {
        if (!body)
            continue;
        if (frozen)
            body->SetImmovable();
        else
            body->ClearImmovable();
    }
}

dcVector3 dcCar::GetPosition() const
{
    // Without a chassis the answer is the origin, so a caller cannot tell an unbuilt car from one
    // standing there.
    return m_chassis ? m_chassis->GetPosition() : dcVector3Zero;
}

dcQuaternion dcCar::GetRotation() const
{
    return m_chassis ? m_chassis->GetQuaternion() : dcQuaternionIdentity;
}

void dcCar::SetRotation(const dcQuaternion& rotation)
{
    if (!m_chassis)
        return;
    // The chassis turns about its reference point, which the offset keeps.
    const dcVector3 at = m_chassis->GetPosition();
    m_chassis->SetQuaternion(rotation);
    m_chassis->SetPosition(at);
    m_chassis->SetAngularVel(dcVector3Zero);
    // The wheels are turned where they are, not carried around the chassis. MoveTo has to follow
    // to put them back in their places, as it does in Place.
    for (auto& wheel : m_wheelBody) {
        wheel->SetQuaternion(rotation);
        wheel->SetAngularVel(dcVector3Zero);
    }
}

void dcCar::SetVelocity(const dcVector3& velocity)
{
    if (!m_chassis)
        return;
    m_chassis->SetLinearVel(velocity);
    for (auto& wheel : m_wheelBody)
        wheel->SetLinearVel(velocity);
}

void dcCar::SetSteerInput(float value)
{
    // Both branches store the opposite of value: 0.5 gives a steer of -0.5, and -0.5 gives 0.5.
    if (value > 0.0f)
        SetSteerNegated(value);
    else
        SetSteer(-value);
}

// Sets the whole car down at rest. The wheels are placed by the chassis's present rotation, so a
// new rotation has to be set before this call.
void dcCar::MoveTo(const dcVector3& position)
{
    if (!m_chassis || !m_type)
        return;
    m_chassis->SetPosition(position);
    m_chassis->SetLinearVel(dcVector3Zero);
    m_chassis->SetAngularVel(dcVector3Zero);
    const dcQuaternion rotation = m_chassis->GetQuaternion();
    for (int32_t i = 0; i < 4; ++i) {
        // The type's wheel place turned with the car: for an unturned car at (100, 0, 0), a wheel
        // at (20, -5, 30) goes to (120, -5, 30).
        const dcVector3 at = position + Rotate(m_type->wheelPos[i], rotation);
        m_wheelBody[i]->SetPosition(at);
        m_wheelBody[i]->SetLinearVel(dcVector3Zero);
        m_wheelBody[i]->SetAngularVel(dcVector3Zero);
        // The anchor moves along with the wheel; left behind, the joint would pull the wheel back
        // toward the old place.
        m_wheelJoint[i]->SetAnchor(at);
    }
}

// Turns a moving car: the wheels follow to their new places, but linear and angular velocities
// stay as they are, unlike with SetRotation and MoveTo. The computer driver's turn assist relies
// on this.
void dcCar::Reorient(const dcQuaternion& rotation)
{
    if (!m_chassis || !m_type)
        return;
    const dcVector3 position = m_chassis->GetPosition();
    m_chassis->SetQuaternion(rotation);
    m_chassis->SetPosition(position);
    for (int32_t i = 0; i < 4; ++i) {
        const dcVector3 at = position + Rotate(m_type->wheelPos[i], rotation);
        m_wheelBody[i]->SetPosition(at);
        m_wheelJoint[i]->SetAnchor(at);
    }
}

float dcCar::LiftHeight() const
{
    if (!m_type)
        return 0.0f;
    // Added to a ground point, this gives the height for the car's reference point. With a wheel
    // place 10 below, a box centre 5 off and a radius of 8 it is 23. Wheel 0 stands for the four.
    return std::fabs(m_type->wheelPos[0].y) + std::fabs(m_type->collisionBox.centre.y) + m_type->wheelRadius[0];
}

bool dcCar::Occupied(dcPhysicsWorld* world, const dcVector3& point) const
{
    // Without a world or a type nothing can be tested, and the place counts as free.
    if (!world || !m_type)
        return false;
    // Three times the half diagonal of the box, to leave room around the car: half extents of 20,
    // 10 and 40 give about 46, so a radius of about 137.
    dcPhysicsSphere probe(std::max(3.0f * m_type->collisionBox.halfExtents.Length(), 1.0f));
    PlaceProbe handler;
    probe.SetCategoryBits(0);
    probe.SetCollideBits(kCarCategory | kTrafficCategory);
    // Probes pair with every geometry that is not static.
    probe.SetFlags(probe.GetFlags() | 0x11u);
    probe.SetCollisionHandler(&handler);
    probe.SetPosition(point);
    world->CollideWith(&probe);
    // The car being placed does not block itself.
    handler.touched.erase(m_box.get());
    return !handler.touched.empty();
}

void dcCar::Place(const dcVector3& position, const dcQuaternion& rotation)
{
    // Puts the car at the requested spot if that is free, and otherwise at the nearest free road
    // node, facing along the road.
    const float lift = LiftHeight();
    if (!Occupied(m_world, position)) {
        SetRotation(rotation);
        MoveTo({position.x, position.y + lift, position.z});
        return;
    }
    dcNodeGraph& roads = dcGetRoadGraph();
    // Nodes found occupied are collected here, so each search returns the next nearest one.
    std::vector<int32_t> tried;
    int32_t node = -1;
    // The loop ends at a free node, when the graph has no more to offer, or after 50 occupied
    // ones. In the last two cases node keeps the last one tried, and the car goes there although
    // it is occupied.
    for (int32_t probes = 0;; ++probes) {
        const int32_t next = roads.FindNearestNodeExcept(position, tried);
        if (next < 0)
            break;
        node = next;
        if (!Occupied(m_world, roads.Nodes()[static_cast<size_t>(node)].position))
            break;
        tried.push_back(node);
        if (probes + 1 >= 50) {
            dcLogger::Print(dcGetLogger(), "No Node for Place()");
            break;
        }
    }
    if (node < 0) {
        // No node to go to: the requested spot, lifted, is the best left.
        dcLogger::Print(dcGetLogger(), "No Node for Place");
        SetRotation(rotation);
        MoveTo({position.x, position.y + lift, position.z});
        return;
    }
    dcGraphNode& at = roads.Nodes()[static_cast<size_t>(node)];
    dcGraphNode* neighbour = at.RandomNeighbour(nullptr, true, true);
    dcQuaternion turned = rotation;
    // A node paired with itself would give a direction of length zero. Without another neighbour
    // the requested rotation stays.
    if (neighbour && neighbour != &at) {
        dcMatrix look = dcMatrixIdentity;
        // The direction runs from the neighbour back to the node, because the car drives toward
        // its local -z and should face the neighbour.
        dcMatrixLookDirection(look, dcVec3Normalize(dcVec3Sub(at.position, neighbour->position)));
        turned = dcQuatFromMatrix(look);
    }
    SetRotation(turned);
    // A car moved to a node is set 10 units higher than one put at the requested spot, and drops
    // onto the road.
    MoveTo({at.position.x, at.position.y + 10.0f + lift, at.position.z});
}

bool dcCar::WeaponFlag() const
{
    bool (*showsHud)(dcCarWeapon*) = dcGetCarServices().weaponShowsHud;
    // True for a car without a weapon, and also while the service is not installed; otherwise the
    // weapon decides.
    return !weapon || !showsHud || showsHud(weapon);
}

dcPhysicsBody* dcCar::GetChassis() const
{
    return m_chassis.get();
}

dcPhysicsGeom* dcCar::GetChassisGeometry() const
{
    return m_box.get();
}

dcPhysicsBody* dcCar::GetWheelBody(int32_t i) const
{
    // An index outside 0 to 3, or a car not built yet, gives null. The joint and sphere getters
    // below keep the same rule.
    return i >= 0 && i < 4 ? m_wheelBody[i].get() : nullptr;
}

dcPhysicsWheelJoint* dcCar::GetWheelJoint(int32_t i) const
{
    return i >= 0 && i < 4 ? m_wheelJoint[i].get() : nullptr;
}

dcPhysicsSphere* dcCar::GetWheelSphere(int32_t i) const
{
    return i >= 0 && i < 4 ? m_wheelSphere[i].get() : nullptr;
}

dcVector3& dcCar::GetPosition(dcVector3& out) const
{
    out = GetPosition();
    return out;
}

dcVector3 dcCar::GetLinearVelocity() const
{
    return m_chassis ? m_chassis->GetLinearVel() : dcVector3Zero;
}

dcString dcCar::GetCarTypeName() const
{
    return m_type ? m_type->fileName : dcString::MakeEmpty();
}

dcCameraSlot* dcCar::GetCameraSlot(int32_t mode)
{
    if (!m_type || mode < 0 || mode >= kCarCameraSlots)
        return nullptr;
    // Points into the type's own record, so a change made through it reaches the other cars of
    // that type.
    return &m_type->cameras[mode];
}

void dcCar::OnSceneAdd(dcEntity**)
{
    AddToScene(GamePhysics());
}

void dcCar::OnSceneDel(dcEntity**)
{
    // Uses the world the car was built in, not the game layer's present one, which may be another
    // or none.
    RemoveFromScene(m_world);
}

void dcCar::OnGameReset()
{
    Destroy();
}

dcHandled dcCar::OnOrientation(dcOrientationReply* reply, int32_t size, int32_t)
{
    // An unbuilt car leaves this query unanswered, unlike the target query, which it answers with
    // a null geometry.
    if (!reply || size < static_cast<int32_t>(sizeof(dcOrientationReply)) || !m_chassis)
        return dcHandled::No;
    reply->position = GetPosition();
    reply->orientation = GetRotation();
    return dcHandled::Yes;
}

dcHandled dcCar::OnGetGeometry(dcPhysicsGeom** reply, int32_t size, int32_t)
{
    if (!reply || size < static_cast<int32_t>(sizeof(*reply)) || !m_box)
        return dcHandled::No;
    *reply = m_box.get();
    return dcHandled::Yes;
}

dcHandled dcCar::OnTargetMessage(dcTargetInfo* reply, int32_t size, int32_t)
{
    if (!reply || size < static_cast<int32_t>(sizeof(dcTargetInfo)))
        return dcHandled::No;
    reply->geometry = m_box.get();
    reply->position = GetPosition();
    reply->orientation = GetRotation();
    reply->velocity = GetLinearVelocity();
    // A health of 0 is how askers recognise a wreck: the computer driver drops such a target, and
    // PlaceProbe lets a car be placed there.
    reply->a = health;
    reply->b = maxHealth;
    return dcHandled::Yes;
}

void dcCar::OnCamModeOverride(int32_t* mode, int32_t size, int32_t)
{
    // Changes the mode only for a wreck, and leaves a request for 13 as it is.
    if (mode && size >= 4 && health == 0.0f && *mode != 13)
        *mode = 9;
}

dcHandled dcCar::OnCamMode(dcCameraSlot* record, int32_t size, int32_t)
{
    if (!record || size < static_cast<int32_t>(sizeof(dcCameraSlot)))
        return dcHandled::No;
    // The mode comes in through the record that the slot is about to overwrite, so it is saved
    // first.
    const int32_t mode = record->reserved;
    dcCameraSlot* slot = GetCameraSlot(mode);
    if (!slot)
        return dcHandled::No;
    *record = *slot;
    // The spare int32 carries the mode back.
    record->reserved = mode;
    return dcHandled::Yes;
}

void dcCar::OnAddEntityListener(int32_t* id, int32_t size, int32_t)
{
    // Ids are not checked for duplicates: one added twice is told twice of a kill.
    if (id && size >= 4)
        listeners.push_back(*id);
}

void dcCar::OnDelEntityListener(int32_t* id, int32_t size, int32_t)
{
    if (!id || size < 4)
        return;
    // Removes one entry per message, so an id added twice has to be removed twice. An unknown id
    // changes nothing.
    auto it = std::find(listeners.begin(), listeners.end(), *id);
    if (it != listeners.end())
        listeners.erase(it);
}

void dcCar::OnTriangleContact(void*, int32_t, int32_t)
{
    // Nothing read and no triangle rejected; a car that binds the message
    // overrides this.
}


