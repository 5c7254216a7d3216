// A model put together from solids in several materials: slanted boxes
// (eight corners), upright prisms of any convex outline and flat panels,
// each face shaded by its own normal. The demo's cars, trams and guide
// arrow are built with it.
#pragma once

#include "tools/fixtures/DcmWriter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace demoshape {

struct V3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// A slanted box: the bottom four corners then the top four, each four in
// the order (-x,-z), (+x,-z), (+x,+z), (-x,+z).
struct Hull {
    V3 c[8];
};

// An upright box between two corners.
Hull Block(float x0, float y0, float z0, float x1, float y1, float z1);
// A box whose top is narrowed and shortened: the bottom spans x0..x1,
// z0..z1 at y0, the top x0 + inX..x1 - inX and z0 + inFront..z1 - inBack at
// y1 (a cabin, a bonnet that falls toward the front).
Hull Tapered(float x0, float x1, float y0, float y1, float z0, float z1, float inX, float inFront, float inBack);
// The part of a hull between fractions of its x, y and z spans (0 to 1),
// pushed out by `grow` along each axis: a pillar cut from a cabin.
Hull Slice(const Hull& h, float u0, float u1, float v0, float v1, float w0, float w1, float grow = 0.0f);

class Builder {
public:
    // The material drawing with the texture (a "Model.DCS" material), made
    // once per texture name.
    int32_t Material(const std::string& texture);
    // The six faces of a hull, each face's texture spanning it once.
    void Add(int32_t material, const Hull& h);
    // A convex outline in the x-z plane (clockwise or not) raised from y0
    // to y1: top, bottom and walls.
    void Prism(int32_t material, const std::vector<std::pair<float, float>>& outline, float y0, float y1);
    // One flat four-cornered face seen from the side its normal points to,
    // its texture's corners (0,0), (1,0), (1,1), (0,1) on the corners.
    void Panel(int32_t material, const V3 corners[4], const V3& normal);
    // Every solid mirrored front to back, for bodies whose front is +z.
    void MirrorZ();
    // One part, one group with a subset per material, one node `name`; the
    // group's box is the bounds of every vertex. `retexture`, when given,
    // names each material's texture anew (a dented stage, a burnt wreck).
    fixtures::DcmModel Model(const std::string& name,
                             const std::function<std::string(const std::string&)>& retexture = {}) const;
    // The bounds of every vertex so far.
    void Bounds(float low[3], float high[3]) const;

private:
    struct Tri {
        int32_t material;
        V3 p[3];
        V3 n;
        float uv[3][2];
    };
    void Face(int32_t material, const V3& a, const V3& b, const V3& c, const V3& d, const V3& outward);
    std::vector<std::string> m_textures;
    std::vector<Tri> m_tris;
};

} // namespace demoshape
