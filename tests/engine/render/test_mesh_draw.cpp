// Meshes and skinned models on the headless device: the buffers the file
// fills, the materials' variables, the draw calls a pass makes, and the
// pixels that "World" and the "WorldArray[%d]" palette put on the screen.
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/IBuffer.h"
#include "engine/render/ShaderEffect.h"
#include "engine/render/ShaderVarRegistry.h"
#include "engine/render/dcAnimation.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcMeshBatch.h"
#include "engine/render/dcSkeleton.h"
#include "os/osGpuDevice.h"
#include "tests/engine/render/RenderTestKit.h"
#include "tools/fixtures/DcaWriter.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/DcskWriter.h"
#include "tools/fixtures/DcsWriter.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlack = 0xFF000000u;

// Positions go through "World" (registers 4-7) or, for skinned shaders,
// through the palette (registers 8 onwards) by blend weights and indices;
// the result is already in clip space. Every pixel drawn is green.
const char* kVertexSource = R"(#version 450 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 weights;
layout(location = 2) in vec4 indices;
layout(std140, binding = 0) uniform VertexConstants { vec4 c[256]; };
out gl_PerVertex { vec4 gl_Position; };
)";
const char* kVertexMain = R"(
vec3 Through(int r, vec4 p) { return vec3(dot(p, c[r]), dot(p, c[r + 1]), dot(p, c[r + 2])); }
void main()
{
    vec4 p = vec4(position, 1.0);
    vec3 q = vec3(0.0);
    if (c[0].x > 0.5) {
        for (int k = 0; k < 4; ++k)
            q += weights[k] * Through(8 + 4 * int(indices[k] + 0.5), p);
    } else {
        q = Through(4, p);
    }
    gl_Position = vec4(q.xy, 0.5, 1.0);
    osGpuVertexEpilogue();
}
)";
const char* kPixelSource = R"(#version 450 core
layout(location = 0) out vec4 outColour;
)";
const char* kPixelMain = R"(
void main()
{
    outColour = vec4(0.0, 1.0, 0.0, 1.0);
    osGpuAlphaTest(1.0);
}
)";

// A material shader with a pass mask given per file name; one fragment,
// which binds the programs and the constants the mesh and skeleton set.
class MeshShader : public rendertest::ProgramShader {
public:
    MeshShader(D3D9Video* video, int32_t mask, bool skinned)
        : ProgramShader(video, kVertexSource, kVertexMain, kPixelSource, kPixelMain), m_mask(mask)
    {
        m_flag[0] = skinned ? 1.0f : 0.0f;
        m_flagVar = AddVar(S("SkinFlag"), 3, 0);
        SetVar(m_flagVar, m_flag, 16);
    }

    int32_t GetPassMask() override { return m_mask; }
    bool ApplyFragment(int32_t pass, int32_t fragment) override
    {
        ProgramShader::ApplyFragment(pass, fragment);
        m_video->SetVertexConstants({0, 1}, FindVar(m_flagVar));
        // Found through the parent: the mesh instance being drawn.
        m_video->SetVertexConstants({4, 4}, FindVar(ShaderVarRegistry::GetId(S("World"))));
        for (int32_t i = 0; i < dcSkeletonBoneVars; ++i)
            m_video->SetVertexConstants({8 + 4 * i, 4}, FindVar(ShaderVarRegistry::GetId(dcSkeleton::BoneVarName(i))));
        return true;
    }

private:
    int32_t m_mask;
    int32_t m_flagVar = -1;
    float m_flag[4] = {};
};

std::map<std::string, int32_t>& Masks()
{
    static std::map<std::string, int32_t> masks;
    return masks;
}

Shader* LoadMeshShader(D3D9Video* video, const dcString& name, bool& found)
{
    auto it = Masks().find(name.c_str());
    found = it != Masks().end();
    if (!found)
        return new NullShader;
    return new MeshShader(video, it->second, std::string(name.c_str()) == "Skinned.DCS");
}

// A headless device that new meshes are made on, with the test shaders.
class MeshDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        dcMountFileSystem(new dcDirectoryFileSystem);
        scene = std::make_unique<rendertest::Scene>(64, 64);
        if (!scene->video->Gpu())
            GTEST_SKIP() << "no headless GL device";
        video = scene->video.get();
        D3D9Video::SetShaderLoader(&LoadMeshShader);
        dcMeshData::SetVideo(video);
        Masks() = {{"Box.DCS", (1 << 2) | (1 << 5)}, {"Skinned.DCS", 1 << 1}};
    }
    void TearDown() override
    {
        dcMeshData::SetVideo(nullptr);
        D3D9Video::SetShaderLoader(nullptr);
        scene.reset();
    }

    void Begin()
    {
        video->BeginScene();
        video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 0, 1}, 1.0f, 0);
        video->SetRenderState(osGpuRenderState::CullMode, 1);
        video->SetRenderState(osGpuRenderState::ZEnable, 0);
    }
    uint32_t Pixel(float clipX, float clipY)
    {
        if (shot.empty())
            shot = scene->Shot();
        const int x = static_cast<int>((clipX + 1.0f) * 0.5f * 64.0f);
        const int y = static_cast<int>((1.0f - clipY) * 0.5f * 64.0f);
        return shot[y * 64 + x];
    }

    fixtures::WorkDir dir;
    std::unique_ptr<rendertest::Scene> scene;
    D3D9Video* video = nullptr;
    std::vector<uint32_t> shot;
};

TEST_F(MeshDraw, BuffersPassesAndPixels)
{
    const fixtures::DcmModel box = fixtures::MakeBoxModel(1.0f);
    ASSERT_TRUE(dir.Write("Models\\Box.DCM", fixtures::WriteDcm(box)));
    ASSERT_TRUE(dir.Write("Box_S.DCT", "not a texture"));
    const size_t cachedTextures = video->textureCache.size();
    auto mesh = std::make_unique<dcMesh>(S("Models\\Box.DCM"));

    // The file's vertices and indices went into the buffers; the copies went.
    const dcMeshPart& part = mesh->GetData()->GetParts()[0];
    ASSERT_NE(part.format, nullptr);
    ASSERT_EQ(part.buffers.size(), 1u);
    const auto* vb = static_cast<const D3D9VBuffer*>(part.buffers[0]);
    ASSERT_NE(vb->platform, nullptr);
    EXPECT_EQ(std::memcmp(vb->platform->Contents(), box.parts[0].streams[0].bytes.data(),
                          box.parts[0].streams[0].bytes.size()),
              0);
    ASSERT_NE(part.indexBuffer, nullptr);
    EXPECT_TRUE(part.indexBuffer->Is16Bit());
    const auto* stored = reinterpret_cast<const uint16_t*>(part.indexBuffer->platform->Contents());
    for (size_t i = 0; i < box.parts[0].indices.size(); ++i)
        ASSERT_EQ(stored[i], box.parts[0].indices[i]) << i;
    EXPECT_TRUE(part.streams[0].bytes.empty());
    EXPECT_TRUE(part.indices.empty());

    // The material's variables live in its shader: textures by handle, the
    // shininess map on "ShininessTex", values by pointer to the file's bytes.
    const dcMaterial& material = mesh->GetData()->GetMaterials()[0];
    Shader* shader = material.GetShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(material.GetTextures().size(), 2u);
    ShaderVarBinding* tex = shader->FindVar(ShaderVarRegistry::GetId(S("Tex0")));
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->storage, 4);
    EXPECT_EQ(tex->value.pointer, material.GetTextures()[0]);
    ShaderVarBinding* shine = shader->FindVar(ShaderVarRegistry::GetId(S("ShininessTex")));
    ASSERT_NE(shine, nullptr);
    EXPECT_EQ(shine->value.pointer, material.GetTextures()[1]);
    ShaderVarBinding* alpha = shader->FindVar(ShaderVarRegistry::GetId(S("Alpha")));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->storage, 5);
    EXPECT_EQ(alpha->Size(), 4);
    EXPECT_EQ(alpha->value.pointer, material.GetParams()[1].value.data());

    EXPECT_EQ(mesh->GetPassMask(), (1 << 2) | (1 << 5));

    // Half size, moved right: the cube covers x 0 .. 1, y -0.5 .. 0.5.
    dcMatrix world = dcMatrixIdentity;
    world(0, 0) = world(1, 1) = world(2, 2) = 0.5f;
    world(3, 0) = 0.5f;
    Begin();
    mesh->Draw(world, 3); // not a pass of the shader
    EXPECT_EQ(video->stats.drawCalls, 0);
    mesh->Draw(world, 2);
    EXPECT_EQ(video->stats.drawCalls, 1);
    EXPECT_EQ(video->stats.primitives, 12);
    EXPECT_EQ(video->stats.vertices, 24);
    EXPECT_EQ(shader->GetParent(), mesh.get());
    EXPECT_EQ(Pixel(0.5f, 0.0f), kGreen);
    EXPECT_EQ(Pixel(0.9f, 0.4f), kGreen);
    EXPECT_EQ(Pixel(-0.5f, 0.0f), kBlack);
    EXPECT_EQ(Pixel(0.5f, 0.7f), kBlack);

    // A hidden node draws nothing; pass 37 is pass 5.
    shot.clear();
    mesh->GetNodes()[0].hidden = true;
    Begin();
    mesh->Draw(world, 37);
    EXPECT_EQ(video->stats.drawCalls, 0);
    EXPECT_EQ(Pixel(0.5f, 0.0f), kBlack);
    mesh->GetNodes()[0].hidden = false;
    mesh->Draw(world, 37);
    EXPECT_EQ(video->stats.drawCalls, 1);

    // A second instance shares the shader; the first one going leaves the
    // shader without a parent rather than pointing at it.
    auto other = std::make_unique<dcMesh>(S("Models\\Box.DCM"));
    EXPECT_EQ(other->GetData(), mesh->GetData());
    mesh.reset();
    EXPECT_EQ(shader->GetParent(), nullptr);
    // The last instance takes the textures out of the device's cache.
    other.reset();
    EXPECT_EQ(video->textureCache.size(), cachedTextures);
    EXPECT_EQ(dcMeshData::CacheCount(), 0);
}

TEST_F(MeshDraw, DataReadBeforeTheDeviceDrawsOnceThereIsOne)
{
    ASSERT_TRUE(dir.Write("Models\\Box.DCM", fixtures::WriteDcm(fixtures::MakeBoxModel(1.0f))));
    dcMeshData::SetVideo(nullptr);
    ASSERT_EQ(dcMeshData::GetVideo(), nullptr); // no engine device in this program
    auto early = std::make_unique<dcMesh>(S("Models\\Box.DCM"));
    EXPECT_EQ(early->GetData()->GetOwnVideo(), nullptr);
    EXPECT_EQ(early->GetPassMask(), 0);

    dcMeshData::SetVideo(video);
    dcMesh later(S("Models\\Box.DCM"));
    ASSERT_EQ(later.GetData(), early->GetData());
    EXPECT_EQ(later.GetData()->GetOwnVideo(), video);
    EXPECT_NE(later.GetData()->GetParts()[0].format, nullptr);
    EXPECT_EQ(later.GetPassMask(), (1 << 2) | (1 << 5));
    Begin();
    later.Draw(dcMatrixIdentity, 2);
    EXPECT_EQ(video->stats.drawCalls, 1);
    EXPECT_EQ(Pixel(0.0f, 0.0f), kGreen);
    early.reset();
}

TEST_F(MeshDraw, DamagedRecordsAreSkippedAndTheRestDraws)
{
    // A second subset whose triangle reaches past the vertices, and a node
    // naming a group the file lacks.
    fixtures::DcmModel box = fixtures::MakeBoxModel(1.0f);
    fixtures::DcmPart& part = box.parts[0];
    const int32_t first = static_cast<int32_t>(part.indices.size());
    part.indices.insert(part.indices.end(), {0, 1, 100000});
    box.groups[0].subsets.push_back({0, 0, 0, part.vertexCount, first, 3});
    box.nodes.push_back(box.nodes[0]);
    box.nodes[1].group = 7;
    ASSERT_TRUE(dir.Write("Models\\Damaged.DCM", fixtures::WriteDcm(box)));
    fixtures::LogCapture log(3);
    dcMesh mesh(S("Models\\Damaged.DCM"));
    EXPECT_TRUE(log.Contains("Models\\Damaged.DCM: subset 1 of group 0 lies outside the mesh, skipped"));
    EXPECT_TRUE(log.Contains("Models\\Damaged.DCM: node 1 names group 7, which the mesh lacks; skipped"));
    Begin();
    mesh.Draw(dcMatrixIdentity, 2);
    EXPECT_EQ(video->stats.drawCalls, 1);
    EXPECT_EQ(video->stats.primitives, 12);
    EXPECT_EQ(Pixel(0.0f, 0.0f), kGreen);
}

// Where the middle of segment k of the strip goes when every joint is bent
// by `angle`.
dcVector3 SegmentMiddle(int32_t k, float angle)
{
    dcVector3 p = {0, 0, 0};
    for (int32_t i = 0; i < k; ++i)
        p += dcVector3{std::cos((i + 1) * angle), std::sin((i + 1) * angle), 0};
    return p + dcVector3{std::cos((k + 1) * angle), std::sin((k + 1) * angle), 0} * 0.5f;
}

// Three boxes of one material through the batch: one draw, on the very
// pixels the three draws one by one fill; a pass the material lacks queues
// nothing, and the shader is left without a parent.
TEST_F(MeshDraw, ABatchDrawsTheInstancesOfAMaterialWithOneCallOnTheSamePixels)
{
    ASSERT_TRUE(dir.Write("Models\\Box.DCM", fixtures::WriteDcm(fixtures::MakeBoxModel(1.0f))));
    std::vector<std::unique_ptr<dcMesh>> boxes;
    std::vector<dcMatrix> worlds;
    for (int32_t i = 0; i < 3; ++i) {
        boxes.push_back(std::make_unique<dcMesh>(S("Models\\Box.DCM")));
        // Quarter size, stepped right and up: sums exact in any order.
        dcMatrix world = dcMatrixIdentity;
        world(0, 0) = world(1, 1) = world(2, 2) = 0.25f;
        world(3, 0) = -0.5f + 0.5f * static_cast<float>(i);
        world(3, 1) = -0.25f + 0.25f * static_cast<float>(i);
        worlds.push_back(world);
    }
    Begin();
    for (int32_t i = 0; i < 3; ++i)
        boxes[i]->Draw(worlds[i], 2);
    EXPECT_EQ(video->stats.drawCalls, 3);
    const std::vector<uint32_t> oneByOne = scene->Shot();
    int32_t lit = 0;
    for (uint32_t p : oneByOne)
        lit += p == kGreen ? 1 : 0;
    EXPECT_GT(lit, 3 * 8 * 8);

    dcMeshBatch batch(video);
    Begin();
    dcMeshBatch::SetOpen(&batch);
    for (int32_t i = 0; i < 3; ++i)
        dcMeshBatch::Draw(*boxes[i], worlds[i], 2);
    dcMeshBatch::Draw(*boxes[0], worlds[0], 3);
    dcMeshBatch::SetOpen(nullptr);
    EXPECT_EQ(video->stats.drawCalls, 0);
    EXPECT_EQ(batch.QueuedSubsets(), 3);
    batch.Flush();
    EXPECT_EQ(video->stats.drawCalls, 1);
    EXPECT_EQ(video->stats.primitives, 36);
    EXPECT_EQ(batch.QueuedSubsets(), 0);
    EXPECT_EQ(scene->Shot(), oneByOne);
    EXPECT_EQ(boxes[0]->GetData()->GetMaterials()[0].GetShader()->GetParent(), nullptr);

    // More than the ring holds goes out in as many draws as it needs.
    constexpr int32_t kMany = dcMeshBatch::kRingVertices / 24 + 10;
    Begin();
    for (int32_t i = 0; i < kMany; ++i)
        ASSERT_TRUE(batch.Add(*boxes[i % 3], worlds[i % 3], 2));
    batch.Flush();
    EXPECT_EQ(video->stats.drawCalls, 2);
    EXPECT_EQ(video->stats.primitives, 12 * kMany);
}

// What the batch cannot place on the CPU is refused whole and drawn at once
// by dcMeshBatch::Draw.
TEST_F(MeshDraw, ABatchRefusesWhatItCannotPlaceAndItIsDrawnAtOnce)
{
    ASSERT_TRUE(dir.Write("Models\\Box.DCM", fixtures::WriteDcm(fixtures::MakeBoxModel(1.0f))));
    ASSERT_TRUE(dir.Write("Models\\Strip.DCM", fixtures::WriteDcm(fixtures::MakeSkinnedStripModel(4))));
    dcMeshBatch noDevice(nullptr);
    dcMeshBatch batch(video);
    struct Case {
        const char* what;
        const char* model;
        int32_t pass;
        dcMeshBatch* into;
        std::function<void(dcMesh&)> change;
    };
    const Case cases[] = {
        {"bone weights", "Models\\Strip.DCM", 1, &batch, nullptr},
        {"a variable of the instance's own", "Models\\Box.DCM", 2, &batch,
         [](dcMesh& m) { m.AddVar(S("Tint"), 0, 0); }},
        {"no device", "Models\\Box.DCM", 2, &noDevice, nullptr},
    };
    for (const Case& c : cases) {
        dcMesh mesh(S(c.model));
        if (c.change)
            c.change(mesh);
        Begin();
        EXPECT_FALSE(c.into->Add(mesh, dcMatrixIdentity, c.pass)) << c.what;
        EXPECT_EQ(c.into->QueuedSubsets(), 0) << c.what;
        dcMeshBatch::SetOpen(c.into);
        dcMeshBatch::Draw(mesh, dcMatrixIdentity, c.pass);
        dcMeshBatch::SetOpen(nullptr);
        EXPECT_EQ(video->stats.drawCalls, 1) << c.what;
    }
}

TEST_F(MeshDraw, SkinnedStripBendsOnScreen)
{
    ASSERT_TRUE(dir.Write("Models\\Strip.DCM", fixtures::WriteDcm(fixtures::MakeSkinnedStripModel(4))));
    ASSERT_TRUE(dir.Write("Strip.DCSK", fixtures::WriteDcsk(fixtures::MakeChainSkeleton(4))));
    ASSERT_TRUE(dir.Write("Bend.DCA", fixtures::WriteDca(fixtures::MakeStripBendClip(4, 1, 1.0f, 0.25f))));
    dcMesh mesh(S("Models\\Strip.DCM"));
    dcSkeleton skeleton(S("Strip.DCSK"), &mesh);
    dcAnimation bend(S("Bend.DCA"), true);
    skeleton.AddAnimation(&bend);
    skeleton.PlayAnimation(&bend, 0.0f, -1, 0.0f, 1.0f);
    skeleton.Update(0.1f);

    // Model units to clip space: scale 0.35, origin at (-0.8, -0.5).
    dcMatrix world = dcMatrixIdentity;
    world(0, 0) = world(1, 1) = world(2, 2) = 0.35f;
    world(3, 0) = -0.8f;
    world(3, 1) = -0.5f;
    Begin();
    skeleton.Draw(world, 1);
    EXPECT_EQ(video->stats.drawCalls, 1);
    EXPECT_EQ(video->stats.primitives, 16);
    for (int32_t k = 0; k < 4; ++k) {
        const dcVector3 bent = dcVec3TransformCoord(SegmentMiddle(k, 0.25f), world);
        EXPECT_EQ(Pixel(bent.x, bent.y), kGreen) << "bent segment " << k;
    }
    // Where the last two segments would lie unbent there is nothing.
    for (int32_t k = 2; k < 4; ++k) {
        const dcVector3 straight = dcVec3TransformCoord({k + 0.5f, 0, 0}, world);
        EXPECT_EQ(Pixel(straight.x, straight.y), kBlack) << "straight segment " << k;
    }
}

// Material shaders from files, drawn through the device's own loader.
class MeshMaterialFiles : public rendertest::ShaderFolderTest {
protected:
    MeshMaterialFiles() : ShaderFolderTest(32, 32) {}
    void SetUp() override
    {
        ShaderFolderTest::SetUp();
        if (IsSkipped())
            return;
        dcMeshData::SetVideo(video);
    }
    void TearDown() override
    {
        dcMeshData::SetVideo(nullptr);
        ShaderFolderTest::TearDown();
    }
};

TEST_F(MeshMaterialFiles, EightBytesNamedLikeASamplerAreNeverATexture)
{
    // The box lies flat in clip space; every pixel it covers is green, with
    // a trace of what the sampler reads.
    Write("Flat.VSH", "float4 main(float4 p : POSITION) : POSITION { return float4(p.xy, 0.5, 1); }");
    Write("Tex.PSH", "sampler2D Tex0 : register(s0);\n"
                     "float4 main() : COLOR { return float4(0, 1, 0, 1) + tex2D(Tex0, float2(0.5, 0.5)) * 0.001; }");
    Write("Flat_V.DCLS", fixtures::WriteDclsVertex({}));
    fixtures::DclsPixel stage;
    stage.stages = {{{{"Texture", "Tex0"}, {"ColorOp", "SelectArg1"}, {"ColorArg1", "Diffuse"}}}};
    Write("Tex_P.DCLS", fixtures::WriteDclsPixel(stage));
    const std::vector<fixtures::XmlAttribute> states = {{"Culling", "None"}, {"ZTest", "Always"}};
    Write("Hlsl.DCS", fixtures::WriteDcs(fixtures::MakeDcs("A", "Flat.VSH", "Tex.PSH", 1, states)));
    Write("Fixed.DCS", fixtures::WriteDcs(fixtures::MakeDcs("A", "Flat_V.DCLS", "Tex_P.DCLS", 1, states)));

    for (const char* shaderFile : {"Hlsl.DCS", "Fixed.DCS"}) {
        SCOPED_TRACE(shaderFile);
        // "Tex0" as eight raw bytes: the size of a pointer, and a pointer
        // no one could call through.
        fixtures::DcmModel box = fixtures::MakeBoxModel(0.5f);
        box.materials[0].shader = shaderFile;
        box.materials[0].params[0].type = 2;
        box.materials[0].params[0].texture.clear();
        box.materials[0].params[0].value = std::string(8, '\x41');
        const std::string name = std::string("Models\\") + shaderFile + ".DCM";
        ASSERT_TRUE(dir.Write(name, fixtures::WriteDcm(box)));
        fixtures::LogCapture log(3);
        auto mesh = std::make_unique<dcMesh>(S(name));
        const dcMaterial& material = mesh->GetData()->GetMaterials()[0];
        auto* shader = dynamic_cast<D3D9Shader*>(material.GetShader());
        ASSERT_NE(shader, nullptr);
        const ShaderVarBinding* tex = shader->FindVar(ShaderVarRegistry::GetId(S("Tex0")));
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->Size(), 8);
        EXPECT_EQ(tex->GetTexture(), nullptr);

        video->BeginScene();
        video->Clear(ClearFlags::Target, {0, 0, 0, 1}, 1.0f, 0);
        mesh->Draw(dcMatrixIdentity, 1);
        EXPECT_EQ(video->stats.drawCalls, 1);
        EXPECT_EQ(video->boundTextures[0], nullptr);
        EXPECT_TRUE(log.Contains("PixelShader Constant Tex0 is not a texture"));
        if (std::string(shaderFile) == "Hlsl.DCS") {
            const std::vector<uint32_t> shot = scene->Shot();
            EXPECT_EQ(shot[16 * 32 + 16] & 0xFFFF00u, 0x00FF00u);
            EXPECT_EQ(shot[2 * 32 + 2], 0xFF000000u);
        }

        // Asking the program to preload its textures finds none either.
        PixelProgram* program = shader->GetEffect()->styles[0].techniques[0].passes[0].fragments[0].pixelProgram;
        ASSERT_NE(program, nullptr);
        ShaderVarCache cache;
        program->PreLoad(shader, cache);
    }
}

} // namespace
