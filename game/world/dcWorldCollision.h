// The collision body of the whole city: the world's triangle mesh with a
// safety floor at y = -360 under it. It turns the forces with which bodies
// press against the city into impacts for their owners: the forces of a
// physics step are summed per pressing geometry and delivered as one
// "dcDamageMessage" each after the step, while the game mode's damage
// switch is on. Owned by the world.
#pragma once

#include "engine/core/dcVector.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsTriMesh.h"

#include <cstdint>
#include <vector>

class dcWorldCollision : public dcPhysicsTriMesh {
public:
    // The force is scaled down by this before it is squared into damage.
    static constexpr float kForceScale = 1.0f / 45000.0f;
    static constexpr float kFloorHeight = -360.0f;
    // The mesh is tested against (category 1) and tests nothing itself; the
    // floor catches only the cars.
    static constexpr uint32_t kMeshCategory = 1;
    static constexpr uint32_t kFloorCategory = 0x11;
    static constexpr uint32_t kFloorCollide = 0x200;

    // One pressing geometry's forces of this step.
    struct Hit {
        // The instance id of the geometry's owner.
        int32_t id;
        dcPhysicsGeom* geometry;
        dcVector3 force;
    };

    // The floor joins the physics world at once; the mesh joins it once its
    // triangles are in (the loader adds it).
    explicit dcWorldCollision(dcPhysicsWorld* physics);
    ~dcWorldCollision() override;

    // The force report of a contact joint of the mesh or the floor: the
    // first force times the report's scale and kForceScale is added to the
    // record of the joint's first body's geometry. Nothing while the damage
    // switch is off, nor for a body without a geometry or a geometry without
    // an owner.
    void OnForce(dcPhysicsContactJoint* joint, float scale, const dcVector3& force);
    // After each fixed step: every record's owner still in the game scene
    // gets "dcDamageMessage" (impact, cause world, amount the squared length
    // of the summed force) while the damage switch is on; then the records
    // are dropped in any case.
    void SendDamage();

    const std::vector<Hit>& Hits() const { return m_hits; }
    // Before a load: the hits of the last world go unreported.
    void ClearHits() { m_hits.clear(); }
    // The running numbers of the hit decals the world render refreshes.
    std::vector<int32_t>& Decals() { return m_decals; }
    dcPhysicsPlane& GetFloor() { return m_floor; }

private:
    // Asks for nothing but the force listener; the mesh and the floor never
    // collide with each other.
    class Handler : public dcCollisionHandler {
    public:
        explicit Handler(dcWorldCollision* owner) : dcCollisionHandler(kForceListener), m_owner(owner) {}
        bool Cull(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;
        dcPhysicsJointForce* GetForceListener(dcPhysicsGeom* geometry, dcPhysicsGeom* other) override;

    private:
        dcWorldCollision* m_owner;
    };

    class ForceListener : public dcPhysicsJointForce {
    public:
        explicit ForceListener(dcWorldCollision* owner) : m_owner(owner) {}
        void OnForce(dcPhysicsContactJoint* record, float dt, dcVector3& force1, dcVector3& torque1,
                     dcVector3& force2, dcVector3& torque2) override;

    private:
        dcWorldCollision* m_owner;
    };

    Handler m_handler;
    ForceListener m_listener;
    std::vector<Hit> m_hits;
    // Where OnForce found or made its last record (checked before use).
    size_t m_lastHit = 0;
    // Room for the hits while SendDamage reports them, kept between steps.
    std::vector<Hit> m_spareHits;
    std::vector<int32_t> m_decals;
    dcPhysicsPlane m_floor;
};
