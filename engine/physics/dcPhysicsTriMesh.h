// A triangle mesh geometry over its own vertex and triangle lists (the
// world's collision mesh, props). Fill the lists, then Build hands a checked
// copy to the library.
#pragma once

#include "engine/core/dcArray.h"
#include "engine/physics/dcPhysicsGeom.h"

// Three vertex indices and one int32 the mesh ignores (16 bytes).
struct dcPhysicsTriangle {
    int32_t v[3];
    int32_t unused;
};

class dcPhysicsTriMesh : public dcPhysicsGeom {
public:
    // Empty: collides with nothing until built.
    dcPhysicsTriMesh();
    ~dcPhysicsTriMesh() override;

    dcArray<dcVector3>& Vertices() { return m_vertices; }
    dcArray<dcPhysicsTriangle>& Triangles() { return m_triangles; }

    // Hands the lists to the library as one mesh. Lists with an index out of
    // range or a non-finite vertex are refused with a log line and the mesh
    // stays as it was; so is a build while a collision pass runs. Later
    // changes to the lists need another Build.
    bool Build();
    // The built triangle's corners in world space; false for an index out of
    // range.
    bool GetTriangle(int32_t index, dcVector3 corners[3]) const;
    // Triangles the library collides with.
    int32_t GetBuiltTriangleCount() const;
    // A mesh geometry with no built triangle: the collision calls skip it.
    static bool TouchesNothing(const dcPhysicsGeom* geom);

    // What the library reads while the geometry lives (internal).
    struct Built;

private:
    dcArray<dcVector3> m_vertices;
    dcArray<dcPhysicsTriangle> m_triangles;
    Built* m_built = nullptr;
};
