/*
 * Turns the triangles touched by a probe sphere into a street name. Each contact goes through
 * dcRoadNameOf, which follows the triangle to its static object and that object's name, and the
 * handler copies what it finds.
 */
#include "game/world/dcDropPointRay.h"

#include "engine/physics/dcPhysicsTriMesh.h"
#include "game/world/dcWorldHost.h"
#include "game/world/dcWorld.h"

DC_DEFINE_ENTITY(dcDropPointRay, dcEntity)

dcDropPointRay::dcDropPointRay() : m_sphere(kRadius)
{
    DC_MESSAGE(dcMsgTriangleContact, OnTriangleContact);
    m_sphere.SetFlags(dcPhysicsGeom::kQuiet | dcPhysicsGeom::kHearsAll);
    m_sphere.SetOwner(this);
}

// The result points into the world's object table, so a caller that needs it longer copies it.
const dcString* dcRoadNameOf(const dcTriangleContactMessage* message)
{
    dcWorld* world = dcGetWorld();
    // The triangle number indexes the world's own mesh, so contacts with other geometry are
    // refused first.
    if (!message || !world || message->other != &world->GetCollision())
        return nullptr;
    dcArray<dcPhysicsTriangle>& triangles = world->GetCollision().Triangles();
    if (message->triangle < 0 || message->triangle >= triangles.Count())
        return nullptr;
    // The fourth int of a triangle names its static object; a negative one,
    // like one past the table, names none.
    const int32_t owner = triangles[message->triangle].unused;
    const std::vector<dcWorldObject>& objects = world->StaticObjects();
    if (owner < 0 || owner >= static_cast<int32_t>(objects.size()))
        return nullptr;
    const dcString& name = objects[static_cast<size_t>(owner)].name;
    return name.IsEmpty() ? nullptr : &name;
}

// A contact without a name leaves the earlier one in place.
void dcDropPointRay::OnTriangleContact(dcTriangleContactMessage* message)
{
    if (const dcString* name = dcRoadNameOf(message))
        m_street = *name;
}
