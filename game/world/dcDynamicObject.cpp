#include "game/world/dcDynamicObject.h"

#include "engine/core/dcLogger.h"
#include "engine/physics/dcPhysicsSpace.h"
#include "engine/physics/dcPhysicsTriMesh.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/render/dcMesh.h"
#include "game/services/dcFrontEndServices.h"
#include "game/world/dcWorldHost.h"
#include "game/world/dcMaterialBatch.h"
#include "game/world/dcObjectExtension.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldCollision.h"
#include "game/world/dcWorldTables.h"

#include <algorithm>
#include <deque>

DC_DEFINE_ENTITY(dcDynamicObject, dcWorldObject)

namespace {

// Shared by every prop of the program.
struct PropState {
    dcPhysicsSpace* space = nullptr;
    std::vector<dcDynamicObject*> awake;
    // Reused from the front, given back at the end.
    std::deque<dcPhysicsOffsetBody*> pool;
    int32_t wakeDepth = 0;
};

PropState& State()
{
    static PropState state;
    return state;
}

float DistanceSq(const dcVector3& a, const dcVector3& b)
{
    return (a - b).LengthSq();
}

// The distance beyond which a prop of this mesh is out of the camera's
// reach: 1.25 x the camera's LOD distance of the mesh's LOD class.
float ReachOf(const dcCamera* camera, const dcWorldMesh* mesh)
{
    return 1.25f * camera->GetLODDistance(mesh ? mesh->lodClass : 0);
}

} // namespace

dcDynamicObject::dcDynamicObject() : m_geometry({1.0f, 1.0f, 1.0f})
{
    DC_MESSAGE(dcMsgGameReset, MakeStatic);
    DC_MESSAGE(dcMsgCollisionCull, OnCollisionCull);
    DC_MESSAGE(dcMsgContact, OnContact);
    DC_MESSAGE(dcMsgGeometryCollision, Wake);
    m_geometry.SetOwner(this);
}

dcDynamicObject::~dcDynamicObject()
{
    std::vector<dcDynamicObject*>& awake = State().awake;
    awake.erase(std::remove(awake.begin(), awake.end(), this), awake.end());
    if (m_body) {
        m_body->SetGeom(nullptr);
        delete m_body;
        m_body = nullptr;
    }
    // Whatever it held: a list taken from the chains must not name its
    // links, nor miss those of a prop put in its place.
    ++dcObjectExtension::ChainEpoch();
    while (m_extensions) {
        dcObjectExtension* next = m_extensions->next;
        m_extensions->ReleaseFromChain();
        m_extensions = next;
    }
}

bool dcDynamicObject::IsSwitchedOff() const
{
    return dcGetConfig().dynamicPropSwitch != 0 && collisionCode != 0;
}

dcVector3 dcDynamicObject::GetPosition()
{
    return m_body ? m_body->GetPosition() : m_position;
}

dcQuaternion dcDynamicObject::GetRotation()
{
    return m_body ? m_body->GetQuaternion() : m_rotation;
}

void dcDynamicObject::SetPosition(const dcVector3& position)
{
    if (m_body)
        m_body->SetPosition(position);
    else
        m_position = position;
}

void dcDynamicObject::SetRotation(const dcQuaternion& rotation)
{
    if (m_body)
        m_body->SetQuaternion(rotation);
    else
        m_rotation = rotation;
}

void dcDynamicObject::GetRenderInfo(dcOcclusionRenderInfo* out)
{
    if (!out)
        return;
    out->box = m_mesh ? dcBox{m_mesh->centre, m_mesh->halfExtents} : dcBox{dcVector3Zero, dcVector3Zero};
    out->matrix = dcPlacingMatrix(GetPosition(), GetRotation());
    out->weight = kind != 0 ? 0.15f : 1.0f;
}

void dcDynamicObject::OnVisTest(dcVisTestParams* params)
{
    if (!params)
        return;
    if (IsSwitchedOff()) {
        params->visible = 0;
        return;
    }
    if (kind == 0) {
        dcWorldObject::OnVisTest(params);
        return;
    }
    const dcCamera* camera = params->camera;
    if (m_hidden || !camera) {
        params->visible = 0;
        return;
    }
    // Small props are culled by distance before the frustum.
    const float r = m_worldBox.halfExtents.Length() + 0.15f * camera->GetLODDistance(0);
    if (DistanceSq(m_worldBox.centre, camera->GetPosition()) > r * r || !camera->IsBoxVisible(m_worldBox)) {
        params->visible = 0;
        return;
    }
    QueueParts(params);
}

void dcDynamicObject::OnOcclusionRender(dcRenderParams* params)
{
    if (kind == 0) {
        dcWorldObject::OnOcclusionRender(params);
        return;
    }
    dcWorldHost* game = dcGetWorldHost();
    if (!params || !m_mesh || !game || !game->GetUnitBox())
        return;
    dcMatrix m = dcMatrixIdentity;
    dcMatrixScale(m, m_mesh->halfExtents * 2.0f);
    m = m * dcPlacingMatrix(GetPosition(), GetRotation());
    game->GetUnitBox()->Draw(m, params->pass);
}

void dcDynamicObject::PlaceGeometry()
{
    const dcMatrix m = dcPlacingMatrix(m_position, m_rotation);
    const dcVector3 centre = m_mesh ? m_mesh->centre : dcVector3Zero;
    m_geometry.SetPosition(dcVec3TransformCoord(centre, m));
    m_geometry.SetRotation(m_rotation);
}

void dcDynamicObject::MakeStatic()
{
    if (m_body) {
        m_body->SetGeom(nullptr);
        m_body->Disable();
        State().pool.push_back(m_body);
        m_body = nullptr;
    }
    // The body is gone, so these are the pose the prop had when it was
    // woken; the matrix follows too, so chunked parts are drawn where the
    // prop collides.
    BuildPlacement(GetPosition(), GetRotation());
    PlaceGeometry();
}

void dcDynamicObject::OnCollisionCull(dcCollisionCullMessage* message)
{
    if (message)
        message->collide = (m_hidden || IsSwitchedOff()) ? 0 : 1;
}

void dcDynamicObject::OnContact(dcContactMessage*)
{
}

void dcDynamicObject::Wake(dcGeometryCollisionMessage* message)
{
    dcWorld* world = dcGetWorld();
    if (!message || !message->other || !world || !world->GetCamera())
        return;
    const dcCamera* camera = world->GetCamera();
    const float reach = ReachOf(camera, m_mesh);
    if (DistanceSq(m_worldBox.centre, camera->GetPosition()) > reach * reach)
        return;
    if (m_body || (kind != 1 && kind != 2 && kind != 4))
        return;
    const uint32_t category = message->other->GetCategoryBits();
    if (kind == 4 && (category & kChassisBit)) {
        // Barriers stand up to cars below this speed.
        const dcPhysicsBody* chassis = message->other->GetBody();
        if (!chassis || chassis->GetLinearVel().Length() < kChassisWakeSpeed)
            return;
    }
    if (!(category & kWakingBits))
        return;

    for (dcObjectExtension* e = m_extensions; e; e = e->next) {
        e->Disable();
        e->Hit(m_position);
    }

    PropState& state = State();
    if (!state.pool.empty()) {
        m_body = state.pool.front();
        state.pool.pop_front();
        m_body->SetLinearVel(dcVector3Zero);
        m_body->SetAngularVel(dcVector3Zero);
    } else {
        m_body = new dcPhysicsOffsetBody(&world->GetPhysicsWorld());
    }
    m_body->SetGeom(&m_geometry);
    m_body->SetMass(100.0f);
    const dcVector3 centre = m_mesh ? m_mesh->centre : dcVector3Zero;
    const dcVector3 half = m_mesh ? m_mesh->halfExtents : dcVector3{1.0f, 1.0f, 1.0f};
    m_body->SetOffset(centre);
    m_body->SetQuaternion(m_rotation);
    m_body->SetPosition(m_position);
    m_body->SetBoxInertia({std::max(half.x, 5.0f), std::max(half.y, 5.0f), std::max(half.z, 5.0f)});
    // The wrapper makes bodies asleep, and a pooled one was put to sleep.
    m_body->Enable();
    m_sleep = 0.0f;

    const uint32_t collide = m_geometry.GetCollideBits();
    if (static_cast<int32_t>(state.awake.size()) >= kAwakeMeshLimit)
        m_geometry.SetCollideBits(collide & ~1u);
    else
        m_geometry.SetCollideBits(collide | 1u);
    state.awake.push_back(this);

    if (state.wakeDepth < kMaxWakeDepth && state.space) {
        // The props it touches wake now, not a step later.
        m_geometry.Disable();
        ++state.wakeDepth;
        dcPhysicsCollideGeoms(&world->GetPhysicsWorld(), &m_geometry, state.space);
        --state.wakeDepth;
        m_geometry.Enable();
    }
}

bool dcDynamicObject::AddExtension(dcObjectExtension* extension)
{
    if (!extension)
        return false;
    ++dcObjectExtension::ChainEpoch();
    // A shared closed extension ends every chain that holds it, so its own
    // link is always empty already.
    extension->next = nullptr;
    if (!m_extensions) {
        m_extensions = extension;
        return true;
    }
    if (m_extensions->open) {
        dcObjectExtension* previous = nullptr;
        dcObjectExtension* last = m_extensions;
        while (last->next) {
            previous = last;
            last = last->next;
        }
        if (last->open) {
            last->next = extension;
            return true;
        }
        if (extension->open) {
            // The closed one keeps the end of the chain.
            extension->next = last;
            (previous ? previous->next : m_extensions) = extension;
            return true;
        }
        dcLogger::Print(dcGetLogger(), "Extension loop not possible!!");
        extension->ReleaseFromChain();
        return false;
    }
    if (extension->open) {
        extension->next = m_extensions;
        m_extensions = extension;
        return true;
    }
    dcLogger::Info(dcGetLogger(), "Extension loop not possible!!");
    extension->ReleaseFromChain();
    return false;
}

void dcDynamicObject::UpdateAwake(float dt)
{
    PropState& state = State();
    dcWorld* world = dcGetWorld();
    const dcCamera* camera = world ? world->GetCamera() : nullptr;
    dcPhysicsTriMesh* mesh = world ? &world->GetCollision() : nullptr;
    for (size_t i = 0; i < state.awake.size();) {
        dcDynamicObject* prop = state.awake[i];
        dcPhysicsOffsetBody* body = prop->m_body;
        if (body && body->IsEnabled()) {
            prop->m_worldMatrix = dcMatrixTranspose(dcPlacingMatrix(body->GetPosition(), body->GetQuaternion()));
            if (prop->kind != 2 && mesh)
                dcPhysicsCollideGeoms(&world->GetPhysicsWorld(), &prop->m_geometry, mesh);
            if (body->GetPosition().y < dcWorldCollision::kFloorHeight) {
                // A prop that skips the world mesh falls through the ground
                // and the cars' floor under it, and on for as long as the
                // camera stays near where it stood, stepped every frame.
                // Below the floor it has left the world: out of play like
                // one left behind.
                prop->m_hidden = 1;
                body->Disable();
                prop->m_sleep = 0.0f;
            } else if (body->GetLinearVel().LengthSq() < kRestSpeedSq) {
                prop->m_sleep += dt;
                if (prop->m_sleep > kRestTime) {
                    body->Disable();
                    prop->m_sleep = 0.0f;
                }
            } else {
                prop->m_sleep = 0.0f;
            }
        }
        if (camera) {
            const float reach = ReachOf(camera, prop->m_mesh);
            // The box is where it stood when last at rest.
            if (!prop->m_hidden && DistanceSq(prop->m_worldBox.centre, camera->GetPosition()) > reach * reach) {
                prop->m_hidden = 1;
                if (body)
                    body->Disable();
            }
            // The stored pose is the one it had when woken.
            if (prop->m_hidden && DistanceSq(prop->m_position, camera->GetPosition()) > reach * reach) {
                prop->MakeStatic();
                state.awake.erase(state.awake.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }
    dcMaterialBatch::AgeAll(dt);
}

void dcDynamicObject::ClearAwake()
{
    State().awake.clear();
}

const std::vector<dcDynamicObject*>& dcDynamicObject::Awake()
{
    return State().awake;
}

int32_t dcDynamicObject::PooledBodies()
{
    return static_cast<int32_t>(State().pool.size());
}

void dcDynamicObject::ReleaseBodies()
{
    PropState& state = State();
    // Awake props keep their own bodies, which they delete with themselves.
    state.awake.clear();
    for (dcPhysicsOffsetBody* body : state.pool)
        delete body;
    state.pool.clear();
    state.wakeDepth = 0;
}

void dcDynamicObject::SetSpace(dcPhysicsSpace* space)
{
    State().space = space;
}

dcPhysicsSpace* dcDynamicObject::GetSpace()
{
    return State().space;
}

dcPhysicsMaterial* dcDynamicObject::FrictionlessMaterial()
{
    static dcPhysicsMaterial material(0.0f, 0.0f);
    return &material;
}
