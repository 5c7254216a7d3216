// What the traffic lamps and street lights share: their halo textures, the
// light-pool decal sets (drawn with "dcDecal_Add.DCS" by the world's decal
// renderer) and the street lights' particle shader, made by the first lamp
// or light that needs them and owned by the world. Also the two pieces of
// work both kinds do: a halo sprite of the shared emitter, and a pool quad
// laid on the ground.
#pragma once

#include "engine/core/dcColor.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcVector.h"
#include "game/particles/dcDecal.h"

#include <memory>

class Shader;
class Texture;
class dcParticle;
class dcWorld;

class dcLightResources {
public:
    explicit dcLightResources(dcWorld* world);
    ~dcLightResources();
    dcLightResources(const dcLightResources&) = delete;
    dcLightResources& operator=(const dcLightResources&) = delete;

    struct TrafficLamps {
        // "Halo02.DCT".
        std::unique_ptr<Texture> halo;
        // "Lightmap_R.DCT" and "Lightmap_G.DCT".
        std::unique_ptr<Texture> redTexture;
        std::unique_ptr<Texture> greenTexture;
        dcDecalSet red;
        dcDecalSet green;
    };
    struct StreetLights {
        // "dcParticle_Add.DCS".
        std::unique_ptr<Shader> particleShader;
        // "StreetHalo.DCT".
        std::unique_ptr<Texture> halo;
        // "Lightmap.DCT".
        std::unique_ptr<Texture> poolTexture;
        dcDecalSet pool;
    };

    // The shadow under every pedestrian: "PedShadow.DCT" modulating the
    // ground with "dcDecal_Mod.DCS".
    struct PedShadow {
        std::unique_ptr<Texture> texture;
        std::unique_ptr<Shader> ownShader;
        dcDecalSet set;
    };

    // Made on first use; the sets are then drawn by the world's decal
    // renderer (when it has one).
    TrafficLamps& ForTrafficLamps();
    StreetLights& ForStreetLights();
    PedShadow& ForPedShadow();

private:
    // The pools' shader, loaded once through the decal renderer (or the
    // device when the world has no renderer; kept here then).
    Shader* PoolShader();
    Texture* Load(std::unique_ptr<Texture>& slot, const char* name);
    void AddSet(dcDecalSet& set, Texture* texture);

    dcWorld* m_world;
    std::unique_ptr<TrafficLamps> m_lamps;
    std::unique_ptr<StreetLights> m_streets;
    std::unique_ptr<PedShadow> m_pedShadow;
    Shader* m_poolShader = nullptr;
    std::unique_ptr<Shader> m_ownPoolShader;
};

// A one-frame 20 x 20 halo sprite from the game layer's shared emitter at
// the point, with the texture and colour (its fourth component is the
// intensity): drawn only in the frames its draw bit is set, fading into
// the fog with the ground around it. Null without a game layer.
dcParticle* dcMakeHalo(const dcVector3& position, Texture* texture, const dcColor& colour);
// Gives the sprite back to the shared emitter.
void dcReleaseHalo(dcParticle* halo);

// Lays a pool of the set on the ground: a square of half side s = 3 x (50 +
// r), r random in [0, 25], around the point, turned by the ground rotation,
// with the texture spread over it once.
void dcLayLightPool(dcDecal& pool, dcDecalSet* set, const dcVector3& point, const dcMatrix& rotation);
