/*
 * Keeps a physics sphere at an offset from a target entity and reports changes in which watched
 * entities touch it. On each update message the sphere is moved first and the watched entities are
 * tested against it afterwards, so the reports fit the new position. The target and the watched
 * entities are reached by id through the query helpers defined here, and the detector answers the
 * same queries from its own sphere. The creator has to set owner after construction; while it is
 * 0, changes are recorded but nobody is told.
 */
#include "game/script/dcEntityDetector.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/script/dcEntityQuery.h"
#include "game/script/dcScriptDepth.h"
#include "game/layer/dcGameLayer.h"

namespace {

dcEntity* Lookup(dcScene* scene, int32_t id)
{
    return id != 0 && scene ? scene->Find(id) : nullptr;
}

dcPhysicsWorld* GamePhysics()
{
    dcWorld* world = dcGetWorld();
    return world ? &world->GetPhysicsWorld() : nullptr;
}

} // namespace

// Test the result before reading the reply: when no entity is found, nothing has been written to
// it.
bool dcSendOrientationQuery(dcScene* scene, int32_t id, dcOrientationReply* reply)
{
    dcEntity* e = Lookup(scene, id);
    return e && e->HandleMessage(dcMsgOrientation, reply, sizeof(*reply), 0);
}

bool dcSendGeometryQuery(dcScene* scene, int32_t id, dcPhysicsGeom** reply)
{
    dcEntity* e = Lookup(scene, id);
    return e && e->HandleMessage(dcMsgGetGeometry, reply, sizeof(*reply), 0);
}

bool dcSendTargetQuery(dcScene* scene, int32_t id, dcTargetInfo* reply)
{
    dcEntity* e = Lookup(scene, id);
    return e && e->HandleMessage(dcMsgTargetMessage, reply, sizeof(*reply), 0);
}

DC_DEFINE_ENTITY(dcEntityDetector, dcEntity)

dcEntityDetector::dcEntityDetector(int32_t target, const dcVector3& offset, float radius, bool destroyWithTarget,
                                   const std::vector<int32_t>& watched)
    : m_sphere(std::make_unique<dcPhysicsSphere>(1.0f)), m_offset(offset), m_target(target),
      m_destroyWithTarget(destroyWithTarget)
{
    DC_MESSAGE(dcMsgOrientation, OnOrientation);
    DC_MESSAGE(dcMsgTargetMessage, OnTargetMessage);
    DC_MESSAGE(dcMsgGetGeometry, OnGetGeometry);
    DC_MESSAGE(dcMsgUpdate, Update);

    // Until the first update moves it, the sphere stands at the offset taken as a world position.
    // With target 0 it stays there.
    m_sphere->SetPosition(offset);
    m_sphere->SetRadius(radius);
    m_sphere->SetOwner(this);
    m_sphere->SetFlags(m_sphere->GetFlags() | 0x11u);
    m_sphere->SetCategoryBits(0x10u);
    m_sphere->SetCollideBits(0xFFFFFFFFu);
    m_sphere->Disable();
    if (dcPhysicsWorld* physics = GamePhysics())
        m_sphere->AddToWorld(physics);
    m_watched.reserve(watched.size());
    // The state -1 equals neither test result, so the first test of an entity always counts as a
    // change. One that begins outside therefore causes a leave message with no enter before it.
    for (int32_t id : watched)
        m_watched.push_back({id, -1});
}

// The sphere's own destructor takes it out of its world.
dcEntityDetector::~dcEntityDetector() = default;

void dcEntityDetector::OnOrientation(dcOrientationReply* reply)
{
    reply->position = m_sphere->GetPosition();
}

void dcEntityDetector::OnTargetMessage(dcTargetInfo* reply)
{
    reply->geometry = m_sphere.get();
    reply->position = m_sphere->GetPosition();
    reply->a = 0.0f;
    reply->b = 0.0f;
}

void dcEntityDetector::OnGetGeometry(dcPhysicsGeom** reply)
{
    *reply = m_sphere.get();
}

void dcEntityDetector::Update(float*)
{
    dcScene* scene = GetScene();
    if (m_target != 0) {
        dcOrientationReply where;
        if (!dcSendOrientationQuery(scene, m_target, &where)) {
            if (m_destroyWithTarget) {
                Destroy();
                return;
            }
            // The sphere stays where it last was. Testing resumes with the next update, and
            // reports then carry 0 as the target.
            m_target = 0;
            return;
        }
        // The offset is in the target's own axes. For a target at (10, 0, 0) turned half way round
        // the y axis, the offset (0, 0, 5) becomes (0, 0, -5) and the sphere goes to (10, 0, -5).
        const dcVector3 turned = dcVec3TransformNormal(m_offset, dcQuatToMatrix(where.orientation));
        m_sphere->SetPosition(turned + where.position);
    }
    // Entries are tested in order; a vanished entity leaves without a word.
    for (size_t i = 0; i < m_watched.size();) {
        dcPhysicsGeom* geom = nullptr;
        if (!dcSendGeometryQuery(scene, m_watched[i].id, &geom) || !geom) {
            // The index is not advanced, because the next entry has just moved into this place.
            m_watched.erase(m_watched.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const int32_t touching = dcPhysicsCollideGeoms(m_sphere->GetWorld(), m_sphere.get(), geom) ? 1 : 0;
        if (touching != m_watched[i].state) {
            // Stored before the owner is looked up, so a change that cannot be delivered is not
            // reported again on the next update.
            m_watched[i].state = touching;
            dcVolumeMessage m = {m_target, m_watched[i].id};
            // The owner forwards the report on; it all nests under the
            // script bound.
            dcScriptDepth depth("a volume report");
            dcEntity* to = Lookup(scene, owner);
            if (to && depth.HandOn())
                to->HandleMessage(touching ? dcMsgVolumeEnter : dcMsgVolumeLeave, &m, sizeof(m), 0);
            // The owner may have destroyed this detector; its scene entry is
            // gone but the object lives until the broadcast ends.
        }
        ++i;
    }
}
