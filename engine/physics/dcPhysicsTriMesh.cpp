#include "engine/physics/dcPhysicsTriMesh.h"

#include "engine/core/dcEntity.h"
#include "engine/core/dcLogger.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsDeferred.h"
#include "engine/physics/dcPhysicsLibrary.h"
#include "engine/physics/dcPhysicsMessages.h"

#include <ode/ode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <future>
#include <system_error>

// What the library reads while the mesh geometry lives: the mesh data object
// and the copies of the lists it was built from.
struct dcPhysicsTriMesh::Built {
    dxTriMeshData* data = nullptr;
    dcVector3* vertices = nullptr;
    dcPhysicsTriangle* triangles = nullptr;
    int32_t vertexCount = 0;
    int32_t triangleCount = 0; // 0 for the empty stand-in

    ~Built()
    {
        if (data)
            dGeomTriMeshDataDestroy(data);
        delete[] vertices;
        delete[] triangles;
    }

    static void Release(void* built) { delete static_cast<Built*>(built); }
};

namespace {

static_assert(sizeof(dcPhysicsTriangle) == 16, "the library reads triangles with a 16-byte stride");
static_assert(sizeof(dcVector3) == 12, "the library reads vertices with a 12-byte stride");

// The library cannot build a mesh without triangles, and collides two
// meshes of one triangle each with a crash: it always gets at least two. The
// missing ones are degenerate (all three corners on vertex 0), so they add no
// vertex and no area; an empty mesh is one vertex at the origin. Indices at
// or past the real count are never shown to the game, and an empty mesh is
// kept out of the narrow phase altogether (its stand-in vertex would still
// touch a plane).
constexpr int32_t kMinLibraryTriangles = 2;

// The copies of the lists the library will read, the fillers added; the
// tree is not made yet.
dcPhysicsTriMesh::Built* CopyLists(const dcVector3* vertices, int32_t vertexCount, const dcPhysicsTriangle* triangles,
                                   int32_t triangleCount)
{
    auto* built = new dcPhysicsTriMesh::Built;
    const bool empty = triangleCount == 0;
    const int32_t libraryTriangles = triangleCount < kMinLibraryTriangles ? kMinLibraryTriangles : triangleCount;
    built->vertexCount = empty ? 1 : vertexCount;
    built->triangleCount = triangleCount;
    built->vertices = new dcVector3[built->vertexCount];
    built->triangles = new dcPhysicsTriangle[libraryTriangles];
    if (empty)
        built->vertices[0] = dcVector3Zero;
    else
        std::memcpy(built->vertices, vertices, sizeof(dcVector3) * vertexCount);
    if (triangleCount > 0)
        std::memcpy(built->triangles, triangles, sizeof(dcPhysicsTriangle) * triangleCount);
    for (int32_t t = triangleCount; t < libraryTriangles; ++t)
        built->triangles[t] = {{0, 0, 0}, 0};
    return built;
}

// The library's tree over the copies. Touches nothing but the copies and a
// new data object, so it may run on any thread.
void MakeTree(dcPhysicsTriMesh::Built* built)
{
    const int32_t libraryTriangles =
        built->triangleCount < kMinLibraryTriangles ? kMinLibraryTriangles : built->triangleCount;
    built->data = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSingle(built->data, built->vertices, sizeof(dcVector3), built->vertexCount,
                                built->triangles, libraryTriangles * 3, sizeof(dcPhysicsTriangle));
}

dcPhysicsTriMesh::Built* MakeBuilt(const dcVector3* vertices, int32_t vertexCount, const dcPhysicsTriangle* triangles,
                                   int32_t triangleCount)
{
    dcPhysicsTriMesh::Built* built = CopyLists(vertices, vertexCount, triangles, triangleCount);
    MakeTree(built);
    return built;
}

// A triangle the game knows: not one of the degenerate fillers.
bool RealTriangle(dcPhysicsGeom* mesh, int triangle)
{
    return triangle >= 0 && triangle < static_cast<dcPhysicsTriMesh*>(mesh)->GetBuiltTriangleCount();
}

// The library asks the filter of every candidate triangle of one narrow-phase
// call, and mostly neither side hears of triangles: the filter then passes
// each real one. That answer is kept for the pair while nothing can change
// it: no game code runs between the questions of one call unless a side is
// asked (the callbacks forget it before and after each such call), and it
// is never kept past the call (a new call has a new number). Per thread, as
// a pass is.
struct KeptPair {
    uint32_t call = 0; // 0: nothing kept
    dxGeom* mesh = nullptr;
    dxGeom* other = nullptr;
    int32_t realTriangles = 0;
};
thread_local KeptPair g_kept;
thread_local uint32_t g_narrowCall = 0; // 0 outside a narrow-phase call
thread_local uint32_t g_narrowCalls = 0;

void ForgetKept()
{
    g_kept.call = 0;
}

// Whether the geometry's side hears of triangles at all: a handler that
// takes them, or (without a handler) an owner that handles the message.
bool WantsTriangles(dcPhysicsGeom* geometry)
{
    if (dcCollisionHandler* handler = geometry->GetCollisionHandler())
        return (handler->GetFlags() & dcCollisionHandler::kTriangle) != 0;
    dcEntity* owner = geometry->GetOwner();
    return owner && owner->HandlesMessage(dcMsgTriangleContact);
}

// One side of the triangle filter: true keeps the triangle.
bool AsksTriangle(dcPhysicsGeom* geometry, dcPhysicsGeom* other, int32_t triangle)
{
    if (dcCollisionHandler* handler = geometry->GetCollisionHandler()) {
        if (handler->GetFlags() & dcCollisionHandler::kTriangle) {
            ForgetKept();
            const bool rejected = handler->OnTriangle(geometry, other, triangle);
            ForgetKept();
            return !rejected;
        }
        return true;
    }
    dcEntity* owner = geometry->GetOwner();
    if (!owner)
        return true;
    dcTriangleContactMessage message = {geometry, other, triangle, 1};
    ForgetKept();
    owner->HandleMessage(dcMsgTriangleContact, &message, sizeof(message), 0);
    ForgetKept();
    return message.accept != 0;
}

struct Point3 {
    double x, y, z;
};

Point3 operator-(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 operator+(const Point3& a, const Point3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 operator*(const Point3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 Cross(const Point3& a, const Point3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The point of triangle abc nearest to p, by the region p projects into;
// false when the triangle is too thin to tell.
bool NearestOnTriangle(const Point3& p, const Point3& a, const Point3& b, const Point3& c, Point3& nearest)
{
    const Point3 ab = b - a;
    const Point3 ac = c - a;
    const Point3 ap = p - a;
    const double d1 = Dot(ab, ap);
    const double d2 = Dot(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) {
        nearest = a;
        return true;
    }
    const Point3 bp = p - b;
    const double d3 = Dot(ab, bp);
    const double d4 = Dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) {
        nearest = b;
        return true;
    }
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
        nearest = a + ab * (d1 / (d1 - d3));
        return true;
    }
    const Point3 cp = p - c;
    const double d5 = Dot(ab, cp);
    const double d6 = Dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) {
        nearest = c;
        return true;
    }
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
        nearest = a + ac * (d2 / (d2 - d6));
        return true;
    }
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0) {
        nearest = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        return true;
    }
    const double sum = va + vb + vc;
    if (!(std::fabs(sum) > 0.0))
        return false;
    nearest = a + ab * (vb / sum) + ac * (vc / sum);
    return true;
}

// Whether the triangle and the box of centre and half extents share a point:
// no separating axis among the box's three, the triangle's normal and the
// nine crossings of their edges.
bool TriangleMeetsBox(const Point3 corner[3], const Point3& centre, const Point3& half)
{
    const Point3 v[3] = {corner[0] - centre, corner[1] - centre, corner[2] - centre};
    const Point3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    const Point3 boxAxes[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    Point3 axes[13];
    int count = 0;
    for (const Point3& axis : boxAxes)
        axes[count++] = axis;
    axes[count++] = Cross(edges[0], edges[1]);
    for (const Point3& axis : boxAxes)
        for (const Point3& edge : edges)
            axes[count++] = Cross(axis, edge);
    for (const Point3& axis : axes) {
        const double p0 = Dot(v[0], axis);
        const double p1 = Dot(v[1], axis);
        const double p2 = Dot(v[2], axis);
        const double reach = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
        if (std::fmin(p0, std::fmin(p1, p2)) > reach || std::fmax(p0, std::fmax(p1, p2)) < -reach)
            return false;
    }
    return true;
}

// Whether the other geometry can touch the mesh's triangle. The library
// offers a sphere triangles well out of its reach (it asks before its own
// exact test), so an owner told of every candidate would take a far triangle
// for one touched: a sphere must reach the triangle, any other shape's
// bounding box must meet it. The margin keeps a triangle that just grazes.
bool MayTouch(dxGeom* meshGeom, dxGeom* otherGeom, int triangle)
{
    dVector3 v[3];
    dGeomTriMeshGetTriangle(meshGeom, triangle, &v[0], &v[1], &v[2]);
    Point3 corner[3];
    for (int k = 0; k < 3; ++k)
        corner[k] = {v[k][0], v[k][1], v[k][2]};
    if (dGeomGetClass(otherGeom) == dSphereClass) {
        const dReal* at = dGeomGetPosition(otherGeom);
        const Point3 centre = {at[0], at[1], at[2]};
        const double reach = dGeomSphereGetRadius(otherGeom) * (1.0 + 1e-6) + 1e-3;
        Point3 nearest;
        if (!NearestOnTriangle(centre, corner[0], corner[1], corner[2], nearest))
            return true;
        const Point3 d = nearest - centre;
        return Dot(d, d) <= reach * reach;
    }
    dReal box[6];
    dGeomGetAABB(otherGeom, box);
    for (dReal bound : box) {
        // A plane or a heightfield reaches without end.
        if (!std::isfinite(bound))
            return true;
    }
    const Point3 centre = {(box[0] + box[1]) * 0.5, (box[2] + box[3]) * 0.5, (box[4] + box[5]) * 0.5};
    Point3 half = {(box[1] - box[0]) * 0.5, (box[3] - box[2]) * 0.5, (box[5] - box[4]) * 0.5};
    half = half * (1.0 + 1e-6) + Point3{1e-3, 1e-3, 1e-3};
    return TriangleMeetsBox(corner, centre, half);
}

int TriangleFilter(dxGeom* meshGeom, dxGeom* otherGeom, int triangle)
{
    if (g_kept.call != 0 && g_kept.call == g_narrowCall && g_kept.mesh == meshGeom && g_kept.other == otherGeom)
        return triangle >= 0 && triangle < g_kept.realTriangles ? 1 : 0;
    dcPhysicsGeom* mesh = dcPhysicsGeom::FromODE(meshGeom);
    dcPhysicsGeom* other = dcPhysicsGeom::FromODE(otherGeom);
    // A wrapper deleted during the pass is not asked again.
    if (!mesh || !other || !RealTriangle(mesh, triangle))
        return 0;
    // Nobody to ask: the library's own test decides, as it would without
    // a filter, and the reach test below is not needed.
    if (!WantsTriangles(mesh) && !WantsTriangles(other)) {
        if (g_narrowCall != 0)
            g_kept = {g_narrowCall, meshGeom, otherGeom, static_cast<dcPhysicsTriMesh*>(mesh)->GetBuiltTriangleCount()};
        return 1;
    }
    // No owner hears of a triangle its geometry stays clear of.
    if (!MayTouch(meshGeom, otherGeom, triangle))
        return 0;
    const uint32_t epoch = dcPhysicsDeferred::Deletions();
    if (!AsksTriangle(mesh, other, triangle))
        return 0;
    if (dcPhysicsDeferred::Deletions() != epoch
        && (dcPhysicsGeom::FromODE(meshGeom) != mesh || dcPhysicsGeom::FromODE(otherGeom) != other))
        return 0;
    return AsksTriangle(other, mesh, triangle) ? 1 : 0;
}

void TriangleArray(dxGeom* meshGeom, dxGeom* otherGeom, const int* triangles, int count)
{
    dcPhysicsGeom* mesh = dcPhysicsGeom::FromODE(meshGeom);
    dcPhysicsGeom* other = dcPhysicsGeom::FromODE(otherGeom);
    if (!mesh || !other || count <= 0)
        return;
    dcCollisionHandler* handler = other->GetCollisionHandler();
    if (!handler || !(handler->GetFlags() & dcCollisionHandler::kTriangleArray))
        return;
    const int32_t real = static_cast<dcPhysicsTriMesh*>(mesh)->GetBuiltTriangleCount();
    ForgetKept();
    if (real >= kMinLibraryTriangles) {
        handler->OnTriangleArray(mesh, other, triangles, count);
        ForgetKept();
        return;
    }
    // A padded mesh: at most its one real triangle is listed.
    int32_t kept[kMinLibraryTriangles];
    int32_t keptCount = 0;
    for (int i = 0; i < count && keptCount < kMinLibraryTriangles; ++i) {
        if (triangles[i] >= 0 && triangles[i] < real)
            kept[keptCount++] = triangles[i];
    }
    if (keptCount > 0)
        handler->OnTriangleArray(mesh, other, kept, keptCount);
    ForgetKept();
}

int RayFilter(dxGeom* meshGeom, dxGeom* rayGeom, int triangle, dReal u, dReal v)
{
    dcPhysicsGeom* mesh = dcPhysicsGeom::FromODE(meshGeom);
    dcPhysicsGeom* ray = dcPhysicsGeom::FromODE(rayGeom);
    if (!mesh || !ray || !RealTriangle(mesh, triangle))
        return 0;
    dcCollisionHandler* handler = mesh->GetCollisionHandler();
    if (!handler || !(handler->GetFlags() & dcCollisionHandler::kTriangle))
        return 1;
    ForgetKept();
    const bool rejected = handler->OnRayTriangle(mesh, ray, triangle, static_cast<float>(u), static_cast<float>(v));
    ForgetKept();
    return rejected ? 0 : 1;
}

bool FiniteVertex(const dcVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

dcPhysicsTriMesh::dcPhysicsTriMesh()
{
    m_built = MakeBuilt(nullptr, 0, nullptr, 0);
    Adopt(dCreateTriMesh(nullptr, m_built->data, TriangleFilter, TriangleArray, RayFilter), false, true);
}

// A tree being made on a worker thread.
struct dcPhysicsTriMesh::Pending {
    Built* built = nullptr;
    std::future<void> done;
};

dcPhysicsTriMesh::~dcPhysicsTriMesh()
{
    DropPending();
    // The library geometry reads the built data until it is destroyed.
    if (Dispose()) {
        dcPhysicsOp op;
        op.kind = dcPhysicsOp::Release;
        op.release = Built::Release;
        op.data = m_built;
        dcPhysicsDeferred::Push(op);
    } else {
        delete m_built;
    }
    m_built = nullptr;
}

bool dcPhysicsTriMesh::CheckLists() const
{
    const int32_t vertexCount = m_vertices.Count();
    const int32_t triangleCount = m_triangles.Count();
    // The library takes the index count as an int.
    if (triangleCount > INT32_MAX / 3) {
        dcLogger::Error(dcGetLogger(), "dcPhysicsTriMesh: Too many triangles (%d)", triangleCount);
        return false;
    }
    for (int32_t i = 0; i < vertexCount; ++i) {
        if (!FiniteVertex(m_vertices[i])) {
            dcLogger::Error(dcGetLogger(), "dcPhysicsTriMesh: Vertex %d is not finite", i);
            return false;
        }
    }
    for (int32_t t = 0; t < triangleCount; ++t) {
        const dcPhysicsTriangle& tri = m_triangles[t];
        for (int32_t k = 0; k < 3; ++k) {
            if (tri.v[k] < 0 || tri.v[k] >= vertexCount) {
                dcLogger::Error(dcGetLogger(), "dcPhysicsTriMesh: Triangle %d uses vertex %d of %d", t, tri.v[k],
                                vertexCount);
                return false;
            }
        }
    }
    return true;
}

bool dcPhysicsTriMesh::Build()
{
    if (dcPhysicsDeferred::Locked()) {
        dcLogger::Error(dcGetLogger(), "dcPhysicsTriMesh: Cannot build a mesh during a collision pass");
        return false;
    }
    DropPending();
    if (!CheckLists())
        return false;
    PutInPlace(MakeBuilt(m_vertices.Data(), m_vertices.Count(), m_triangles.Data(), m_triangles.Count()));
    return true;
}

bool dcPhysicsTriMesh::StartBuild()
{
    DropPending();
    if (!CheckLists())
        return false;
    auto* pending = new Pending;
    pending->built = CopyLists(m_vertices.Data(), m_vertices.Count(), m_triangles.Data(), m_triangles.Count());
    try {
        pending->done = std::async(std::launch::async, [built = pending->built] {
            // The library keeps per-thread data for its collision calls; the
            // worker makes only a tree, but holds the data as any physics
            // thread does.
            dcPhysicsStartLibrary();
            MakeTree(built);
            dCleanupODEAllDataForThread();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the tree is made here, as Build makes it.
        MakeTree(pending->built);
        std::promise<void> made;
        made.set_value();
        pending->done = made.get_future();
    }
    m_pending = pending;
    return true;
}

bool dcPhysicsTriMesh::FinishBuild(bool wait)
{
    if (!m_pending)
        return true;
    if (!wait && m_pending->done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    // The tree changes only between collision passes.
    if (dcPhysicsDeferred::Locked())
        return false;
    m_pending->done.wait();
    Built* built = m_pending->built;
    delete m_pending;
    m_pending = nullptr;
    PutInPlace(built);
    return true;
}

void dcPhysicsTriMesh::WaitForWorker() const
{
    if (m_pending)
        m_pending->done.wait();
}

bool dcPhysicsTriMesh::WaitForWorker(int32_t milliseconds) const
{
    return !m_pending ||
           m_pending->done.wait_for(std::chrono::milliseconds(std::max(milliseconds, 0))) == std::future_status::ready;
}

void dcPhysicsTriMesh::DropPending()
{
    if (!m_pending)
        return;
    m_pending->done.wait();
    delete m_pending->built;
    delete m_pending;
    m_pending = nullptr;
}

void dcPhysicsTriMesh::PutInPlace(Built* built)
{
    // The library marks the mesh's bounds stale without telling its space,
    // which would then collide it with bounds never computed: a mesh in a
    // space leaves it for the change and comes back with the new ones.
    dxGeom* geom = GetODEGeom();
    dSpaceID space = dGeomGetSpace(geom);
    if (space)
        dSpaceRemove(space, geom);
    dGeomTriMeshSetData(geom, built->data);
    if (space)
        dSpaceAdd(space, geom);
    delete m_built;
    m_built = built;
}

bool dcPhysicsTriMesh::GetTriangle(int32_t index, dcVector3 corners[3]) const
{
    if (index < 0 || index >= GetBuiltTriangleCount())
        return false;
    dVector3 v[3];
    dGeomTriMeshGetTriangle(GetODEGeom(), index, &v[0], &v[1], &v[2]);
    for (int k = 0; k < 3; ++k)
        corners[k] = {static_cast<float>(v[k][0]), static_cast<float>(v[k][1]), static_cast<float>(v[k][2])};
    return true;
}

int32_t dcPhysicsTriMesh::GetBuiltTriangleCount() const
{
    return m_built ? m_built->triangleCount : 0;
}

void dcPhysicsTriMesh::BeginNarrowCall()
{
    if (++g_narrowCalls == 0)
        ++g_narrowCalls;
    g_narrowCall = g_narrowCalls;
}

void dcPhysicsTriMesh::EndNarrowCall()
{
    g_narrowCall = 0;
}

bool dcPhysicsTriMesh::TouchesNothing(const dcPhysicsGeom* geom)
{
    if (!geom || !geom->GetODEGeom() || dGeomGetClass(geom->GetODEGeom()) != dTriMeshClass)
        return false;
    return static_cast<const dcPhysicsTriMesh*>(geom)->GetBuiltTriangleCount() == 0;
}
