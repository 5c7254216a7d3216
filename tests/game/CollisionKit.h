// Physics on the world collision for the game tests: flat ground in the
// city mesh, boxes dropped onto it, and fixed steps run as the world runs
// them (the collision pass, the step, the world collision's damage).
#pragma once

#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldCollision.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace gametest {

class CollisionRig {
public:
    static constexpr float kStep = 1.0f / 75.0f;
    static constexpr float kMass = 100.0f;
    static constexpr float kHalf = 5.0f;

    // The physics world's main space over the fixture's ground.
    explicit CollisionRig(dcWorld& world) : m_world(world)
    {
        world.GetPhysicsWorld().CreateQuadTreeSpace({0.0f, 0.0f, 0.0f}, {1000.0f, 1000.0f, 1000.0f}, 4);
    }
    // Bodies before their geometries.
    ~CollisionRig()
    {
        boxes.clear();
        geometries.clear();
    }
    CollisionRig(const CollisionRig&) = delete;
    CollisionRig& operator=(const CollisionRig&) = delete;

    dcWorldCollision& Collision() { return m_world.GetCollision(); }

    // A flat square of ground at height y from (x0, z0) to (x1, z1), facing up.
    void AddGround(float x0, float z0, float x1, float z1, float y)
    {
        dcArray<dcVector3>& v = Collision().Vertices();
        const int32_t first = v.Count();
        v.Add({x0, y, z0});
        v.Add({x0, y, z1});
        v.Add({x1, y, z1});
        v.Add({x1, y, z0});
        Collision().Triangles().Add({{first, first + 1, first + 2}, -1});
        Collision().Triangles().Add({{first, first + 2, first + 3}, -1});
    }
    // Hands the triangles to the physics and the mesh to the world.
    void BuildMesh()
    {
        ASSERT_TRUE(Collision().Build());
        Collision().AddToWorld(&m_world.GetPhysicsWorld());
    }

    // A box of half size 5 and mass 100 owned by the entity, dropped at the
    // point; it collides with the city (collide bits 1).
    dcPhysicsBody* DropBox(const dcVector3& at, uint32_t category, dcEntity* owner)
    {
        geometries.push_back(std::make_unique<dcPhysicsBox>(dcVector3{kHalf, kHalf, kHalf}));
        dcPhysicsBox* geometry = geometries.back().get();
        geometry->SetCategoryBits(category);
        geometry->SetCollideBits(1);
        geometry->SetOwner(owner);
        boxes.push_back(std::make_unique<dcPhysicsBody>(&m_world.GetPhysicsWorld()));
        dcPhysicsBody* body = boxes.back().get();
        body->SetGeom(geometry);
        body->SetMass(kMass);
        body->SetBoxInertia({kHalf, kHalf, kHalf});
        body->SetPosition(at);
        body->Enable();
        geometry->AddToWorld(&m_world.GetPhysicsWorld());
        return body;
    }

    // The collision pass and the step, without the damage.
    void Simulate()
    {
        dcPhysicsWorld& physics = m_world.GetPhysicsWorld();
        physics.BeginStep();
        physics.Collide();
        physics.Step(kStep);
    }
    // One fixed step as the world runs it.
    void Step()
    {
        Simulate();
        Collision().SendDamage();
    }

    std::vector<std::unique_ptr<dcPhysicsBox>> geometries;
    std::vector<std::unique_ptr<dcPhysicsBody>> boxes;

private:
    dcWorld& m_world;
};

} // namespace gametest
