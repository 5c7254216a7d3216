#include "game/modes/dcVurn_S.h"

#include "engine/core/dcClassInfo.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcMatrix.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/modes/dcVurnPed.h"
#include "game/world/dcDropPointRay.h"
#include "game/services/dcFrontEndServices.h"
#include "game/world/dcNodeGraph.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

const int32_t dcMsgVurnPedPickup = dcHashName("dcVurnPedPickup");
const int32_t dcMsgVurnPedDropoff = dcHashName("dcVurnPedDropoff");

DC_DEFINE_ENTITY_AS(dcVurn_S, dcCar_S, "dcVurn")

namespace {

// The camera mode that looks at a wreck, and the one it keeps.
constexpr int32_t kWreckCamera = 9;
constexpr int32_t kKeptCamera = 13;
// Wheels that touched the ground within this many steps stand on it.
constexpr float kGroundContact = 1.5f;
constexpr float kFadeSlack = 1e-4f;

float EffectiveVolume(dcVolumeGroup* group)
{
    return group ? group->GetEffectiveVolume() : 1.0f;
}

} // namespace

dcVurn_S::dcVurn_S(dcCarType* type) : dcCar_S(ConstructForCab{}), streetName(dcString::MakeEmpty())
{
    DC_MESSAGE(dcMsgVurnPedPickup, OnPickup);
    DC_MESSAGE(dcMsgVurnPedDropoff, OnDropoff);
    DC_MESSAGE(dcMsgTriangleContact, OnTriangleContact);
    Setup(type);
    door = 0.0f;
    doorOpening = false;
    passenger = nullptr;
    inWater = 0;
    m_lookAhead.SetCategoryBits(kLookAheadCategory);
    m_lookAhead.SetCollideBits(kLookAheadCollide);
    m_lookAhead.SetRadius(kLookAheadRadius);
    m_lookAhead.Disable();
}

dcVurn_S::~dcVurn_S()
{
    // A passenger still riding must not keep a pointer to this cab.
    if (dcVurnPed* rider = GetPassenger())
        rider->ForgetCab(this);
}

dcVurnPed* dcVurn_S::GetPassenger() const
{
    return static_cast<dcVurnPed*>(passenger);
}

void dcVurn_S::PlayDoor()
{
    doorOpening = true;
    dcAudioDevice* audio = dcGetEngine() ? dcGetEngine()->GetAudio() : nullptr;
    if (!audio || !m_type)
        return;
    dcVector3 at;
    audio->PlaySound3DAsync(dcFormat("Vehicles\\%s\\Door.wav", m_type->fileName.c_str()), GetPosition(at), 100.0f,
                            1000.0f, EffectiveVolume(dcGetSoundEffectsGroup()), nullptr);
}

void dcVurn_S::OnPickup(void* payload, int32_t size, int32_t)
{
    if (!payload || size < 4)
        return;
    dcVurnPed* rider = *static_cast<dcVurnPed**>(payload);
    // One passenger at a time: a second one at the door stays outside.
    if (!rider || (passenger && passenger != rider))
        return;
    passenger = rider;
    rider->GetIn(this);
    PlayDoor();
}

void dcVurn_S::OnDropoff(void* payload, int32_t size, int32_t)
{
    if (!payload || size < 4)
        return;
    int32_t payment = 0;
    std::memcpy(&payment, payload, sizeof(payment));
    passenger = nullptr;
    // The cash saturates rather than wrapping round.
    const int64_t sum = static_cast<int64_t>(cash) + payment;
    cash = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    PlayDoor();
}

void dcVurn_S::OnCamModeOverride(int32_t* mode, int32_t size, int32_t extra)
{
    if (inWater) {
        if (mode && size >= 4 && *mode != kKeptCamera)
            *mode = kWreckCamera;
        return;
    }
    dcCar::OnCamModeOverride(mode, size, extra);
}

void dcVurn_S::OnTriangleContact(void* payload, int32_t size, int32_t extra)
{
    dcCar::OnTriangleContact(payload, size, extra);
    if (const dcString* name = dcRoadNameOf(static_cast<dcTriangleContactMessage*>(payload)))
        streetName = *name;
}

void dcVurn_S::Update(float* dt, int32_t size, int32_t extra)
{
    dcCar_S::Update(dt, size, extra);
    if (dt && size >= 4)
        StepCab(*dt);
}

void dcVurn_S::Render(void* payload, int32_t size, int32_t extra)
{
    dcCar::Render(payload, size, extra);
}

void dcVurn_S::StepCab(float dt)
{
    if (inWater)
        flags |= kCabFlag;
    else
        flags &= ~static_cast<uint32_t>(kCabFlag);

    const dcVector3 v = GetLinearVelocity();
    if (v.Length() > kLookAheadSpeed)
        m_lookAhead.Enable();
    else
        m_lookAhead.Disable();
    dcVector3 at;
    GetPosition(at);
    m_lookAhead.SetPosition(at + v);

    const float s = dt / kCanalFadeTime;
    if (inWater) {
        canalFade = std::min(canalFade + s, 1.0f);
        // Steps that add up to the fade time may fall short of 1 by a
        // rounding error: that is the end of it all the same.
        if (canalFade >= 1.0f - kFadeSlack) {
            canalFade = 1.0f;
            inWater = 0;
            flags &= ~static_cast<uint32_t>(kCabFlag);
            if (!PlaceOnNearestRoad())
                PlaceOnLastGround();
        }
        return;
    }
    canalFade = std::max(canalFade - s, 0.0f);
    if (!GetChassis())
        return;
    if (at.y >= kCanalDepth) {
        // A step's contact may predate a move (a teleport): a place counts
        // as ground once the wheels still touch one step later.
        const bool grounded = anyWheelContact <= kGroundContact * dt;
        if (grounded && m_hasCandidate) {
            m_ground = m_candidate;
            m_groundRotation = m_candidateRotation;
            m_hasGround = true;
        }
        m_hasCandidate = grounded;
        m_candidate = at;
        m_candidateRotation = GetRotation();
        return;
    }
    m_hasCandidate = false;
    if (!driver)
        return;
    inWater = 1;
    flags |= kCabFlag;
    canalFade = 0.0f;
    if (dcAudioDevice* audio = dcGetEngine() ? dcGetEngine()->GetAudio() : nullptr)
        audio->PlaySound3DAsync("Plons.wav", at, 2500.0f, 10000.0f, EffectiveVolume(dcGetSoundEffectsGroup()),
                                nullptr);
    if (dcVurnPed* rider = GetPassenger())
        rider->OnCanal();
}

bool dcVurn_S::PlaceOnNearestRoad()
{
    dcNodeGraph& roads = dcGetRoadGraph();
    dcVector3 at;
    dcGraphNode* node = roads.Node(roads.FindNearestNode(GetPosition(at), false, false));
    if (!node)
        return false;
    dcQuaternion facing = GetRotation();
    dcGraphNode* from = node->RandomNeighbour(nullptr, false, true);
    if (from && from != node) {
        dcVector3 d = node->position - from->position;
        if (d.LengthSq() > 0.0f) {
            dcMatrix look = dcMatrixIdentity;
            dcMatrixLookDirection(look, dcVec3Normalize(d));
            facing = dcQuatFromMatrix(look);
        }
    }
    Place(node->position, facing);
    return true;
}

void dcVurn_S::PlaceOnLastGround()
{
    // Without a road the cab goes back to where it last stood, rather than
    // staying in the water and sinking again.
    if (!m_hasGround) {
        dcLogger::Print(dcGetLogger(), "dcVurn_S: no road and no ground to put the cab back on");
        return;
    }
    Place(m_ground, m_groundRotation);
}
