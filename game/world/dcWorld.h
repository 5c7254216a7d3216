// The loaded city as one object: the tables the world file fills, the world
// box, the sky's lights and fog, the physics world with the world collision
// and the props' space, the camera, the world render, the decal renderer,
// the occlusion grid, the hit-sound sets and what the lamps share. It is itself the root block of the world's shader variables
// ("World", "View", "Proj" and the world textures). The game layer holds it
// for the whole run.
//
// Its frame is Update (the fixed steps, then the visibility of the frame)
// and Render (the sky, then the passes); the fixed step, the reflection cube
// and the damage scale are classes of their own.
#pragma once

#include "engine/core/dcCamera.h"
#include "engine/physics/dcPhysicsSpace.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/render/ShaderVarBlock.h"
#include "game/particles/dcDecal.h"
#include "game/world/dcFixedStep.h"
#include "game/world/dcHitSoundSet.h"
#include "game/world/dcLightResources.h"
#include "game/world/dcOcclusionGrid.h"
#include "game/world/dcReflectionCube.h"
#include "game/world/dcSkyLight.h"
#include "game/world/dcWorldCollision.h"
#include "game/world/dcWorldObject.h"
#include "game/world/dcWorldRender.h"
#include "game/world/dcWorldRenderable.h"
#include "game/world/dcWorldTables.h"

#include <cstdint>
#include <future>
#include <memory>
#include <vector>

class Texture;
class Video;
class dcDynamicObject;
class dcEntityGroup;
class dcGameEffects;
class dcParticleEmitter;
class dcSky;
class dcWorldLoadState;

// What the world asks of a population manager the load screens store in it:
// the tram manager's update once a frame while the game has started.
class dcPopulationManager {
public:
    virtual ~dcPopulationManager() = default;
    virtual void Update(float dt) = 0;
};

class dcWorld : public ShaderVarBlock {
public:
    // Gravity (0, -275, 0); the world's shader variables and textures; the
    // world render and the grid on the device (none without one).
    explicit dcWorld(Video* video);
    // Empties the program's batches and the props' shared state first, so
    // nothing keeps pointing into this world.
    ~dcWorld() override;

    Video* GetVideo() const { return m_video; }

    // The frame's world update: the fixed steps the frame time calls for
    // (each ending with "dcUpdate" to the update group), then the decals'
    // frame, the camera, the trams and the visibility of the frame. Without
    // a camera only the steps run.
    void Update(dcCamera* camera, float dt);
    // Passes from this one on draw over the finished picture of the world:
    // the lens flare, the dashboard, the map, the HUD and the screens'
    // fades.
    static constexpr int32_t kFirstScreenPass = 28;
    // The world part of a frame: the sky, the shader constants, the passes
    // first..first + count - 1; in a range ending with pass 31 the particles
    // and the extra renderables just before the screen passes, and
    // (SHOWNODES) the graphs after the last pass.
    void Render(dcCamera* camera, int32_t first, int32_t count);
    // The current sky around the camera; nothing without a sky.
    void RenderSky(dcCamera& camera);
    // Each physics step lasts scale / steps per second.
    float physicsTimeScale = 1.0f;
    // The group "dcUpdate" goes to (the game layer's).
    void SetUpdateGroup(dcEntityGroup* group) { m_updateGroup = group; }
    // Where the particles come from and what draws them (the game layer's).
    void SetParticles(dcParticleEmitter* emitter, dcGameEffects* effects)
    {
        m_emitter = emitter;
        m_effects = effects;
    }
    // Not owned; the load screens store them.
    dcPopulationManager* trafficManager = nullptr;
    dcPopulationManager* pedestrianManager = nullptr;
    dcPopulationManager* tramManager = nullptr;
    dcReflectionCube& GetReflectionCube() { return *m_reflection; }
    // Ids of this block's private matrices.
    int32_t WorldVar() const { return m_worldVar; }
    int32_t ViewVar() const { return m_viewVar; }
    int32_t ProjVar() const { return m_projVar; }
    // The camera's view and projection (both transposed) for the shaders.
    // Kept as copies: the block holds matrices by pointer, and a caller's
    // locals are gone long before the next frame's visibility test
    // applies the materials.
    void SetViewProjection(const dcMatrix& view, const dcMatrix& proj)
    {
        m_view = view;
        m_proj = proj;
        SetMatrix(m_viewVar, &m_view);
        SetMatrix(m_projVar, &m_proj);
    }

    // The world file the next load reads; the load screen sets it.
    const dcString& GetFileName() const { return m_fileName; }
    void SetFileName(const dcString& name) { m_fileName = name; }
    // What a load keeps besides the tables (the open stream, what the names
    // made).
    dcWorldLoadState& GetLoadState();

    std::vector<dcRenderChunk>& RenderChunks() { return m_chunks; }
    std::vector<dcWorldMaterial>& Materials() { return m_materials; }
    std::vector<dcWorldMesh>& Meshes() { return m_meshes; }
    // Static objects live by value and never move once made: the array is
    // only ever replaced whole.
    std::vector<dcWorldObject>& StaticObjects() { return m_staticObjects; }
    void ResizeStaticObjects(int32_t count);
    std::vector<std::unique_ptr<dcDynamicObject>>& DynamicObjects() { return m_dynamicObjects; }
    std::vector<dcWorldLocator>& Locators() { return m_locators; }

    // Sizes the program's material batches to the materials, each with its
    // material's shader and an idle timer of 1.
    void SetUpBatches();

    const dcBox& GetWorldBox() const { return m_worldBox; }
    // Also the bounds the positions of network records are held to.
    void SetWorldBox(const dcBox& box);
    // The current sky's lights and fog; the defaults while there is no sky.
    dcSkyLighting& GetSkyLighting();
    // The current sky, made and replaced by the load screens; null until then.
    dcSky* GetSky() const { return m_skyObject.get(); }
    void SetSky(std::unique_ptr<dcSky> sky);
    // SHOWNODES: draw the road and pedestrian graphs after pass 31.
    uint8_t showNodes = 0;

    dcPhysicsWorld& GetPhysicsWorld() { return m_physics; }
    // The city's collision mesh and floor; a triangle's fourth int names its
    // static object.
    dcWorldCollision& GetCollision() { return m_collision; }
    // The props' collision space: a quadtree over the world box (depth 8,
    // category 0, collide 6C0 hex), which the props collide against when
    // they wake.
    dcPhysicsSpace* CreateDynamicSpace();
    dcPhysicsSpace* GetDynamicSpace() const { return m_dynamicSpace.get(); }
    // Its tree of some 87,000 blocks takes longer than a frame: the load
    // starts it on a worker once the world box is known, and
    // CreateDynamicSpace takes it from there (or makes it, when none was
    // started for the same box).
    void StartDynamicSpace();
    // Before another world loads: the props' space goes (its props first),
    // and one still being made with it.
    void DestroyDynamicSpace();

    dcCamera* GetCamera() const { return m_camera; }
    void SetCamera(dcCamera* camera) { m_camera = camera; }

    dcWorldRender& GetRender() { return *m_render; }
    dcOcclusionGrid& GetGrid() { return m_grid; }

    // The running numbers of the decals the world collision recorded, which
    // the world render refreshes every update.
    std::vector<int32_t>& HitDecals() { return m_collision.Decals(); }

    // The renderer that draws the decal sets (the effects make it); none
    // until one is given.
    void SetDecalRenderer(std::unique_ptr<dcDecalService> renderer);
    dcDecalService* GetDecalRenderer() const { return m_decalRenderer.get(); }
    // What the lamps and street lights share, made on first use.
    dcLightResources& GetLightResources();

    // The hit-sound sets by id, in the order a load registers them.
    static constexpr int32_t kHitSoundSets = 8;
    static const char* const kHitSoundNames[kHitSoundSets];
    // Makes the eight sets anew. The props that end their chains with the
    // old sets must be gone already.
    void RegisterHitSounds();
    // Null for an id without a set.
    dcHitSoundSet* GetHitSound(int32_t id) const;

    // Every prop's extensions submit this frame's sprites and decals.
    void DrawExtensions();

    // The live weapon effects drawn after the particles.
    void AddRenderable(dcWorldRenderable* renderable);
    // The first equal entry; order kept.
    void RemoveRenderable(dcWorldRenderable* renderable);
    const std::vector<dcWorldRenderable*>& Renderables() const { return m_renderables; }

private:
    // The shared emitter's particles, then the live weapon effects.
    void RenderEffects(dcCamera* camera);

    // First: outlives every body and geometry below.
    dcPhysicsWorld m_physics;
    dcWorldCollision m_collision;
    std::unique_ptr<dcPhysicsSpace> m_dynamicSpace;
    // The props' space being made on a worker, for the box it was made for.
    std::future<std::unique_ptr<dcPhysicsSpace>> m_pendingSpace;
    dcBox m_pendingBox{};
    Video* m_video;
    dcEntityGroup* m_updateGroup = nullptr;
    dcParticleEmitter* m_emitter = nullptr;
    dcGameEffects* m_effects = nullptr;
    std::unique_ptr<dcReflectionCube> m_reflection;
    int32_t m_worldVar = -1;
    int32_t m_viewVar = -1;
    int32_t m_projVar = -1;
    dcMatrix m_view{};
    dcMatrix m_proj{};
    std::vector<std::unique_ptr<Texture>> m_textures;
    dcOcclusionGrid m_grid;
    std::unique_ptr<dcWorldRender> m_render;
    std::vector<dcRenderChunk> m_chunks;
    std::vector<dcWorldMaterial> m_materials;
    std::vector<dcWorldMesh> m_meshes;
    std::vector<dcWorldObject> m_staticObjects;
    std::vector<std::unique_ptr<dcDynamicObject>> m_dynamicObjects;
    // The props' extensions that draw, and the chains and props they were
    // taken from.
    struct DrawingList {
        std::vector<dcObjectExtension*> extensions;
        uint64_t epoch = ~0ull;
        const void* props = nullptr;
        size_t count = 0;
    } m_drawing;
    std::vector<dcWorldLocator> m_locators;
    dcBox m_worldBox = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    dcSkyLighting m_sky;
    std::unique_ptr<dcSky> m_skyObject;
    dcCamera* m_camera = nullptr;
    std::vector<dcWorldRenderable*> m_renderables;
    std::unique_ptr<dcDecalService> m_decalRenderer;
    std::unique_ptr<dcLightResources> m_lightResources;
    std::vector<std::unique_ptr<dcHitSoundSet>> m_hitSounds;
    dcString m_fileName;
    std::unique_ptr<dcWorldLoadState> m_load;
};
