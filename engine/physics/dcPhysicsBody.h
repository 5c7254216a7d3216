// A rigid body of a dcPhysicsWorld: wraps one library body, carries the
// geometry that collides for it and the flags that steer the collision pass
// and the step, and converts between the engine's conventions (quaternions
// x, y, z, w; row-vector matrices with the translation in row 3) and the
// library's. Cars, props and debris own one each.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcPhysicsTypes.h"

#include <cstdint>

class dcPhysicsBody {
public:
    enum : uint32_t {
        // Counts as absent in contacts: nothing pushes it.
        kFrozen = 1,
        // Against a movable body, only the other body is pushed.
        kImmovable = 2,
        // Put to sleep after resting for a second.
        kAutoDisable = 4,
        // Put back into an earlier good state when its state blows up.
        kRepair = 8,
    };

    // Made asleep (disabled), with flags, idle time and split word 0, and
    // entered into the world's body list.
    explicit dcPhysicsBody(dcPhysicsWorld* world);
    // Detaches its geometry, destroys the library body (after the pass, when
    // one runs) and leaves the world's list.
    virtual ~dcPhysicsBody();
    dcPhysicsBody(const dcPhysicsBody&) = delete;
    dcPhysicsBody& operator=(const dcPhysicsBody&) = delete;

    // Detaches the previous geometry, attaches this one (none: just detach).
    virtual void SetGeom(dcPhysicsGeom* geom);
    virtual dcPhysicsGeom* GetGeom() const { return m_geom; }

    virtual void SetLinearVel(const dcVector3& velocity);
    virtual dcVector3 GetLinearVel() const;
    virtual void SetAngularVel(const dcVector3& velocity);
    virtual dcVector3 GetAngularVel() const;
    virtual void SetPosition(const dcVector3& position);
    virtual dcVector3 GetPosition();
    virtual void SetQuaternion(const dcQuaternion& rotation);
    virtual dcQuaternion GetQuaternion() const;
    // Rows 0-2 are the columns of the rotation, row 3 the position.
    virtual dcMatrix GetTransform();
    // Rows 0-2 as GetTransform; row 3 of out is left as it was.
    virtual void GetRotation(dcMatrix& out) const;
    virtual void SetTransform(const dcMatrix& transform);
    // Rotation from rows 0-2 only.
    virtual void SetRotation(const dcMatrix& rotation);
    // Replaces the scalar mass; centre and inertia stay.
    virtual void SetMass(float mass);
    virtual float GetMass() const;
    // Moves the mass by this vector from the origin: the inertia about the
    // origin grows as the moved mass's does (the previous centre's share is
    // taken back first). The library still integrates about the origin.
    virtual void SetCenterOfMass(const dcVector3& centre);
    virtual dcVector3 GetCenterOfMass() const;
    // Diagonal of the inertia for a box of these half extents at the current
    // mass; the other entries stay.
    virtual void SetBoxInertia(const dcVector3& halfExtents);
    virtual void SetSphereInertia(float radius);
    virtual void AddTorque(const dcVector3& torque);
    virtual void AddRelTorque(const dcVector3& torque);
    virtual void AddForceAtPos(const dcVector3& force, const dcVector3& position);
    virtual void AddForce(const dcVector3& force);
    virtual void AddRelForceAtPos(const dcVector3& force, const dcVector3& position);
    virtual void AddRelForce(const dcVector3& force);
    virtual void Enable();
    virtual void Disable();
    virtual bool IsEnabled() const;
    virtual void SetFrozen() { m_flags |= kFrozen; }
    virtual void ClearFrozen() { m_flags &= ~kFrozen; }
    virtual bool IsFrozen() const { return (m_flags & kFrozen) != 0; }
    virtual void SetImmovable() { m_flags |= kImmovable; }
    virtual void ClearImmovable() { m_flags &= ~kImmovable; }
    virtual bool IsImmovable() const { return (m_flags & kImmovable) != 0; }
    // Always true: lets code that holds something body-like tell it is one.
    virtual bool IsBody() const { return true; }
    virtual void EnableGravity();
    virtual void DisableGravity();

    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    // When every body of a contact has it set, the contact becomes two
    // one-sided joints.
    uint32_t GetSplit() const { return m_split; }
    void SetSplit(uint32_t split) { m_split = split; }
    // Seconds spent resting so far (auto-disable).
    float GetIdleTime() const { return m_idleTime; }
    // The diagonal of the inertia tensor.
    dcVector3 GetInertiaDiagonal() const;

    dcPhysicsWorld* GetWorld() const { return m_world; }
    dxBody* GetODEBody() const { return m_body; }
    // The wrapper of a library body; none once the wrapper is deleted.
    static dcPhysicsBody* FromODE(dxBody* body);

protected:
    // Whether the library would refuse a move now (a pass holds the space of
    // one of its geometries locked): the move is then queued.
    bool MustDefer() const;
    // Set the library body's position or rotation now, or queue it while a
    // pass locks a space of its geometries.
    void ApplyPosition(const double position[3]);
    void ApplyQuaternion(const double wxyz[4]);
    // The transform with this position in row 3.
    dcMatrix TransformFrom(const dcVector3& position) const;

private:
    friend class dcPhysicsWorld;
    friend class dcPhysicsGeom;

    // Whether the library takes the quaternion (w, x, y, z): finite and not
    // (nearly) zero.
    static bool Usable(const double wxyz[4]);
    // Marks the body for the world's check when a velocity is one the check
    // might stop.
    void NoteSpeed(const dcVector3& velocity);

    dcPhysicsGeom* m_geom = nullptr;
    dcPhysicsWorld* m_world = nullptr;
    float m_idleTime = 0.0f;
    dxBody* m_body = nullptr;
    // Set by a write the world's check before the step might not pass (and
    // at the start), cleared by that check: a body asleep without it still
    // holds a state the check passed, and the world does not read it again.
    bool m_unchecked = true;
    uint32_t m_flags = 0;
    uint32_t m_split = 0;
    dcVector3 m_centreOfMass = dcVector3Zero;
};

// A body whose reference point sits at an offset from its centre of mass:
// positions given and reported are the reference point's.
class dcPhysicsOffsetBody : public dcPhysicsBody {
public:
    explicit dcPhysicsOffsetBody(dcPhysicsWorld* world) : dcPhysicsBody(world) {}

    // In the body frame, from the reference point to the library body's
    // position.
    void SetOffset(const dcVector3& offset) { m_offset = offset; }
    const dcVector3& GetOffset() const { return m_offset; }

    // Library body position = position + R offset.
    void SetPosition(const dcVector3& position) override;
    // Library body position - R offset (also cached).
    dcVector3 GetPosition() override;
    dcMatrix GetTransform() override;
    // As the base: the matrix's translation goes to the library body.
    void SetTransform(const dcMatrix& transform) override;

private:
    dcVector3 m_reference = dcVector3Zero;
    dcVector3 m_offset = dcVector3Zero;
};
