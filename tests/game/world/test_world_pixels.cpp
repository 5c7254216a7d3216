// The world render on the headless device with the fixture world shader:
// streamed and chunked parts of two materials drawn through the batches in
// their passes, an awake prop's streamed part following its body and coming
// back with the reset, hidden objects, the shared rings' limits and the
// occlusion drawing of a world object.
#include "engine/core/dcEngineMessages.h"
#include "engine/render/D3D9Shader.h"
#include "tests/game/GameTestKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gametest::kBlack;
using gametest::kBlue;
using gametest::kGreen;
using gametest::kRed;

class WorldPixels : public gametest::GameTest {
protected:
    WorldPixels() : GameTest(true) {}
};

TEST_F(WorldPixels, StreamedAndChunkedPartsOfTwoMaterialsDrawInTheirPasses)
{
    const int32_t red = AddMaterial("World.DCS", "Red.DCT");        // pass 1
    const int32_t blue = AddMaterial("WorldPass2.DCS", "Blue.DCT"); // pass 2
    // Upper object: streamed red left, chunked blue right; the lower one
    // the other way round.
    const int32_t upper = AddMesh({{-6, -2, -2, 2, red, false}, {2, -2, 6, 2, blue, true}});
    const int32_t lower = AddMesh({{-6, -2, -2, 2, red, true}, {2, -2, 6, 2, blue, false}});
    AddStatics({{upper, {0, 4, 0}}, {lower, {0, -4, 0}}});
    Grid().AddTested(&Static(0));
    Grid().AddTested(&Static(1));
    Grid().BuildCells(World().GetWorldBox());
    Update();

    const dcMaterialBatch& redBatch = dcMaterialBatch::All()[static_cast<size_t>(red)];
    const dcMaterialBatch& blueBatch = dcMaterialBatch::All()[static_cast<size_t>(blue)];
    EXPECT_EQ(redBatch.queue.size(), 2u);
    EXPECT_EQ(redBatch.indexCount, 6);
    EXPECT_EQ(redBatch.vertexCount, 4);
    EXPECT_EQ(blueBatch.indexCount, 6);
    EXPECT_EQ(blueBatch.vertexCount, 4);
    EXPECT_EQ(blueBatch.firstVertex, 4);
    EXPECT_EQ(blueBatch.firstIndex, 6);
    EXPECT_TRUE(Grid().Visible().Count() == 0) << "world objects are not drawn through dcRender";

    const dcVector3 upperLeft = {-4, 4, 0}, upperRight = {4, 4, 0};
    const dcVector3 lowerLeft = {-4, -4, 0}, lowerRight = {4, -4, 0};
    struct Case {
        int32_t first;
        int32_t count;
        bool reds;
        bool blues;
        int32_t drawCalls;
    };
    const Case cases[] = {
        {1, 1, true, false, 2},
        {2, 1, false, true, 2},
        {1, 2, true, true, 4},
        {3, 29, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const std::vector<uint32_t> shot = Draw(c.first, c.count);
        EXPECT_EQ(Is(At(shot, upperLeft), kRed), c.reds);
        EXPECT_EQ(Is(At(shot, lowerLeft), kRed), c.reds);
        EXPECT_EQ(Is(At(shot, upperRight), kBlue), c.blues);
        EXPECT_EQ(Is(At(shot, lowerRight), kBlue), c.blues);
        EXPECT_TRUE(Is(At(shot, {0, 0, 0}), kBlack));
        EXPECT_EQ(drawCalls, c.drawCalls);
    }
}

TEST_F(WorldPixels, AnAwakePropsStreamedPartFollowsItsBody)
{
    const int32_t green = AddMaterial("World.DCS", "Green.DCT");
    const int32_t mesh = AddMesh({{-1, -1, 1, 1, green, false}});
    auto owned = std::make_unique<dcDynamicObject>();
    dcDynamicObject* prop = owned.get();
    prop->SetMesh(Mesh(mesh));
    prop->kind = 1;
    prop->collisionCode = 1;
    prop->Place({-5, 0, 0}, dcQuaternionIdentity);
    prop->PlaceGeometry();
    Scene()->Add(prop);
    Scene()->Add(&Render());
    World().DynamicObjects().push_back(std::move(owned));
    Grid().AddTested(prop);

    Update();
    std::vector<uint32_t> shot = Draw(1, 1);
    EXPECT_TRUE(Is(At(shot, {-5, 0, 0}), kGreen));
    EXPECT_TRUE(Is(At(shot, {5, 0, 0}), kBlack));

    WakeProp(prop);
    ASSERT_TRUE(prop->IsAwake());
    prop->GetBody()->SetPosition({5, 0, 0});
    Update();
    shot = Draw(1, 1);
    EXPECT_TRUE(Is(At(shot, {5, 0, 0}), kGreen));
    EXPECT_TRUE(Is(At(shot, {-5, 0, 0}), kBlack));

    // The reset puts it back where it stood.
    ResetGame();
    Update();
    shot = Draw(1, 1);
    EXPECT_TRUE(Is(At(shot, {-5, 0, 0}), kGreen));
    EXPECT_TRUE(Is(At(shot, {5, 0, 0}), kBlack));
}

TEST_F(WorldPixels, AHiddenObjectDrawsNothing)
{
    const int32_t red = AddMaterial("World.DCS", "Red.DCT");
    const int32_t mesh = AddMesh({{-3, -3, 0, 3, red, false}, {0, -3, 3, 3, red, true}});
    AddStatics({{mesh, {0, 0, 0}}});
    Grid().AddTested(&Static(0));
    Static(0).SetHidden(true);
    Update();
    std::vector<uint32_t> shot = Draw(1, 31);
    EXPECT_EQ(drawCalls, 0);
    EXPECT_EQ(Count(shot, kRed), 0);

    Static(0).SetHidden(false);
    Update();
    shot = Draw(1, 31);
    EXPECT_EQ(drawCalls, 2);
    EXPECT_TRUE(Is(At(shot, {-1.5f, 0, 0}), kRed));
    EXPECT_TRUE(Is(At(shot, {1.5f, 0, 0}), kRed));
}

TEST_F(WorldPixels, TheSharedRingsLimits)
{
    const int32_t red = AddMaterial("World.DCS", "Red.DCT");
    const int32_t visible = AddMesh({{-2, -2, 2, 2, red, false}});
    // Big parts over the source arrays: counts only, nothing to draw.
    std::vector<dcWorldVertex>& sv = Render().SourceVertices();
    std::vector<int32_t>& si = Render().SourceIndices();
    const int32_t base = static_cast<int32_t>(sv.size());
    sv.resize(sv.size() + 0x10001, dcWorldVertex{});
    si.resize(si.size() + 0x20001, base);
    struct Case {
        int32_t indices;
        int32_t vertices;
        bool written;
    };
    // The meshes stay where they are while objects name them.
    World().Meshes().reserve(World().Meshes().size() + 4);
    const Case cases[] = {
        {0x20000 - 6, 0x10000 - 4, true}, // with the small quad: exactly the limits
        {0x20000 - 5, 8, false},
        {6, 0x10000 - 3, false},
        {6, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indices);
        dcWorldMesh big;
        big.parts.push_back({base, c.indices, base, c.vertices, red, -1, World().Materials()[0].shader.get()});
        big.halfExtents = {1, 1, 1};
        big.UpdateBounds();
        World().Meshes().push_back(big);
        AddStatics({{visible, {0, 0, 0}}, {static_cast<int32_t>(World().Meshes().size()) - 1, {0, 0, 0}}});
        Grid().ClearObjects();
        Grid().AddTested(&Static(0));
        Grid().AddTested(&Static(1));
        const dcMaterialBatch before = dcMaterialBatch::All()[0];
        const int32_t skipped = Render().SkippedFills();
        Update();
        const dcMaterialBatch& after = dcMaterialBatch::All()[0];
        if (c.written) {
            EXPECT_EQ(after.indexCount, c.indices + 6);
            EXPECT_EQ(after.vertexCount, c.vertices + 4);
            EXPECT_EQ(Render().SkippedFills(), skipped);
        } else {
            // The ranges of the last fill stay, and still draw the quad.
            EXPECT_EQ(after.indexCount, before.indexCount);
            EXPECT_EQ(after.firstVertex, before.firstVertex);
            EXPECT_EQ(Render().SkippedFills(), skipped + 1);
        }
    }
    // The last frame's one quad draws.
    const std::vector<uint32_t> shot = Draw(1, 1);
    EXPECT_TRUE(Is(At(shot, {0, 0, 0}), kRed));
}

TEST_F(WorldPixels, OcclusionDrawingOfAWorldObject)
{
    const int32_t red = AddMaterial("World.DCS", "Red.DCT");
    const int32_t mesh = AddMesh({{-3, -3, 0, 3, red, true}, {0, -3, 3, 3, red, false}});
    AddStatics({{mesh, {0, 0, 0}}});
    fixtures::LogCapture log(1);
    BeginFrame();
    dcRenderParams params = {&camera, 1, 1 << 1};
    Static(0).HandleMessage(dcMsgOcclusionRender, &params, sizeof(params), 0);
    EXPECT_EQ(video->stats.drawCalls, 1) << "the chunked part only";
    EXPECT_TRUE(log.Contains("ERROR IN RENDERING OCCLUSION FROM STREAMING BUFFER"));
    // The material's shader is back on its own style for the batches.
    auto* shader = static_cast<D3D9Shader*>(World().Materials()[0].shader.get());
    EXPECT_EQ(shader->CurrentStyle(), 0);
    // Not in its pass: nothing.
    params = {&camera, 2, 1 << 2};
    Static(0).HandleMessage(dcMsgOcclusionRender, &params, sizeof(params), 0);
    EXPECT_EQ(video->stats.drawCalls, 1);
    EndFrame();
}

} // namespace
