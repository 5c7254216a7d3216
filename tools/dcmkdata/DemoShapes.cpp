/*
 * Builds simple solids and turns them into a textured static model. Hulls are eight corners in a
 * fixed order, a bottom ring 0 to 3 and a top ring 4 to 7 above it; Block and Tapered make them
 * and Slice cuts smaller ones out of them. A Builder breaks hulls, prisms and panels into loose
 * triangles, each with its material, normal and texture coordinates, which MirrorZ can flip. Model
 * comes last and writes the triangles gathered so far, sorted by material.
 */
#include "tools/dcmkdata/DemoShapes.h"

#include <algorithm>
#include <cmath>

namespace demoshape {

namespace {

V3 Sub(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Lerp(const V3& a, const V3& b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t}; }
// A vector too short to have a direction becomes straight up, which avoids a division by zero for
// a face without area.
V3 Normalised(const V3& v)
{
    const float l = std::sqrt(Dot(v, v));
    return l > 1e-6f ? V3{v.x / l, v.y / l, v.z / l} : V3{0.0f, 1.0f, 0.0f};
}

// The hull's faces, each (bottom-left, bottom-right, top-right, top-left) as
// seen from outside, so that a texture reads upright and unmirrored on the
// walls.
constexpr int32_t kFaces[6][4] = {
    {0, 1, 5, 4}, // front (-z)
    {2, 3, 7, 6}, // back (+z)
    {1, 2, 6, 5}, // right (+x)
    {3, 0, 4, 7}, // left (-x)
    {4, 5, 6, 7}, // top
    {3, 2, 1, 0}, // bottom
};

} // namespace

// Mind the argument order: Block takes two corner points, Tapered a pair of limits per axis.
Hull Block(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return Tapered(x0, x1, y0, y1, z0, z1, 0.0f, 0.0f, 0.0f);
}

// The insets move the top ring only: with x from 0 to 10 and inX 2, the top runs from 2 to 8. The
// corner order set here is what kFaces and Slice index by.
Hull Tapered(float x0, float x1, float y0, float y1, float z0, float z1, float inX, float inFront, float inBack)
{
    Hull h;
    h.c[0] = {x0, y0, z0};
    h.c[1] = {x1, y0, z0};
    h.c[2] = {x1, y0, z1};
    h.c[3] = {x0, y0, z1};
    h.c[4] = {x0 + inX, y1, z0 + inFront};
    h.c[5] = {x1 - inX, y1, z0 + inFront};
    h.c[6] = {x1 - inX, y1, z1 - inBack};
    h.c[7] = {x0 + inX, y1, z1 - inBack};
    return h;
}

// The fractions u, v and w run from 0 to 1 across x, y and z, while grow is a distance in the
// hull's own units. On a block from 0 to 10, u from 0.2 to 0.5 gives x from 2 to 5, and a grow of
// 0.1 widens that to 1.9 to 5.1.
Hull Slice(const Hull& h, float u0, float u1, float v0, float v1, float w0, float w1, float grow)
{
    // A point of the hull by its fractions: z then x along the bottom and
    // top faces, then y between them.
    auto at = [&h](float u, float v, float w) {
        // The ring runs around the hull, so the edge opposite 0-1 is 3-2, not 2-3; swapping them
        // would twist the slice.
        const V3 b = Lerp(Lerp(h.c[0], h.c[1], u), Lerp(h.c[3], h.c[2], u), w);
        const V3 t = Lerp(Lerp(h.c[4], h.c[5], u), Lerp(h.c[7], h.c[6], u), w);
        return Lerp(b, t, v);
    };
    Hull s;
    // These two rows walk the ring in the same order as Tapered, so a slice can itself be sliced
    // or added.
    const float us[4] = {u0, u1, u1, u0};
    const float ws[4] = {w0, w0, w1, w1};
    for (int32_t k = 0; k < 4; ++k) {
        s.c[k] = at(us[k], v0, ws[k]);
        s.c[k + 4] = at(us[k], v1, ws[k]);
    }
    if (grow != 0.0f) {
        V3 mid;
        for (const V3& c : s.c)
            mid = {mid.x + c.x / 8.0f, mid.y + c.y / 8.0f, mid.z + c.z / 8.0f};
        for (V3& c : s.c) {
            c.x += c.x < mid.x ? -grow : grow;
            c.y += c.y < mid.y ? -grow : grow;
            c.z += c.z < mid.z ? -grow : grow;
        }
    }
    return s;
}

// Gives each texture one number, in order of first use. Model writes its materials in that same
// order, so entries must not be removed or reordered once triangles refer to them.
int32_t Builder::Material(const std::string& texture)
{
    const auto at = std::find(m_textures.begin(), m_textures.end(), texture);
    if (at != m_textures.end())
        return static_cast<int32_t>(at - m_textures.begin());
    m_textures.push_back(texture);
    return static_cast<int32_t>(m_textures.size()) - 1;
}

// Takes the corners as bottom-left, bottom-right, top-right, top-left. Outward only decides which
// side the normal points to, so it needs no unit length. Using both diagonals still gives a normal
// when one edge has collapsed to a point.
void Builder::Face(int32_t material, const V3& a, const V3& b, const V3& c, const V3& d, const V3& outward)
{
    // The face's normal from its diagonals, turned outward.
    V3 n = Normalised(Cross(Sub(c, a), Sub(d, b)));
    // Only the normal is turned; the corners keep their order, and Model later passes the finished
    // part to OrientTriangles.
    if (Dot(n, outward) < 0.0f)
        n = {-n.x, -n.y, -n.z};
    // Two triangles; a corner the face shares with its neighbour (a
    // collapsed edge) leaves one empty, which draws nothing.
    m_tris.push_back({material, {a, b, c}, n, {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}}});
    m_tris.push_back({material, {a, c, d}, n, {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}}});
}

void Builder::Add(int32_t material, const Hull& h)
{
    V3 mid;
    for (const V3& c : h.c)
        mid = {mid.x + c.x / 8.0f, mid.y + c.y / 8.0f, mid.z + c.z / 8.0f};
    for (const auto& f : kFaces) {
        const V3& a = h.c[f[0]];
        const V3& b = h.c[f[1]];
        const V3& c = h.c[f[2]];
        const V3& d = h.c[f[3]];
        const V3 centre = {(a.x + b.x + c.x + d.x) / 4.0f, (a.y + b.y + c.y + d.y) / 4.0f,
                           (a.z + b.z + c.z + d.z) / 4.0f};
        // For a convex hull, the way from its middle to a face's centre points out of that face,
        // which is all Face needs to choose the side.
        Face(material, a, b, c, d, Sub(centre, mid));
    }
}

// The outline is a list of x and z pairs and may run either way round, since the walls find their
// outer side from the middle. The caps are fans around the mean of the corners, so the outline
// should be convex, and y1 must lie above y0 because the cap normals are fixed. Each edge yields
// two wall and two cap triangles, 24 for a hexagon.
void Builder::Prism(int32_t material, const std::vector<std::pair<float, float>>& outline, float y0, float y1)
{
    if (outline.size() < 3)
        return;
    float cx = 0.0f, cz = 0.0f;
    for (const auto& [x, z] : outline) {
        cx += x / static_cast<float>(outline.size());
        cz += z / static_cast<float>(outline.size());
    }
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        const auto& [ax, az] = outline[i];
        // The remainder joins the last corner to the first, closing the wall.
        const auto& [bx, bz] = outline[(i + 1) % n];
        const V3 outward = {(ax + bx) / 2.0f - cx, 0.0f, (az + bz) / 2.0f - cz};
        Face(material, {ax, y0, az}, {bx, y0, bz}, {bx, y1, bz}, {ax, y1, az}, outward);
        // The caps as fans from the middle.
        const V3 top[3] = {{cx, y1, cz}, {ax, y1, az}, {bx, y1, bz}};
        const V3 bottom[3] = {{cx, y0, cz}, {bx, y0, bz}, {ax, y0, az}};
        m_tris.push_back({material, {top[0], top[1], top[2]}, {0.0f, 1.0f, 0.0f}, {{0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 0.0f}}});
        m_tris.push_back(
            {material, {bottom[0], bottom[1], bottom[2]}, {0.0f, -1.0f, 0.0f}, {{0.5f, 0.5f}, {0.0f, 1.0f}, {1.0f, 1.0f}}});
    }
}

// The given normal only picks the side; the stored one is computed from the corners.
void Builder::Panel(int32_t material, const V3 corners[4], const V3& normal)
{
    Face(material, corners[0], corners[1], corners[2], corners[3], normal);
}

// Flips what has been added so far; triangles added afterwards are not mirrored. Two calls restore
// the original.
void Builder::MirrorZ()
{
    for (Tri& t : m_tris) {
        for (V3& p : t.p)
            p.z = -p.z;
        t.n.z = -t.n.z;
        // Mirrored, a face seen from outside reads back to front: its
        // texture turns with it.
        for (auto& uv : t.uv)
            uv[0] = 1.0f - uv[0];
    }
}

// Without triangles the start values remain, low at 1e30 and high at -1e30, so the result means
// something only once a shape has been added.
void Builder::Bounds(float low[3], float high[3]) const
{
    for (int32_t k = 0; k < 3; ++k) {
        low[k] = 1e30f;
        high[k] = -1e30f;
    }
    for (const Tri& t : m_tris)
        for (const V3& p : t.p) {
            const float v[3] = {p.x, p.y, p.z};
            for (int32_t k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], v[k]);
                high[k] = std::max(high[k], v[k]);
            }
        }
}

// Writes one vertex stream with a run of vertices and indices per material. Triangles share no
// vertices, which keeps each face's flat normal and its own texture corners. An empty retexture
// leaves the texture names as they are.
fixtures::DcmModel Builder::Model(const std::string& name,
                                  const std::function<std::string(const std::string&)>& retexture) const
{
    fixtures::DcmModel m;
    fixtures::DcmPart part;
    part.elements = fixtures::StaticElements();
    fixtures::DcmStream s;
    // Three floats of position, three of normal and two of texture coordinates make 32 bytes; the
    // writes below must keep this order and size.
    s.stride = 32;
    fixtures::DcmGroup group;
    group.name = name + "Group";
    for (int32_t material = 0; material < static_cast<int32_t>(m_textures.size()); ++material) {
        // Marks where this material's run begins; the subset's counts are the growth since then. A
        // single block as the first material fills 36 vertices, so the next subset starts at 36.
        const int32_t firstVertex = part.vertexCount;
        const int32_t firstIndex = static_cast<int32_t>(part.indices.size());
        for (const Tri& t : m_tris) {
            if (t.material != material)
                continue;
            for (int32_t k = 0; k < 3; ++k) {
                const float p[3] = {t.p[k].x, t.p[k].y, t.p[k].z};
                const float n[3] = {t.n.x, t.n.y, t.n.z};
                for (float v : p)
                    fixtures::PutFloat(s.bytes, v);
                for (float v : n)
                    fixtures::PutFloat(s.bytes, v);
                fixtures::PutFloat(s.bytes, t.uv[k][0]);
                fixtures::PutFloat(s.bytes, t.uv[k][1]);
                part.indices.push_back(part.vertexCount++);
            }
        }
        const std::string& texture = m_textures[static_cast<size_t>(material)];
        m.materials.push_back(fixtures::TexturedMaterial("Model.DCS", retexture ? retexture(texture) : texture));
        group.subsets.push_back({0, material, firstVertex, part.vertexCount - firstVertex, firstIndex,
                                 static_cast<int32_t>(part.indices.size()) - firstIndex});
    }
    // The stream is copied into the part, so it must be complete by now, and it must be there
    // before OrientTriangles, which is given nothing but the part.
    part.streams.push_back(s);
    fixtures::OrientTriangles(part);
    m.parts.push_back(part);
    float low[3], high[3];
    Bounds(low, high);
    for (int32_t k = 0; k < 3; ++k) {
        // The box is stored as centre and half size: limits of -2 and 6 become 2 and 4.
        group.box[k] = (low[k] + high[k]) / 2.0f;
        group.box[k + 3] = (high[k] - low[k]) / 2.0f;
    }
    m.groups.push_back(group);
    fixtures::DcmNode node;
    node.name = name;
    node.secondName = name + "Shape";
    m.nodes.push_back(node);
    return m;
}

} // namespace demoshape
