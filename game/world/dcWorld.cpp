/*
 * Builds the state the whole city shares, takes it down in a fixed order and runs its frame.
 * Update moves the physics, then the camera, then refills the material batches that Render's
 * passes draw. For a load, StartDynamicSpace hands the slow building of the props' space to a
 * thread, and CreateDynamicSpace collects it or builds one itself. The material batches and the
 * props' current space belong to the program rather than to a world, so teardown has to clear them
 * explicitly.
 */
#include "game/world/dcWorld.h"

#include "engine/net/dcNetRecordShape.h"
#include "engine/physics/dcPhysicsLibrary.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "game/world/dcDynamicObject.h"
#include "game/services/dcGameMode.h"
#include "game/services/dcGameServices.h"
#include "game/world/dcNodeGraph.h"
#include "game/particles/dcParticle.h"
#include "game/world/dcPedGraph.h"
#include "game/world/dcWorldStep.h"
#include "game/world/dcMaterialBatch.h"
#include "game/world/dcObjectExtension.h"
#include "game/world/dcSky.h"
#include "game/world/dcWorldLoadState.h"

#include <algorithm>
#include <cmath>
#include <system_error>

// The position is the id that GetHitSound takes: 2 gives "Hit_Light". Reordering the names changes
// the sound of each id.
const char* const dcWorld::kHitSoundNames[kHitSoundSets] = {"Hit_Wood",  "Hit_Phone",   "Hit_Light", "Hit_Park",
                                                             "Hit_Metal", "Hit_Traffic", "Hit_Leafs", "Hit_Cone"};

// The collision takes the address of m_physics, which must therefore stay declared before it. The
// variables are added first because SetTexture needs their ids.
dcWorld::dcWorld(Video* video) : m_collision(&m_physics), m_video(video)
{
    m_physics.SetGravity({0.0f, -275.0f, 0.0f});
    m_worldVar = AddVar(dcString::FromChars("World"), 3, 1);
    m_viewVar = AddVar(dcString::FromChars("View"), 3, 1);
    m_projVar = AddVar(dcString::FromChars("Proj"), 3, 1);
    const int32_t shadowVar = AddVar(dcString::FromChars("ShadowTex"), 4, 1);
    const int32_t dirtVar = AddVar(dcString::FromChars("DirtTex"), 4, 1);
    const int32_t reflectionVar = AddVar(dcString::FromChars("ReflectionTex"), 4, 1);
    const int32_t shininessVar = AddVar(dcString::FromChars("ShininessTex"), 4, 0);
    if (m_video) {
        const struct {
            const char* file;
            int32_t var;
        } textures[] = {{"Shadow.DCT", shadowVar}, {"Detail.DCT", dirtVar}, {"Shiny.DCT", shininessVar}};
        for (const auto& t : textures) {
            // The world owns the textures and the variables get bare pointers. Growth of the
            // vector moves only the owning pointers, so the textures themselves stay where they
            // are.
            m_textures.emplace_back(m_video->GetTexture(dcString::FromChars(t.file)));
            SetTexture(t.var, m_textures.back().get());
        }
    }
    m_reflection = std::make_unique<dcReflectionCube>(m_video);
    SetTexture(reflectionVar, m_reflection->GetTexture());
    m_grid.SetVideo(m_video);
    m_render = std::make_unique<dcWorldRender>(this, m_video);
}

void dcWorld::SetWorldBox(const dcBox& box)
{
    m_worldBox = box;
    dcNetWorldLimits::SetWorldBox(box);
}

dcWorld::~dcWorld()
{
    // What the names made points into the props and the graphs.
    m_load.reset();
    // The batches are the program's and would keep naming this world's
    // objects and shaders.
    dcMaterialBatch::All().clear();
    dcDynamicObject::ReleaseBodies();
    // Cleared only if it is this world's space: one that another world has set since is left
    // alone.
    if (dcDynamicObject::GetSpace() == m_dynamicSpace.get())
        dcDynamicObject::SetSpace(nullptr);
    m_grid.ClearObjects();
    // Objects before their meshes, materials and chunks.
    m_dynamicObjects.clear();
    m_staticObjects.clear();
}

void dcWorld::DestroyDynamicSpace()
{
    // Waits for the worker and drops the space it made, since nothing takes the result. Afterwards
    // the future is no longer valid, so a later CreateDynamicSpace builds anew.
    if (m_pendingSpace.valid())
        m_pendingSpace.get();
    if (dcDynamicObject::GetSpace() == m_dynamicSpace.get())
        dcDynamicObject::SetSpace(nullptr);
    m_dynamicSpace.reset();
}

dcWorldLoadState& dcWorld::GetLoadState()
{
    if (!m_load)
        m_load = std::make_unique<dcWorldLoadState>();
    return *m_load;
}

void dcWorld::ResizeStaticObjects(int32_t count)
{
    // The grid is emptied first, because the old objects die when the array is replaced.
    m_grid.ClearObjects();
    // A new array rather than a resize, so no object of the last load lives on in it. A negative
    // count gives an empty one.
    m_staticObjects = std::vector<dcWorldObject>(static_cast<size_t>(std::max(count, 0)));
}

// Batch i serves material i, so the materials must be loaded before this runs. The batches hold
// bare shader pointers, and need setting up again whenever the materials are replaced.
void dcWorld::SetUpBatches()
{
    std::vector<dcMaterialBatch>& batches = dcMaterialBatch::All();
    batches.assign(m_materials.size(), dcMaterialBatch());
    for (size_t i = 0; i < m_materials.size(); ++i) {
        batches[i].shader = m_materials[i].shader.get();
        batches[i].idle = 1.0f;
    }
}

namespace {

constexpr int32_t kDynamicSpaceDepth = 8;

bool SameBox(const dcBox& a, const dcBox& b)
{
    // Exact equality is enough: the pending box is a plain copy of the world box, so they differ
    // only if the world box was changed in between.
    return a.centre.x == b.centre.x && a.centre.y == b.centre.y && a.centre.z == b.centre.z &&
           a.halfExtents.x == b.halfExtents.x && a.halfExtents.y == b.halfExtents.y &&
           a.halfExtents.z == b.halfExtents.z;
}

// A box the space takes without a word: the worker must not log.
bool Usable(const dcBox& box)
{
    const float values[] = {box.centre.x, box.centre.y, box.centre.z};
    const float extents[] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
    // Extents of zero pass. The finite test is needed besides the sign test, as NaN is not less
    // than zero.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(values[i]) || !std::isfinite(extents[i]) || extents[i] < 0.0f)
            return false;
    return true;
}

} // namespace

void dcWorld::StartDynamicSpace()
{
    // An earlier build is waited for and thrown away, so at most one is under way.
    if (m_pendingSpace.valid())
        m_pendingSpace.get();
    if (!Usable(m_worldBox))
        return;
    m_pendingBox = m_worldBox;
    // The worker gets its own copy, so SetWorldBox may change the member while the space is being
    // built.
    const dcBox box = m_worldBox;
    try {
        // The async policy forces a real thread; the default one might put the work off until
        // get() and stall the caller there.
        m_pendingSpace = std::async(std::launch::async, [box] {
            auto space = std::make_unique<dcPhysicsSpace>(box.centre, box.halfExtents, kDynamicSpaceDepth);
            dcPhysicsEndThread();
            return space;
        });
    } catch (const std::system_error&) {
        // No thread to be had: CreateDynamicSpace makes it.
        m_pendingSpace = {};
    }
}

dcPhysicsSpace* dcWorld::CreateDynamicSpace()
{
    std::unique_ptr<dcPhysicsSpace> made;
    if (m_pendingSpace.valid()) {
        // Blocks until the worker is done. A space built for a box that has changed since is
        // dropped, and one is built here on the calling thread.
        made = m_pendingSpace.get();
        if (!SameBox(m_pendingBox, m_worldBox))
            made.reset();
    }
    if (!made)
        made = std::make_unique<dcPhysicsSpace>(m_worldBox.centre, m_worldBox.halfExtents, kDynamicSpaceDepth);
    m_dynamicSpace = std::move(made);
    m_dynamicSpace->SetCategoryBits(0);
    m_dynamicSpace->SetCollideBits(0x6C0);
    dcDynamicObject::SetSpace(m_dynamicSpace.get());
    return m_dynamicSpace.get();
}

void dcWorld::AddRenderable(dcWorldRenderable* renderable)
{
    // Not owned, and not checked for duplicates: an effect added twice is drawn twice, and needs
    // two removals.
    if (renderable)
        m_renderables.push_back(renderable);
}

void dcWorld::RemoveRenderable(dcWorldRenderable* renderable)
{
    auto it = std::find(m_renderables.begin(), m_renderables.end(), renderable);
    if (it != m_renderables.end())
        m_renderables.erase(it);
}

void dcWorld::SetDecalRenderer(std::unique_ptr<dcDecalService> renderer)
{
    m_decalRenderer = std::move(renderer);
}

dcLightResources& dcWorld::GetLightResources()
{
    if (!m_lightResources)
        m_lightResources = std::make_unique<dcLightResources>(this);
    return *m_lightResources;
}

void dcWorld::RegisterHitSounds()
{
    m_hitSounds.clear();
    for (const char* name : kHitSoundNames)
        m_hitSounds.push_back(std::make_unique<dcHitSoundSet>(dcString::FromChars(name)));
}

dcHitSoundSet* dcWorld::GetHitSound(int32_t id) const
{
    // The negative test must come before the cast, which would turn -1 into a huge index. Before
    // RegisterHitSounds has run, the list is empty and each id gives null.
    if (id < 0 || id >= static_cast<int32_t>(m_hitSounds.size()))
        return nullptr;
    return m_hitSounds[static_cast<size_t>(id)].get();
}

void dcWorld::DrawExtensions()
{
    // Most props have no extension that draws, and visiting each of them
    // every frame cost more than the drawing: the drawing ones are listed in
    // the props' and the chains' order, taken anew when a chain or the list
    // of props changes.
    if (m_drawing.epoch != dcObjectExtension::ChainEpoch() || m_drawing.props != m_dynamicObjects.data()
        || m_drawing.count != m_dynamicObjects.size()) {
        // The list holds bare pointers, so it relies on the chain epoch changing whenever an
        // extension joins or leaves a chain. The starting epoch, all bits set, makes the first
        // call build the list.
        m_drawing.epoch = dcObjectExtension::ChainEpoch();
        m_drawing.props = m_dynamicObjects.data();
        m_drawing.count = m_dynamicObjects.size();
        m_drawing.extensions.clear();
        for (const std::unique_ptr<dcDynamicObject>& prop : m_dynamicObjects)
            for (dcObjectExtension* e = prop->GetExtensions(); e; e = e->next)
                if (e->draws)
                    m_drawing.extensions.push_back(e);
    }
    for (dcObjectExtension* e : m_drawing.extensions)
        e->Draw();
}

dcSkyLighting& dcWorld::GetSkyLighting()
{
    // Ask again after SetSky: it frees the old sky, and a reference into its lighting goes with
    // it.
    return m_skyObject ? m_skyObject->lighting : m_sky;
}

void dcWorld::SetSky(std::unique_ptr<dcSky> sky)
{
    m_skyObject = std::move(sky);
}

void dcWorld::Update(dcCamera* camera, float dt)
{
    dcWorldStep stages(*this, m_updateGroup);
    // The steps come first, so that the camera and the visibility test work from the positions
    // this frame ends with.
    dcFixedStep::Run(dt, stages, physicsTimeScale);
    if (!camera)
        return;
    if (m_decalRenderer)
        m_decalRenderer->BeginFrame(camera, dt);
    camera->Update();
    // Emptied before the visibility test and filled after it, so the passes do not draw last
    // frame's batches.
    m_render->ClearBatches();
    const dcGameMode* game = dcGetGameMode();
    if (game && game->started && tramManager)
        tramManager->Update(dt);
    m_grid.VisTest(camera, 1, 31);
    m_render->FillBatches();
}

void dcWorld::RenderSky(dcCamera& camera)
{
    if (m_skyObject)
        m_skyObject->Render(camera);
}

void dcWorld::Render(dcCamera* camera, int32_t first, int32_t count)
{
    if (!camera)
        return;
    RenderSky(*camera);
    m_render->SetShaderConstants(camera);
    const int32_t end = first + count;
    // The particles (the lamps' glows, smoke, fire) and the weapons'
    // effects belong to the world: drawn after its last pass they would
    // shine through what the screen passes lay over it, a fade to black.
    const int32_t effectsAt = end == 32 ? std::max(first, kFirstScreenPass) : -1;
    for (int32_t p = first; p < end; ++p) {
        // Passes 0 to 31 in one call put the effects before pass 28; a call for 30 and 31 puts
        // them before 30. A call for 0 to 27 gives -1 and draws none, so a frame split at 28 still
        // draws them once.
        if (p == effectsAt)
            RenderEffects(camera);
        m_render->DrawPass(camera, p);
        if (p == 1 && m_decalRenderer)
            m_decalRenderer->Render(camera);
        // The moving models of the pass (cars, trams, the fares' coins) wait
        // in the mesh batch, the cars' lights in the effects and the map's
        // dots in the sprite queue; each is drawn together once the pass has
        // walked them.
        dcMeshBatch* batch = m_render->MeshBatch();
        // Open only while the grid walks this pass; closing it before the flush keeps later models
        // out of a batch already drawn.
        dcMeshBatch::SetOpen(batch);
        if (m_effects)
            m_effects->BeginPass(p);
        m_grid.RenderPass(camera, p, 1);
        dcMeshBatch::SetOpen(nullptr);
        if (batch)
            batch->Flush();
        if (m_effects)
            m_effects->EndPass(camera, p);
        // Emptied in each pass, with or without effects, so that a sprite queued in one pass is
        // not drawn over a later one.
        if (dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch())
            sprites->DrawQueued();
    }
    if (end != 32)
        return;
    if (showNodes && m_video) {
        dcGetRoadGraph().DrawDebug(m_video);
        dcGetPedGraph().DrawDebug(m_video);
    }
}

void dcWorld::RenderEffects(dcCamera* camera)
{
    // Particles need both the emitter that holds them and the effects that draw them; the
    // renderables below are drawn either way.
    if (m_effects && m_emitter)
        m_effects->RenderParticles(camera, m_emitter->GetActive());
    // A copy: an effect may end while it draws.
    const std::vector<dcWorldRenderable*> renderables = m_renderables;
    for (dcWorldRenderable* r : renderables)
        r->Render(camera);
}
