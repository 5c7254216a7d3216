// The lock-on ray and the hit ray against boxes along +z: a wall of the
// city, the own car and a target car.
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsSpace.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/weapons/dcLockOnRay.h"
#include "game/world/dcHitRay.h"

#include <gtest/gtest.h>

namespace {

struct RayRig {
    RayRig()
    {
        wall.SetPosition({0.0f, 0.0f, 50.0f});
        wall.SetCategoryBits(1);
        own.SetPosition({0.0f, 0.0f, 0.0f});
        own.SetCategoryBits(0x204);
        ownSpace.Add(&own);
        car.SetPosition({0.0f, 0.0f, 100.0f});
        car.SetCategoryBits(0x204);
        pickup.SetPosition({0.0f, 0.0f, 20.0f});
        pickup.SetCategoryBits(16);
        dynamics.Add(&car);
        dynamics.Add(&pickup);
    }
    ~RayRig()
    {
        ownSpace.Remove(&own);
        dynamics.Remove(&car);
        dynamics.Remove(&pickup);
    }

    dcPhysicsWorld physics;
    dcPhysicsBox wall{{20.0f, 20.0f, 1.0f}};
    dcPhysicsBox own{{2.0f, 2.0f, 4.0f}};
    dcPhysicsBox car{{2.0f, 2.0f, 4.0f}};
    dcPhysicsBox pickup{{1.0f, 1.0f, 1.0f}};
    dcPhysicsSpace ownSpace;
    dcPhysicsSpace dynamics;
};

TEST(LockOnRay, TakesOnlyOtherVehiclesAndKeepsThemAQuarterSecond)
{
    RayRig rig;
    dcLockOnRay ray;
    ray.Set({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    // The ray starts inside its car, which it would take if let.
    dcPhysicsCollideGeoms(&rig.physics, &ray, &rig.ownSpace);
    ASSERT_EQ(ray.target, &rig.own);
    ray.target = nullptr;
    ray.ignored = &rig.ownSpace;

    // The own car, the city and a pick-up are never taken.
    dcPhysicsCollideGeoms(&rig.physics, &ray, &rig.ownSpace);
    dcPhysicsCollideGeoms(&rig.physics, &ray, &rig.wall);
    dcPhysicsCollideGeoms(&rig.physics, &ray, &rig.pickup);
    EXPECT_EQ(ray.target, nullptr);

    // Walls do not hide a vehicle.
    dcPhysicsCollideGeoms(&rig.physics, &ray, &rig.dynamics);
    EXPECT_EQ(ray.target, &rig.car);

    ray.Update(0.2f);
    EXPECT_EQ(ray.target, &rig.car) << "kept through steps without a touch";
    ray.Update(0.1f);
    EXPECT_EQ(ray.target, nullptr) << "gone after 0.25 s";
}

TEST(HitRay, SeesATargetOnlyWithoutAWallBetweenAndOtherwiseReportsAnyHit)
{
    RayRig rig;
    dcHitRay ray;
    ray.physics = &rig.physics;
    ray.staticGeometry = &rig.wall;
    ray.dynamicSpace = &rig.dynamics;
    ray.ignored = &rig.own;

    ray.Set({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    ray.target = &rig.car;
    EXPECT_FALSE(ray.CanSeeTarget(true, 200.0f)) << "the wall is nearer";

    // Past the wall.
    ray.Set({0.0f, 0.0f, 60.0f}, {0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(ray.CanSeeTarget(true, 200.0f));

    ray.target = nullptr;
    ray.Set({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(ray.CanSeeTarget(false, 200.0f)) << "the wall lies on the ray";
    ray.Set({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    EXPECT_FALSE(ray.CanSeeTarget(true, 200.0f)) << "nothing behind";
    ray.Set({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(ray.CanSeeTarget(true, 10.0f)) << "too short to reach anything";
}

TEST(HitRay, CastStaticIgnoresCars)
{
    RayRig rig;
    dcHitRay ray;
    ray.physics = &rig.physics;
    ray.staticGeometry = &rig.wall;
    ray.dynamicSpace = &rig.dynamics;
    // The car and the pick-up stand between the start and the wall.
    ray.Set({0.0f, 0.0f, 120.0f}, {0.0f, 0.0f, -1.0f});
    dcVector3 point = {0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(ray.CastStatic(1000.0f, point));
    EXPECT_NEAR(point.z, 51.0f, 1e-3f);
    ray.Set({0.0f, 0.0f, 120.0f}, {0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(ray.CastStatic(1000.0f, point));
}

} // namespace
