// Tyre smoke behind a sliding back wheel: a tube of rings of 11 vertices (10
// sides and a seam) kept as the speed trail keeps its rings, in its own
// 44-byte vertex format and buffers, its records ageing at one unit per
// second. The car offers it a point in every step its wheel slides, but the
// trail builds nothing from it, so it never holds a section to age or draw.
#pragma once

#include "engine/core/dcMatrix.h"
#include "game/vehicles/dcTrail.h"

#include <cstdint>

class Video;

class dcSmokeTrail : public dcTrail {
    DC_DECLARE_ENTITY(dcSmokeTrail);

public:
    static constexpr int32_t kRing = 11;
    static constexpr int32_t kSides = 10;
    static constexpr int32_t kSectionIndices = 6 * kSides;
    static constexpr int32_t kVertices = 1610;
    static constexpr int32_t kIndices = 4800;

    // Position, normal, texture coordinate 0 and three single-float ones.
    struct Vertex {
        float x, y, z;
        float nx, ny, nz;
        float u, v;
        float t1, t2, t3;
    };

    explicit dcSmokeTrail(Video* video);

    void AddPoint(const dcVector3& position, float size, float intensity);
    int32_t GetRecordCount() const { return static_cast<int32_t>(GetRecords().size()); }
};
