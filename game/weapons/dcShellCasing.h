// The chain gun's spent shells and the bouncing spheres they bounce off.
// Shells never collide themselves: a sphere thrown along roughly their path
// gathers the static world's surfaces it touches each step, and every shell
// made while that sphere was current bounces off them, clinks once on its
// first bounce and stops when slow. Shells come from a pool of 512; when all
// are taken the oldest is thrown again.
#pragma once

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/world/dcWorldRenderable.h"

#include <cstdint>
#include <vector>

class dcBouncingSphere : public dcPhysicsSphere, public dcCollisionHandler, public dcPhysicsStepListener {
public:
    static constexpr float kRadius = 10.0f;
    // A surface: p lies behind it when d - normal . p > 0.
    struct Surface {
        dcVector3 normal;
        float d;
    };

    dcBouncingSphere();
    ~dcBouncingSphere() override;

    // From the free list (or new) with one user, stepping in the game
    // layer's world; null without a world.
    static dcBouncingSphere* Spawn(const dcVector3& position, const dcVector3& velocity);
    static void AddUser(dcBouncingSphere* sphere);
    // One user fewer; the last one's release ends its steps and returns it
    // to the end of the free list. Nothing for none.
    static void Release(dcBouncingSphere* sphere);

    // Gathers this step's surfaces from the static world, then falls and
    // bounces off them.
    void OnStep(dcPhysicsWorld* world, float dt) override;
    bool OnContact(dcPhysicsGeom* geometry, dcPhysicsGeom* other, dcVector3& position, dcVector3& normal,
                   float& depth) override;

    const std::vector<Surface>& Surfaces() const { return m_surfaces; }
    int32_t Users() const { return m_users; }
    const dcVector3& Velocity() const { return m_velocity; }

    static int32_t LiveCount();
    static int32_t FreeCount();

private:
    friend class dcShellCasing;
    int32_t m_users = 0;
    dcVector3 m_velocity = {0.0f, 0.0f, 0.0f};
    std::vector<Surface> m_surfaces;
};

class dcShellCasing : public dcWorldRenderable, public dcPhysicsStepListener {
public:
    static constexpr int32_t kPool = 512;
    static constexpr int32_t kVoices = 8;
    static constexpr uint8_t kClink = 0x1;
    static constexpr uint8_t kMoving = 0x2;

    dcShellCasing() = default;
    ~dcShellCasing() override;

    // The mesh, the pool of 512 and the eight voices; nothing when loaded.
    static void LoadResources();
    // The game layer is going: every shell leaves its world and the mesh and
    // voices are let go.
    static void Shutdown();
    static dcShellCasing* Spawn(const dcVector3& position, const dcQuaternion& orientation,
                                const dcVector3& velocity, const dcVector3& spin, dcBouncingSphere* sphere);

    void OnStep(dcPhysicsWorld* world, float dt) override;
    void Render(dcCamera* camera) override;

    const dcVector3& Position() const { return m_position; }
    const dcVector3& Velocity() const { return m_velocity; }
    dcBouncingSphere* Sphere() const { return m_sphere; }
    uint8_t Flags() const { return m_flags; }

    // The shells in use, oldest first, and the pool's free ones.
    static const std::vector<dcShellCasing*>& Active();
    static int32_t FreeCount();
    // Clinks played since the start, and shells drawn.
    static int32_t Clinks();
    static int32_t Draws();

private:
    dcBouncingSphere* m_sphere = nullptr;
    dcVector3 m_position = {0.0f, 0.0f, 0.0f};
    dcQuaternion m_orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    dcVector3 m_velocity = {0.0f, 0.0f, 0.0f};
    dcVector3 m_spin = {0.0f, 0.0f, 0.0f};
    uint8_t m_flags = 0;
};
