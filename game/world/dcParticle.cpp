/*
 * Hands out particles and takes them back without deleting them, so pointers stay valid while the
 * emitter lives. Each particle is in either the active list, oldest first, or the free list.
 */
#include "game/world/dcParticle.h"

#include <algorithm>
#include <cmath>

// Compares squares and takes one root: a quad at offset 0, 0 sized 3 by 4 gives 5. No quads give
// 0.
void dcParticle::UpdateRadius()
{
    float largest = 0.0f;
    for (const dcParticleQuad& q : quads) {
        const float xs[2] = {q.offsetX, q.offsetX + q.sizeX};
        const float ys[2] = {q.offsetY, q.offsetY + q.sizeY};
        for (float x : xs)
            for (float y : ys)
                largest = std::max(largest, x * x + y * y);
    }
    radius = std::sqrt(largest);
}

dcParticleEmitter::dcParticleEmitter(int32_t)
{
}

dcParticleEmitter::~dcParticleEmitter() = default;

dcParticle* dcParticleEmitter::Spawn(int32_t mode)
{
    dcParticle* p = nullptr;
    if (!m_free.empty()) {
        p = m_free.back();
        m_free.pop_back();
    } else if (mode == kMakeNew) {
        m_all.push_back(std::make_unique<dcParticle>());
        p = m_all.back().get();
    } else if (mode == kRecycleOldest && !m_active.empty()) {
        p = m_active.front();
        m_active.erase(m_active.begin());
    }
    if (!p)
        return nullptr;
    ++spawns;
    m_active.push_back(p);
    // A reused particle keeps its former fields, so the caller must set them.
    return p;
}

void dcParticleEmitter::Free(dcParticle* particle)
{
    auto it = std::find(m_active.begin(), m_active.end(), particle);
    // Ignoring a particle that is not active keeps a second Free from listing it twice.
    if (it == m_active.end())
        return;
    m_active.erase(it);
    m_free.push_back(particle);
}
