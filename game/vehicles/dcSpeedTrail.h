// Streaks of light behind a fast car: a ring of 15 vertices at the trail
// point every step, joined to the previous ring; the shader widens and fades
// the rings by their age ("Timer"). Sections expire 3.1 record-time after
// they were made, the record's time running at 7 per second.
#pragma once

#include "engine/core/dcMatrix.h"
#include "game/vehicles/dcTrail.h"

#include <cstdint>
#include <cstring>

class Video;

class dcSpeedTrail : public dcTrail {
    DC_DECLARE_ENTITY(dcSpeedTrail);

public:
    static constexpr int32_t kRing = 15;
    static constexpr int32_t kSectionIndices = 6 * kRing;
    static constexpr int32_t kVertices = 2415;
    static constexpr int32_t kIndices = 7200;
    // The index count at which the rings start again (80 sections).
    static constexpr int32_t kIndexWrap = 7186;

    struct Vertex {
        float x, y, z;
        float nx, ny, nz; // radial direction
        float ax, ay, az; // trail axis
        float birth;      // record time + 0.1
        float width;
        float one;
    };

    explicit dcSpeedTrail(Video* video);

    // Appends a ring at p around axis d (unit); the intensity is not used.
    void Update(const dcVector3& p, const dcVector3& d, float width, float intensity);

    Vertex GetVertex(int32_t i) const
    {
        Vertex v;
        std::memcpy(&v, m_rings.Vertex(i), sizeof(v));
        return v;
    }
};
