/*
 * Cast resets the stored result and collides the ray once; OnContact fills that result while the
 * collide call runs, so one probe serves one cast at a time.
 */
#include "game/world/dcGroundProbe.h"

#include "engine/physics/dcPhysicsGeom.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/world/dcWorld.h"

dcGroundProbe::dcGroundProbe() : dcCollisionHandler(kContact), m_ray(kLength)
{
    m_ray.SetCategoryBits(kCategory);
    m_ray.SetCollideBits(1);
    m_ray.SetFlags(dcPhysicsGeom::kQuiet | dcPhysicsGeom::kHearsAll);
    m_ray.SetCollisionHandler(this);
}

dcGroundProbe::Result dcGroundProbe::Cast(dcWorld& world, const dcVector3& from)
{
    m_result = {false, dcVector3Zero, dcVector3Zero};
    m_ray.Set(from, {0.0f, -1.0f, 0.0f});
    dcPhysicsCollideGeoms(&world.GetPhysicsWorld(), &m_ray, &world.GetCollision());
    // A miss skips the lift and returns zero vectors, so callers must test hit before using the
    // point.
    if (m_result.hit)
        m_result.point = m_result.point + m_result.normal * kLift;
    return m_result;
}

bool dcGroundProbe::OnContact(dcPhysicsGeom*, dcPhysicsGeom*, dcVector3& position, dcVector3& normal, float&)
{
    // The first contact is taken whatever its normal; compared with the zero start alone, one with
    // normal.y of -0.2 would be lost.
    if (!m_result.hit || normal.y > m_result.normal.y)
        m_result = {true, position, normal};
    return false;
}

dcMatrix dcGroundProbe::GroundRotation(const dcVector3& normal)
{
    dcVector3 t1;
    dcVector3 t2;
    dcOrthonormalBasis(normal, t1, t2);
    dcMatrix m = dcMatrixIdentity;
    // The normal goes in the middle row, so a quad in the local xz plane ends up flat on the
    // slope.
    const dcVector3 rows[3] = {t2 * -1.0f, normal, t1};
    for (int32_t r = 0; r < 3; ++r) {
        m(r, 0) = rows[r].x;
        m(r, 1) = rows[r].y;
        m(r, 2) = rows[r].z;
        m(r, 3) = 0.0f;
    }
    return m;
}
