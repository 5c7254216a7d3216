/*
 * Drives one ODE rigid body through a wrapper that checks what it is given and translates layouts
 * both ways. Setters for position, rotation and mass test their input, log a warning and leave the
 * library untouched when it is unusable; velocities and forces go through and only mark the body
 * for the world's check. Accepted moves end in ApplyPosition or ApplyQuaternion, which either
 * write at once or queue the write while a collision pass holds the body's geometries. The offset
 * body shares this path and shifts positions by its rotated offset. Without a world there is no
 * library body, and calls then do nothing or return neutral values.
 */
#include "engine/physics/dcPhysicsBody.h"

#include "engine/core/dcLogger.h"
#include "engine/physics/dcPhysicsDeferred.h"
#include "engine/physics/dcPhysicsGeom.h"
#include "engine/physics/dcPhysicsLibrary.h"
#include "engine/physics/dcPhysicsWorld.h"

#include <ode/ode.h>

#include <cmath>

namespace {

dcVector3 ToVector(const dReal* v)
{
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

bool Finite(const dcVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Callers drop the write after this, so the part of the state that was refused keeps its earlier
// value.
void Refused(const char* what)
{
    dcLogger::Warning(dcGetLogger(), "dcPhysicsBody: Refused %s", what);
}

} // namespace

dcPhysicsBody::dcPhysicsBody(dcPhysicsWorld* world) : m_world(world)
{
    // The library must be running before dBodyCreate below.
    dcPhysicsStartLibrary();
    if (!world) {
        dcLogger::Error(dcGetLogger(), "dcPhysicsBody: Made without a world");
        return;
    }
    m_body = dBodyCreate(world->GetODEWorld());
    // The back pointer is what FromODE reads to get from a library body to its wrapper.
    dBodySetData(m_body, this);
    // Bodies start asleep: a contact with an awake body or Enable starts them.
    dBodyDisable(m_body);
    world->AddBody(this);
}

dcPhysicsBody::~dcPhysicsBody()
{
    // The geometry may outlive this body, so both of its links back, the body and the holder, are
    // cleared first.
    if (m_geom) {
        m_geom->SetBody(nullptr);
        m_geom->m_holder = nullptr;
        m_geom = nullptr;
    }
    if (m_world)
        m_world->RemoveBody(this);
    if (m_body) {
        // From here on no contact of a running pass reaches this wrapper.
        dBodySetData(m_body, nullptr);
        dcPhysicsDeferred::NoteDeletion();
        // During a pass the library body must stay in place, so its destruction is queued. The
        // queued entry carries the library handle and not this wrapper, which is gone by the time
        // it runs.
        if (dcPhysicsDeferred::Locked()) {
            dcPhysicsOp op;
            op.kind = dcPhysicsOp::BodyDestroy;
            op.body = m_body;
            dcPhysicsDeferred::Push(op);
        } else {
            dBodyDestroy(m_body);
        }
        m_body = nullptr;
    }
}

// The library normalises quaternions and stops the process on a zero or
// non-finite one.
bool dcPhysicsBody::Usable(const double wxyz[4])
{
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(wxyz[i]))
            return false;
        sum += wxyz[i] * wxyz[i];
    }
    // The sum is the squared length, so this asks for a length above 0.000001. A quaternion of (0,
    // 0, 0, 0.0000001) sums to 1e-14 and is turned away, while one of length 2 passes and is
    // normalised by the library.
    return sum > 1e-12;
}

dcPhysicsBody* dcPhysicsBody::FromODE(dxBody* body)
{
    return body ? static_cast<dcPhysicsBody*>(dBodyGetData(body)) : nullptr;
}

// Only geometries that sit in a space matter: a body with none, or with geometries outside any
// space, can be moved even while a pass runs. Expects m_body to exist, which the public setters
// check first.
bool dcPhysicsBody::MustDefer() const
{
    if (!dcPhysicsDeferred::Locked())
        return false;
    for (dGeomID g = dBodyGetFirstGeom(m_body); g; g = dBodyGetNextGeom(g)) {
        if (dGeomGetSpace(g))
            return true;
    }
    return false;
}

void dcPhysicsBody::ApplyPosition(const double position[3])
{
    // Checked again although the setters test their argument, because the offset body adds its
    // rotated offset afterwards and the sum can still leave the finite range. The mark is set for
    // queued moves too.
    if (!(std::isfinite(position[0]) && std::isfinite(position[1]) && std::isfinite(position[2])))
        m_unchecked = true;
    if (MustDefer()) {
        dcPhysicsOp op;
        op.kind = dcPhysicsOp::BodyPosition;
        op.body = m_body;
        for (int i = 0; i < 3; ++i)
            op.v[i] = position[i];
        dcPhysicsDeferred::Push(op);
        return;
    }
    dBodySetPosition(m_body, position[0], position[1], position[2]);
}

void dcPhysicsBody::ApplyQuaternion(const double wxyz[4])
{
    if (!Usable(wxyz))
        m_unchecked = true;
    if (MustDefer()) {
        dcPhysicsOp op;
        op.kind = dcPhysicsOp::BodyQuaternion;
        op.body = m_body;
        for (int i = 0; i < 4; ++i)
            op.v[i] = wxyz[i];
        dcPhysicsDeferred::Push(op);
        return;
    }
    dBodySetQuaternion(m_body, wxyz);
}

void dcPhysicsBody::SetGeom(dcPhysicsGeom* geom)
{
    // The old geometry is released before the new one is looked at, so passing the same geometry
    // again detaches and reattaches it, and passing none ends after the detach.
    if (m_geom) {
        m_geom->SetBody(nullptr);
        m_geom->m_holder = nullptr;
    }
    m_geom = geom;
    if (!m_geom)
        return;
    // A geometry rides one body: the body it leaves must not detach it later.
    if (m_geom->m_holder && m_geom->m_holder != this)
        m_geom->m_holder->m_geom = nullptr;
    m_geom->m_holder = this;
    m_geom->SetBody(this);
}

void dcPhysicsBody::SetLinearVel(const dcVector3& velocity)
{
    // Not refused: a velocity the solver cannot take is stopped by the
    // world's step, which is told to look.
    if (!m_body)
        return;
    NoteSpeed(velocity);
    dBodySetLinearVel(m_body, velocity.x, velocity.y, velocity.z);
}

dcVector3 dcPhysicsBody::GetLinearVel() const
{
    return m_body ? ToVector(dBodyGetLinearVel(m_body)) : dcVector3Zero;
}

void dcPhysicsBody::SetAngularVel(const dcVector3& velocity)
{
    if (!m_body)
        return;
    NoteSpeed(velocity);
    dBodySetAngularVel(m_body, velocity.x, velocity.y, velocity.z);
}

// The test is written as a negated "within limit" so that NaN, for which every such comparison is
// false, also sets the mark. It never clears the mark; an earlier doubtful write stays noted.
void dcPhysicsBody::NoteSpeed(const dcVector3& velocity)
{
    // As the world's check: each value finite and within the solver's limit.
    const double limit = dcPhysicsWorld::kSolverLimit;
    if (!(std::fabs(static_cast<double>(velocity.x)) <= limit && std::fabs(static_cast<double>(velocity.y)) <= limit
          && std::fabs(static_cast<double>(velocity.z)) <= limit))
        m_unchecked = true;
}

dcVector3 dcPhysicsBody::GetAngularVel() const
{
    return m_body ? ToVector(dBodyGetAngularVel(m_body)) : dcVector3Zero;
}

void dcPhysicsBody::SetPosition(const dcVector3& position)
{
    if (!m_body)
        return;
    if (!Finite(position)) {
        Refused("a non-finite position");
        return;
    }
    const double p[3] = {position.x, position.y, position.z};
    ApplyPosition(p);
}

dcVector3 dcPhysicsBody::GetPosition()
{
    return m_body ? ToVector(dBodyGetPosition(m_body)) : dcVector3Zero;
}

void dcPhysicsBody::SetQuaternion(const dcQuaternion& rotation)
{
    if (!m_body)
        return;
    // The library's order is w, x, y, z.
    dQuaternion q = {rotation.w, rotation.x, rotation.y, rotation.z};
    if (!Usable(q)) {
        Refused("an unusable rotation");
        return;
    }
    ApplyQuaternion(q);
}

dcQuaternion dcPhysicsBody::GetQuaternion() const
{
    if (!m_body)
        return dcQuaternionIdentity;
    const dReal* q = dBodyGetQuaternion(m_body);
    // The library keeps w first, the engine keeps it last.
    return {static_cast<float>(q[1]), static_cast<float>(q[2]), static_cast<float>(q[3]), static_cast<float>(q[0])};
}

dcMatrix dcPhysicsBody::TransformFrom(const dcVector3& position) const
{
    // GetRotation fills rows 0 to 2 only, so the identity supplies the rest of row 3 before the
    // position goes in.
    dcMatrix m = dcMatrixIdentity;
    GetRotation(m);
    m(3, 0) = position.x;
    m(3, 1) = position.y;
    m(3, 2) = position.z;
    m(3, 3) = 1.0f;
    return m;
}

dcMatrix dcPhysicsBody::GetTransform()
{
    // Reads the library body's own position and not the virtual GetPosition, so a derived class
    // with another reference point has to override this as well.
    return TransformFrom(m_body ? ToVector(dBodyGetPosition(m_body)) : dcVector3Zero);
}

void dcPhysicsBody::GetRotation(dcMatrix& out) const
{
    if (!m_body) {
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                out(row, col) = row == col ? 1.0f : 0.0f;
        return;
    }
    const dReal* r = dBodyGetRotation(m_body);
    // The library stores rotations in rows of four for column vectors, the engine uses row
    // vectors, so the copy transposes. For a quarter turn about z the library has r[4] = 1, which
    // lands in out(0, 1).
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            out(row, col) = static_cast<float>(r[col * 4 + row]);
        out(row, 3) = 0.0f;
    }
}

void dcPhysicsBody::SetRotation(const dcMatrix& rotation)
{
    if (!m_body)
        return;
    dMatrix3 r;
    // The transpose of GetRotation's copy; the fourth entry of each library row is padding.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r[i * 4 + j] = rotation(j, i);
        r[i * 4 + 3] = 0.0;
    }
    dQuaternion q;
    // Going through a quaternion lets matrices share the check and the queue that SetQuaternion
    // uses.
    dQfromR(q, r);
    if (!Usable(q)) {
        Refused("an unusable rotation matrix");
        return;
    }
    ApplyQuaternion(q);
}

void dcPhysicsBody::SetTransform(const dcMatrix& transform)
{
    // The qualified call skips any override. Rotation and position are judged separately: a
    // refused rotation still lets a good position through.
    dcPhysicsBody::SetRotation(transform);
    // Straight to the library body, also for the offset body.
    const dcVector3 position = {transform(3, 0), transform(3, 1), transform(3, 2)};
    if (!m_body)
        return;
    if (!Finite(position)) {
        Refused("a non-finite position");
        return;
    }
    const double p[3] = {position.x, position.y, position.z};
    ApplyPosition(p);
}

namespace {

// The library stops the process on a mass record it does not accept.
bool SetMassChecked(dxBody* body, dMass& mass)
{
    // The record is the caller's copy, so on refusal the body keeps the mass and inertia it had.
    if (!dMassCheck(&mass)) {
        Refused("a mass or inertia that is not physical");
        return false;
    }
    dBodySetMass(body, &mass);
    return true;
}

} // namespace

void dcPhysicsBody::SetMass(float mass)
{
    if (!m_body)
        return;
    // The negated comparison also catches NaN; infinity needs the second test.
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        Refused("a mass that is not positive");
        return;
    }
    dMass m;
    // Starts from the present record so that only the scalar mass changes.
    dBodyGetMass(m_body, &m);
    m.mass = mass;
    SetMassChecked(m_body, m);
}

float dcPhysicsBody::GetMass() const
{
    if (!m_body)
        return 0.0f;
    dMass m;
    dBodyGetMass(m_body, &m);
    return static_cast<float>(m.mass);
}

// The library integrates about the body's origin and stops the process on a
// mass record whose centre lies anywhere else, so the record keeps its centre
// at the origin and takes what moving the mass does to the inertia about it:
// m (|c|^2 1 - c c^T) more (the previous centre's share taken back first).
// Moving the origin itself to a centre far outside the body instead leaves
// almost no mass at the joints of a car's wheels, which the iterative solver
// cannot hold.
void dcPhysicsBody::SetCenterOfMass(const dcVector3& centre)
{
    if (!m_body)
        return;
    if (!Finite(centre)) {
        Refused("a non-finite centre of mass");
        return;
    }
    dMass m;
    dBodyGetMass(m_body, &m);
    const double now[3] = {centre.x, centre.y, centre.z};
    const double was[3] = {m_centreOfMass.x, m_centreOfMass.y, m_centreOfMass.z};
    const double nn = now[0] * now[0] + now[1] * now[1] + now[2] * now[2];
    const double ww = was[0] * was[0] + was[1] * was[1] + was[2] * was[2];
    // With mass 2, a previous centre at the origin and a new one at (0, 0, 3), nn is 9: the x and
    // y diagonal entries grow by 18 and the z entry by 2 * (9 - 9) = 0. Setting the origin again
    // takes exactly that back.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double shift = (i == j ? nn - ww : 0.0) - now[i] * now[j] + was[i] * was[j];
            m.I[i * 4 + j] += m.mass * shift;
        }
    }
    // The centre is remembered only once the library has the matching inertia, because the next
    // call subtracts this centre's share.
    if (SetMassChecked(m_body, m))
        m_centreOfMass = centre;
}

dcVector3 dcPhysicsBody::GetCenterOfMass() const
{
    return m_body ? m_centreOfMass : dcVector3Zero;
}

void dcPhysicsBody::SetBoxInertia(const dcVector3& halfExtents)
{
    if (!m_body || !Finite(halfExtents))
        return;
    dMass m;
    dBodyGetMass(m_body, &m);
    // The box formula wants full edge lengths. For mass 12 and half extents (0.5, 1, 1.5) the
    // edges are 1, 2 and 3, k is 1, and the diagonal becomes 13, 10, 5. Entries 0, 5 and 10 are
    // the diagonal of the library's rows of four.
    const double lx = 2.0 * halfExtents.x;
    const double ly = 2.0 * halfExtents.y;
    const double lz = 2.0 * halfExtents.z;
    const double k = m.mass / 12.0;
    m.I[0] = k * (ly * ly + lz * lz);
    m.I[5] = k * (lx * lx + lz * lz);
    m.I[10] = k * (lx * lx + ly * ly);
    SetMassChecked(m_body, m);
}

void dcPhysicsBody::SetSphereInertia(float radius)
{
    if (!m_body || !std::isfinite(radius))
        return;
    dMass m;
    dBodyGetMass(m_body, &m);
    // Solid sphere, two fifths of m r squared: mass 10 and radius 0.5 give 1 on each axis. A
    // radius of zero gives no inertia and is refused by the mass check.
    const double d = 0.4 * m.mass * radius * radius;
    m.I[0] = d;
    m.I[5] = d;
    m.I[10] = d;
    SetMassChecked(m_body, m);
}

dcVector3 dcPhysicsBody::GetInertiaDiagonal() const
{
    if (!m_body)
        return dcVector3Zero;
    dMass m;
    dBodyGetMass(m_body, &m);
    return {static_cast<float>(m.I[0]), static_cast<float>(m.I[5]), static_cast<float>(m.I[10])};
}

// Forces are not refused either: they add up, so each asks the world's step
// to check the sum, which stops one the solver cannot take.

void dcPhysicsBody::AddTorque(const dcVector3& torque)
{
    m_unchecked = true;
    if (m_body)
        dBodyAddTorque(m_body, torque.x, torque.y, torque.z);
}

// The torque is given in the body's frame and turns with it; AddTorque takes world axes.
void dcPhysicsBody::AddRelTorque(const dcVector3& torque)
{
    m_unchecked = true;
    if (m_body)
        dBodyAddRelTorque(m_body, torque.x, torque.y, torque.z);
}

// Both force and position are in world coordinates; off the body's origin the force adds a torque
// too.
void dcPhysicsBody::AddForceAtPos(const dcVector3& force, const dcVector3& position)
{
    m_unchecked = true;
    if (m_body)
        dBodyAddForceAtPos(m_body, force.x, force.y, force.z, position.x, position.y, position.z);
}

void dcPhysicsBody::AddForce(const dcVector3& force)
{
    m_unchecked = true;
    if (m_body)
        dBodyAddForce(m_body, force.x, force.y, force.z);
}

// Only the force is in the body's frame; the position is still a world point.
void dcPhysicsBody::AddRelForceAtPos(const dcVector3& force, const dcVector3& position)
{
    m_unchecked = true;
    if (m_body)
        dBodyAddRelForceAtPos(m_body, force.x, force.y, force.z, position.x, position.y, position.z);
}

void dcPhysicsBody::AddRelForce(const dcVector3& force)
{
    m_unchecked = true;
    if (m_body)
        dBodyAddRelForce(m_body, force.x, force.y, force.z);
}

void dcPhysicsBody::Enable()
{
    if (m_body)
        dBodyEnable(m_body);
}

void dcPhysicsBody::Disable()
{
    if (m_body)
        dBodyDisable(m_body);
}

bool dcPhysicsBody::IsEnabled() const
{
    return m_body && dBodyIsEnabled(m_body) != 0;
}

void dcPhysicsBody::EnableGravity()
{
    if (m_body)
        dBodySetGravityMode(m_body, 1);
}

void dcPhysicsBody::DisableGravity()
{
    if (m_body)
        dBodySetGravityMode(m_body, 0);
}

void dcPhysicsOffsetBody::SetPosition(const dcVector3& position)
{
    if (!GetODEBody())
        return;
    if (!Finite(position)) {
        Refused("a non-finite position");
        return;
    }
    // The offset is turned by the rotation the body has now, so a later rotation leaves the
    // library body in place and swings the reference point around it. Unrotated, with offset (0,
    // 1, 0), position (5, 0, 0) puts the library body at (5, 1, 0).
    dVector3 r;
    dBodyVectorToWorld(GetODEBody(), m_offset.x, m_offset.y, m_offset.z, r);
    const double p[3] = {position.x + r[0], position.y + r[1], position.z + r[2]};
    ApplyPosition(p);
}

dcVector3 dcPhysicsOffsetBody::GetPosition()
{
    if (!GetODEBody())
        return dcVector3Zero;
    // Undoes SetPosition's shift with the current rotation: a library body at (5, 1, 0) with
    // offset (0, 1, 0), unrotated, reports (5, 0, 0).
    dVector3 r;
    dBodyVectorToWorld(GetODEBody(), m_offset.x, m_offset.y, m_offset.z, r);
    const dReal* p = dBodyGetPosition(GetODEBody());
    m_reference = {static_cast<float>(p[0] - r[0]), static_cast<float>(p[1] - r[1]), static_cast<float>(p[2] - r[2])};
    return m_reference;
}

dcMatrix dcPhysicsOffsetBody::GetTransform()
{
    // Row 3 holds the reference point here, not the library body's position.
    return TransformFrom(GetPosition());
}

void dcPhysicsOffsetBody::SetTransform(const dcMatrix& transform)
{
    // No offset is applied: unrotated, with offset (0, 1, 0), a translation of (5, 0, 0) places
    // the library body there and GetPosition then reports (5, -1, 0). Use SetPosition to place the
    // reference point.
    dcPhysicsBody::SetTransform(transform);
}
