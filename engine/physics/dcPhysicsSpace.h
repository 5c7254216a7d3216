// A collision space: a geometry that holds other geometries. Pairs with a
// space go on to the narrow phase, which collides its members. The world's
// main space is a quadtree; game objects group their parts in simple ones.
#pragma once

#include "engine/physics/dcPhysicsGeom.h"

class dcPhysicsSpace : public dcPhysicsGeom {
public:
    // A simple space.
    dcPhysicsSpace();
    // A quadtree space (centre, extents and depth go to the library; depths
    // outside 1..10 are clamped, as deeper trees cost 4^depth blocks).
    dcPhysicsSpace(const dcVector3& centre, const dcVector3& extents, int32_t depth);
    // Members are taken out, not destroyed: their wrappers own them.
    ~dcPhysicsSpace() override;

    // Inserts the geometry (leaving any other space) or takes it out;
    // deferred while a pass runs.
    virtual void Add(dcPhysicsGeom* geom);
    virtual void Remove(dcPhysicsGeom* geom);
    // Brings the space's internal structures up to date.
    void Clean();
    int32_t GetCount() const;
    bool Contains(const dcPhysicsGeom* geom) const;
    // The centre and extents a quadtree space was made with (after any
    // correction); false for a simple space.
    bool GetQuadTreeBox(dcVector3& centre, dcVector3& extents) const;

    dxSpace* GetODESpace() const;

private:
    bool m_quadTree = false;
    dcVector3 m_centre = {0.0f, 0.0f, 0.0f};
    dcVector3 m_extents = {0.0f, 0.0f, 0.0f};
};
