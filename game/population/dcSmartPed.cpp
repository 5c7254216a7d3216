/*
 * Gives a pedestrian its body, box, states and movement. The physics box holds the pose; foot
 * point and model origin are fixed heights below its centre. SetState picks the clip, and Update
 * moves the box: first the fall with its contacts, then the walk towards toNode or lookPoint.
 * OnContact only records what the box touches, and Update turns the records into a push. OnVisTest
 * decides each frame whether the pedestrian is seen, and OnRender draws it and runs the occlusion
 * query whose result comes back as hidden. The cry timer is shared by all pedestrians.
 */
#include "game/population/dcSmartPed.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcFile.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/render/Video.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcSkeleton.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/population/dcPedType.h"
#include "game/vehicles/dcCar.h"
#include "game/services/dcDamageMessage.h"
#include "game/particles/dcDecal.h"
#include "game/world/dcLightResources.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcGameMode.h"
#include "game/world/dcPedGraph.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

DC_DEFINE_ENTITY(dcSmartPed, dcEntity)

namespace {

constexpr uint32_t kBoxCategory = 0x1004;
constexpr uint32_t kBoxCollide = 0x1002;
// While falling the box also meets the static world.
constexpr uint32_t kFallCollide = 0x1203;
// The falling mask without bit 0x1: outside the fall's own collision pass the box does not ask for
// the static world.
constexpr uint32_t kFallRestCollide = 0x1202;
constexpr float kGravity = 275.0f;
// The cosine of 45 degrees: a contact normal above it means ground less steep than that.
constexpr float kSteepNormalY = 0.707f;
// A wall contact this far above the feet is a wall, not a kerb's face.
constexpr float kWallAbove = 4.0f;

// The engine frame in which the shared cry timer was last lowered.
int32_t g_cryFrame = -1;

int32_t FrameCount()
{
    dcEngine* engine = dcGetEngine();
    // Minus one means there is no engine to count frames, and Update then lowers the cry timer on
    // every call.
    return engine ? engine->GetFrameCount() : -1;
}

} // namespace

// One timer for all pedestrians, so one cry keeps the others quiet too. A new cry needs it below
// zero.
float& dcSmartPed::CryTimer()
{
    static float timer = 0.0f;
    return timer;
}

dcSmartPed::dcSmartPed() : m_box(std::make_unique<dcPhysicsBox>(dcVector3{1.0f, 1.0f, 1.0f}))
{
    DC_MESSAGE(dcMsgGameReset, Reset);
    DC_MESSAGE(dcMsgSceneAdd, OnSceneAdd);
    DC_MESSAGE(dcMsgSceneDel, OnSceneDel);
    DC_MESSAGE(dcMsgUpdate, Update);
    DC_MESSAGE(dcMsgVisTest, OnVisTest);
    DC_MESSAGE(dcMsgRender, OnRender);
    DC_MESSAGE(dcMsgDamage, OnDamage);
    DC_MESSAGE(dcMsgExtDamage, OnExtDamage);
}

// The skeleton refers to the type's body: it goes first; the box leaves the
// world before the handler it names.
dcSmartPed::~dcSmartPed()
{
    m_skeleton.reset();
    m_box.reset();
    // Pairs with CreateQuery in Setup; video is null when no query was made.
    if (video)
        video->ReleaseQuery(this);
}

dcPhysicsWorld* dcSmartPed::GamePhysics()
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer ? &layer->GetWorld().GetPhysicsWorld() : nullptr;
}

// A zero direction cannot be normalized and gives the identity. With level set, (0, 5, 0) becomes
// zero as well.
dcQuaternion dcSmartPed::Facing(const dcVector3& direction, bool level)
{
    dcVector3 d = direction;
    if (level)
        d.y = 0.0f;
    if (d.LengthSq() == 0.0f)
        return dcQuaternionIdentity;
    dcMatrix m = dcMatrixIdentity;
    dcMatrixLookDirection(m, dcVec3Normalize(d));
    return dcQuatFromMatrix(m);
}

void dcSmartPed::Setup(dcPedType* type)
{
    m_type = type;
    maxHealth = kMaxHealth;
    arrivalFactor = 1.0f;
    randomValue = dcRandomFloat(0.0f, 1.0f);
    if (randomValue >= 1.0f)
        randomValue = 0.0f;
    dcEngine* engine = dcGetEngine();
    // The check on video keeps a second Setup from creating a second query.
    if (Video* device = engine ? engine->GetVideo() : nullptr; device && !video) {
        video = device;
        device->CreateQuery(this);
    }
    if (type) {
        if (!type->skeletonBytes.empty()) {
            dcBytesFile file(type->skeletonFile, type->skeletonBytes.data(),
                             static_cast<int32_t>(type->skeletonBytes.size()));
            m_skeleton = std::make_unique<dcSkeleton>(type->skeletonFile, file, type->body.get());
        } else {
            m_skeleton = std::make_unique<dcSkeleton>(type->skeletonFile, type->body.get());
        }
        // OnRender may draw this skeleton with either body, so the second one is bound too.
        if (type->body2)
            m_skeleton->BindBoneVars(type->body2.get());
        for (dcPedType::Clip c : {dcPedType::kWalk, dcPedType::kJump, dcPedType::kRun, dcPedType::kIdle})
            if (dcAnimation* clip = type->GetClip(c))
                m_skeleton->AddAnimation(clip);
        // The body size is a full extent in model units, so a width of 10 becomes a half extent of
        // 5 times kScale. The floor of 0.01 keeps the box from having no thickness, as with a size
        // left at zero.
        const dcVector3 half = type->bodySize * (kScale * 0.5f);
        m_box->SetHalfExtents({std::max(half.x, 0.01f), std::max(half.y, 0.01f), std::max(half.z, 0.01f)});
    }
    SetFlags(kCull | kForceListener | kContact);
    m_box->SetCategoryBits(kBoxCategory);
    m_box->SetCollideBits(kBoxCollide);
    m_box->SetFlags(m_box->GetFlags() | dcPhysicsGeom::kHearsAll);
    // Contacts of the box arrive in OnContact of this object, which is why the destructor drops
    // the box first.
    m_box->SetCollisionHandler(this);
    m_box->SetOwner(this);
    // Set directly, so no clip starts yet; the later SetState(kIdle) on entering the scene then
    // counts as a change and starts the idle clip.
    state = kCower;
    fromNode = nullptr;
    toNode = nullptr;
    hold = 0;
    lateralOffset = 0.0f;
    gravity = 0;
    // Zero is not below zero, so nobody cries until an Update has lowered the timer. This resets
    // it for the others as well.
    CryTimer() = 0.0f;
}

dcVolumeGroup* dcSmartPed::CryGroup() const
{
    return dcGetPedestrianSoundGroup();
}

static float CentreY(const dcPedType* type)
{
    return type ? type->bodyCentre.y : 0.0f;
}

// The foot point lies kScale times (body centre height + 10) below the box centre: 15 times kScale
// for a centre height of 5. SetFootPoint adds the same amount, and the two must stay exact
// opposites or the pedestrian drifts up or down with each step.
dcVector3 dcSmartPed::GetPosition() const
{
    dcVector3 p = m_box->GetPosition();
    p.y -= kScale * (CentreY(m_type) + 10.0f);
    return p;
}

void dcSmartPed::SetFootPoint(const dcVector3& foot)
{
    m_box->SetPosition({foot.x, foot.y + kScale * (CentreY(m_type) + 10.0f), foot.z});
}

// The model origin lies 10 times kScale above the foot point, so the two setters are not
// interchangeable.
void dcSmartPed::SetModelOrigin(const dcVector3& origin)
{
    m_box->SetPosition({origin.x, origin.y + kScale * CentreY(m_type), origin.z});
}

dcVector3 dcSmartPed::GetModelOrigin() const
{
    dcVector3 p = m_box->GetPosition();
    p.y -= kScale * CentreY(m_type);
    return p;
}

dcQuaternion dcSmartPed::GetRotation() const
{
    return m_box->GetRotation();
}

void dcSmartPed::SetRotation(const dcQuaternion& rotation)
{
    m_box->SetRotation(rotation);
}

// The first row of the pose is the right axis; the position sits in the fourth row, as Update
// reads it.
dcVector3 dcSmartPed::RightAxis() const
{
    const dcMatrix m = m_box->GetTransform();
    return {m(0, 0), m(0, 1), m(0, 2)};
}

void dcSmartPed::Cry(int32_t set, float low, float high)
{
    if (!m_type || CryTimer() >= 0.0f || m_type->sounds[set].empty())
        return;
    // Set before the audio device is looked up, so the pause is used up even when nothing can
    // play.
    CryTimer() = dcRandomFloat(low, high);
    const dcString& name = m_type->sounds[set][static_cast<size_t>(std::rand()) % m_type->sounds[set].size()];
    dcVolumeGroup* group = CryGroup();
    dcEngine* engine = dcGetEngine();
    if (dcAudioDevice* audio = engine ? engine->GetAudio() : nullptr)
        audio->PlaySound3DAsync(name, GetPosition(), 100.0f, 500.0f, group ? group->GetEffectiveVolume() : 1.0f,
                                nullptr);
}

void dcSmartPed::SetState(int32_t s)
{
    // Asking for the current state again changes nothing, so callers may repeat it without
    // restarting the clip.
    if (s == state)
        return;
    state = s;
    dcAnimation* clip = nullptr;
    float start = 0.0f;
    switch (s) {
    case kIdle:
        clip = m_type ? m_type->GetClip(dcPedType::kIdle) : nullptr;
        // Despite the name this touches no nodes: it ends the fall and drops the contacts.
        ClearPath();
        break;
    case kWalk:
        clip = m_type ? m_type->GetClip(dcPedType::kWalk) : nullptr;
        break;
    case kRun:
        clip = m_type ? m_type->GetClip(dcPedType::kRun) : nullptr;
        Cry(dcPedType::kJumpSound, 0.1f, 0.5f);
        break;
    case kStandShoot:
        clip = m_type ? m_type->GetClip(dcPedType::kStandShoot) : nullptr;
        break;
    case kWalkShoot:
        clip = m_type ? m_type->GetClip(dcPedType::kWalkLShoot) : nullptr;
        // Takes over the current clip time, so the stride goes on instead of starting again.
        start = m_skeleton ? m_skeleton->GetCurrentTime() : 0.0f;
        break;
    case kRunShoot:
        clip = m_type ? m_type->GetClip(dcPedType::kRunFShoot) : nullptr;
        // This state heads straight for lookPoint, off the graph, so gravity and ground contacts
        // have to supply the height.
        StartFalling();
        break;
    default:
        // Other states, such as hold and cower, are entered too but keep the clip that is playing.
        return;
    }
    if (clip && m_skeleton)
        m_skeleton->PlayAnimation(clip, start, -1, 0.25f, 1.0f);
}

void dcSmartPed::StartFalling()
{
    // Contacts call this again and again during a fall; the early return keeps the speed already
    // gained.
    if (gravity)
        return;
    fallingVelocity = 0.0f;
    contacts.clear();
    gravity = 1;
}

void dcSmartPed::ClearPath()
{
    if (!gravity)
        return;
    contacts.clear();
    gravity = 0;
}

float dcSmartPed::GetSpeed() const
{
    if (!m_type)
        return 0.0f;
    if (state == kRun || state == kRunShoot)
        return m_type->runSpeed;
    if (state == kWalkShoot)
        return m_type->shootWalkSpeed;
    return m_type->walkSpeed;
}

// Update works out the same targets from a single reading of the pose, so a change here has to be
// made there too.
void dcSmartPed::GetPathTargets(dcVector3& walk, dcVector3& face) const
{
    if (state == kRunShoot) {
        walk = face = lookPoint;
        return;
    }
    const dcVector3 to = toNode ? toNode->position : GetPosition();
    if (state == kWalkShoot) {
        walk = to;
        face = lookPoint;
        return;
    }
    walk = face = to + RightAxis() * lateralOffset;
}

void dcSmartPed::Reset()
{
    RemoveSelf();
}

// Readies a pooled pedestrian for a new outing: box into the physics world, a place on its path,
// full health and no fall. It ends idle, so a caller that wants another state sets it after adding
// to the scene.
void dcSmartPed::OnSceneAdd(dcEntity**)
{
    if (dcPhysicsWorld* world = GamePhysics()) {
        m_box->AddToWorld(world);
        m_box->Enable();
    }
    PlaceOnSegment();
    health = maxHealth;
    gravity = 0;
    SetState(kIdle);
}

// Picks a random spot between the two nodes: with nodes at x 0 and x 100, t = 0.25 puts the feet
// at 25 before the sideways offset.
void dcSmartPed::PlaceOnSegment()
{
    if (!fromNode || !toNode)
        return;
    float t = dcRandomFloat(0.0f, 1.0f);
    if (t >= 1.0f)
        t = 0.0f;
    const dcVector3 a = fromNode->position;
    const dcVector3 b = toNode->position;
    SetFootPoint(a + (b - a) * t);
    // Turned before the offset is applied, because RightAxis reads the rotation just set.
    SetRotation(Facing(b - a, false));
    SetFootPoint(GetPosition() + RightAxis() * lateralOffset);
}

void dcSmartPed::OnSceneDel(dcEntity**)
{
    // The box itself is asked for its world, so one that was never added is left alone.
    if (dcPhysicsWorld* world = m_box->GetWorld())
        m_box->RemoveFromWorld(world);
}

// A hit only makes a walker run; health is not lowered here.
void dcSmartPed::OnDamage(dcDamageMessage*)
{
    if (health > 0.0f && state == kWalk)
        SetState(kRun);
}

void dcSmartPed::OnExtDamage(dcExtDamageMessage* damage)
{
    if (health > 0.0f)
        OnDamage(&damage->damage);
}

void dcSmartPed::OnGroundContact(const dcVector3&, float) {}

bool dcSmartPed::Cull(dcPhysicsGeom*, dcPhysicsGeom*)
{
    return false;
}

// Records the contact and returns false on every path; the push out of the surface is made by
// Update. Bit 0x10 rules a geometry out, and otherwise it needs one of the bits 0x1, 0x2 or 0x200
// and a positive depth.
bool dcSmartPed::OnContact(dcPhysicsGeom*, dcPhysicsGeom* other, dcVector3& position, dcVector3& normal,
                           float& depth)
{
    const uint32_t c = other ? other->GetCategoryBits() : 0u;
    if ((c & 0x10u) || !(c & (0x1u | 0x2u | 0x200u)) || !(depth > 0.0f))
        return false;
    // Comes before the wall test and before the contact is stored: a first contact clears the
    // list, and even a wall that is then ignored starts the fall.
    StartFalling();
    // A wall of the static world stops a pedestrian only above a kerb's
    // step: a car that shoves a falling pedestrian would otherwise push it
    // through a building's wall, to stand hidden in there while the arrow
    // and its map dot lead to a bare wall.
    if ((c & 0x1u) && normal.y < 0.1f && !(position.y > GetPosition().y + kWallAbove))
        return false;
    // The normal and this offset describe the contact's plane. Contacts with the same normal and
    // offsets less than 1 apart count as one surface, and only the greatest depth is kept. Two
    // floor contacts at heights 10.0 and 10.4 with depths 0.5 and 0.9 thus push up by 0.9, not by
    // 1.4.
    const float offset = dcVec3Dot(position, normal);
    for (Contact& k : contacts) {
        if (std::fabs(k.normal.x - normal.x) <= 0.0001f && std::fabs(k.normal.y - normal.y) <= 0.0001f &&
            std::fabs(k.normal.z - normal.z) <= 0.0001f && std::fabs(k.offset - offset) < 1.0f) {
            k.depth = std::max(k.depth, depth);
            return false;
        }
    }
    contacts.push_back({normal, offset, depth});
    if ((c & 0x1u) && normal.y >= 0.1f)
        OnGroundContact(normal, offset);
    // Ground under the feet stops the speed from building up, yet leaves enough of it to press the
    // box onto the ground in the next step.
    if (normal.y > kSteepNormalY)
        fallingVelocity = 10.0f;
    return false;
}

void dcSmartPed::Update(float* pdt)
{
    const float dt = pdt ? *pdt : 0.0f;
    if (gravity) {
        dcVector3 p = GetPosition();
        // From rest with a dt of 0.1 the speed becomes 27.5 and the drop 2.75.
        fallingVelocity += kGravity * dt;
        p.y -= fallingVelocity * dt;
        SetFootPoint(p);
        // Emptied so that the push below uses only what this collision pass reports through
        // OnContact.
        contacts.clear();
        m_box->SetCollideBits(kFallCollide);
        if (m_box->GetWorld())
            m_box->CollideWithWorld();
        // Narrowed again right after the pass, before the box is next tested by others.
        m_box->SetCollideBits(kFallRestCollide);
        p = GetPosition();
        // The pushes of all the surfaces add up, so a corner moves the pedestrian away from both
        // its walls.
        for (const Contact& k : contacts)
            p = p + k.normal * k.depth;
        SetFootPoint(p);
    }

    const bool walking = state == kWalk || state == kRun || state == kWalkShoot || state == kRunShoot;
    if (state == kStandShoot) {
        const dcQuaternion target = Facing(lookPoint - GetPosition(), false);
        // Turns a part of the way each step, a quarter at a dt of 0.05; the clamp keeps a long
        // frame from turning past the target.
        SetRotation(dcQuaternionSlerp(GetRotation(), target, std::clamp(5.0f * dt, 0.0f, 1.0f)));
    } else if (walking && toNode) {
        const float s = GetSpeed();
        // The foot point and, on the path, the right axis from one reading
        // of the box's pose: the targets are those of GetPathTargets, and
        // nothing below moves the box before the step's own move.
        dcVector3 p, w, f;
        if (state == kRunShoot || state == kWalkShoot) {
            p = GetPosition();
            w = state == kRunShoot ? lookPoint : toNode->position;
            f = lookPoint;
        } else {
            const dcMatrix pose = m_box->GetTransform();
            p = {pose(3, 0), pose(3, 1), pose(3, 2)};
            p.y -= kScale * (CentreY(m_type) + 10.0f);
            const dcVector3 right = {pose(0, 0), pose(0, 1), pose(0, 2)};
            w = f = toNode->position + right * lateralOffset;
        }
        dcVector3 d = w - p;
        // Height is left out, so a node above or below the feet can still be reached.
        d.y = 0.0f;
        // A squared distance: with arrivalFactor 1 the node counts as reached within 2 units on
        // the ground.
        if (d.x * d.x + d.z * d.z < 4.0f * arrivalFactor) {
            if (!toNode->links.empty()) {
                dcPedNode* old = fromNode;
                fromNode = toNode;
                // The new node counts from the next step; d and the facing below still belong to
                // the one just reached.
                toNode = toNode->RandomNeighbour(old);
            } else if (!hold) {
                SetState(kIdle);
            }
        }
        const dcVector3 aim = d.LengthSq() > 0.0f ? dcVec3Normalize(d) * s : dcVector3{0.0f, 0.0f, 0.0f};
        // Closes part of the gap to the wanted velocity, so starts and turns are gradual: from
        // rest at speed 20, a dt of 0.05 gives 2 in the first step.
        horizontalVelocity = dcVec3Lerp(horizontalVelocity, aim, std::clamp(2.0f * dt, 0.0f, 1.0f));
        horizontalVelocity.y = 0.0f;
        // The velocity has no height, so walking keeps the height in p; only the fall above
        // changes it.
        SetFootPoint(p + horizontalVelocity * dt);
        const dcQuaternion target = Facing(f - p, false);
        SetRotation(dcQuaternionSlerp(GetRotation(), target, std::clamp(3.0f * dt, 0.0f, 1.0f)));
        if (state == kWalkShoot && m_type && m_skeleton) {
            const dcVector3 r = RightAxis();
            // A target on the side away from the right axis takes the left clip: right (1, 0, 0)
            // and d (-3, 0, 4) give -3.
            dcAnimation* clip = m_type->GetClip(dcVec3Dot(r, d) < 0.0f ? dcPedType::kWalkLShoot : dcPedType::kWalkRShoot);
            // Started only on a change of side, as restarting it each step would freeze it on its
            // first frames.
            if (clip && m_skeleton->GetCurrentAnimation() != clip)
                m_skeleton->PlayAnimation(clip, 0.0f, -1, 0.25f, 1.0f);
        }
    }

    const int32_t frame = FrameCount();
    // Every pedestrian runs this, but the shared timer may drop only once a frame; otherwise 64 of
    // them would make it run 64 times too fast.
    if (frame != g_cryFrame || frame < 0) {
        g_cryFrame = frame;
        CryTimer() -= dt;
    }
    // A fall ends once the skeleton has no tracks, and without a skeleton it lasts no longer than
    // this step.
    if (gravity && (!m_skeleton || m_skeleton->GetTrackCount() == 0)) {
        contacts.clear();
        gravity = 0;
    }
}

void dcSmartPed::OnVisTest(dcVisTestParams* params)
{
    if (!params || !params->camera)
        return;
    const dcCamera* camera = params->camera;
    // Far out of reach whatever way the box is turned (its turned bounds
    // are under twice the sum of its half extents across), as most of the
    // population is: the exact bounds below are not needed to say so.
    const dcVector3 local = m_box->GetHalfExtents();
    // With half extents 7, 30 and 7 and a far plane of 1000 this gives 88 + 150, about 238. It
    // must never be less than the exact reach below, or this shortcut would hide someone the full
    // test shows; the factor 1.0001 covers rounding.
    const float farReach = (2.0f * (local.x + local.y + local.z) + 0.15f * camera->GetFarPlane()) * 1.0001f;
    // Squaring would hide the sign of a negative reach, so a negative far plane goes on to the
    // full test.
    if (camera->GetFarPlane() >= 0.0f
        && (m_box->GetPosition() - camera->GetPosition()).LengthSq() > farReach * farReach) {
        visible = 0;
        testBoxInView = 0;
        return;
    }
    // The box's world bounds, from its own pose: the library's may lag a
    // move made outside the collision pass.
    const dcBox bounds = dcTransformBox({dcVector3Zero, local}, m_box->GetTransform());
    const dcVector3 centre = bounds.centre;
    const dcVector3 half = bounds.halfExtents;
    const float reach = std::sqrt(dcVec3Dot(half, half)) + 0.15f * camera->GetFarPlane();
    visible = 0;
    testBoxInView = 0;
    if ((centre - camera->GetPosition()).LengthSq() > reach * reach || !camera->IsBoxVisible({centre, half}))
        return;
    if (hidden) {
        // Unseen, but still drawn: its test box is what the next query
        // measures. Left out, a pedestrian once behind a wall would never
        // be asked about again and would stay unseen in plain view.
        testBoxInView = 1;
        params->visible = 1;
        return;
    }
    visible = 1;
    params->visible = 1;
    // The shadow: a square of 20 around the model origin, 12.6 below it.
    if (dcWorld* w = dcGetWorld()) {
        // The feet are 10 times kScale below the origin, so the shadow lies just above them and
        // not level with the ground.
        const dcVector3 o = GetModelOrigin() - dcVector3{0.0f, kScale * 9.0f, 0.0f};
        dcDecal shadow;
        shadow.set = &w->GetLightResources().ForPedShadow().set;
        // In the decal corners' order: 0 and 3 opposite.
        const float corner[4][2] = {{-10.0f, -10.0f}, {-10.0f, 10.0f}, {10.0f, -10.0f}, {10.0f, 10.0f}};
        const float uv[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
        for (int32_t k = 0; k < 4; ++k) {
            shadow.corners[k] = o + dcVector3{corner[k][0], 0.0f, corner[k][1]};
            shadow.uv[k][0] = uv[k][0];
            shadow.uv[k][1] = uv[k][1];
        }
        shadow.Submit();
    }
}

void dcSmartPed::OnRender(dcRenderParams* params)
{
    if (!params || !m_skeleton || !m_type)
        return;
    // The second body while the local player is on foot, when the type has
    // one.
    dcMesh* mesh = m_type->body.get();
    const dcGameMode* game = dcGetGameMode();
    // The second body needs a known local player; without a game mode or a player the first one is
    // drawn.
    if (m_type->body2 && game && game->localPlayer && !game->localPlayer->inCar)
        mesh = m_type->body2.get();
    if (dcWorld* w = dcGetWorld())
        mesh->SetParent(w);
    m_skeleton->SetModel(mesh);
    // Scaled first, then turned, then moved, so that the scale does not touch the position.
    dcMatrix m = dcMatrixIdentity;
    dcMatrixScale(m, {kScale, kScale, kScale});
    m = dcMatrixMultiply(m, dcQuatToMatrix(GetRotation()));
    dcMatrixTranslate(m, GetModelOrigin());
    // Measured in pass 1 only, and not while a query is out or the countdown runs. The answer is
    // stored because Begin may change those fields, and End has to follow exactly when Begin ran.
    const bool query = params->pass == 1 && !issued && countdown == 0;
    if (query)
        Begin();
    if (hidden) {
        if (dcGameLayer* layer = dcGameLayer::Get(); layer && layer->GetUnitBox()) {
            dcMatrix box = dcMatrixIdentity;
            // The unit box is stretched to the full extents, twice the half ones, and drawn in
            // place of the body so the query has something to measure.
            dcMatrixScale(box, m_box->GetHalfExtents() * 2.0f);
            layer->GetUnitBox()->Draw(box * dcPlacingMatrix(m_box->GetPosition(), GetRotation()), params->pass);
        }
    } else {
        const dcGameLayer* layer = dcGameLayer::Get();
        const bool paused = layer && layer->paused;
        // Time advances in one pass only, so a frame drawn in several passes does not speed up the
        // clip. A held pose keeps running even when the visibility test failed, and a paused game
        // stops them all.
        if (params->pass == 1 && (visible || state == kHold) && !paused) {
            dcEngine* engine = dcGetEngine();
            m_skeleton->Update(engine ? engine->GetFrameTime() : 0.0f);
        }
        m_skeleton->Draw(m, params->pass);
    }
    if (query)
        End();
}
