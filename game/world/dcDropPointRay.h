// The probe that finds the street under a drop point: a sphere of radius 100
// collided with the city mesh once; every touched triangle that belongs to a
// named static object (a ROAD_ object) gives its street name, the last one
// reported winning.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsShapes.h"

// The road name of the static object a touched triangle of the world's
// collision mesh belongs to; null when the triangle is not the world's, it
// belongs to no static object, or that object has no road name.
const dcString* dcRoadNameOf(const dcTriangleContactMessage* message);

class dcDropPointRay : public dcEntity {
    DC_DECLARE_ENTITY(dcDropPointRay);

public:
    static constexpr float kRadius = 100.0f;

    // A sphere of radius 100, quiet and hearing all, owned by the probe.
    dcDropPointRay();

    // "dcTriangleContact": the triangle's static object names the street.
    void OnTriangleContact(dcTriangleContactMessage* message);

    dcPhysicsSphere& GetSphere() { return m_sphere; }
    const dcString& GetStreetName() const { return m_street; }

private:
    dcPhysicsSphere m_sphere;
    dcString m_street;
};
