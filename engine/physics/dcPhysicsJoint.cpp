/*
 * Ties two bodies together with library joints, turns the tie on and off without losing the pair,
 * and reads back forces, angles and rates. Attach records the bodies, the active flag says whether
 * they should be joined, and Connect carries both over to the library. Bodies are held as plain
 * pointers, so one that goes away must be withdrawn through ForgetBody. The wheel joint also keeps
 * its anchor and axes, so they can be given before or after the bodies. At the end, a small entity
 * passes physics force messages on to its owner.
 */
#include "engine/physics/dcPhysicsJoint.h"

#include "engine/core/dcLogger.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsLibrary.h"
#include "engine/physics/dcPhysicsWorld.h"

#include <ode/ode.h>

#include <algorithm>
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

dxBody* ODEBody(dcPhysicsBody* body)
{
    return body ? body->GetODEBody() : nullptr;
}

// Three quarters of a turn either way, as the single-precision value.
constexpr float kSteerStop = 2.3561945f;

} // namespace

// The braces zero the feedback block, so the force and torque getters read zeros until something
// is written to it.
dcPhysicsJoint::dcPhysicsJoint() : m_feedback(new dJointFeedback{})
{
}

dcPhysicsJoint::~dcPhysicsJoint()
{
    if (m_joint)
        dJointDestroy(m_joint);
    delete m_feedback;
}

// While the joint is inactive the pair is only remembered; a later Enable joins it.
void dcPhysicsJoint::Attach(dcPhysicsBody* a, dcPhysicsBody* b)
{
    m_bodyA = a;
    m_bodyB = b;
    if (IsActive())
        Connect(true);
}

void dcPhysicsJoint::Enable()
{
    if (IsActive())
        return;
    m_flags |= kActive;
    Connect(true);
}

void dcPhysicsJoint::Disable()
{
    if (!IsActive())
        return;
    m_flags &= static_cast<uint8_t>(~kActive);
    Connect(false);
}

void dcPhysicsJoint::Connect(bool on)
{
    if (!m_joint)
        return;
    // To the library a null body is the fixed surroundings, so one body alone is held to the
    // world. With both null the joint acts on nothing.
    if (on)
        dJointAttach(m_joint, ODEBody(m_bodyA), ODEBody(m_bodyB));
    else
        dJointAttach(m_joint, nullptr, nullptr);
}

void dcPhysicsJoint::ForgetBody(dcPhysicsBody* body)
{
    if (m_bodyA != body && m_bodyB != body)
        return;
    if (m_bodyA == body)
        m_bodyA = nullptr;
    if (m_bodyB == body)
        m_bodyB = nullptr;
    // An active joint is attached again with what is left: the remaining body is then tied to the
    // fixed surroundings, not set free.
    if (IsActive())
        Connect(true);
}

dcVector3 dcPhysicsJoint::GetForceA() const
{
    return ToVector(m_feedback->f1);
}

dcVector3 dcPhysicsJoint::GetTorqueA() const
{
    return ToVector(m_feedback->t1);
}

dcVector3 dcPhysicsJoint::GetForceB() const
{
    return ToVector(m_feedback->f2);
}

dcVector3 dcPhysicsJoint::GetTorqueB() const
{
    return ToVector(m_feedback->t2);
}

// Runs before the base destructor, which then finds no joint to destroy but still deletes the
// feedback block.
dcPhysicsContactJoint::~dcPhysicsContactJoint()
{
    // The contact group owns the library joint.
    m_joint = nullptr;
}

dcPhysicsWheelJoint::dcPhysicsWheelJoint(dcPhysicsWorld* world) : m_world(world)
{
    dcPhysicsStartLibrary();
    if (!world) {
        dcLogger::Error(dcGetLogger(), "dcPhysicsWheelJoint: Made without a world");
        return;
    }
    m_joint = dJointCreateHinge2(world->GetODEWorld(), nullptr);
    dJointSetData(m_joint, this);
    // With ERP = h*kp / (h*kp + kd) and CFM = 1 / (h*kp + kd), these two values give h*kp = 900
    // and kd = 100. At a step h of 0.01 s the spring constant is 90000; another step length
    // changes the stiffness.
    dJointSetHinge2Param(m_joint, dParamSuspensionERP, 0.9f);
    dJointSetHinge2Param(m_joint, dParamSuspensionCFM, 0.001f);
    dJointSetHinge2Param(m_joint, dParamStopERP, 0.8f);
    // The stops are in radians: 2.3561945 is 135 degrees to either side.
    dJointSetHinge2Param(m_joint, dParamLoStop, -kSteerStop);
    dJointSetHinge2Param(m_joint, dParamHiStop, kSteerStop);
    // The world's list holds a bare pointer, which the destructor takes out again.
    world->m_joints.push_back(this);
}

dcPhysicsWheelJoint::~dcPhysicsWheelJoint()
{
    if (m_world) {
        auto& joints = m_world->m_joints;
        joints.erase(std::remove(joints.begin(), joints.end(), this), joints.end());
    }
}

void dcPhysicsWheelJoint::Connect(bool on)
{
    if (!m_joint)
        return;
    dxBody* a = ODEBody(m_bodyA);
    dxBody* b = ODEBody(m_bodyB);
    // The library refuses a hinge-2 on one body (and stops the process).
    if (on && a && b && a != b) {
        dJointAttach(m_joint, a, b);
        m_connected = true;
        ApplyGeometry();
        return;
    }
    // The active flag stays set after this refusal, so a later Attach with two different bodies
    // joins them without another Enable.
    if (on)
        dcLogger::Warning(dcGetLogger(), "dcPhysicsWheelJoint: A wheel joint needs two bodies");
    dJointAttach(m_joint, nullptr, nullptr);
    m_connected = false;
}

void dcPhysicsWheelJoint::ForgetBody(dcPhysicsBody* body)
{
    if (m_bodyA != body && m_bodyB != body)
        return;
    if (m_bodyA == body)
        m_bodyA = nullptr;
    if (m_bodyB == body)
        m_bodyB = nullptr;
    // Unlike the base joint, a wheel joint is taken off both bodies, since a hinge-2 cannot hold
    // one alone.
    dJointAttach(m_joint, nullptr, nullptr);
    m_connected = false;
}

// The library stores anchor and axes relative to the attached bodies, hence the wait for a
// connection. Joining again reuses the last world-space values given, even if the bodies have
// moved since.
void dcPhysicsWheelJoint::ApplyGeometry()
{
    if (!m_connected)
        return;
    if (m_hasAnchor)
        dJointSetHinge2Anchor(m_joint, m_anchor.x, m_anchor.y, m_anchor.z);
    // The library stops the process on parallel axes: they wait until the
    // other axis has been given.
    const dcVector3 cross = dcVec3Cross(dcVec3Normalize(m_steerAxis), dcVec3Normalize(m_wheelAxis));
    // Both axes have unit length here, so this is the squared sine of their angle: below 1e-6
    // means within about 0.06 degrees of parallel. Changing steer Y, wheel X to steer X, wheel Z
    // passes through X and X, which is skipped; the second call then applies both.
    if (cross.LengthSq() < 1e-6f)
        return;
    const dReal axis1[3] = {m_steerAxis.x, m_steerAxis.y, m_steerAxis.z};
    const dReal axis2[3] = {m_wheelAxis.x, m_wheelAxis.y, m_wheelAxis.z};
    dJointSetHinge2Axes(m_joint, axis1, axis2);
}

void dcPhysicsWheelJoint::SetAnchor(const dcVector3& point)
{
    if (!Finite(point)) {
        dcLogger::Warning(dcGetLogger(), "dcPhysicsWheelJoint: Refused a non-finite anchor");
        return;
    }
    m_anchor = point;
    m_hasAnchor = true;
    if (m_connected)
        dJointSetHinge2Anchor(m_joint, point.x, point.y, point.z);
}

void dcPhysicsWheelJoint::SetSteerAxis(const dcVector3& axis)
{
    if (!Finite(axis) || axis.LengthSq() < 1e-12f) {
        dcLogger::Warning(dcGetLogger(), "dcPhysicsWheelJoint: Refused a zero or non-finite axis");
        return;
    }
    m_steerAxis = axis;
    ApplyGeometry();
}

void dcPhysicsWheelJoint::SetWheelAxis(const dcVector3& axis)
{
    if (!Finite(axis) || axis.LengthSq() < 1e-12f) {
        dcLogger::Warning(dcGetLogger(), "dcPhysicsWheelJoint: Refused a zero or non-finite axis");
        return;
    }
    m_wheelAxis = axis;
    ApplyGeometry();
}

void dcPhysicsWheelJoint::LockSteering()
{
    if (!m_joint)
        return;
    // Lowering the range from the bottom first keeps the low stop from passing the high one.
    dJointSetHinge2Param(m_joint, dParamLoStop, 0.0);
    dJointSetHinge2Param(m_joint, dParamHiStop, 0.0);
}

void dcPhysicsWheelJoint::SetMotor(float velocity, float maxForce)
{
    if (!m_joint)
        return;
    if (!std::isfinite(velocity) || !std::isfinite(maxForce) || maxForce < 0.0f) {
        dcLogger::Warning(dcGetLogger(), "dcPhysicsWheelJoint: Refused motor %g, %g", static_cast<double>(velocity),
                          static_cast<double>(maxForce));
        return;
    }
    // Parameters ending in 2 act on the wheel axis. A maxForce of 0 switches the motor off and
    // lets the wheel roll freely.
    dJointSetHinge2Param(m_joint, dParamVel2, velocity);
    dJointSetHinge2Param(m_joint, dParamFMax2, maxForce);
    if (!m_connected)
        return;
    // A fast-spinning wheel stays round with its rotation about the axle
    // integrated exactly.
    dxBody* wheel = ODEBody(m_bodyB);
    // The axle is read in world space as it stands now and does not follow later steering; another
    // SetMotor call refreshes it.
    dVector3 axis;
    dJointGetHinge2Axis2(m_joint, axis);
    dBodySetFiniteRotationMode(wheel, 1);
    dBodySetFiniteRotationAxis(wheel, axis[0], axis[1], axis[2]);
}

float dcPhysicsWheelJoint::GetSteerAngle() const
{
    return m_connected ? static_cast<float>(dJointGetHinge2Angle1(m_joint)) : 0.0f;
}

float dcPhysicsWheelJoint::GetSteerRate() const
{
    return m_connected ? static_cast<float>(dJointGetHinge2Angle1Rate(m_joint)) : 0.0f;
}

float dcPhysicsWheelJoint::GetWheelRate() const
{
    return m_connected ? static_cast<float>(dJointGetHinge2Angle2Rate(m_joint)) : 0.0f;
}

// Once joined, the library's answer moves with the first body; before that it is the point last
// given to SetAnchor.
dcVector3 dcPhysicsWheelJoint::GetAnchor() const
{
    if (!m_connected)
        return m_anchor;
    dVector3 p;
    dJointGetHinge2Anchor(m_joint, p);
    return ToVector(p);
}

DC_DEFINE_ENTITY(dcPhysicsJointForceImpl, dcEntity)

dcPhysicsJointForceImpl::dcPhysicsJointForceImpl(dcPhysicsJointForce* owner) : m_owner(owner)
{
    DC_MESSAGE(dcMsgPhysicsForce, OnPhysicsForce);
}

dcPhysicsJointForceImpl::~dcPhysicsJointForceImpl()
{
    // Withdraws this receiver from the world before its memory goes.
    dcPhysicsWorld::ForgetReceiver(this);
}

void dcPhysicsJointForceImpl::OnPhysicsForce(dcPhysicsForceMessage* message, int32_t size, int32_t)
{
    // A payload shorter than the structure is dropped, as reading its fields would run past the
    // end.
    if (!message || size < static_cast<int32_t>(sizeof(dcPhysicsForceMessage)))
        return;
    m_owner->OnForce(message->record, message->dt, message->force1, message->torque1, message->force2,
                     message->torque2);
}
