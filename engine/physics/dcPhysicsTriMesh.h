// A triangle mesh geometry over its own vertex and triangle lists (the
// world's collision mesh, props). Fill the lists, then Build hands a checked
// copy to the library. A large mesh can have its tree built on a worker
// thread instead (StartBuild, then FinishBuild once a frame), so that a load
// screen keeps drawing while it is made.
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
    // Build in two halves: the lists are checked and copied now (refused as
    // by Build), the library's tree of the copy is made on a worker thread.
    // The mesh collides as it did until FinishBuild puts the new tree in
    // place. A second start, a Build or the mesh's end drops a pending one.
    bool StartBuild();
    // Puts a finished worker build in place; true when no build is pending
    // any more. Without `wait` it never blocks (false: still building, or a
    // collision pass is running); with it, it waits for the worker.
    bool FinishBuild(bool wait = false);
    bool IsBuilding() const { return m_pending != nullptr; }
    // Blocks until a pending worker build has made its tree (FinishBuild
    // then puts it in place at once).
    void WaitForWorker() const;
    // Waits at most `milliseconds`, asleep; true when no worker build is
    // pending or its tree is made.
    bool WaitForWorker(int32_t milliseconds) const;
    // The built triangle's corners in world space; false for an index out of
    // range.
    bool GetTriangle(int32_t index, dcVector3 corners[3]) const;
    // Triangles the library collides with.
    int32_t GetBuiltTriangleCount() const;
    // A mesh geometry with no built triangle: the collision calls skip it.
    static bool TouchesNothing(const dcPhysicsGeom* geom);
    // Bracket one narrow-phase call of the collision pass: inside it, the
    // triangle filter keeps its answer for a pair whose sides hear of no
    // triangle, until game code runs. Calls elsewhere keep nothing.
    static void BeginNarrowCall();
    static void EndNarrowCall();

    // What the library reads while the geometry lives (internal).
    struct Built;

private:
    struct Pending;
    bool CheckLists() const;
    void PutInPlace(Built* built);
    // Waits for a pending worker build and drops it.
    void DropPending();

    dcArray<dcVector3> m_vertices;
    dcArray<dcPhysicsTriangle> m_triangles;
    Built* m_built = nullptr;
    Pending* m_pending = nullptr;
};
