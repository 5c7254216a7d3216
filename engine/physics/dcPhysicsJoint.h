// Joints between two bodies: the base wrapper, the contact joint records the
// collision pass fills every step, the hinge-2 wheel joint that holds a car's
// wheels to its chassis, and dcPhysicsJointForce, through which game objects
// receive the forces of their contacts.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsTypes.h"

#include <cstdint>
#include <vector>

class dcPhysicsJoint {
public:
    enum : uint8_t { kActive = 1 };

    // Destroys the library joint.
    virtual ~dcPhysicsJoint();
    dcPhysicsJoint(const dcPhysicsJoint&) = delete;
    dcPhysicsJoint& operator=(const dcPhysicsJoint&) = delete;

    // Stores both bodies; an active joint connects them at once.
    virtual void Attach(dcPhysicsBody* a, dcPhysicsBody* b);
    // Connects the stored bodies (made inactive: nothing is connected until
    // this or Attach on an active joint).
    void Enable();
    // Connects nothing; harmless when already inactive.
    void Disable();
    bool IsActive() const { return (m_flags & kActive) != 0; }

    dcPhysicsBody* GetBodyA() const { return m_bodyA; }
    dcPhysicsBody* GetBodyB() const { return m_bodyB; }

    // The forces and torques the library wrote when feedback is on.
    dcVector3 GetForceA() const;
    dcVector3 GetTorqueA() const;
    dcVector3 GetForceB() const;
    dcVector3 GetTorqueB() const;

    // The receivers told this joint's forces after the step.
    const std::vector<dcEntity*>& GetForceListeners() const { return m_listeners; }

    dxJoint* GetODEJoint() const { return m_joint; }

protected:
    dcPhysicsJoint();
    // Connects the library joint to the stored bodies (or to nothing).
    virtual void Connect(bool on);
    // A body is being deleted: forget it.
    virtual void ForgetBody(dcPhysicsBody* body);

    dxJoint* m_joint = nullptr;
    std::vector<dcEntity*> m_listeners;
    dJointFeedback* m_feedback = nullptr;
    dcPhysicsBody* m_bodyA = nullptr;
    dcPhysicsBody* m_bodyB = nullptr;
    uint8_t m_flags = 0;

private:
    friend class dcPhysicsWorld;
};

// One contact joint of the current step, kept in the world's 1,024 records
// and reused every step. Its listeners and feedback stay valid until the
// record is reused.
class dcPhysicsContactJoint : public dcPhysicsJoint {
public:
    dcPhysicsContactJoint() = default;
    // The library joint belongs to the world's contact group.
    ~dcPhysicsContactJoint() override;

    // The two geometries of the contact.
    dxGeom* GetODEGeomA() const { return m_geomA; }
    dxGeom* GetODEGeomB() const { return m_geomB; }
    // The surface the joint was made with, and its first friction direction
    // (meaningful when the surface has dcSurfaceFrictionDirection).
    const dcContactSurface& GetSurface() const { return m_surface; }
    const dcVector3& GetFrictionDirection() const { return m_frictionDirection; }

private:
    friend class dcPhysicsWorld;

    dxGeom* m_geomA = nullptr;
    dxGeom* m_geomB = nullptr;
    dcContactSurface m_surface;
    dcVector3 m_frictionDirection;
};

// The hinge-2 joint that holds a wheel (body B) to a chassis (body A): axis 1
// steers, axis 2 turns the wheel, with suspension along axis 1. Anchor and
// axes given before the joint connects two bodies are applied when it does.
class dcPhysicsWheelJoint : public dcPhysicsJoint {
public:
    explicit dcPhysicsWheelJoint(dcPhysicsWorld* world);
    ~dcPhysicsWheelJoint() override;

    void SetAnchor(const dcVector3& point);
    void SetSteerAxis(const dcVector3& axis);
    void SetWheelAxis(const dcVector3& axis);
    // Steering stops both at 0: axis 1 cannot turn.
    void LockSteering();
    // Drives axis 2 at velocity with at most maxForce, and keeps the wheel's
    // rotation about axis 2 exact (finite rotation).
    void SetMotor(float velocity, float maxForce);

    // Angle and rate of the steering axis, rate of the wheel axis; 0 while
    // the joint does not connect two bodies.
    float GetSteerAngle() const;
    float GetSteerRate() const;
    float GetWheelRate() const;
    dcVector3 GetAnchor() const;

    dcPhysicsWorld* GetWorld() const { return m_world; }

protected:
    void Connect(bool on) override;
    void ForgetBody(dcPhysicsBody* body) override;

private:
    friend class dcPhysicsWorld;

    bool Connected() const { return m_connected; }
    // Hands the stored anchor and axes to the library joint.
    void ApplyGeometry();

    dcPhysicsWorld* m_world = nullptr;
    dcVector3 m_anchor = dcVector3Zero;
    dcVector3 m_steerAxis = {0.0f, 1.0f, 0.0f};
    dcVector3 m_wheelAxis = {1.0f, 0.0f, 0.0f};
    bool m_hasAnchor = false;
    bool m_connected = false;
};

class dcPhysicsJointForce;

// The message receiving part of a dcPhysicsJointForce: "dcPhysicsForce"
// calls its owner's OnForce.
class dcPhysicsJointForceImpl : public dcEntity {
    DC_DECLARE_ENTITY(dcPhysicsJointForceImpl);

public:
    explicit dcPhysicsJointForceImpl(dcPhysicsJointForce* owner);
    // No step may report to a deleted receiver.
    ~dcPhysicsJointForceImpl() override;

private:
    // A payload shorter than the record (not from a step) is ignored.
    void OnPhysicsForce(dcPhysicsForceMessage* message, int32_t size, int32_t extra);

    dcPhysicsJointForce* m_owner;
};

// Base of game objects that want the forces of their contacts: a collision
// handler hands it out from GetForceListener.
class dcPhysicsJointForce {
public:
    dcPhysicsJointForce() : m_receiver(this) {}
    virtual ~dcPhysicsJointForce() = default;
    dcPhysicsJointForce(const dcPhysicsJointForce&) = delete;
    dcPhysicsJointForce& operator=(const dcPhysicsJointForce&) = delete;

    // Forces and torques on the record's first and second body during the
    // step of length dt.
    virtual void OnForce(dcPhysicsContactJoint* record, float dt, dcVector3& force1, dcVector3& torque1,
                         dcVector3& force2, dcVector3& torque2) = 0;

    dcEntity* GetReceiver() { return &m_receiver; }

private:
    dcPhysicsJointForceImpl m_receiver;
};
