// The car's ground and trail effects: the shared shadow's frame of quads
// and its life with its game layer, the skid strips' ring, fading and
// texture run, and the speed trail's rings and section ageing. Their ring
// logic runs without a device.
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarEffects.h"
#include "game/vehicles/dcCarShadow.h"
#include "game/vehicles/dcSkidMarks.h"
#include "game/vehicles/dcSmokeTrail.h"
#include "game/vehicles/dcSpeedTrail.h"
#include "tests/game/GameTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void AddQuadAt(dcCarShadow& shadow, float x)
{
    const dcVector3 corners[4] = {{x, 0, 0}, {x, 0, 1}, {x + 1, 0, 0}, {x + 1, 0, 1}};
    shadow.AddQuad(corners);
}

TEST(CarShadow, EveryQuadUpToTheBufferIsKeptTheRestDroppedAndCounted)
{
    dcCarShadow shadow(nullptr);
    // More than one 64-quad lock's worth: all of them stay.
    for (int32_t i = 0; i < 70; ++i)
        AddQuadAt(shadow, static_cast<float>(i));
    EXPECT_EQ(shadow.GetQuadCount(), 70);
    EXPECT_EQ(shadow.droppedQuads, 0);
    const dcCarShadow::Vertex* v = shadow.GetVertices();
    EXPECT_FLOAT_EQ(v[4 * 69].x, 69.0f);
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(v[4 * 69 + k].u, uv[k][0]);
        EXPECT_EQ(v[4 * 69 + k].v, uv[k][1]);
    }

    for (int32_t i = 70; i < dcCarShadow::kQuads + 5; ++i)
        AddQuadAt(shadow, static_cast<float>(i));
    EXPECT_EQ(shadow.GetQuadCount(), dcCarShadow::kQuads);
    EXPECT_EQ(shadow.droppedQuads, 5);

    // The world update starts a new frame.
    float dt = 0.01f;
    shadow.OnUpdate(&dt, sizeof(dt), 0);
    EXPECT_EQ(shadow.GetQuadCount(), 0);
    AddQuadAt(shadow, 0.0f);
    EXPECT_EQ(shadow.GetQuadCount(), 1);
}

// The shadow draws with its layer's world and device, so it goes with the
// layer, and the next layer's first car makes another; one deleted first
// (by whoever empties the scene) is not deleted again by the layer.
using CarShadowLayer = gametest::GameTest;

class ShadowedCar : public dcCar {
public:
    explicit ShadowedCar(dcCarType* type) { Setup(type); }
};

TEST_F(CarShadowLayer, TheShadowGoesWithItsLayerUnlessItWentFirst)
{
    dcInstallCarEffects();
    ASSERT_NE(dcGetCarServices().makeShadow, nullptr);
    for (const bool deletedFirst : {false, true, false}) {
        SCOPED_TRACE(deletedFirst ? "deleted first" : "deleted with the layer");
        game.reset();
        game = std::make_unique<dcGameLayer>(nullptr);
        dcCarType type;
        {
            ShadowedCar first(&type);
        }
        dcCarShadow* shadow = dcCarShadow::Get();
        ASSERT_NE(shadow, nullptr) << "the layer's first car made it";
        EXPECT_EQ(shadow->GetScene(), Scene());
        if (deletedFirst) {
            shadow->Destroy();
            Scene()->FlushDeletions();
            EXPECT_EQ(dcCarShadow::Get(), nullptr);
        }
        game.reset();
        EXPECT_EQ(dcCarShadow::Get(), nullptr);
    }
}

TEST(SkidMarks, StripsAreOpaqueFor20SecondsAndFadeToNothingAt40)
{
    const struct {
        float life;
        float alpha;
    } cases[] = {{40.0f, 1.0f}, {20.0f, 1.0f}, {19.0f, 0.95f}, {10.0f, 0.5f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(dcSkidMarks::AlphaOf(c.life), c.alpha, 1e-5f) << c.life;

    dcSkidMarks skid(nullptr);
    const dcVector3 up = {0, 1, 0};
    const dcVector3 fwd = {0, 0, 1};
    skid.AddSegment({0, 0, 0}, fwd, up, 0.0f);
    skid.AddSegment({0, 0, 5}, fwd, up, 0.0f);
    ASSERT_EQ(skid.GetStrips().size(), 1u);
    skid.Tick(20.0f);
    EXPECT_FLOAT_EQ(dcSkidMarks::AlphaOf(skid.GetStrips()[0].life), 1.0f);
    skid.Tick(10.0f);
    EXPECT_NEAR(dcSkidMarks::AlphaOf(skid.GetStrips()[0].life), 0.5f, 1e-5f);
    skid.Tick(10.0f);
    EXPECT_TRUE(skid.GetStrips().empty()) << "gone at 40 s";
    EXPECT_FALSE(skid.IsOpen()) << "a dropped strip cannot be extended";
}

TEST(SkidMarks, TextureRepeatsEvery10UnitsAndRestartsAfterBreak)
{
    dcSkidMarks skid(nullptr);
    const dcVector3 up = {0, 1, 0};
    const dcVector3 fwd = {0, 0, 1};
    for (int32_t i = 0; i < 3; ++i)
        skid.AddSegment({0, 0, 5.0f * static_cast<float>(i)}, fwd, up, 0.0f);
    EXPECT_FLOAT_EQ(skid.GetVertex(0).v, 0.0f);
    EXPECT_FLOAT_EQ(skid.GetVertex(2).v, 0.5f);
    EXPECT_FLOAT_EQ(skid.GetVertex(4).v, 1.0f);
    // The cross-section is 5.5 units wide, across the motion.
    EXPECT_NEAR(std::fabs(skid.GetVertex(4).x - skid.GetVertex(5).x), 5.5f, 1e-4f);
    // Two triangles join the previous section to the new one.
    const int32_t expected[6] = {0, 2, 1, 1, 2, 3};
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_EQ(skid.GetIndex(k), expected[k]);

    skid.Break();
    skid.AddSegment({10, 0, 0}, fwd, up, 0.0f);
    EXPECT_EQ(skid.GetStrips().size(), 2u);
    EXPECT_FLOAT_EQ(skid.GetVertex(6).v, 0.0f);
    skid.AddSegment({10, 0, 10}, fwd, up, 0.0f);
    EXPECT_FLOAT_EQ(skid.GetVertex(8).v, 1.0f);
}

TEST(SkidMarks, RingRestartsWhenEitherTheIndicesOrTheVerticesRunOut)
{
    const dcVector3 up = {0, 1, 0};
    const dcVector3 fwd = {0, 0, 1};
    {
        // One long strip: the index ring fills after 256 segments.
        dcSkidMarks skid(nullptr);
        for (int32_t i = 0; i <= 256; ++i) {
            skid.AddSegment({0, 0, static_cast<float>(i)}, fwd, up, 0.0f);
            ASSERT_LE(skid.GetIndexCount(), dcSkidMarks::kIndices);
        }
        EXPECT_EQ(skid.GetIndexCount(), 0) << "wrapped, a new strip opened at the start";
        EXPECT_EQ(skid.GetVertexCount(), 2);
        EXPECT_TRUE(skid.IsOpen());
        EXPECT_EQ(skid.GetStrips().back().firstVertex, 0);
    }
    {
        // Strips started and broken at once take vertices but no indices:
        // the vertex ring must wrap on its own.
        dcSkidMarks skid(nullptr);
        for (int32_t i = 0; i < 1500; ++i) {
            skid.AddSegment({0, 0, static_cast<float>(i)}, fwd, up, 0.0f);
            skid.Break();
            ASSERT_LE(skid.GetVertexCount(), dcSkidMarks::kVertices);
            for (const dcSkidStrip& s : skid.GetStrips())
                ASSERT_LE(s.firstVertex + s.vertexCount, dcSkidMarks::kVertices);
        }
        EXPECT_LE(skid.GetStrips().size(), static_cast<size_t>(dcSkidMarks::kVertices / 2));
        // Strips sit on distinct vertices.
        std::vector<int32_t> firsts;
        for (const dcSkidStrip& s : skid.GetStrips())
            firsts.push_back(s.firstVertex);
        std::sort(firsts.begin(), firsts.end());
        EXPECT_EQ(std::adjacent_find(firsts.begin(), firsts.end()), firsts.end());
    }
}

TEST(SpeedTrail, FirstUpdateAfterResetAddsARingWithoutTriangles)
{
    dcSpeedTrail trail(nullptr);
    const dcVector3 axis = {0, 0, 1};
    trail.Update({0, 0, 0}, axis, 2.0f, 1.0f);
    EXPECT_EQ(trail.GetVertexCount(), dcSpeedTrail::kRing);
    EXPECT_EQ(trail.GetIndexCount(), 0);
    trail.Update({0, 0, 1}, axis, 2.0f, 1.0f);
    EXPECT_EQ(trail.GetIndexCount(), dcSpeedTrail::kSectionIndices);
    ASSERT_EQ(trail.GetRecords().size(), 1u);
    EXPECT_EQ(trail.GetRecords()[0].sectionExpiry.size(), 1u);

    trail.Reset();
    trail.Update({0, 0, 2}, axis, 2.0f, 1.0f);
    EXPECT_EQ(trail.GetIndexCount(), dcSpeedTrail::kSectionIndices) << "no triangles for the new record's ring";
    EXPECT_EQ(trail.GetRecords().size(), 2u);

    // The ring's radial directions go round the axis.
    const dcSpeedTrail::Vertex& v0 = trail.GetVertex(0);
    EXPECT_NEAR(v0.ny, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(v0.birth, 0.1f);
    EXPECT_FLOAT_EQ(v0.width, 2.0f);
    EXPECT_FLOAT_EQ(v0.one, 1.0f);
    EXPECT_NEAR(std::fabs(trail.GetVertex(0).nz), 0.0f, 1e-5f) << "perpendicular to the axis";
}

TEST(SpeedTrail, FedEveryStepAt75StepsASecondHoldsAbout33Sections)
{
    dcSpeedTrail trail(nullptr);
    const dcVector3 axis = {0, 0, 1};
    const float dt = 1.0f / 75.0f;
    size_t most = 0;
    for (int32_t step = 0; step < 75; ++step) {
        trail.Tick(dt);
        trail.Update({0, 0, static_cast<float>(step)}, axis, 2.0f, 1.0f);
        for (const dcTrailRecord& r : trail.GetRecords())
            most = std::max(most, r.sectionExpiry.size());
    }
    EXPECT_GE(most, 32u);
    EXPECT_LE(most, 34u);
}

TEST(SpeedTrail, RingsRestartWhenEitherTheIndicesOrTheVerticesRunOut)
{
    const dcVector3 axis = {0, 0, 1};
    {
        dcSpeedTrail trail(nullptr);
        // The ring that writes the 80th section wraps and opens a new record
        // at vertex 0 with a ring at the same point.
        for (int32_t i = 0; i <= 80; ++i)
            trail.Update({0, 0, static_cast<float>(i)}, axis, 2.0f, 1.0f);
        EXPECT_EQ(trail.GetVertexCount(), dcSpeedTrail::kRing);
        EXPECT_EQ(trail.GetIndexCount(), 0);
        EXPECT_EQ(trail.GetRecords().back().firstVertex, 0);
        EXPECT_FLOAT_EQ(trail.GetVertex(0).z, 80.0f);
        trail.Update({0, 0, 81}, axis, 2.0f, 1.0f);
        EXPECT_EQ(trail.GetIndexCount(), dcSpeedTrail::kSectionIndices);
    }
    {
        // Restarted every step: rings without triangles fill the vertices.
        dcSpeedTrail trail(nullptr);
        for (int32_t i = 0; i < 400; ++i) {
            trail.Reset();
            trail.Update({0, 0, static_cast<float>(i)}, axis, 2.0f, 1.0f);
            ASSERT_LE(trail.GetVertexCount(), dcSpeedTrail::kVertices);
            for (const dcTrailRecord& r : trail.GetRecords())
                ASSERT_LE(r.firstVertex + r.vertexCount, dcSpeedTrail::kVertices);
        }
    }
}

TEST(SmokeTrail, OfferedPointsBuildNothing)
{
    dcSmokeTrail smoke(nullptr);
    smoke.AddPoint({0, 0, 0}, 3.0f, 1.0f);
    smoke.Reset();
    EXPECT_EQ(smoke.GetRecordCount(), 0);
}

} // namespace
