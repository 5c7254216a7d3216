/*
 * Presents the library's collision spaces as geometries, so that a space can itself be a member of
 * another. Each constructor turns off the library's own destruction of members, adopts the space
 * as a geometry and adds kSpace to its flags. Add and Remove push their change onto the deferred
 * queue and then call Apply; GetCount and Contains ask the library directly, so a change still
 * waiting in the queue is not yet visible to them.
 */
#include "engine/physics/dcPhysicsSpace.h"

#include "engine/core/dcLogger.h"
#include "engine/physics/dcPhysicsDeferred.h"

#include <ode/ode.h>

#include <cmath>

namespace {

// The library's space is itself a geometry, so only the pointer's type changes; GetODESpace
// reverses the cast.
dxGeom* AsGeom(dSpaceID space)
{
    return reinterpret_cast<dxGeom*>(space);
}

// Members belong to their wrappers; the space must not destroy them.
dSpaceID Prepare(dSpaceID space)
{
    dSpaceSetCleanup(space, 0);
    return space;
}

} // namespace

dcPhysicsSpace::dcPhysicsSpace()
{
    Adopt(AsGeom(Prepare(dSimpleSpaceCreate(nullptr))), false, false);
    SetFlags(GetFlags() | kSpace);
}

dcPhysicsSpace::dcPhysicsSpace(const dcVector3& centre, const dcVector3& extents, int32_t depth)
{
    dVector3 c = {centre.x, centre.y, centre.z, 0.0};
    dVector3 e = {extents.x, extents.y, extents.z, 0.0};
    bool usable = true;
    for (int i = 0; i < 3; ++i)
        usable = usable && std::isfinite(c[i]) && std::isfinite(e[i]) && e[i] >= 0.0;
    // One bad value replaces all six: extents {100, -1, 100} become {1, 1, 1} around the origin.
    if (!usable) {
        dcLogger::Error(dcGetLogger(), "dcPhysicsSpace: Refused quadtree centre %g, %g, %g extents %g, %g, %g", c[0],
                        c[1], c[2], e[0], e[1], e[2]);
        for (int i = 0; i < 3; ++i) {
            c[i] = 0.0;
            e[i] = 1.0;
        }
    }
    if (depth < 1 || depth > 10) {
        const int32_t clamped = depth < 1 ? 1 : 10;
        dcLogger::Warning(dcGetLogger(), "dcPhysicsSpace: Quadtree depth %d clamped to %d", depth, clamped);
        depth = clamped;
    }
    Adopt(AsGeom(Prepare(dQuadTreeSpaceCreate(nullptr, c, e, depth))), false, false);
    SetFlags(GetFlags() | kSpace);
    m_quadTree = true;
    m_centre = {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
    m_extents = {static_cast<float>(e[0]), static_cast<float>(e[1]), static_cast<float>(e[2])};
}

dcPhysicsSpace::~dcPhysicsSpace()
{
    Dispose();
}

dxSpace* dcPhysicsSpace::GetODESpace() const
{
    return reinterpret_cast<dSpaceID>(GetODEGeom());
}

void dcPhysicsSpace::Add(dcPhysicsGeom* geom)
{
    if (!geom || geom == this)
        return;
    dcPhysicsOp op;
    op.kind = dcPhysicsOp::SpaceAdd;
    op.space = GetODESpace();
    op.geom = geom->GetODEGeom();
    // Queued: applied at once unless a pass runs.
    dcPhysicsDeferred::Push(op);
    dcPhysicsDeferred::Apply();
}

void dcPhysicsSpace::Remove(dcPhysicsGeom* geom)
{
    if (!geom)
        return;
    dcPhysicsOp op;
    op.kind = dcPhysicsOp::SpaceRemove;
    op.space = GetODESpace();
    op.geom = geom->GetODEGeom();
    dcPhysicsDeferred::Push(op);
    dcPhysicsDeferred::Apply();
}

// During a pass the call is dropped, not queued, so a caller that needs it must repeat it
// afterwards.
void dcPhysicsSpace::Clean()
{
    if (!dcPhysicsDeferred::Locked())
        dSpaceClean(GetODESpace());
}

int32_t dcPhysicsSpace::GetCount() const
{
    return dSpaceGetNumGeoms(GetODESpace());
}

// Only direct membership counts: a geometry inside a nested space is not contained in the outer
// one.
bool dcPhysicsSpace::Contains(const dcPhysicsGeom* geom) const
{
    return geom && dGeomGetSpace(geom->GetODEGeom()) == GetODESpace();
}

bool dcPhysicsSpace::GetQuadTreeBox(dcVector3& centre, dcVector3& extents) const
{
    if (!m_quadTree)
        return false;
    centre = m_centre;
    extents = m_extents;
    return true;
}
