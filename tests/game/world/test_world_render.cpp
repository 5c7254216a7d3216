// The world render without drawing: the world shader constants, a frame
// without streamed parts, and the batches' idle rule.
#include "engine/core/dcEngineMessages.h"
#include "engine/render/ShaderVarRegistry.h"
#include "tests/game/GameTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

namespace {

using gametest::S;

// The tests write to the world or its batches directly and read the result back by variable name,
// so a constant that was never published fails by its name.
class WorldRenderTest : public gametest::GameTest {
protected:
    // Turns the name into its registry id and asks the world for the binding. The result can be
    // null, so callers check it before reading through it.
    const ShaderVarBinding* Var(const char* name) { return World().FindVar(ShaderVarRegistry::GetId(S(name))); }
    float Float(const char* name)
    {
        // The NAN for a missing variable compares unequal to any expected number, so the caller's
        // own check fails too and nothing reads through a null pointer.
        const ShaderVarBinding* b = Var(name);
        EXPECT_NE(b, nullptr) << name;
        return b ? b->value.number : NAN;
    }
    // Hands out the binding's own storage, not a copy, which is what lets a test compare two names
    // by address. A binding that is missing or has no data gives sixteen zeros, enough for any
    // index into a 4x4 matrix.
    const float* Floats(const char* name)
    {
        const ShaderVarBinding* b = Var(name);
        EXPECT_NE(b, nullptr) << name;
        static const float none[16] = {};
        return b && b->Data() ? static_cast<const float*>(b->Data()) : none;
    }
};

TEST_F(WorldRenderTest, ShaderConstants)
{
    // Centre and half extents. X runs from 0 - 500, and its inverse is -1 / (2 * 500) = -0.001; Z
    // starts at -1000 and gives -1 / 2000 = -0.0005.
    World().SetWorldBox({{0.0f, 7.0f, 0.0f}, {500.0f, 9.0f, 1000.0f}});
    dcSkyLighting& sky = World().GetSkyLighting();
    // Light 0 turned a quarter about Y; light 1 too bright; light 2 dim.
    sky.lights[0].orientation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
    sky.lights[0].intensity = 1.0f;
    sky.lights[0].ambient = {0.1f, 0.2f, 0.3f, 0.0f};
    sky.lights[0].specular = {0.5f, 0.5f, 0.5f, 1.0f};
    sky.lights[1].intensity = 2.5f;
    sky.lights[1].ambient = {0.2f, 0.0f, 0.0f, 0.0f};
    sky.lights[1].diffuse = {0.4f, 0.6f, 0.8f, 1.0f};
    sky.lights[2].intensity = 0.5f;
    sky.lights[2].ambient = {0.0f, 0.0f, 0.4f, 0.0f};
    sky.lights[2].specular = {1.0f, 0.0f, 1.0f, 1.0f};
    sky.fogRange = 0.5f;
    sky.fogColour = {0.5f, 1.0f, 0.25f, 1.0f};
    sky.fogIntensity = 0.5f;
    Render().SetShaderConstants(&camera);

    EXPECT_FLOAT_EQ(Float("MinX"), -500.0f);
    EXPECT_FLOAT_EQ(Float("MinZ"), -1000.0f);
    EXPECT_FLOAT_EQ(Float("InvExtentsX"), -0.001f);
    EXPECT_FLOAT_EQ(Float("InvExtentsZ"), -0.0005f);
    // Far plane 1000: fog from 750 on.
    EXPECT_FLOAT_EQ(Float("FogNear"), 562500.0f);
    // Both fog distances are squared: 750 * 750 = 562500 and 1000 * 1000 = 1000000. InvFogRange is
    // one over their difference, 437500.
    EXPECT_FLOAT_EQ(Float("FogFar"), 1000000.0f);
    EXPECT_FLOAT_EQ(Float("InvFogRange"), 1.0f / 437500.0f);
    // Unlike the three before it this one is not squared: the fog range 0.5 of the far plane 1000
    // is 500.
    EXPECT_FLOAT_EQ(Float("FogRange"), 1.0f / 500.0f);
    const float* fog = Floats("FogColor");
    // The colour arrives already multiplied by the intensity 0.5, so 0.5, 1.0 and 0.25 become
    // 0.25, 0.5 and 0.125.
    EXPECT_FLOAT_EQ(fog[0], 0.25f);
    EXPECT_FLOAT_EQ(fog[1], 0.5f);
    EXPECT_FLOAT_EQ(fog[2], 0.125f);

    // (0, 0, 2) turned by the conjugate: a quarter back about Y gives -X.
    const float* dir = Floats("LightDir[0]");
    EXPECT_NEAR(dir[0], -2.0f, 1e-5f);
    EXPECT_NEAR(dir[1], 0.0f, 1e-5f);
    EXPECT_NEAR(dir[2], 0.0f, 1e-5f);
    // Compares addresses, not values: the array's name and its element 0 must lead to the same
    // storage.
    EXPECT_EQ(Floats("LightDir"), Floats("LightDir[0]"));
    EXPECT_NEAR(Floats("LightDir[1]")[2], 2.0f, 1e-6f);

    // The bright light counts at full, not amplified; the dim one at half.
    const float* ambient = Floats("LightAmbient");
    // One sum over the lights, with intensity capped at 1. Red is 0.1 * 1 + 0.2 * 1, although
    // light 1 has 2.5; blue is 0.3 * 1 + 0.4 * 0.5. The fourth component is 1 although the lights
    // set here have 0 there.
    EXPECT_FLOAT_EQ(ambient[0], 0.1f + 0.2f);
    EXPECT_FLOAT_EQ(ambient[1], 0.2f);
    EXPECT_FLOAT_EQ(ambient[2], 0.3f + 0.2f);
    EXPECT_FLOAT_EQ(ambient[3], 1.0f);
    EXPECT_FLOAT_EQ(Floats("LightDiffuse[1]")[2], 0.8f);
    EXPECT_FLOAT_EQ(Floats("LightDiffuse")[0], 1.0f);
    EXPECT_FLOAT_EQ(Floats("LightSpecular")[0], 0.5f);
    EXPECT_FLOAT_EQ(Floats("LightSpecular[2]")[0], 0.5f);
    EXPECT_FLOAT_EQ(Floats("LightSpecular[2]")[1], 0.0f);
    EXPECT_FLOAT_EQ(Floats("Half")[3], -0.5f);
    EXPECT_FLOAT_EQ(Floats("CamPos")[2], 10.0f);
    EXPECT_FLOAT_EQ(Float("RangeScale"), 0.001f);
    // Without a shadow map: the identity, and the texture-space matrix.
    EXPECT_FLOAT_EQ(Floats("ShadowMatrix")[0], 1.0f);
    // Indexed as row * 4 + column. The negative Y scale turns the image over, since texture
    // coordinates run down where clip space runs up; the offset is 0.5 + 1/4096.
    EXPECT_FLOAT_EQ(Floats("ShadowAdjustment")[1 * 4 + 1], -0.5f);
    EXPECT_FLOAT_EQ(Floats("ShadowAdjustment")[0 * 4 + 3], 0.500244140625f);
    const ShaderVarBinding* map = Var("ShadowMap");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetTexture(), nullptr);
}

// The next frame's visibility test applies the materials with whatever
// view the last draw set: it must still be that view, not whatever the
// drawing function's stack holds by then.
TEST_F(WorldRenderTest, TheViewAndProjectionOutliveTheFunctionThatSetThem)
{
    const dcMatrix view = dcMatrixFromAxisAngle({0.0f, 1.0f, 0.0f}, 0.5f, {1.0f, 2.0f, 3.0f});
    const dcMatrix proj = dcMatrixFromAxisAngle({1.0f, 0.0f, 0.0f}, 1.0f, {4.0f, 5.0f, 6.0f});
    {
        // The sources are overwritten as well as left to go out of scope. If the world kept
        // pointers to them, the comparison below would find identities, whatever happens to the
        // stack.
        dcMatrix v = view;
        dcMatrix p = proj;
        World().SetViewProjection(v, p);
        v = dcMatrixIdentity;
        p = dcMatrixIdentity;
    }
    for (const auto& [id, expected] : {std::pair{World().ViewVar(), view}, std::pair{World().ProjVar(), proj}}) {
        const ShaderVarBinding* b = World().FindVar(id);
        ASSERT_NE(b, nullptr);
        // Sixteen floats. The size is asserted first because the memcmp reads a whole matrix from
        // the binding.
        ASSERT_EQ(b->Size(), 64);
        EXPECT_EQ(std::memcmp(b->Data(), &expected, sizeof(dcMatrix)), 0) << id;
    }
}

TEST_F(WorldRenderTest, AWorldWithoutExtentDividesByNothing)
{
    // One horizontal axis is flat in each case, where 1 / (2 * 0) would be infinite. The flat axis
    // must give 0, while the other keeps its usual -1 / 200.
    for (const dcVector3 half : {dcVector3{0.0f, 5.0f, 100.0f}, dcVector3{100.0f, 5.0f, 0.0f}}) {
        World().SetWorldBox({{10.0f, 0.0f, 10.0f}, half});
        Render().SetShaderConstants(&camera);
        EXPECT_TRUE(std::isfinite(Float("InvExtentsX")));
        EXPECT_TRUE(std::isfinite(Float("InvExtentsZ")));
        EXPECT_EQ(Float(half.x == 0.0f ? "InvExtentsX" : "InvExtentsZ"), 0.0f);
        EXPECT_LT(Float(half.x == 0.0f ? "InvExtentsZ" : "InvExtentsX"), 0.0f);
    }
}

TEST_F(WorldRenderTest, AFrameWithoutStreamedPartsLeavesZeroRanges)
{
    AddMaterial("World.DCS", "Red.DCT");
    AddMaterial("World.DCS", "Blue.DCT");
    for (dcMaterialBatch& b : dcMaterialBatch::All()) {
        // Leftovers of an earlier frame, nonzero on purpose: the zeros expected below can then
        // come from the clear and the fill alone.
        b.firstIndex = 30;
        b.indexCount = 6;
        b.firstVertex = 20;
        b.vertexCount = 4;
    }
    Render().ClearBatches();
    Render().FillBatches();
    for (const dcMaterialBatch& b : dcMaterialBatch::All()) {
        EXPECT_EQ(b.firstIndex, 0);
        EXPECT_EQ(b.indexCount, 0);
        EXPECT_EQ(b.firstVertex, 0);
        EXPECT_EQ(b.vertexCount, 0);
    }
}

// Counts ApplyAll.
class CountingShader : public NullShader {
public:
    // Does nothing but count, so the test can tell a batch that was made ready from one that just
    // turned a part away.
    void ApplyAll() override { ++applied; }
    int32_t applied = 0;
};

TEST_F(WorldRenderTest, AnIdleBatchIsMadeReadyBeforeItTakesParts)
{
    const int32_t mesh = AddMesh({{-1, -1, 1, 1, 0, false}});
    // The one batch is made by hand and points at a shader on this test's stack.
    dcMaterialBatch::All().assign(1, dcMaterialBatch());
    CountingShader shader;
    dcMaterialBatch& batch = dcMaterialBatch::All()[0];
    batch.shader = &shader;
    AddStatics({{mesh, {0, 0, 0}}});
    struct Case {
        float idle;
        bool queued;
        int32_t applied;
        float idleAfter;
    };
    // The limit of 10 is inclusive: at 10.0 the part is still queued, at 10.5 it is dropped and
    // the shader applied instead. Queuing leaves idle at 0.001 rather than 0, because 0 is the
    // value that refuses parts without applying again.
    const Case cases[] = {
        {1.0f, true, 0, 0.001f},
        {10.0f, true, 0, 0.001f},
        {10.5f, false, 1, 0.0f},
        // Made ready in this very frame: later offers wait for an update.
        {0.0f, false, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idle);
        batch.queue.clear();
        batch.idle = c.idle;
        shader.applied = 0;
        batch.AddPart(&Static(0), 0);
        EXPECT_EQ(batch.queue.size(), c.queued ? 1u : 0u);
        EXPECT_EQ(shader.applied, c.applied);
        EXPECT_FLOAT_EQ(batch.idle, c.idleAfter);
    }

    // After one update the next offer is queued.
    batch.queue.clear();
    batch.idle = 10.5f;
    batch.AddPart(&Static(0), 0);
    float dt = 0.02f;
    // The update adds dt to the idle time, 0 + 0.02, which lifts the batch off the refusing 0. The
    // 4 is the size of the float passed.
    Render().HandleMessage(dcMsgUpdate, &dt, 4, 0);
    EXPECT_FLOAT_EQ(batch.idle, 0.02f);
    batch.AddPart(&Static(0), 0);
    EXPECT_EQ(batch.queue.size(), 1u);
    // The list outlives this test but the shader does not, so the batch pointing at it must go
    // before the function returns.
    dcMaterialBatch::All().clear();
}

} // namespace
