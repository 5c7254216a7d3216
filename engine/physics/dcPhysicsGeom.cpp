#include "engine/physics/dcPhysicsGeom.h"

#include "engine/core/dcLogger.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsDeferred.h"
#include "engine/physics/dcPhysicsLibrary.h"
#include "engine/physics/dcPhysicsWorld.h"

#include <ode/ode.h>

#include <cmath>
#include <cstring>

namespace {

bool Finite(const dcVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A quaternion the library can normalise: finite and not (nearly) zero.
bool UsableRotation(const dcQuaternion& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-12f;
}

} // namespace

dcPhysicsGeom::dcPhysicsGeom()
{
    dcPhysicsStartLibrary();
}

dcPhysicsGeom::~dcPhysicsGeom()
{
    Dispose();
    delete m_routes;
}

void dcPhysicsGeom::SetOwner(dcEntity* owner)
{
    m_owner = owner;
    delete m_routes;
    m_routes = nullptr;
}

dcOwnerRoutes& dcPhysicsGeom::MakeOwnerRoutes() const
{
    if (!m_routes)
        m_routes = new dcOwnerRoutes();
    return *m_routes;
}

void dcPhysicsGeom::Adopt(dxGeom* shape, bool wrap, bool placeable)
{
    m_placeable = placeable;
    if (wrap && placeable) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        m_geom = dCreateGeomTransform(nullptr);
        dGeomTransformSetGeom(m_geom, shape);
        // The transform destroys its shape; contacts name the transform.
        dGeomTransformSetCleanup(m_geom, 1);
        dGeomTransformSetInfo(m_geom, 0);
#pragma GCC diagnostic pop
        m_inner = shape;
        m_flags |= kWrapped;
        dGeomSetData(m_inner, this);
    } else {
        m_geom = shape;
    }
    dGeomSetData(m_geom, this);
}

bool dcPhysicsGeom::Dispose()
{
    if (!m_geom)
        return false;
    dxGeom* geom = m_geom;
    // From here on no pair of a running pass reaches this wrapper.
    dGeomSetData(geom, nullptr);
    dcPhysicsDeferred::NoteDeletion();
    if (m_inner)
        dGeomSetData(m_inner, nullptr);
    if (m_holder) {
        if (m_holder->m_geom == this)
            m_holder->m_geom = nullptr;
        m_holder = nullptr;
    }
    dcPhysicsWorld::ForgetGeom(this);
    if (m_world) {
        dcPhysicsWorld* world = m_world;
        world->Unlink(this);
        world->RemoveGeom(this);
        world->DestroyGeom(this);
    } else if (dcPhysicsDeferred::Locked()) {
        // The library geometry may be one of the pair being handled; it lives
        // until the pass ends.
        dcPhysicsDeferred::PushGeometry(nullptr, geom, dcPhysicsOp::kDestroy);
    } else if (dGeomIsSpace(geom)) {
        dSpaceDestroy(reinterpret_cast<dSpaceID>(geom));
    } else {
        dGeomDestroy(geom);
    }
    m_geom = nullptr;
    m_inner = nullptr;
    return dcPhysicsDeferred::Locked();
}

dcPhysicsGeom* dcPhysicsGeom::FromODE(dxGeom* geom)
{
    return geom ? static_cast<dcPhysicsGeom*>(dGeomGetData(geom)) : nullptr;
}

bool dcPhysicsGeom::MustDefer() const
{
    return dcPhysicsDeferred::Locked() && dGeomGetSpace(m_geom) != nullptr;
}

void dcPhysicsGeom::TouchOuter()
{
    if (m_inner) {
        const dReal* p = dGeomGetPosition(m_geom);
        dGeomSetPosition(m_geom, p[0], p[1], p[2]);
    }
}

void dcPhysicsGeom::SetPosition(const dcVector3& position)
{
    if (!m_placeable) {
        dcLogger::Warning(dcGetLogger(), "dcPhysicsGeom: A plane or space has no position");
        return;
    }
    if (!Finite(position)) {
        dcLogger::Warning(dcGetLogger(), "dcPhysicsGeom: Refused a non-finite position");
        return;
    }
    if (MustDefer()) {
        dcPhysicsOp op;
        op.kind = dcPhysicsOp::GeomPosition;
        op.geom = m_geom;
        op.v[0] = position.x;
        op.v[1] = position.y;
        op.v[2] = position.z;
        dcPhysicsDeferred::Push(op);
        return;
    }
    dGeomSetPosition(m_geom, position.x, position.y, position.z);
}

void dcPhysicsGeom::SetRotation(const dcQuaternion& rotation)
{
    if (!m_placeable) {
        dcLogger::Warning(dcGetLogger(), "dcPhysicsGeom: A plane or space has no rotation");
        return;
    }
    if (!UsableRotation(rotation)) {
        dcLogger::Warning(dcGetLogger(), "dcPhysicsGeom: Refused an unusable rotation");
        return;
    }
    // The library's order is w, x, y, z.
    dQuaternion q = {rotation.w, rotation.x, rotation.y, rotation.z};
    dNormalize4(q);
    if (MustDefer()) {
        dcPhysicsOp op;
        op.kind = dcPhysicsOp::GeomQuaternion;
        op.geom = m_geom;
        for (int i = 0; i < 4; ++i)
            op.v[i] = q[i];
        dcPhysicsDeferred::Push(op);
        return;
    }
    ForgetRotation();
    dGeomSetQuaternion(m_geom, q);
}

static_assert(sizeof(dReal) == sizeof(double));

dcQuaternion dcPhysicsGeom::SetRotationWith(dcPhysicsBody& body, const dcQuaternion& rotation, TurnMemo* memo)
{
    // The library's order is w, x, y, z.
    const dQuaternion q = {rotation.w, rotation.x, rotation.y, rotation.z};
    dxBody* b = body.m_body;
    if (!b || !m_placeable || dcPhysicsDeferred::Locked() || !UsableRotation(rotation) || !dcPhysicsBody::Usable(q)
        || dGeomGetBody(m_geom)) {
        SetRotation(rotation);
        body.SetQuaternion(rotation);
        return body.GetQuaternion();
    }
    // Marked moved first, where its own turn would have marked it: the
    // space's list of moved geometries keeps its order.
    dGeomMoved(m_geom);
    ForgetRotation();
    // The same four numbers as last time, whose turn the body and this
    // geometry still hold to the bit, would be normalised and built into the
    // same matrix again: only the library's notice that the body's
    // geometries moved is left to give (it fixes their order in the space).
    // A body's matrix is always the one its quaternion makes (bodies are
    // turned by quaternion only, and the library's step rebuilds the matrix
    // so), so the body holds the turn when it holds the quaternion.
    if (memo && memo->kept && std::memcmp(&memo->input, &rotation, sizeof(rotation)) == 0
        && std::memcmp(dBodyGetQuaternion(b), memo->quaternion, sizeof(memo->quaternion)) == 0
        && std::memcmp(dGeomGetRotation(m_geom), dBodyGetRotation(b), sizeof(dMatrix3)) == 0) {
        for (dxGeom* g = dBodyGetFirstGeom(b); g; g = dBodyGetNextGeom(g))
            dGeomMoved(g);
    } else {
        dBodySetQuaternion(b, q);
        // The library normalised the same four numbers as SetRotation would
        // and built the matrix from them as the geometry's own turn does.
        dGeomSetRotation(m_geom, dBodyGetRotation(b));
        if (memo) {
            memo->input = rotation;
            std::memcpy(memo->quaternion, dBodyGetQuaternion(b), sizeof(memo->quaternion));
            memo->kept = true;
        }
    }
    const dReal* turned = dBodyGetQuaternion(b);
    return {static_cast<float>(turned[1]), static_cast<float>(turned[2]), static_cast<float>(turned[3]),
            static_cast<float>(turned[0])};
}

dcVector3 dcPhysicsGeom::GetPosition() const
{
    if (!m_placeable)
        return dcVector3Zero;
    const dReal* p = dGeomGetPosition(m_geom);
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

dcQuaternion dcPhysicsGeom::GetRotation() const
{
    if (!m_placeable)
        return dcQuaternionIdentity;
    if (m_rotationKept)
        return m_rotation;
    // A geometry on a body turns with it: the library would copy the body's
    // own quaternion out (no geometry here has an offset from its body), so
    // it is read in place, which also costs nothing to ask again.
    if (dxBody* body = dGeomGetBody(m_geom)) {
        const dReal* q = dBodyGetQuaternion(body);
        return {static_cast<float>(q[1]), static_cast<float>(q[2]), static_cast<float>(q[3]),
                static_cast<float>(q[0])};
    }
    dQuaternion q;
    dGeomGetQuaternion(m_geom, q);
    m_rotation = {static_cast<float>(q[1]), static_cast<float>(q[2]), static_cast<float>(q[3]),
                  static_cast<float>(q[0])};
    m_rotationKept = true;
    return m_rotation;
}

bool dcPhysicsGeom::RidesOn(const dcPhysicsBody* body) const
{
    return body && body->GetODEBody() && m_placeable && dGeomGetBody(m_geom) == body->GetODEBody();
}

void dcPhysicsGeom::SetBody(dcPhysicsBody* body)
{
    dxBody* b = body ? body->GetODEBody() : nullptr;
    if (body && !b) {
        dcLogger::Warning(dcGetLogger(), "dcPhysicsGeom: The body's world is gone");
        return;
    }
    if (!m_placeable) {
        if (b)
            dcLogger::Warning(dcGetLogger(), "dcPhysicsGeom: A plane or space cannot ride on a body");
        return;
    }
    if (MustDefer()) {
        dcPhysicsOp op;
        op.kind = dcPhysicsOp::GeomBody;
        op.geom = m_geom;
        op.body = b;
        dcPhysicsDeferred::Push(op);
        return;
    }
    ForgetRotation();
    dGeomSetBody(m_geom, b);
}

dcMatrix dcPhysicsGeom::GetTransform() const
{
    dcMatrix m = dcMatrixIdentity;
    if (!m_placeable)
        return m;
    const dReal* r = dGeomGetRotation(m_geom);
    const dReal* p = dGeomGetPosition(m_geom);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            m(row, col) = static_cast<float>(r[col * 4 + row]);
        m(row, 3) = 0.0f;
        m(3, row) = static_cast<float>(p[row]);
    }
    m(3, 3) = 1.0f;
    return m;
}

void dcPhysicsGeom::AddToWorld(dcPhysicsWorld* world)
{
    if (!world)
        return;
    if (m_world && m_world != world)
        RemoveFromWorld(m_world);
    if (!m_world)
        world->Link(this);
    world->AddGeom(this);
}

void dcPhysicsGeom::RemoveFromWorld(dcPhysicsWorld* world)
{
    if (!world)
        return;
    if (m_world == world)
        world->Unlink(this);
    world->RemoveGeom(this);
}

dcPhysicsBody* dcPhysicsGeom::GetBody() const
{
    return dcPhysicsBody::FromODE(dGeomGetBody(m_geom));
}

void dcPhysicsGeom::Enable()
{
    dGeomEnable(m_geom);
}

void dcPhysicsGeom::Disable()
{
    dGeomDisable(m_geom);
}

bool dcPhysicsGeom::IsEnabled() const
{
    return dGeomIsEnabled(m_geom) != 0;
}

void dcPhysicsGeom::SetCategoryBits(uint32_t bits)
{
    if (MustDefer()) {
        dcPhysicsOp op;
        op.kind = dcPhysicsOp::GeomCategory;
        op.geom = m_geom;
        op.bits = bits;
        dcPhysicsDeferred::Push(op);
        return;
    }
    dGeomSetCategoryBits(m_geom, bits);
}

uint32_t dcPhysicsGeom::GetCategoryBits() const
{
    return static_cast<uint32_t>(dGeomGetCategoryBits(m_geom));
}

void dcPhysicsGeom::SetCollideBits(uint32_t bits)
{
    if (MustDefer()) {
        dcPhysicsOp op;
        op.kind = dcPhysicsOp::GeomCollide;
        op.geom = m_geom;
        op.bits = bits;
        dcPhysicsDeferred::Push(op);
        return;
    }
    dGeomSetCollideBits(m_geom, bits);
}

uint32_t dcPhysicsGeom::GetCollideBits() const
{
    return static_cast<uint32_t>(dGeomGetCollideBits(m_geom));
}

void dcPhysicsGeom::GetBounds(dcVector3& centre, dcVector3& halfSize) const
{
    dReal aabb[6];
    dGeomGetAABB(m_geom, aabb);
    centre = {static_cast<float>((aabb[0] + aabb[1]) * 0.5), static_cast<float>((aabb[2] + aabb[3]) * 0.5),
              static_cast<float>((aabb[4] + aabb[5]) * 0.5)};
    halfSize = {static_cast<float>((aabb[1] - aabb[0]) * 0.5), static_cast<float>((aabb[3] - aabb[2]) * 0.5),
                static_cast<float>((aabb[5] - aabb[4]) * 0.5)};
}

int32_t dcPhysicsGeom::CollideWithWorld()
{
    return m_world ? m_world->CollideWith(this) : 0;
}

bool dcPhysicsGeom::CollideWith(dcPhysicsGeom* other)
{
    return dcPhysicsCollideGeoms(m_world, this, other);
}

void dcPhysicsGeom::SetInnerPosition(const dcVector3& position)
{
    if (!m_inner || !Finite(position))
        return;
    if (MustDefer()) {
        dcPhysicsOp op;
        op.kind = dcPhysicsOp::InnerPosition;
        op.geom = m_geom;
        op.v[0] = position.x;
        op.v[1] = position.y;
        op.v[2] = position.z;
        dcPhysicsDeferred::Push(op);
        return;
    }
    dGeomSetPosition(m_inner, position.x, position.y, position.z);
    TouchOuter();
}

void dcPhysicsGeom::SetInnerRotation(const dcQuaternion& rotation)
{
    if (!m_inner || !UsableRotation(rotation))
        return;
    dQuaternion q = {rotation.w, rotation.x, rotation.y, rotation.z};
    dNormalize4(q);
    if (MustDefer()) {
        dcPhysicsOp op;
        op.kind = dcPhysicsOp::InnerQuaternion;
        op.geom = m_geom;
        for (int i = 0; i < 4; ++i)
            op.v[i] = q[i];
        dcPhysicsDeferred::Push(op);
        return;
    }
    dGeomSetQuaternion(m_inner, q);
    TouchOuter();
}
