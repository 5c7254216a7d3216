#include "engine/physics/dcCollisionHandler.h"

// The defaults are the answers of a handler that set a bit without
// overriding its question: reject triangles, drop pairs, accept the rest.

bool dcCollisionHandler::OnTriangle(dcPhysicsGeom*, dcPhysicsGeom*, int32_t)
{
    return true;
}

bool dcCollisionHandler::Cull(dcPhysicsGeom*, dcPhysicsGeom*)
{
    return true;
}

bool dcCollisionHandler::OnGeometryCollision(dcPhysicsGeom*, dcPhysicsGeom*)
{
    return false;
}

bool dcCollisionHandler::OnRayTriangle(dcPhysicsGeom*, dcPhysicsGeom*, int32_t, float, float)
{
    return false;
}

void dcCollisionHandler::OnTriangleArray(dcPhysicsGeom*, dcPhysicsGeom*, const int32_t*, int32_t)
{
}

bool dcCollisionHandler::OnContact(dcPhysicsGeom*, dcPhysicsGeom*, dcVector3&, dcVector3&, float&)
{
    return true;
}

dcPhysicsJointForce* dcCollisionHandler::GetForceListener(dcPhysicsGeom*, dcPhysicsGeom*)
{
    return nullptr;
}

int32_t dcCollisionHandler::GetContactType(dcPhysicsGeom*, dcPhysicsGeom*)
{
    return 0;
}
