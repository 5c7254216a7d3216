#include "game/vehicles/dcCar.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "game/script/dcScriptMessages.h"
#include "game/world/dcGameLayer.h"

DC_DEFINE_ENTITY(dcCar, dcEntity)
DC_DEFINE_ENTITY_AS(dcCar_S, dcCar, "dcCar")

namespace {

// Until the cars have their own shapes, every type is a box of this size.
constexpr dcVector3 kHalfExtents = {9.0f, 6.0f, 20.0f};
constexpr float kMass = 100.0f;

} // namespace

dcCar::dcCar(dcCarType* type) : m_type(type)
{
    DC_MESSAGE(dcMsgOrientation, OnOrientation);
    DC_MESSAGE(dcMsgTargetMessage, OnTargetMessage);
    DC_MESSAGE(dcMsgGetGeometry, OnGetGeometry);
    dcGameLayer* layer = dcGameLayer::Get();
    if (!layer) {
        dcLogger::Print(dcGetLogger(), "dcCar: no game layer; the car has no body");
        return;
    }
    dcPhysicsWorld* world = &layer->GetWorld().GetPhysicsWorld();
    m_chassis = std::make_unique<dcPhysicsBody>(world);
    m_chassis->SetMass(kMass);
    m_chassis->SetBoxInertia(kHalfExtents);
    m_box = std::make_unique<dcPhysicsBox>(kHalfExtents);
    m_box->SetOwner(this);
    m_box->SetCategoryBits(kChassisCategory);
    m_box->SetCollideBits(0xFFFFFFFFu);
    m_chassis->SetGeom(m_box.get());
    m_box->AddToWorld(world);
}

dcCar::~dcCar()
{
    // The geometry leaves the world before its body goes.
    if (m_box && m_box->GetWorld())
        m_box->RemoveFromWorld(m_box->GetWorld());
    m_box.reset();
    m_chassis.reset();
}

dcPhysicsGeom* dcCar::GetChassisGeometry() const
{
    return m_box.get();
}

bool dcCar::SpawnAt(const dcVector3& position, const dcQuaternion& orientation, const dcVector3& velocity,
                    int32_t id)
{
    dcGameLayer* layer = dcGameLayer::Get();
    dcScene* scene = layer ? layer->GetScene() : nullptr;
    if (!scene) {
        dcLogger::Print(dcGetLogger(), "dcCar: no game scene to spawn in");
        return false;
    }
    if (!(id == 0 ? scene->Add(this) : scene->AddWithId(this, id)))
        return false;
    if (m_chassis) {
        m_chassis->SetPosition(position);
        m_chassis->SetQuaternion(orientation);
        m_chassis->SetLinearVel(velocity);
        m_chassis->SetAngularVel(dcVector3Zero);
        m_chassis->Enable();
    }
    return true;
}

dcVector3& dcCar::GetPosition(dcVector3& out) const
{
    out = m_chassis ? m_chassis->GetPosition() : dcVector3Zero;
    return out;
}

void dcCar::MoveTo(const dcVector3& position)
{
    if (!m_chassis)
        return;
    m_chassis->SetPosition(position);
    m_chassis->SetLinearVel(dcVector3Zero);
    m_chassis->SetAngularVel(dcVector3Zero);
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
    return &m_type->cameras[mode];
}

void dcCar::OnOrientation(dcOrientationReply* r, int32_t size, int32_t)
{
    if (!r || size < static_cast<int32_t>(sizeof(dcOrientationReply)) || !m_chassis)
        return;
    r->position = m_chassis->GetPosition();
    r->orientation = m_chassis->GetQuaternion();
}

void dcCar::OnTargetMessage(dcTargetInfo* r, int32_t size, int32_t)
{
    if (!r || size < static_cast<int32_t>(sizeof(dcTargetInfo)) || !m_chassis)
        return;
    r->geometry = m_box.get();
    r->position = m_chassis->GetPosition();
    r->orientation = m_chassis->GetQuaternion();
    r->velocity = m_chassis->GetLinearVel();
    r->a = 0.0f;
    r->b = 0.0f;
}

void dcCar::OnGetGeometry(dcPhysicsGeom** reply, int32_t size, int32_t)
{
    if (reply && size >= static_cast<int32_t>(sizeof(*reply)) && m_box)
        *reply = m_box.get();
}

dcCar_S::dcCar_S(dcCarType* type) : dcCar(type) {}

dcCar_S::~dcCar_S() = default;
