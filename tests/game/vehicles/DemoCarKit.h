// Fixtures of the car tests: the demo city loaded into the game layer's
// world with the car types, and the demo car types beside an audio device.
#pragma once

#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/dcMeshBatch.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarBoost.h"
#include "game/vehicles/dcCarHorn.h"
#include "game/vehicles/dcCarShadow.h"
#include "game/vehicles/dcCarType.h"
#include "game/world/dcNodeGraph.h"
#include "tests/game/AudioKit.h"
#include "tests/game/world/WorldFileKit.h"
#include "tests/DemoDataCache.h"

#include <gtest/gtest.h>

#include <vector>

namespace gametest {

// Every voice a car made for itself, and the cars' shared bullet-hit ones:
// what a voice kept elsewhere must not turn out to be.
inline std::vector<dcSoundVoice*> CarVoices(dcCar& car)
{
    std::vector<dcSoundVoice*> voices = {car.idleVoice, car.engineVoice, car.skidVoice, car.gearVoice,
                                         car.fireVoice, car.GetBoost()->sound};
    if (car.horn)
        voices.push_back(car.horn->sound);
    for (const std::vector<dcSoundVoice*>& crash : car.crashVoices)
        voices.insert(voices.end(), crash.begin(), crash.end());
    for (dcSoundVoice* hit : dcGetBulletHitVoices().voices)
        voices.push_back(hit);
    return voices;
}

// One frame of the cars as the game draws them, over white: the shared car
// shadow emptied as the world's update does, the occlusion grid's
// visibility test, then its passes (each through the world's mesh batch
// when `batched`, as the world's render does); returns the picture.
inline std::vector<uint32_t> ShootCarsOverWhite(dcWorld& world, Video& video, dcCamera& camera, bool batched = false)
{
    float dt = 0.01f;
    if (dcCarShadow* shadow = dcCarShadow::Get())
        shadow->OnUpdate(&dt, sizeof(dt), 0);
    world.GetRender().ClearBatches();
    world.GetGrid().VisTest(&camera, 1, 31);
    video.BeginScene();
    video.Clear(ClearFlags::Target | ClearFlags::Depth, {1, 1, 1, 1}, 1.0f, 0);
    dcMatrix view = dcMatrixTranspose(camera.GetViewMatrix());
    dcMatrix proj = dcMatrixTranspose(camera.GetProjectionMatrix());
    world.SetViewProjection(view, proj);
    world.GetRender().SetShaderConstants(&camera);
    if (batched) {
        dcMeshBatch* batch = world.GetRender().MeshBatch();
        for (int32_t pass = 1; pass < 32; ++pass) {
            dcMeshBatch::SetOpen(batch);
            world.GetGrid().RenderPass(&camera, pass, 1);
            dcMeshBatch::SetOpen(nullptr);
            batch->Flush();
        }
    } else {
        world.GetGrid().RenderPass(&camera, 1, 31);
    }
    video.EndScene();
    video.Present();
    dcArray<uint32_t> pixels;
    EXPECT_TRUE(video.GetScreenshot(pixels));
    return std::vector<uint32_t>(pixels.begin(), pixels.end());
}

class DemoCityTest : public WorldFileTest {
protected:
    explicit DemoCityTest(bool withVideo = false) : WorldFileTest(withVideo) {}

    void SetUp() override
    {
        WorldFileTest::SetUp();
        MountDemoData();
        if (HasFatalFailure())
            return;
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        World().SetFileName(S("Maps\\Test.DCW"));
        LoadDriver driver;
        driver.RunAll(World());
        ASSERT_TRUE(driver.Loaded());
        dcLoadCarTypes();
        demo = dcFindCarType(S("demo"));
        ASSERT_NE(demo, nullptr);
        ASSERT_GT(dcGetRoadGraph().Count(), 1);
    }
    void TearDown() override
    {
        game.reset();
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        WorldFileTest::TearDown();
    }

    dcVector3 Road(int32_t i) { return dcGetRoadGraph().Nodes()[static_cast<size_t>(i)].position; }

    dcCarType* demo = nullptr;
};

class DemoCarSoundTest : public AudioGameTest {
protected:
    void SetUp() override
    {
        AudioGameTest::SetUp();
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        dcPlayerCarTypes().clear();
        dcLoadCarTypes();
        demo = dcFindCarType(S("DEMO"));
        ASSERT_NE(demo, nullptr);
    }
    void TearDown() override
    {
        AudioGameTest::TearDown();
        dcPlayerCarTypes().clear();
    }

    dcCarType* demo = nullptr;
};

} // namespace gametest
