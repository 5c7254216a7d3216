// Shared helpers of the game tests: a game layer (on a headless device with
// the fixture world shaders and solid-colour textures when a test draws),
// a camera at (0, 0, 10) looking down -Z at the origin, and builders of
// world meshes made of flat quads, streamed or in render chunks.
#pragma once

#include "engine/core/dcCamera.h"
#include "engine/core/dcScene.h"
#include "engine/files/ResourceFactory.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/IBuffer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/VBuffer.h"
#include "engine/render/VertexFormat.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "game/world/dcDynamicObject.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcMaterialBatch.h"
#include "game/world/dcWorld.h"
#include "engine/runtime/dcEngine.h"
#include "tests/DemoDataCache.h"
#include "tools/fixtures/DctWriter.h"
#include "tools/fixtures/HandClock.h"
#include "tools/fixtures/WorkDir.h"
#include "tools/fixtures/WorldShader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace gametest {

inline dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kBlack = 0xFF000000u;

// Position, normal, texture coordinate: 32 bytes.
inline const VertexElement kWorldElements[3] = {
    {0, 0, 2, 0, 0, 0},
    {0, 12, 2, 0, 3, 0},
    {0, 24, 1, 0, 5, 0},
};

// The factories are program-wide, so a test adds only what is missing.
inline void AddFolderOnce(ResourceFactory& factory, const char* folder)
{
    for (const dcString& f : factory.Folders())
        if (std::strcmp(f.c_str(), folder) == 0)
            return;
    factory.AddFolder(folder);
}

// A 4 x 4 texture of one colour.
inline std::string SolidTexture(uint32_t argb)
{
    fixtures::DctImage image;
    image.width = image.height = 4;
    image.pixels.assign(16, argb);
    return fixtures::MakeDctFile(0, {image}).Bytes();
}

// A quad in a mesh's local XY plane facing +Z (towards the camera).
struct Quad {
    float x0, y0, x1, y1;
    int32_t material;
    bool chunked;
};

// Frames of the program's engine on a hand clock, with an MLP that does
// nothing or the one given (entered): each frame moves the frame number on
// by one, and the frame time is the milliseconds given.
class EngineFrames {
public:
    explicit EngineFrames(MLP* active = nullptr)
    {
        dcEngine* engine = dcGetEngine();
        engine->SetClock(&m_clock);
        engine->Begin();
        engine->SetAveraging(1);
        engine->SetMLP(active ? active : &m_idle, active != nullptr);
    }
    ~EngineFrames()
    {
        dcGetEngine()->SetMLP(nullptr, false);
        dcGetEngine()->SetClock(nullptr);
    }
    EngineFrames(const EngineFrames&) = delete;
    EngineFrames& operator=(const EngineFrames&) = delete;

    void Frame(uint32_t ms)
    {
        m_clock.ms += ms;
        dcGetEngine()->Tick();
    }

private:
    fixtures::HandClock m_clock;
    MLP m_idle;
};

class GameTest : public ::testing::Test {
protected:
    static constexpr int32_t kSize = 64;

    explicit GameTest(bool withVideo = false) : m_withVideo(withVideo) {}

    void SetUp() override
    {
        dcGetConfig() = dcConfig();
        dcMountFileSystem(new dcDirectoryFileSystem);
        AddFolderOnce(dcShaderFactory(), "Shaders");
        AddFolderOnce(dcTextureFactory(), "Textures");
        if (m_withVideo) {
            for (const auto& [name, text] : fixtures::WorldShaderFiles())
                ASSERT_TRUE(dir.Write("Shaders\\" + name, text));
            ASSERT_TRUE(dir.Write("Shaders\\WorldPass2.DCS", fixtures::WorldShaderDcs(2)));
            ASSERT_TRUE(dir.Write("Shaders\\Effect.DCS", fixtures::EffectShaderDcs(1)));
            ASSERT_TRUE(dir.Write("Textures\\Red.DCT", SolidTexture(kRed)));
            ASSERT_TRUE(dir.Write("Textures\\Green.DCT", SolidTexture(kGreen)));
            ASSERT_TRUE(dir.Write("Textures\\Blue.DCT", SolidTexture(kBlue)));
            video.reset(static_cast<D3D9Video*>(dcCreateVideo()));
            video->Init(nullptr, {kSize, kSize});
            if (!video->Gpu())
                GTEST_SKIP() << "no headless GL device";
        }
        MakeLayer();
    }

    // The game layer with its world seen by the test camera. Made again
    // after the demo package is mounted, its unit meshes are the package's.
    void MakeLayer()
    {
        game.reset();
        game = std::make_unique<dcGameLayer>(video.get());
        camera.SetViewport(0, 0, kSize, kSize);
        camera.SetFieldOfView(1.5707963f);
        camera.SetFarPlane(1000.0f);
        camera.SetPosition({0.0f, 0.0f, 10.0f});
        camera.Update();
        World().SetCamera(&camera);
        World().SetWorldBox({{0.0f, 0.0f, 0.0f}, {100.0f, 50.0f, 100.0f}});
        if (video)
            World().GetRender().SetVertexFormat(video->CreateVertexFormat(kWorldElements, 3));
    }

    void TearDown() override
    {
        game.reset();
        video.reset();
    }

    // The demo data written into the test folder, its package mounted and
    // "Models" known, as the program finds them on a fresh machine.
    void MountDemoData()
    {
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        AddFolderOnce(dcResourceFactory(), "Models");
    }

    dcWorld& World() { return game->GetWorld(); }
    dcScene* Scene() { return game->GetScene(); }
    dcOcclusionGrid& Grid() { return World().GetGrid(); }
    dcWorldRender& Render() { return World().GetRender(); }

    // A material of the shader file with the texture on "Tex0", its batch
    // made; returns its index. Without a device, a material without shader.
    int32_t AddMaterial(const char* shaderFile, const char* textureFile)
    {
        dcWorldMaterial m;
        if (video) {
            m.shader.reset(video->LoadShader(S(shaderFile)));
            m.shader->SetParent(&World());
            const int32_t tex = m.shader->AddVar(S("Tex0"), 4, 0);
            m.textureNames.push_back(S(textureFile));
            m.textures.emplace_back(video->GetTexture(S(textureFile)));
            m.shader->SetTexture(tex, m.textures.back().get());
        }
        World().Materials().push_back(std::move(m));
        World().SetUpBatches();
        return static_cast<int32_t>(World().Materials().size()) - 1;
    }

    // A mesh of the quads; returns its index. Meshes are made before the
    // objects that use them (the table may move while it grows).
    int32_t AddMesh(const std::vector<Quad>& quads, float halfDepth = 0.5f)
    {
        dcWorldMesh mesh;
        float lo[2] = {1e9f, 1e9f};
        float hi[2] = {-1e9f, -1e9f};
        for (const Quad& q : quads) {
            dcWorldMeshPart part;
            part.material = q.material;
            part.shader = q.material >= 0 && q.material < static_cast<int32_t>(World().Materials().size())
                            ? World().Materials()[static_cast<size_t>(q.material)].shader.get()
                            : nullptr;
            const dcWorldVertex v[4] = {
                {{q.x0, q.y0, 0.0f}, {0, 0, 1}, 0.0f, 1.0f},
                {{q.x0, q.y1, 0.0f}, {0, 0, 1}, 0.0f, 0.0f},
                {{q.x1, q.y1, 0.0f}, {0, 0, 1}, 1.0f, 0.0f},
                {{q.x1, q.y0, 0.0f}, {0, 0, 1}, 1.0f, 1.0f},
            };
            const int32_t order[6] = {0, 1, 2, 0, 2, 3};
            if (q.chunked) {
                part.chunk = AddChunk(v, order);
                part.firstVertex = 0;
                part.firstIndex = 0;
            } else {
                std::vector<dcWorldVertex>& sv = Render().SourceVertices();
                std::vector<int32_t>& si = Render().SourceIndices();
                part.firstVertex = static_cast<int32_t>(sv.size());
                part.firstIndex = static_cast<int32_t>(si.size());
                for (int32_t k : order)
                    si.push_back(part.firstVertex + k);
                sv.insert(sv.end(), v, v + 4);
            }
            part.vertexCount = 4;
            part.indexCount = 6;
            mesh.parts.push_back(part);
            lo[0] = std::min(lo[0], q.x0);
            lo[1] = std::min(lo[1], q.y0);
            hi[0] = std::max(hi[0], q.x1);
            hi[1] = std::max(hi[1], q.y1);
        }
        mesh.centre = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, 0.0f};
        mesh.halfExtents = {(hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, halfDepth};
        mesh.UpdateBounds();
        World().Meshes().push_back(mesh);
        return static_cast<int32_t>(World().Meshes().size()) - 1;
    }

    dcWorldMesh* Mesh(int32_t index) { return &World().Meshes()[static_cast<size_t>(index)]; }

    // Static objects of the meshes at the positions, added to the scene.
    void AddStatics(const std::vector<std::pair<int32_t, dcVector3>>& placed)
    {
        World().ResizeStaticObjects(static_cast<int32_t>(placed.size()));
        for (size_t i = 0; i < placed.size(); ++i) {
            dcWorldObject& o = World().StaticObjects()[i];
            o.SetMesh(Mesh(placed[i].first));
            o.Place(placed[i].second, dcQuaternionIdentity);
            Scene()->Add(&o);
        }
    }

    dcWorldObject& Static(size_t i) { return World().StaticObjects()[i]; }

    // Wakes the prop as a moving prop touching it would.
    static void WakeProp(dcDynamicObject* prop)
    {
        dcPhysicsSphere other(1.0f);
        other.SetCategoryBits(0x08);
        dcGeometryCollisionMessage m = {&prop->GetGeometry(), &other, 1};
        prop->HandleMessage(dcMsgGeometryCollision, &m, sizeof(m), 0);
    }

    void ResetGame()
    {
        uint8_t byte = 0;
        Scene()->Broadcast(dcMsgGameReset, &byte, 1, 0);
    }

    // One update's visibility part: the batches emptied, the query, the fill.
    void Update()
    {
        Render().ClearBatches();
        Grid().VisTest(&camera, 1, 31);
        Render().FillBatches();
    }

    // Starts a frame: the target cleared to black, the counters zeroed and
    // the camera's "View" and "Proj" in the world.
    void BeginFrame(const dcColor& clear = {0, 0, 0, 1})
    {
        video->BeginScene();
        video->Clear(ClearFlags::Target | ClearFlags::Depth, clear, 1.0f, 0);
        video->stats = {};
        m_view = dcMatrixTranspose(camera.GetViewMatrix());
        m_proj = dcMatrixTranspose(camera.GetProjectionMatrix());
        World().SetViewProjection(m_view, m_proj);
    }

    // Ends the frame; returns the picture.
    std::vector<uint32_t> EndFrame()
    {
        drawCalls = video->stats.drawCalls;
        video->EndScene();
        video->Present();
        dcArray<uint32_t> pixels;
        EXPECT_TRUE(video->GetScreenshot(pixels));
        return std::vector<uint32_t>(pixels.begin(), pixels.end());
    }

    // A frame of the world's passes; returns the picture.
    std::vector<uint32_t> Draw(int32_t first, int32_t count)
    {
        BeginFrame();
        Render().SetShaderConstants(&camera);
        for (int32_t p = first; p < first + count; ++p) {
            Render().DrawPass(&camera, p);
            Grid().RenderPass(&camera, p, 1);
        }
        return EndFrame();
    }

    // The pixel a world point lands on (0 off screen).
    uint32_t At(const std::vector<uint32_t>& shot, const dcVector3& point) const
    {
        const dcVector2 p = camera.ProjectPoint(point);
        const int32_t x = static_cast<int32_t>(p.x);
        const int32_t y = static_cast<int32_t>(p.y);
        if (x < 0 || y < 0 || x >= kSize || y >= kSize || shot.size() != static_cast<size_t>(kSize * kSize))
            return 0;
        return shot[static_cast<size_t>(y) * kSize + x];
    }

    static bool Is(uint32_t pixel, uint32_t colour) { return (pixel | 0xFF000000u) == colour; }

    static int32_t Count(const std::vector<uint32_t>& shot, uint32_t colour)
    {
        int32_t n = 0;
        for (uint32_t p : shot)
            n += Is(p, colour) ? 1 : 0;
        return n;
    }

    fixtures::WorkDir dir;
    std::unique_ptr<D3D9Video> video;
    std::unique_ptr<dcGameLayer> game;
    dcCamera camera;
    int32_t drawCalls = 0;

private:
    int32_t AddChunk(const dcWorldVertex (&v)[4], const int32_t (&order)[6])
    {
        dcRenderChunk chunk;
        chunk.format.reset(video->CreateVertexFormat(kWorldElements, 3));
        chunk.buffers.emplace_back(video->CreateVBuffer(32, 4, false, true));
        VBuffer* vb = chunk.buffers.back().get();
        if (vb->Lock({0, 4}, 0)) {
            for (int32_t i = 0; i < 4; ++i)
                std::memcpy(vb->Element(i), &v[i], sizeof(dcWorldVertex));
            vb->Unlock();
        }
        chunk.indices.reset(video->CreateIBuffer(6, 4, false, true));
        if (chunk.indices->Lock({0, 6}, 0)) {
            for (int32_t i = 0; i < 6; ++i)
                *chunk.indices->Element(i) = order[i];
            chunk.indices->Unlock();
        }
        World().RenderChunks().push_back(std::move(chunk));
        return static_cast<int32_t>(World().RenderChunks().size()) - 1;
    }

    bool m_withVideo;
    dcMatrix m_view = dcMatrixIdentity;
    dcMatrix m_proj = dcMatrixIdentity;
};

} // namespace gametest
