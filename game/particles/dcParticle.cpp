/*
 * Recycles particles between an active list, kept in spawn order, and a free list used as a stack.
 * Spawn tries the free list first and then follows the caller's mode; a kill puts the particle
 * back, so a pointer kept after that may later show a different particle.
 */
#include "game/particles/dcParticle.h"

#include <algorithm>
#include <cmath>

void dcParticle::Reset()
{
    position = {0.0f, 0.0f, 0.0f};
    radius = 0.0f;
    velocity = {0.0f, 0.0f, 0.0f};
    angle = 0.0f;
    shaderIndex = 0;
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
    // Only the renderer's bit survives, so kMoveOnce, kOneFrame and kFogged must be set again
    // after each spawn.
    flags = static_cast<uint16_t>((flags & kDrawn) | kMoving | kDraw);
    quads.clear();
}

void dcParticle::UpdateRadius()
{
    float largest = 0.0f;
    for (const dcParticleQuad& q : quads) {
        // Squares are compared and one root is taken at the end: offsets 0 with sizes 3 and 4 give
        // 25, a radius of 5.
        const float x = q.offsetX + q.sizeX;
        const float y = q.offsetY + q.sizeY;
        largest = std::max(largest, x * x + y * y);
    }
    radius = std::sqrt(largest);
}

dcParticleEmitter::dcParticleEmitter(int32_t capacity) : m_free(static_cast<size_t>(std::max(capacity, 0)), nullptr)
{
}

dcParticleEmitter::~dcParticleEmitter()
{
    for (dcParticle* p : m_free)
        delete p;
    for (dcParticle* p : m_active)
        delete p;
}

dcParticle* dcParticleEmitter::CreateParticle()
{
    auto* p = new dcParticle;
    p->Reset();
    return p;
}

dcParticle* dcParticleEmitter::Spawn(int32_t mode)
{
    dcParticle* p = nullptr;
    if (!m_free.empty()) {
        p = m_free.back();
        m_free.pop_back();
        if (p) {
            p->Reset();
        } else {
            p = CreateParticle();
            ++made;
        }
    } else if (mode == kMakeNew) {
        p = CreateParticle();
        ++made;
    } else if (mode == kRecycleOldest && !m_active.empty()) {
        // Spawns go to the end, so the front is the oldest.
        p = m_active.front();
        m_active.erase(m_active.begin());
        p->Reset();
    }
    if (p)
        m_active.push_back(p);
    return p;
}

void dcParticleEmitter::Kill(dcParticle* particle)
{
    auto it = std::find(m_active.begin(), m_active.end(), particle);
    if (it != m_active.end())
        KillAt(static_cast<int32_t>(it - m_active.begin()));
}

void dcParticleEmitter::KillAt(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(m_active.size()))
        return;
    m_free.push_back(m_active[static_cast<size_t>(index)]);
    // Later particles move down one index, which a loop killing by index must allow for.
    m_active.erase(m_active.begin() + index);
}

void dcParticleEmitter::Update(float dt)
{
    const bool accelerate = m_acceleration.x != 0.0f || m_acceleration.y != 0.0f || m_acceleration.z != 0.0f;
    for (dcParticle* p : m_active) {
        if (!(p->flags & dcParticle::kMoving))
            continue;
        // Velocity changes first, so the move uses it: from rest, acceleration 10 and dt 0.1 give
        // speed 1 and a move of 0.1.
        if (accelerate)
            p->velocity = p->velocity + m_acceleration * dt;
        p->position = p->position + p->velocity * dt;
        if (p->flags & dcParticle::kMoveOnce)
            p->flags = static_cast<uint16_t>(p->flags & ~dcParticle::kMoving);
    }
}
