// A prop a car can knock over (barriers, phone boxes, meters, trees, lamps,
// traffic lights, pick-up stands). It rests as a static collision box until
// something hits it hard enough; then it takes a rigid body from a shared
// pool, tumbles, goes back to sleep and is retired once the camera has moved
// away, back at the place where it stood.
#pragma once

#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsTypes.h"
#include "game/world/dcWorldObject.h"

#include <cstdint>
#include <vector>

class dcObjectExtension;

class dcDynamicObject : public dcWorldObject {
    DC_DECLARE_ENTITY(dcDynamicObject);

public:
    // Collision category bits of the other geometry that can wake a prop.
    static constexpr uint32_t kChassisBit = 0x200;
    static constexpr uint32_t kWakingBits = 0x200 | 0x08 | 0x40 | 0x80;
    // A car's chassis wakes a kind-4 prop from this speed on.
    static constexpr float kChassisWakeSpeed = 300.0f;
    // Beyond this many awake props a newly woken one skips the world mesh.
    static constexpr int32_t kAwakeMeshLimit = 10;
    static constexpr int32_t kMaxWakeDepth = 3;
    static constexpr float kRestSpeedSq = 250.0f;
    static constexpr float kRestTime = 0.75f;

    // Geometry half extents (1, 1, 1), no body, no extensions, kind 0.
    dcDynamicObject();
    // Leaves the awake list, deletes its body and releases its extensions.
    ~dcDynamicObject() override;

    void GetRenderInfo(dcOcclusionRenderInfo* out) override;
    void OnVisTest(dcVisTestParams* params) override;
    void OnOcclusionRender(dcRenderParams* params) override;
    // Through the body while there is one.
    dcVector3 GetPosition() override;
    dcQuaternion GetRotation() override;
    void SetPosition(const dcVector3& position) override;
    void SetRotation(const dcQuaternion& rotation) override;

    // "dcGameReset" and retirement: gives the body back to the pool and puts
    // the prop, its box, its matrix and its geometry back where it stood
    // when it was woken.
    virtual void MakeStatic();
    // "dcCollisionCull": no collision while hidden, nor for a prop with a
    // collision box while the configuration switches such props off.
    virtual void OnCollisionCull(dcCollisionCullMessage* message);
    // "dcContact": nothing to adjust.
    virtual void OnContact(dcContactMessage* message);
    // "dcGeometryCollision": the pair touched; the prop may wake.
    virtual void Wake(dcGeometryCollisionMessage* message);

    // Takes ownership (a shared extension stays its keeper's). A closed
    // extension stays last: one that cannot be chained is logged
    // ("Extension loop not possible!!"), released and false returned.
    bool AddExtension(dcObjectExtension* extension);
    dcObjectExtension* GetExtensions() const { return m_extensions; }

    // Puts the geometry at the mesh box centre carried by the placing matrix.
    void PlaceGeometry();

    dcPhysicsBox& GetGeometry() { return m_geometry; }
    dcPhysicsOffsetBody* GetBody() const { return m_body; }
    bool IsAwake() const { return m_body != nullptr; }
    int32_t kind = 0;
    int32_t collisionCode = 0;

    // Every awake prop, once per update: pose, rest and retirement; then
    // the material batches' idle timers grow by dt.
    static void UpdateAwake(float dt);
    // Forgets the awake props (the reset makes them static itself).
    static void ClearAwake();
    static const std::vector<dcDynamicObject*>& Awake();
    static int32_t PooledBodies();
    // The world is going: pooled bodies are deleted, nothing stays awake.
    static void ReleaseBodies();
    // The collision space of the props, which a woken prop collides against
    // at once.
    static void SetSpace(dcPhysicsSpace* space);
    static dcPhysicsSpace* GetSpace();
    // The shared surface of the barricades: no friction.
    static dcPhysicsMaterial* FrictionlessMaterial();

private:
    bool IsSwitchedOff() const;

    dcPhysicsBox m_geometry;
    dcPhysicsOffsetBody* m_body = nullptr;
    dcObjectExtension* m_extensions = nullptr;
    float m_sleep = 0.0f;
};
