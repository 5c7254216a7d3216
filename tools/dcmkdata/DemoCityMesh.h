// What the demo city's parts write their geometry through: world-space
// meshes of static objects (one part per material, streamed from the
// world's source arrays so that each material draws in one call), meshes in
// their own frame for the props, materials of the city's shader, the
// collision mesh and the props themselves.
#pragma once

#include "tools/fixtures/DcwWriter.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace democity {

using fixtures::Vec3;
using UV = std::array<float, 2>;

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 operator*(const Vec3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Vec3 Normalised(const Vec3& v);
Vec3 CrossV(const Vec3& a, const Vec3& b);

class CityWriter {
public:
    explicit CityWriter(fixtures::DcwFile& file) : m_file(file) {}

    // A material of the city's shader with the texture; one per texture.
    int32_t Material(const std::string& texture);

    // A static object of the name (empty: none) whose geometry the calls
    // up to End give, in world space; returns the index it takes.
    int32_t Begin(const std::string& name);
    int32_t End();
    // A mesh in its own frame for props, written by the same calls up to
    // EndLocal, which returns the mesh's index.
    void BeginLocal();
    int32_t EndLocal();

    // A flat quad or triangle facing `normal` (winding follows it).
    void Quad(int32_t material, const std::array<Vec3, 4>& p, const std::array<UV, 4>& uv, const Vec3& normal);
    void Tri(int32_t material, const std::array<Vec3, 3>& p, const std::array<UV, 3>& uv, const Vec3& normal);
    // A vertical wall from a to b (seen from the side `a` to `b` has on
    // its right... the outside is to the right when walking from a to b
    // seen from above), from y0 to y1; its texture repeats every `uSize`
    // along and `vSize` up, the top of the picture at y1 (v 0), shifted by
    // (u0, v0).
    void Wall(int32_t material, const Vec3& a, const Vec3& b, float y0, float y1, float uSize, float vSize,
              float u0 = 0.0f, float v0 = 0.0f);
    // A horizontal polygon (convex, any winding) at height y facing up or
    // down, its texture laid in world space every `size` units.
    void Floor(int32_t material, const std::vector<std::array<float, 2>>& xz, float y, float size, bool up = true,
               float u0 = 0.0f, float v0 = 0.0f);
    // A box from lo to hi: its four walls and its top, each face's texture
    // at the sizes given.
    void Box(int32_t material, const Vec3& lo, const Vec3& hi, float uSize, float vSize, int32_t topMaterial = -1,
             float topSize = 0.0f);

    // Collision: triangles and quads of the city mesh, owned by a static
    // object (-1: none).
    void Solid(const Vec3& a, const Vec3& b, const Vec3& c, int32_t owner);
    void SolidQuad(const std::array<Vec3, 4>& p, int32_t owner);
    void SolidFloor(const std::vector<std::array<float, 2>>& xz, float y, int32_t owner);
    void SolidWall(const Vec3& a, const Vec3& b, float y0, float y1, int32_t owner);
    // The walls and the top of a box standing on lo's height.
    void SolidBox(const Vec3& lo, const Vec3& hi, int32_t owner);

    // A prop of the mesh at the position, turned by `yaw` about the
    // vertical; with a collision box of the mesh's when the code is not 0.
    int32_t Prop(const std::string& name, int32_t mesh, const Vec3& at, float yaw, int32_t code = 1, int32_t kind = 1);

    fixtures::DcwFile& File() { return m_file; }
    const std::vector<std::array<float, 6>>& StaticBounds() const { return m_staticBounds; }

private:
    struct Batch {
        std::vector<fixtures::DcwVertex> vertices;
        std::vector<int32_t> indices;
    };
    int32_t Flush(bool preTransformed, std::array<float, 6>* bounds);
    void Emit(int32_t material, const std::vector<Vec3>& p, const std::vector<UV>& uv, const Vec3& normal,
              const std::vector<int32_t>& triangles);

    fixtures::DcwFile& m_file;
    std::map<std::string, int32_t> m_materials;
    std::map<int32_t, Batch> m_open;
    std::string m_name;
    bool m_local = false;
    // World boxes of the static objects: min x, y, z, max x, y, z.
    std::vector<std::array<float, 6>> m_staticBounds;
};

} // namespace democity
