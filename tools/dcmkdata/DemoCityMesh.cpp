/*
 * Turns calls for walls, floors, boxes and props into the arrays of a world file. Drawn geometry
 * given between Begin and End, or BeginLocal and EndLocal, passes through Emit into one open batch
 * per material, and Flush copies the batches out as one mesh. Collision geometry and props bypass
 * the batches and go straight into the file, the collision triangles carrying the index that Begin
 * returned as their owner. Only one object can be open at a time, and a prop's mesh must be
 * finished before Prop can copy its box.
 */
#include "tools/dcmkdata/DemoCityMesh.h"

#include <algorithm>
#include <cmath>

namespace democity {

// A vector of zero length has no direction, so it becomes straight up instead of dividing by zero.
Vec3 Normalised(const Vec3& v)
{
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return l > 0.0f ? v * (1.0f / l) : Vec3{0.0f, 1.0f, 0.0f};
}

// The order of the arguments sets the sign: north (0, 0, 1) crossed with east (1, 0, 0) gives up
// (0, 1, 0). Emit's winding test depends on this.
Vec3 CrossV(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

namespace {

float DotV(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

// The index is a place in the file's material list, remembered by texture so that repeated
// requests share one batch and one part. Materials put into the file by other means are not found
// here.
int32_t CityWriter::Material(const std::string& texture)
{
    const auto it = m_materials.find(texture);
    if (it != m_materials.end())
        return it->second;
    fixtures::DcmMaterial m;
    m.shader = "City.DCS";
    m.params.push_back({"Tex0", 1, texture, ""});
    m_file.materials.push_back(m);
    const int32_t index = static_cast<int32_t>(m_file.materials.size()) - 1;
    m_materials[texture] = index;
    return index;
}

// The index is a promise: with five statics in the file it returns 5, and End later fills that
// place. Adding a static in between would give the collision triangles the wrong owner. Geometry
// still open from an unfinished object is dropped.
int32_t CityWriter::Begin(const std::string& name)
{
    m_open.clear();
    m_name = name;
    m_local = false;
    return static_cast<int32_t>(m_file.statics.size());
}

// The mesh is flushed first because the object needs its index. The object and its bounds are
// appended together, so the two lists run in step if the file had no statics when the writer was
// made.
int32_t CityWriter::End()
{
    std::array<float, 6> bounds{};
    const int32_t mesh = Flush(true, &bounds);
    fixtures::DcwObject o;
    o.name = m_name;
    o.mesh = mesh;
    m_file.statics.push_back(o);
    m_staticBounds.push_back(bounds);
    return static_cast<int32_t>(m_file.statics.size()) - 1;
}

// This empties the same batches that Begin uses, so calling it between Begin and End would lose
// the static object's geometry so far.
void CityWriter::BeginLocal()
{
    m_open.clear();
    m_local = true;
}

// No object is added to the file here; the mesh index returned is what Prop takes, as often as the
// mesh is needed.
int32_t CityWriter::EndLocal()
{
    return Flush(false, nullptr);
}

int32_t CityWriter::Flush(bool preTransformed, std::array<float, 6>* bounds)
{
    fixtures::DcwMesh mesh;
    mesh.preTransformed = preTransformed ? 1 : 0;
    float lo[3] = {1e9f, 1e9f, 1e9f};
    float hi[3] = {-1e9f, -1e9f, -1e9f};
    // The map is ordered by material index, so the parts always come out in that order, whatever
    // the order of the drawing calls.
    for (const auto& [material, batch] : m_open) {
        if (batch.indices.empty())
            continue;
        fixtures::DcwPart part;
        part.material = material;
        // Both starts are read before anything is appended, and the batch's own indices are then
        // shifted by the first. If the file holds 100 vertices, a quad's 0, 1, 2, 0, 2, 3 become
        // 100, 101, 102, 100, 102, 103.
        part.firstVertex = static_cast<int32_t>(m_file.sourceVertices.size());
        part.vertexCount = static_cast<int32_t>(batch.vertices.size());
        part.firstIndex = static_cast<int32_t>(m_file.sourceIndices.size());
        part.indexCount = static_cast<int32_t>(batch.indices.size());
        for (const fixtures::DcwVertex& v : batch.vertices) {
            m_file.sourceVertices.push_back(v);
            for (int32_t k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], v.position[static_cast<size_t>(k)]);
                hi[k] = std::max(hi[k], v.position[static_cast<size_t>(k)]);
            }
        }
        for (int32_t i : batch.indices)
            m_file.sourceIndices.push_back(part.firstVertex + i);
        mesh.parts.push_back(part);
    }
    // With nothing drawn, the limits still hold their starting values of plus and minus 1e9;
    // zeroing them gives an empty mesh a box at the origin.
    if (mesh.parts.empty()) {
        for (int32_t k = 0; k < 3; ++k)
            lo[k] = hi[k] = 0.0f;
    }
    mesh.centre = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f};
    // A flat mesh such as a road has no height, so each half extent is kept to at least 0.5. The
    // bounds handed back below stay unpadded.
    mesh.halfExtents = {std::max(0.5f, (hi[0] - lo[0]) * 0.5f), std::max(0.5f, (hi[1] - lo[1]) * 0.5f),
                        std::max(0.5f, (hi[2] - lo[2]) * 0.5f)};
    if (bounds)
        *bounds = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
    m_file.meshes.push_back(mesh);
    m_open.clear();
    return static_cast<int32_t>(m_file.meshes.size()) - 1;
}

// Adds one flat shape to the material's batch. `uv` needs an entry for each point, and `triangles`
// holds threes of indices into `p`. Vertices are not shared between shapes, so each keeps its own
// normal and texture position.
void CityWriter::Emit(int32_t material, const std::vector<Vec3>& p, const std::vector<UV>& uv, const Vec3& normal,
                      const std::vector<int32_t>& triangles)
{
    Batch& batch = m_open[material];
    // Indices count from the start of the batch: a second quad has base 4 and is stored as 4, 5, 6
    // and 4, 6, 7 before any swap.
    const int32_t base = static_cast<int32_t>(batch.vertices.size());
    const Vec3 n = Normalised(normal);
    for (size_t i = 0; i < p.size(); ++i) {
        fixtures::DcwVertex v;
        v.position = p[i];
        v.normal = n;
        v.u = uv[i][0];
        v.v = uv[i][1];
        batch.vertices.push_back(v);
    }
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        // Callers need not care about winding. For an upward floor through (0, 0), (10, 0) and
        // (10, 10) in x and z, the cross product is (0, -100, 0), against the normal, so the last
        // two corners change places.
        int32_t a = triangles[t];
        int32_t b = triangles[t + 1];
        int32_t c = triangles[t + 2];
        // A front face turns clockwise seen from outside, its cross product
        // along the outward normal (the engine's left-handed frame).
        if (DotV(CrossV(p[static_cast<size_t>(b)] - p[static_cast<size_t>(a)],
                        p[static_cast<size_t>(c)] - p[static_cast<size_t>(a)]),
                 n) < 0.0f)
            std::swap(b, c);
        batch.indices.push_back(base + a);
        batch.indices.push_back(base + b);
        batch.indices.push_back(base + c);
    }
}

// The corners must follow one another round the edge, since the quad is split along the line from
// the first to the third.
void CityWriter::Quad(int32_t material, const std::array<Vec3, 4>& p, const std::array<UV, 4>& uv, const Vec3& normal)
{
    Emit(material, {p[0], p[1], p[2], p[3]}, {uv[0], uv[1], uv[2], uv[3]}, normal, {0, 1, 2, 0, 2, 3});
}

void CityWriter::Tri(int32_t material, const std::array<Vec3, 3>& p, const std::array<UV, 3>& uv, const Vec3& normal)
{
    Emit(material, {p[0], p[1], p[2]}, {uv[0], uv[1], uv[2]}, normal, {0, 1, 2});
}

void CityWriter::Wall(int32_t material, const Vec3& a, const Vec3& b, float y0, float y1, float uSize, float vSize,
                      float u0, float v0)
{
    // Only x and z of the two ends count; the heights come from y0 and y1. Walking east, dx is
    // positive and dz 0, so the normal points to -z, south.
    const float dx = b[0] - a[0];
    const float dz = b[2] - a[2];
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length < 1e-3f || y1 <= y0)
        return;
    // Walking from a to b the outside is on the right.
    const Vec3 normal = {dz / length, 0.0f, -dx / length};
    // A 120-unit kerb with uSize 40 runs three repeats along; 1.5 high with vSize 4, it shows
    // 0.375 of the picture, measured down from the top.
    const float u1 = u0 + length / uSize;
    const float vTop = v0;
    const float vBottom = v0 + (y1 - y0) / vSize;
    Quad(material, {Vec3{a[0], y0, a[2]}, Vec3{a[0], y1, a[2]}, Vec3{b[0], y1, b[2]}, Vec3{b[0], y0, b[2]}},
         {UV{u0, vBottom}, UV{u0, vTop}, UV{u1, vTop}, UV{u1, vBottom}}, normal);
}

void CityWriter::Floor(int32_t material, const std::vector<std::array<float, 2>>& xz, float y, float size, bool up,
                       float u0, float v0)
{
    if (xz.size() < 3)
        return;
    std::vector<Vec3> p;
    std::vector<UV> uv;
    for (const auto& c : xz) {
        p.push_back({c[0], y, c[1]});
        // Texture positions come from world coordinates, so neighbouring floors of the same size
        // and shift join without a seam. v falls as z grows, which puts the picture's top to the
        // north.
        uv.push_back({u0 + c[0] / size, v0 - c[1] / size});
    }
    std::vector<int32_t> triangles;
    // A fan from the first corner, which is why the polygon must be convex.
    for (int32_t k = 1; k + 1 < static_cast<int32_t>(xz.size()); ++k) {
        triangles.push_back(0);
        triangles.push_back(k);
        triangles.push_back(k + 1);
    }
    Emit(material, p, uv, {0.0f, up ? 1.0f : -1.0f, 0.0f}, triangles);
}

void CityWriter::Box(int32_t material, const Vec3& lo, const Vec3& hi, float uSize, float vSize, int32_t topMaterial,
                     float topSize)
{
    // The heights here are unused, as Wall takes its own. `lo` must be the smaller corner in x and
    // z, or the walls would face inwards. No underside is drawn.
    const Vec3 c[4] = {{lo[0], 0, lo[2]}, {hi[0], 0, lo[2]}, {hi[0], 0, hi[2]}, {lo[0], 0, hi[2]}};
    // Counter-clockwise seen from above: the outside lies to the right.
    for (int32_t k = 0; k < 4; ++k)
        Wall(material, c[k], c[(k + 1) % 4], lo[1], hi[1], uSize, vSize);
    const int32_t top = topMaterial >= 0 ? topMaterial : material;
    Floor(top, {{lo[0], lo[2]}, {hi[0], lo[2]}, {hi[0], hi[2]}, {lo[0], hi[2]}}, hi[1], topSize > 0.0f ? topSize : uSize);
}

// Nothing corrects the winding here, unlike in Emit, so the caller must give the corners clockwise
// as seen from the side that is to be solid.
void CityWriter::Solid(const Vec3& a, const Vec3& b, const Vec3& c, int32_t owner)
{
    const int32_t first = static_cast<int32_t>(m_file.collisionVertices.size());
    m_file.collisionVertices.push_back(a);
    m_file.collisionVertices.push_back(b);
    m_file.collisionVertices.push_back(c);
    m_file.triangles.push_back({first, first + 1, first + 2, owner});
}

void CityWriter::SolidQuad(const std::array<Vec3, 4>& p, int32_t owner)
{
    const int32_t first = static_cast<int32_t>(m_file.collisionVertices.size());
    for (const Vec3& v : p)
        m_file.collisionVertices.push_back(v);
    m_file.triangles.push_back({first, first + 1, first + 2, owner});
    m_file.triangles.push_back({first, first + 2, first + 3, owner});
}

void CityWriter::SolidFloor(const std::vector<std::array<float, 2>>& xz, float y, int32_t owner)
{
    if (xz.size() < 3)
        return;
    const int32_t first = static_cast<int32_t>(m_file.collisionVertices.size());
    for (const auto& c : xz)
        m_file.collisionVertices.push_back({c[0], y, c[1]});
    // Facing up: clockwise seen from above (x east, z north).
    float area = 0.0f;
    // Twice the signed area, positive when the corners run counter-clockwise from above. The
    // square (0, 0), (10, 0), (10, 10), (0, 10) gives 200, so the last two indices of each
    // triangle are exchanged to face it up.
    for (size_t k = 0; k < xz.size(); ++k)
        area += xz[k][0] * xz[(k + 1) % xz.size()][1] - xz[k][1] * xz[(k + 1) % xz.size()][0];
    for (int32_t k = 1; k + 1 < static_cast<int32_t>(xz.size()); ++k) {
        if (area > 0.0f)
            m_file.triangles.push_back({first, first + k + 1, first + k, owner});
        else
            m_file.triangles.push_back({first, first + k, first + k + 1, owner});
    }
}

// This corner order makes the wall face right of the walk from a to b, as Wall does. Reordering
// the corners would turn it round, because SolidQuad keeps them as given.
void CityWriter::SolidWall(const Vec3& a, const Vec3& b, float y0, float y1, int32_t owner)
{
    SolidQuad({Vec3{a[0], y0, a[2]}, Vec3{a[0], y1, a[2]}, Vec3{b[0], y1, b[2]}, Vec3{b[0], y0, b[2]}}, owner);
}

void CityWriter::SolidBox(const Vec3& lo, const Vec3& hi, int32_t owner)
{
    const Vec3 c[4] = {{lo[0], 0, lo[2]}, {hi[0], 0, lo[2]}, {hi[0], 0, hi[2]}, {lo[0], 0, hi[2]}};
    for (int32_t k = 0; k < 4; ++k)
        SolidWall(c[k], c[(k + 1) % 4], lo[1], hi[1], owner);
    SolidFloor({{lo[0], lo[2]}, {lo[0], hi[2]}, {hi[0], hi[2]}, {hi[0], lo[2]}}, hi[1], owner);
}

int32_t CityWriter::Prop(const std::string& name, int32_t mesh, const Vec3& at, float yaw, int32_t code, int32_t kind)
{
    fixtures::DcwObject o;
    o.name = name;
    o.mesh = mesh;
    o.position = at;
    // A quaternion holds half the angle: a yaw of half a turn gives (0, 1, 0, 0), near enough. The
    // city map reads the second and fourth parts back to find the yaw.
    o.rotation = {0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)};
    o.collisionCode = code;
    o.kind = kind;
    // The box is copied now, so the mesh must already have been through EndLocal. An index outside
    // the list, such as -1, leaves the object's box as it was created.
    if (mesh >= 0 && mesh < static_cast<int32_t>(m_file.meshes.size())) {
        o.boxCentre = m_file.meshes[static_cast<size_t>(mesh)].centre;
        o.boxHalfExtents = m_file.meshes[static_cast<size_t>(mesh)].halfExtents;
    }
    m_file.props.push_back(o);
    return static_cast<int32_t>(m_file.props.size()) - 1;
}

} // namespace democity
