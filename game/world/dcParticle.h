// Particles: camera-facing textured quads around a point, made by the
// particle makers and drawn once a frame by the particle renderer. One
// shared emitter owns every particle: it hands out freed ones first.
#pragma once

#include "engine/core/dcVector.h"

#include <cstdint>
#include <memory>
#include <vector>

class Texture;

// One quad of a particle: texture corners and the quad's corner offset and
// size in the camera's plane, in world units.
struct dcParticleQuad {
    float u0;
    float v0;
    float u1;
    float v1;
    float offsetX;
    float offsetY;
    float sizeX;
    float sizeY;
};

class dcParticle {
public:
    // Drawn this frame.
    static constexpr uint16_t kDraw = 0x02;
    // Drawn once: the draw flag is cleared after drawing.
    static constexpr uint16_t kOneFrame = 0x10;

    // The largest corner distance of its quads from its position.
    void UpdateRadius();

    uint16_t flags = 0;
    std::vector<dcParticleQuad> quads;
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    // Red, green, blue and intensity.
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Texture* texture = nullptr;
    float radius = 0.0f;
};

class dcParticleEmitter {
public:
    // Spawn modes.
    static constexpr int32_t kRecycleOldest = 1;
    static constexpr int32_t kMakeNew = 2;

    // The capacity is not a bound: the free list grows as needed.
    explicit dcParticleEmitter(int32_t capacity);
    ~dcParticleEmitter();
    dcParticleEmitter(const dcParticleEmitter&) = delete;
    dcParticleEmitter& operator=(const dcParticleEmitter&) = delete;

    // The most recently freed particle, else a new one (mode 2) or the
    // oldest active one (mode 1); it joins the active list. Null when no
    // particle can be had (mode 1 with nothing active, or another mode).
    dcParticle* Spawn(int32_t mode);
    // Leaves the active list for the free list.
    void Free(dcParticle* particle);
    const std::vector<dcParticle*>& GetActive() const { return m_active; }
    int32_t FreeCount() const { return static_cast<int32_t>(m_free.size()); }

    int32_t spawns = 0;

private:
    std::vector<std::unique_ptr<dcParticle>> m_all;
    std::vector<dcParticle*> m_active;
    std::vector<dcParticle*> m_free;
};
