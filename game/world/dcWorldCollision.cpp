#include "game/world/dcWorldCollision.h"

#include "engine/core/dcEntity.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "game/services/dcDamageMessage.h"
#include "game/world/dcWorldHost.h"
#include "game/services/dcGameMode.h"

namespace {

bool DamageOn()
{
    const dcGameMode* game = dcGetGameMode();
    return game && game->damageSwitch != 0;
}

} // namespace

dcWorldCollision::dcWorldCollision(dcPhysicsWorld* physics)
    : m_handler(this), m_listener(this),
      m_floor(0.0f, 1.0f, 0.0f, kFloorHeight)
{
    SetCategoryBits(kMeshCategory);
    SetCollideBits(0);
    SetCollisionHandler(&m_handler);
    m_floor.SetCategoryBits(kFloorCategory);
    m_floor.SetCollideBits(kFloorCollide);
    m_floor.SetCollisionHandler(&m_handler);
    if (physics)
        m_floor.AddToWorld(physics);
}

dcWorldCollision::~dcWorldCollision() = default;

bool dcWorldCollision::Handler::Cull(dcPhysicsGeom* geometry, dcPhysicsGeom* other)
{
    dcPhysicsGeom* mesh = m_owner;
    dcPhysicsGeom* floor = &m_owner->m_floor;
    return (geometry == mesh && other == floor) || (geometry == floor && other == mesh);
}

dcPhysicsJointForce* dcWorldCollision::Handler::GetForceListener(dcPhysicsGeom*, dcPhysicsGeom*)
{
    return &m_owner->m_listener;
}

void dcWorldCollision::ForceListener::OnForce(dcPhysicsContactJoint* record, float dt, dcVector3& force1,
                                              dcVector3&, dcVector3&, dcVector3&)
{
    m_owner->OnForce(record, dt, force1);
}

void dcWorldCollision::OnForce(dcPhysicsContactJoint* joint, float scale, const dcVector3& force)
{
    if (!joint || !DamageOn())
        return;
    const dcPhysicsBody* body = joint->GetBodyA();
    dcPhysicsGeom* geometry = body ? body->GetGeom() : nullptr;
    dcEntity* owner = geometry ? geometry->GetOwner() : nullptr;
    if (!owner)
        return;
    // A geometry has one record at most, and the joints of one pair come
    // one after another: the record found last is looked at first.
    Hit* hit = nullptr;
    if (m_lastHit < m_hits.size() && m_hits[m_lastHit].geometry == geometry) {
        hit = &m_hits[m_lastHit];
    } else {
        for (size_t i = 0; i < m_hits.size(); ++i) {
            if (m_hits[i].geometry == geometry) {
                hit = &m_hits[i];
                m_lastHit = i;
                break;
            }
        }
    }
    if (!hit) {
        m_lastHit = m_hits.size();
        m_hits.push_back({owner->GetInstanceId(), geometry, dcVector3Zero});
        hit = &m_hits.back();
    }
    hit->force += force * (scale * kForceScale);
}

void dcWorldCollision::SendDamage()
{
    dcWorldHost* game = dcGetWorldHost();
    dcScene* scene = game ? game->GetScene() : nullptr;
    if (DamageOn() && scene) {
        // Moved out first: a receiver may step the physics or send damage.
        // The list of the step before lends its room to the next step's hits
        // (a nested call finds none to borrow), so a step allocates nothing.
        std::vector<Hit> hits;
        hits.swap(m_spareHits);
        hits.swap(m_hits);
        for (const Hit& hit : hits) {
            dcEntity* receiver = scene->Find(hit.id);
            if (!receiver)
                continue;
            dcDamageMessage message = {nullptr, hit.geometry, hit.force.LengthSq(), dcDamageMessage::kImpact,
                                       dcDamageMessage::kCauseWorld};
            dcSendDamage(receiver, message);
        }
        hits.clear();
        if (hits.capacity() > m_spareHits.capacity())
            m_spareHits.swap(hits);
    }
    m_hits.clear();
}
