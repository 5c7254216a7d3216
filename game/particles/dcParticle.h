// Particles: camera-facing textured quads around a moving point, for fire,
// smoke, sparks, blood and the lamps' and cars' halos. An emitter owns its
// particles on a free list and an active list and moves the active ones;
// particles are recycled, never freed during play. The particle renderer
// of the effects draws a list of them.
#pragma once

#include "engine/core/dcVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Texture;

// One quad of a particle: its texture rectangle and its corner offset and
// size in the camera's plane, in half units (the renderer doubles them).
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
    // Moved by its emitter's update.
    static constexpr uint16_t kMoving = 0x01;
    // Drawn by the renderer.
    static constexpr uint16_t kDraw = 0x02;
    // The emitter stops moving it after its next move.
    static constexpr uint16_t kMoveOnce = 0x08;
    // Drawn once: the renderer clears the draw flag when it has counted it,
    // so its owner sets it again each frame it is to be seen.
    static constexpr uint16_t kOneFrame = 0x10;
    // Counted by the renderer's last build (the renderer's own bit).
    static constexpr uint16_t kDrawn = 0x20;
    // Fades into the world's fog with its distance from the camera, as the
    // ground around it does: a lamp's glow is gone where its street is.
    static constexpr uint16_t kFogged = 0x40;

    dcParticle() = default;
    virtual ~dcParticle() = default;
    dcParticle(const dcParticle&) = delete;
    dcParticle& operator=(const dcParticle&) = delete;

    // Back to a plain moving, visible particle at the origin; the renderer's
    // bit and the texture stay. Kinds of particle add their own defaults.
    virtual void Reset();
    // The largest corner distance of its quads from its position.
    void UpdateRadius();

    dcVector3 position = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    dcVector3 velocity = {0.0f, 0.0f, 0.0f};
    // Turn of the quads about the view axis, radians.
    float angle = 0.0f;
    // Red, green, blue and alpha (intensity), multiplying the texture.
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Texture* texture = nullptr;
    // Into the renderer's shader list.
    uint16_t shaderIndex = 0;
    uint16_t flags = 0;
    std::vector<dcParticleQuad> quads;
};

class dcParticleEmitter {
public:
    // Spawn modes for an exhausted free list.
    static constexpr int32_t kRecycleOldest = 1;
    static constexpr int32_t kMakeNew = 2;

    // The free list starts with `capacity` empty entries: a particle is made
    // when an empty entry is first taken.
    explicit dcParticleEmitter(int32_t capacity);
    // Deletes every particle of both lists.
    virtual ~dcParticleEmitter();
    dcParticleEmitter(const dcParticleEmitter&) = delete;
    dcParticleEmitter& operator=(const dcParticleEmitter&) = delete;

    // Moves every active particle flagged moving: velocity by the
    // acceleration, position by the velocity.
    virtual void Update(float dt);

    // The last free entry (made or reset), else a new particle (mode 2) or
    // the oldest active one reset (mode 1); it goes to the end of the active
    // list. Null when none can be had.
    dcParticle* Spawn(int32_t mode);
    // From the active list to the free list; a stranger is ignored.
    void Kill(dcParticle* particle);
    void KillAt(int32_t index);
    const std::vector<dcParticle*>& GetActive() const { return m_active; }
    int32_t FreeCount() const { return static_cast<int32_t>(m_free.size()); }
    void SetAcceleration(const dcVector3& acceleration) { m_acceleration = acceleration; }
    const dcVector3& GetAcceleration() const { return m_acceleration; }

    // Particles made so far (counted, not limited).
    int32_t made = 0;

protected:
    // A new particle of this emitter's kind, reset.
    virtual dcParticle* CreateParticle();
    // Every active particle with keep false goes to the free list, in list
    // order, the others keeping theirs: what KillAt on each would do, in one
    // walk of the list.
    template <typename Keep>
    void KillWhere(Keep keep)
    {
        std::size_t out = 0;
        for (dcParticle* p : m_active) {
            if (keep(*p))
                m_active[out++] = p;
            else
                m_free.push_back(p);
        }
        m_active.resize(out);
    }

private:
    dcVector3 m_acceleration = {0.0f, 0.0f, 0.0f};
    // Null entries are room for particles not made yet.
    std::vector<dcParticle*> m_free;
    std::vector<dcParticle*> m_active;
};
