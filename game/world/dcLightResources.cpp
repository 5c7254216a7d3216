/*
 * Each group of resources is built on the first call of its For method and then reused. Textures
 * and shaders are loaded first, and the finished decal set is handed to the decal renderer, if the
 * world has one. The free functions below need no dcLightResources: they fill a halo sprite or a
 * decal that belongs to the caller's lamp.
 */
#include "game/world/dcLightResources.h"

#include "engine/core/dcMathUtil.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "game/world/dcWorldHost.h"
#include "game/particles/dcParticle.h"
#include "game/world/dcWorld.h"

dcLightResources::dcLightResources(dcWorld* world) : m_world(world)
{
}

// Texture and Shader are complete types only here, and the owning pointers need that to delete
// them.
dcLightResources::~dcLightResources() = default;

// Without a world or a device the slot is left as it was, so a first load gives null and the set
// simply has no texture.
Texture* dcLightResources::Load(std::unique_ptr<Texture>& slot, const char* name)
{
    Video* video = m_world ? m_world->GetVideo() : nullptr;
    if (video)
        slot.reset(video->GetTexture(dcString::FromChars(name)));
    return slot.get();
}

// A null result is not remembered as final: the next call tries to load again.
Shader* dcLightResources::PoolShader()
{
    if (m_poolShader || !m_world)
        return m_poolShader;
    const dcString name = dcString::FromChars("dcDecal_Add.DCS");
    // A shader from the decal renderer is only pointed to; one loaded straight from the device is
    // owned by m_ownPoolShader.
    if (dcDecalService* decals = m_world->GetDecalRenderer()) {
        m_poolShader = decals->LoadShader(name);
    } else if (Video* video = m_world->GetVideo()) {
        m_ownPoolShader.reset(video->LoadShader(name));
        m_poolShader = m_ownPoolShader.get();
    }
    return m_poolShader;
}

void dcLightResources::AddSet(dcDecalSet& set, Texture* texture)
{
    set.texture = texture;
    set.shader = PoolShader();
    // The renderer gets the set's address. It holds for as long as this object lives, because the
    // groups sit on the heap and are not made anew.
    if (dcDecalService* decals = m_world ? m_world->GetDecalRenderer() : nullptr)
        decals->AddDecalSet(&set);
}

dcLightResources::PedShadow& dcLightResources::ForPedShadow()
{
    if (!m_pedShadow) {
        m_pedShadow = std::make_unique<PedShadow>();
        PedShadow& p = *m_pedShadow;
        p.set.texture = Load(p.texture, "PedShadow.DCT");
        const dcString name = dcString::FromChars("dcDecal_Mod.DCS");
        dcDecalService* decals = m_world ? m_world->GetDecalRenderer() : nullptr;
        // This set uses its own shader rather than the pool shader, with the same split: borrowed
        // from the renderer, or owned when it comes from the device.
        if (decals) {
            p.set.shader = decals->LoadShader(name);
        } else if (Video* video = m_world ? m_world->GetVideo() : nullptr) {
            p.ownShader.reset(video->LoadShader(name));
            p.set.shader = p.ownShader.get();
        }
        if (decals)
            decals->AddDecalSet(&p.set);
    }
    return *m_pedShadow;
}

dcLightResources::TrafficLamps& dcLightResources::ForTrafficLamps()
{
    if (!m_lamps) {
        m_lamps = std::make_unique<TrafficLamps>();
        // The halo belongs to no decal set, so it is only loaded, not added to the renderer.
        Load(m_lamps->halo, "Halo02.DCT");
        AddSet(m_lamps->red, Load(m_lamps->redTexture, "Lightmap_R.DCT"));
        AddSet(m_lamps->green, Load(m_lamps->greenTexture, "Lightmap_G.DCT"));
    }
    return *m_lamps;
}

dcLightResources::StreetLights& dcLightResources::ForStreetLights()
{
    if (!m_streets) {
        m_streets = std::make_unique<StreetLights>();
        if (Video* video = m_world ? m_world->GetVideo() : nullptr)
            m_streets->particleShader.reset(video->LoadShader(dcString::FromChars("dcParticle_Add.DCS")));
        Load(m_streets->halo, "StreetHalo.DCT");
        AddSet(m_streets->pool, Load(m_streets->poolTexture, "Lightmap.DCT"));
    }
    return *m_streets;
}

dcParticle* dcMakeHalo(const dcVector3& position, Texture* texture, const dcColor& colour)
{
    dcWorldHost* game = dcGetWorldHost();
    // The emitter may give no particle as well, so callers must expect null even with a game
    // layer.
    dcParticle* halo = game ? game->GetParticleEmitter().Spawn(dcParticleEmitter::kMakeNew) : nullptr;
    if (!halo)
        return nullptr;
    // A freed particle comes back as it was left.
    halo->quads.assign(1, {0.0f, 0.0f, 1.0f, 1.0f, -10.0f, -10.0f, 20.0f, 20.0f});
    // Every field set here overwrites what the particle's former user left in it.
    halo->flags = dcParticle::kOneFrame | dcParticle::kFogged;
    halo->position = position;
    halo->colour[0] = colour.r;
    halo->colour[1] = colour.g;
    halo->colour[2] = colour.b;
    halo->colour[3] = colour.a;
    halo->texture = texture;
    halo->UpdateRadius();
    return halo;
}

void dcReleaseHalo(dcParticle* halo)
{
    // A null halo or a game layer already gone is accepted, so a lamp can call this without
    // checking.
    if (dcWorldHost* game = dcGetWorldHost(); game && halo)
        game->GetParticleEmitter().Kill(halo);
}

void dcLayLightPool(dcDecal& pool, dcDecalSet* set, const dcVector3& point, const dcMatrix& rotation)
{
    // Gives 150 to 225, so a pool is 300 to 450 units wide.
    const float s = 3.0f * (50.0f + dcRandomFloat(0.0f, 25.0f));
    // The decal corners' order: (-s, -s), (-s, s), (s, -s), (s, s) with the
    // texture's corners on them.
    const float corners[4][2] = {{-s, -s}, {-s, s}, {s, -s}, {s, s}};
    const float uv[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    for (int32_t i = 0; i < 4; ++i) {
        // The offset is rotated about the origin first and moved to the point afterwards. With no
        // rotation and s = 150, corner 0 lies at the point plus (-150, 0, -150).
        pool.corners[i] = point + dcVec3TransformNormal({corners[i][0], 0.0f, corners[i][1]}, rotation);
        pool.uv[i][0] = uv[i][0];
        pool.uv[i][1] = uv[i][1];
    }
    pool.set = set;
}
