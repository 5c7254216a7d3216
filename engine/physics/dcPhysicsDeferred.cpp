#include "engine/physics/dcPhysicsDeferred.h"

#include "engine/physics/dcPhysicsGeom.h"
#include "engine/physics/dcPhysicsWorld.h"

#include <ode/ode.h>

#include <vector>

int32_t dcPhysicsDeferred::s_depth = 0;
uint32_t dcPhysicsDeferred::s_deletions = 0;

namespace {

std::vector<dcPhysicsOp>& Queue()
{
    static std::vector<dcPhysicsOp>* queue = new std::vector<dcPhysicsOp>;
    return *queue;
}

// After the inner shape of a transform changed, the transform must notice.
void Touch(dxGeom* geom)
{
    if (dGeomGetClass(geom) == dGeomTransformClass) {
        dVector3 p;
        dGeomCopyPosition(geom, p);
        dGeomSetPosition(geom, p[0], p[1], p[2]);
    }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
dxGeom* Inner(dxGeom* geom)
{
    return dGeomGetClass(geom) == dGeomTransformClass ? dGeomTransformGetGeom(geom) : geom;
}
#pragma GCC diagnostic pop

} // namespace

void dcPhysicsDeferred::ApplyOne(const dcPhysicsOp& op)
{
    switch (op.kind) {
    case dcPhysicsOp::None:
        break;
    case dcPhysicsOp::Geometry:
        if (op.world && (op.bits & dcPhysicsOp::kAdd))
            op.world->InsertNow(op.geom);
        if (op.world && (op.bits & dcPhysicsOp::kRemove))
            op.world->TakeOutNow(op.geom);
        if (op.bits & dcPhysicsOp::kDestroy) {
            // Nor may the world keep it waiting for a main space.
            if (op.world)
                op.world->TakeOutNow(op.geom);
            if (dGeomIsSpace(op.geom))
                dSpaceDestroy(reinterpret_cast<dSpaceID>(op.geom));
            else
                dGeomDestroy(op.geom);
        }
        break;
    case dcPhysicsOp::SpaceAdd:
        if (dGeomGetSpace(op.geom) == op.space)
            break;
        if (dSpaceID old = dGeomGetSpace(op.geom))
            dSpaceRemove(old, op.geom);
        // Bounds first: a quadtree space files a geometry by the bounds it
        // has when it joins, and one filed by stale ones moves on the next
        // clean, a search of the old block's whole list per move.
        if (!dGeomIsSpace(op.geom)) {
            dReal aabb[6];
            dGeomGetAABB(op.geom, aabb);
        }
        dSpaceAdd(op.space, op.geom);
        break;
    case dcPhysicsOp::SpaceRemove:
        if (dGeomGetSpace(op.geom) == op.space)
            dSpaceRemove(op.space, op.geom);
        break;
    case dcPhysicsOp::GeomPosition:
        dGeomSetPosition(op.geom, op.v[0], op.v[1], op.v[2]);
        break;
    case dcPhysicsOp::GeomQuaternion: {
        dQuaternion q = {op.v[0], op.v[1], op.v[2], op.v[3]};
        if (const dcPhysicsGeom* wrapper = dcPhysicsGeom::FromODE(op.geom))
            wrapper->ForgetRotation();
        dGeomSetQuaternion(op.geom, q);
        break;
    }
    case dcPhysicsOp::GeomBody:
        if (const dcPhysicsGeom* wrapper = dcPhysicsGeom::FromODE(op.geom))
            wrapper->ForgetRotation();
        dGeomSetBody(op.geom, op.body);
        break;
    case dcPhysicsOp::GeomCategory:
        dGeomSetCategoryBits(op.geom, op.bits);
        break;
    case dcPhysicsOp::GeomCollide:
        dGeomSetCollideBits(op.geom, op.bits);
        break;
    case dcPhysicsOp::InnerPosition:
        dGeomSetPosition(Inner(op.geom), op.v[0], op.v[1], op.v[2]);
        Touch(op.geom);
        break;
    case dcPhysicsOp::InnerQuaternion: {
        dQuaternion q = {op.v[0], op.v[1], op.v[2], op.v[3]};
        dGeomSetQuaternion(Inner(op.geom), q);
        Touch(op.geom);
        break;
    }
    case dcPhysicsOp::SphereRadius:
        dGeomSphereSetRadius(Inner(op.geom), op.v[0]);
        Touch(op.geom);
        break;
    case dcPhysicsOp::BoxLengths:
        dGeomBoxSetLengths(Inner(op.geom), op.v[0], op.v[1], op.v[2]);
        Touch(op.geom);
        break;
    case dcPhysicsOp::RaySet:
        dGeomRaySet(Inner(op.geom), op.v[0], op.v[1], op.v[2], op.v[3], op.v[4], op.v[5]);
        Touch(op.geom);
        break;
    case dcPhysicsOp::RayLength:
        dGeomRaySetLength(Inner(op.geom), op.v[0]);
        Touch(op.geom);
        break;
    case dcPhysicsOp::BodyPosition:
        dBodySetPosition(op.body, op.v[0], op.v[1], op.v[2]);
        break;
    case dcPhysicsOp::BodyQuaternion: {
        dQuaternion q = {op.v[0], op.v[1], op.v[2], op.v[3]};
        dBodySetQuaternion(op.body, q);
        break;
    }
    case dcPhysicsOp::BodyDestroy:
        dBodyDestroy(op.body);
        break;
    case dcPhysicsOp::Release:
        op.release(op.data);
        break;
    }
}

void dcPhysicsDeferred::Leave()
{
    if (s_depth > 0 && --s_depth == 0)
        Apply();
}

void dcPhysicsDeferred::Push(const dcPhysicsOp& op)
{
    Queue().push_back(op);
}

void dcPhysicsDeferred::PushGeometry(dcPhysicsWorld* world, dxGeom* geom, uint32_t bits)
{
    std::vector<dcPhysicsOp>& queue = Queue();
    // A destruction joins the geometry's last entry (so that it follows every
    // request that named the geometry); adding and removing join the entry
    // of the same world.
    size_t at = queue.size();
    for (size_t i = queue.size(); i-- > 0;) {
        const dcPhysicsOp& op = queue[i];
        if (op.kind != dcPhysicsOp::Geometry || op.geom != geom)
            continue;
        if ((bits & dcPhysicsOp::kDestroy) || op.world == world) {
            at = i;
            break;
        }
    }
    if (at == queue.size()) {
        dcPhysicsOp op;
        op.kind = dcPhysicsOp::Geometry;
        op.world = world;
        op.geom = geom;
        queue.push_back(op);
    }
    dcPhysicsOp& entry = queue[at];
    entry.bits |= bits;
    if (!entry.world)
        entry.world = world;
    if (bits & dcPhysicsOp::kDestroy) {
        // What was asked of the geometry after its entry would reach it
        // destroyed; none of it matters once it is gone.
        for (size_t i = at + 1; i < queue.size(); ++i) {
            if (queue[i].geom == geom)
                queue[i].kind = dcPhysicsOp::None;
        }
    }
}

void dcPhysicsDeferred::Apply()
{
    if (s_depth > 0)
        return;
    std::vector<dcPhysicsOp>& queue = Queue();
    // By index: nothing applied here queues more (no pass runs), but a
    // reference into the vector is still not worth the risk.
    for (size_t i = 0; i < queue.size(); ++i) {
        dcPhysicsOp op = queue[i];
        ApplyOne(op);
    }
    queue.clear();
}

void dcPhysicsDeferred::ForgetWorld(dcPhysicsWorld* world)
{
    for (dcPhysicsOp& op : Queue()) {
        if (op.world != world)
            continue;
        op.world = nullptr;
        // A geometry still goes when it was to be destroyed.
        op.bits &= dcPhysicsOp::kDestroy;
        if (op.kind != dcPhysicsOp::Geometry || op.bits == 0)
            op.kind = dcPhysicsOp::None;
    }
}

int32_t dcPhysicsDeferred::Pending()
{
    return static_cast<int32_t>(Queue().size());
}
