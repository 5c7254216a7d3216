// Decorations on the path graph: the start and the first target, the reach
// that grows with the speed, the node speeds they follow, the way back to
// the start, paths the graph does not have, and their drawing on the
// headless device only within a quarter of the camera's far distance.
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcScene.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcMeshData.h"
#include "game/world/dcDecoObject.h"
#include "game/world/dcPathGraph.h"
#include "tests/game/GameTestKit.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using gametest::S;

// A box decoration model of the half size, drawn red by the world shader.
std::string BoxModel(float half)
{
    fixtures::DcmModel model = fixtures::MakeBoxModel(half);
    model.materials[0].shader = "World.DCS";
    for (fixtures::DcmParam& p : model.materials[0].params)
        if (p.type == 1)
            p.texture = "Red.DCT";
    return fixtures::WriteDcm(model);
}

class Decorations : public gametest::GameTest {
protected:
    explicit Decorations(bool withVideo = false) : GameTest(withVideo) {}

    void SetUp() override
    {
        GameTest::SetUp();
        gametest::AddFolderOnce(dcResourceFactory(), "Models");
        // Nodes 0 -> 1 -> 2 along +Z, 100 apart, with speeds 40, 10, 0;
        // node 3 without a link.
        dcPathGraph& graph = dcGetPathGraph();
        graph.Resize(4);
        const float speeds[] = {40.0f, 40.0f, 10.0f, 0.0f};
        for (int32_t i = 0; i < 4; ++i) {
            graph.Node(i)->position = {0.0f, 0.0f, 100.0f * static_cast<float>(i)};
            graph.Node(i)->speed = speeds[i];
        }
        graph.AddLink(0, 1);
        graph.AddLink(1, 2);
        graph.AddLink(2, 3);
        graph.BuildStrides();
    }
    void TearDown() override
    {
        GameTest::TearDown();
        dcGetPathGraph().Resize(0);
    }

    static dcPathNode* Node(int32_t i) { return dcGetPathGraph().Node(i); }

    // A decoration on the path, with a box mesh of the half size.
    std::unique_ptr<dcDecoObject> Make(std::vector<int32_t> path, float half)
    {
        EXPECT_TRUE(dir.Write("Models\\A.DCM", BoxModel(half)));
        auto deco = std::make_unique<dcDecoObject>();
        deco->SetMesh(std::make_unique<dcMesh>(S("Models\\A.DCM")));
        deco->GetMesh()->SetParent(&World());
        deco->path = std::move(path);
        return deco;
    }

    static void Step(dcDecoObject& deco, float dt) { deco.HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0); }
};

TEST_F(Decorations, StartOnTheFirstNodeFacingTheSecond)
{
    std::unique_ptr<dcDecoObject> deco = Make({1, 2, 3}, 1.0f);
    deco->position = {5.0f, 5.0f, 5.0f};
    deco->speed = 3.0f;
    Scene()->Add(deco.get()); // "dcSceneAdd" resets it
    EXPECT_EQ(deco->GetTarget(), Node(2));
    EXPECT_FLOAT_EQ(deco->position.z, 100.0f);
    EXPECT_EQ(deco->speed, 0.0f);
    const dcMatrix m = dcQuatToMatrix(deco->rotation);
    EXPECT_NEAR(m(2, 2), 1.0f, 1e-5f) << "facing +Z";
    // It takes on the speed of the node it heads for.
    Step(*deco, 0.1f);
    EXPECT_NEAR(deco->speed, 0.25f * 10.0f, 1e-4f);
    Step(*deco, 1.0f);
    EXPECT_NEAR(deco->speed, 10.0f, 1e-4f) << "the step caps at 1";
    // "dcGameReset" puts it back.
    deco->position = {0.0f, 0.0f, 150.0f};
    ResetGame();
    EXPECT_FLOAT_EQ(deco->position.z, 100.0f);
    EXPECT_EQ(deco->speed, 0.0f);
    Scene()->Remove(deco.get());
}

TEST_F(Decorations, TheReachGrowsWithTheSpeed)
{
    // Half extents (1, 1, 1): the reach is 3 squared, or twice the speed
    // when that is more.
    const struct {
        float speed;
        float distanceSq;
        bool reached;
    } cases[] = {
        {10.0f, 19.9f, true}, {10.0f, 20.1f, false}, {1.0f, 2.9f, true}, {1.0f, 3.1f, false}, {0.0f, 2.9f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.speed << " " << c.distanceSq);
        std::unique_ptr<dcDecoObject> deco = Make({0, 1}, 1.0f);
        deco->Reset();
        deco->position = {0.0f, 0.0f, 100.0f - std::sqrt(c.distanceSq)};
        deco->speed = c.speed;
        Step(*deco, 0.0f);
        EXPECT_EQ(deco->GetTarget(), c.reached ? Node(2) : Node(1));
    }
}

TEST_F(Decorations, ANodeSpeedOfNoneStopsItShort)
{
    std::unique_ptr<dcDecoObject> deco = Make({1, 2}, 1.0f);
    deco->Reset();
    for (int32_t i = 0; i < 2000; ++i)
        Step(*deco, 0.02f);
    // Past node 2 it heads for node 3 at speed 0: it slows to a stop short
    // of it and stays there.
    EXPECT_EQ(deco->GetTarget(), Node(3));
    EXPECT_LT(deco->speed, 1e-3f);
    const float z = deco->position.z;
    EXPECT_GT(z, 190.0f);
    EXPECT_LT(z, 300.0f - std::sqrt(3.0f));
    for (int32_t i = 0; i < 100; ++i)
        Step(*deco, 0.02f);
    EXPECT_NEAR(deco->position.z, z, 1e-3f);
}

TEST_F(Decorations, ANodeWithoutLinksSendsItBackToTheStart)
{
    std::unique_ptr<dcDecoObject> deco = Make({2, 3}, 1.0f);
    deco->Reset();
    deco->position = {0.0f, 0.0f, 299.0f};
    deco->speed = 5.0f;
    Step(*deco, 0.0f);
    EXPECT_FLOAT_EQ(deco->position.z, 200.0f);
    EXPECT_EQ(deco->GetTarget(), Node(3));
    EXPECT_EQ(deco->speed, 0.0f);
}

TEST_F(Decorations, APathTheGraphLacksIsNeverRead)
{
    fixtures::LogCapture log(0);
    const std::vector<std::vector<int32_t>> paths = {{0, 4}, {-1, 1}, {10000, 0}, {2}, {}};
    for (const std::vector<int32_t>& path : paths) {
        SCOPED_TRACE(path.size());
        std::unique_ptr<dcDecoObject> deco = Make(path, 1.0f);
        deco->position = {7.0f, 8.0f, 9.0f};
        Scene()->Add(deco.get());
        ResetGame();
        EXPECT_EQ(deco->GetTarget(), nullptr);
        EXPECT_FLOAT_EQ(deco->position.x, 7.0f) << "left where it is";
        Step(*deco, 0.5f);
        EXPECT_FLOAT_EQ(deco->position.x, 7.0f);
        Scene()->Remove(deco.get());
    }
    EXPECT_EQ(log.Lines().size(), paths.size()) << "once each";
}

class DecorationPixels : public Decorations {
protected:
    DecorationPixels() : Decorations(true) {}
    void SetUp() override
    {
        Decorations::SetUp();
        if (!video)
            return;
        dcMeshData::SetVideo(video.get());
        // A quarter of the far distance is 100.
        camera.SetFarPlane(400.0f);
        camera.Update();
    }
    void TearDown() override
    {
        Decorations::TearDown();
        dcMeshData::SetVideo(nullptr);
    }
};

TEST_F(DecorationPixels, DrawnOnlyWithinAQuarterOfTheFarDistance)
{
    // The camera at z = 10 looks down -Z; nodes 0 and 1 lie 90 and 110
    // away, node 2 far behind it.
    dcPathGraph& graph = dcGetPathGraph();
    graph.Node(0)->position = {0.0f, 0.0f, -80.0f};
    graph.Node(1)->position = {0.0f, 0.0f, -100.0f};
    graph.Node(2)->position = {0.0f, 0.0f, 1000.0f};
    const struct {
        std::vector<int32_t> path;
        bool drawn;
    } cases[] = {{{0, 2}, true}, {{1, 2}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path[0]);
        std::unique_ptr<dcDecoObject> deco = Make(c.path, 20.0f);
        Scene()->Add(deco.get());
        Update();
        EXPECT_EQ(Grid().Visible().Count(), c.drawn ? 1 : 0);
        const std::vector<uint32_t> shot = Draw(1, 1);
        EXPECT_EQ(Is(At(shot, deco->position), gametest::kRed), c.drawn);
        EXPECT_EQ(Count(shot, gametest::kRed) > 0, c.drawn);
        Scene()->Remove(deco.get());
    }
}

} // namespace
