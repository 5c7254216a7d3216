// Debris showers in the game layer's world: none without debris meshes, the
// number of pieces the counts give, the pool, the fall and the shared life
// through the world's real physics step, and the pieces on the headless
// device.
#include "engine/render/dcMeshData.h"
#include "game/weapons/dcDebris.h"
#include "tests/game/GameTestKit.h"
#include "tools/fixtures/DcmWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 75.0f;

class DebrisTest : public gametest::GameTest {
protected:
    explicit DebrisTest(bool withVideo = false) : GameTest(withVideo) {}
    void SetUp() override
    {
        dcDebris::Shutdown();
        GameTest::SetUp();
    }
    void TearDown() override
    {
        dcDebris::Shutdown();
        dcMeshData::SetVideo(nullptr);
        GameTest::TearDown();
    }

    // Debris meshes: boxes of the world shader and the red texture.
    void WriteMeshes(int32_t count, float half = 1.0f)
    {
        fixtures::DcmModel box = fixtures::MakeBoxModel(half);
        box.materials[0] = fixtures::TexturedMaterial("World.DCS", "Red.DCT");
        for (int32_t i = 1; i <= count; ++i)
            ASSERT_TRUE(dir.Write("Models\\Debris" + std::to_string(i) + ".dcm", fixtures::WriteDcm(box)));
    }

    static dcDebris* Explode(const dcVector3& at, float life = 7.0f, float speed = 100.0f)
    {
        return dcDebris::Spawn(at, life, 12, 23, speed, false, nullptr);
    }

    bool Listed(dcDebris* d) const
    {
        const std::vector<dcWorldRenderable*>& r = game->GetWorld().Renderables();
        return std::find(r.begin(), r.end(), d) != r.end();
    }
};

TEST_F(DebrisTest, WithoutDebrisMeshesThereIsNoShower)
{
    ASSERT_TRUE(dir.Write("Models\\Rubble1.dcm", fixtures::WriteDcm(fixtures::MakeBoxModel(1.0f))));
    const int32_t pooled = dcDebris::PooledCount();
    EXPECT_EQ(Explode({0, 0, 0}), nullptr);
    EXPECT_EQ(dcDebris::LiveCount(), 0);
    EXPECT_EQ(dcDebris::MeshCount(), 0);
    EXPECT_EQ(dcDebris::PooledCount(), pooled) << "the pool loses nothing";
    EXPECT_TRUE(World().Renderables().empty());
    World().GetPhysicsWorld().Step(kDt);
    EXPECT_EQ(World().GetPhysicsWorld().GetStats().stepListeners, 0);
}

// dcRandomFloat(12, 23) reaches 23 only when rand() gives its maximum: the
// pieces number 12 to 22, both ends seen over many showers, every piece
// flying out at the speed and upward.
TEST_F(DebrisTest, CountsTwelveAndTwentyThreeGiveTwelveToTwentyTwoPieces)
{
    WriteMeshes(2);
    std::srand(7);
    std::set<int32_t> counts;
    std::set<int32_t> meshes;
    const dcVector3 at = {5.0f, 2.0f, -3.0f};
    for (int32_t shower = 0; shower < 400; ++shower) {
        dcDebris* d = Explode(at);
        ASSERT_NE(d, nullptr);
        const int32_t n = static_cast<int32_t>(d->Pieces().size());
        counts.insert(n);
        for (const dcDebris::Piece& p : d->Pieces()) {
            meshes.insert(p.mesh);
            EXPECT_TRUE(p.position.x == at.x && p.position.y == at.y && p.position.z == at.z);
            EXPECT_FLOAT_EQ(p.life, 7.0f);
            EXPECT_NEAR(p.velocity.Length(), 100.0f, 1e-3f);
            EXPECT_GT(p.velocity.y, 0.0f);
            EXPECT_NEAR(p.spin.Length(), 1.0f, 1e-4f);
            const dcQuaternion& q = p.orientation;
            EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f);
        }
        dcDebris::Release(d);
    }
    EXPECT_EQ(*counts.begin(), 12);
    EXPECT_EQ(*counts.rbegin(), 22);
    EXPECT_EQ(meshes, (std::set<int32_t>{0, 1})) << "both meshes, in name order";
    EXPECT_EQ(dcDebris::MeshCount(), 2);
}

TEST_F(DebrisTest, ShowersComeFromThePoolsFrontAndGoBackToItsEnd)
{
    WriteMeshes(1);
    dcDebris* a = Explode({0, 0, 0});
    dcDebris* b = Explode({0, 0, 0});
    ASSERT_TRUE(a && b && a != b);
    EXPECT_EQ(dcDebris::Active(), (std::vector<dcDebris*>{a, b}));
    EXPECT_TRUE(Listed(a));
    EXPECT_EQ(a->GetWorld(), &World().GetPhysicsWorld());
    const int32_t pooled = dcDebris::PooledCount();
    dcDebris::Release(a);
    dcDebris::Release(b);
    EXPECT_EQ(dcDebris::PooledCount(), pooled + 2);
    EXPECT_FALSE(Listed(a));
    EXPECT_EQ(a->GetWorld(), nullptr);
    dcDebris::Release(a); // not running: nothing happens
    EXPECT_EQ(dcDebris::PooledCount(), pooled + 2);
    // The older free ones first, then a, then b.
    std::vector<dcDebris*> taken;
    for (int32_t i = 0; i < pooled + 2; ++i)
        taken.push_back(Explode({0, 0, 0}));
    EXPECT_EQ(taken[static_cast<size_t>(pooled)], a);
    EXPECT_EQ(taken.back(), b);
    EXPECT_EQ(dcDebris::PooledCount(), 0);
}

// Through the world's physics step, among other listeners: the pieces fall
// at a quarter of the world's gravity and tumble; a life of 0 ends the
// shower in the first step, and a shower ends in the step its life runs
// out, while the listeners after it are still told.
TEST_F(DebrisTest, PiecesFallAndTumbleAndEndTogetherInTheWorldsStep)
{
    WriteMeshes(1);
    dcPhysicsWorld& physics = World().GetPhysicsWorld();
    struct Counter : dcPhysicsStepListener {
        int32_t steps = 0;
        void OnStep(dcPhysicsWorld*, float) override { ++steps; }
    };
    dcDebris* brief = Explode({0, 0, 0}, 0.0f);
    dcDebris* lasting = Explode({0, 100, 0}, 3.5f * kDt);
    Counter after;
    physics.AddStepListener(&after);
    ASSERT_TRUE(brief && lasting);
    const std::vector<dcDebris::Piece> start = lasting->Pieces();

    physics.Step(kDt);
    EXPECT_EQ(dcDebris::Active(), (std::vector<dcDebris*>{lasting})) << "life 0: gone in the first step";
    EXPECT_FALSE(Listed(brief));
    EXPECT_EQ(brief->GetWorld(), nullptr);
    EXPECT_EQ(after.steps, 1);
    const float fall = 0.25f * -275.0f * kDt;
    for (size_t i = 0; i < start.size(); ++i) {
        const dcDebris::Piece& was = start[i];
        const dcDebris::Piece& now = lasting->Pieces()[i];
        EXPECT_FLOAT_EQ(now.velocity.x, was.velocity.x);
        EXPECT_NEAR(now.velocity.y, was.velocity.y + fall, 1e-4f);
        EXPECT_NEAR(now.position.y, was.position.y + now.velocity.y * kDt, 1e-4f);
        EXPECT_NEAR(now.position.x, was.position.x + was.velocity.x * kDt, 1e-4f);
        EXPECT_NE(now.orientation.w, was.orientation.w) << "it tumbles";
        EXPECT_NEAR(now.life, 2.5f * kDt, 1e-6f);
    }
    physics.Step(kDt);
    physics.Step(kDt);
    EXPECT_EQ(dcDebris::LiveCount(), 1);
    physics.Step(kDt);
    EXPECT_EQ(dcDebris::LiveCount(), 0) << "every piece's life ran out in the same step";
    EXPECT_FALSE(Listed(lasting));
    EXPECT_EQ(after.steps, 4);
    physics.RemoveStepListener(&after);
}

class DebrisPixels : public DebrisTest {
protected:
    DebrisPixels() : DebrisTest(true) {}
};

TEST_F(DebrisPixels, PiecesInViewAreDrawnWhereTheyAre)
{
    dcMeshData::SetVideo(video.get());
    WriteMeshes(1, 0.5f);
    // At rest in the middle of the view.
    dcDebris* here = Explode({0, 0, 0}, 7.0f, 0.0f);
    ASSERT_NE(here, nullptr);
    BeginFrame();
    Render().SetShaderConstants(&camera);
    here->Render(&camera);
    std::vector<uint32_t> shot = EndFrame();
    EXPECT_EQ(here->piecesDrawn, static_cast<int32_t>(here->Pieces().size()));
    EXPECT_TRUE(Is(At(shot, {0, 0, 0}), gametest::kRed));
    EXPECT_TRUE(Is(At(shot, {3, 3, 0}), gametest::kBlack));

    // Behind the camera nothing is drawn.
    dcDebris::Release(here);
    dcDebris* behind = Explode({0, 0, 40}, 7.0f, 0.0f);
    BeginFrame();
    Render().SetShaderConstants(&camera);
    behind->Render(&camera);
    shot = EndFrame();
    EXPECT_EQ(behind->piecesDrawn, 0);
    EXPECT_EQ(Count(shot, gametest::kRed), 0);
}

} // namespace
