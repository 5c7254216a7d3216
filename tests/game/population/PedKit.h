// What the pedestrian tests share: a game layer with pedestrian types made
// at test time, a pedestrian graph, and a stand-in car with its player.
#pragma once

#include "engine/core/dcScene.h"
#include "game/population/dcPedType.h"
#include "game/script/dcScriptMessages.h"
#include "game/world/dcPedGraph.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldCar.h"
#include "tests/game/GameTestKit.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/dcMeshData.h"
#include "tests/DemoDataCache.h"
#include "tools/dcmkdata/DemoPeds.h"
#include "tools/fixtures/DcaWriter.h"

#include <cmath>
#include <string>

namespace pedtest {

// The demo package written into the test's folder and mounted, its
// pedestrian types (HOOKER_A, the special passenger SP_ANNA and the walkers
// in their several clothes) loaded with meshes on the device. Undone by
// FreeDemoPeds.
inline void LoadDemoPeds(const fixtures::WorkDir& dir, Video* video)
{
    dcFreePedTypes();
    dcMeshData::SetVideo(video);
    ASSERT_TRUE(dcTestDemoData(dir.Path()));
    dcMountFileSystem(new dcPackageFileSystem(gametest::S("Data.DCP")));
    gametest::AddFolderOnce(dcResourceFactory(), "Models");
    dcLoadPedTypes();
    ASSERT_EQ(dcPedTypes().size(), 2u + dcDemoWalkerFolders().size());
}

inline void FreeDemoPeds()
{
    dcFreePedTypes();
    dcMeshData::SetVideo(nullptr);
}

class TestCar : public dcEntity, public dcWorldCar {
    DC_DECLARE_ENTITY(TestCar);

public:
    dcEntity* GetEntity() override { return this; }
    dcVector3& GetPosition(dcVector3& out) const override { return out = position; }
    void MoveTo(const dcVector3& p) override { position = p; }
    dcVector3 GetLinearVelocity() const override { return dcVector3Zero; }
    int32_t& Cash() override { return cash; }
    void FillBoost() override {}
    dcString GetCarTypeName() const override { return gametest::S("Test"); }
    dcCameraSlot* GetCameraSlot(int32_t) override { return nullptr; }

    dcVector3 position = dcVector3Zero;
    int32_t cash = 0;
};

// An entity that answers where it is, as the program's entities do: a reply
// too small for the record, or one asked while it is silent, is declined
// and left alone. A script pedestrian's target.
class Beacon : public dcEntity {
    DC_DECLARE_ENTITY(Beacon);

public:
    Beacon() { DC_MESSAGE(dcMsgOrientation, OnOrientation); }
    dcHandled OnOrientation(dcOrientationReply* r, int32_t size, int32_t)
    {
        if (!r || size < static_cast<int32_t>(sizeof(dcOrientationReply)) || silent)
            return dcHandled::No;
        r->position = position;
        return dcHandled::Yes;
    }
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    bool silent = false;
};

class PedTest : public gametest::GameTest {
protected:
    using GameTest::GameTest;

    void SetUp() override
    {
        GameTest::SetUp();
        dcPedTypes().clear();
        dcGetPedGraph().Resize(0);
    }
    void TearDown() override
    {
        game->Players().clear();
        delete player;
        delete car;
        dcGetPedGraph().Resize(0);
        dcFreePedTypes();
        GameTest::TearDown();
    }
    // A walker type (walk, run, idle, pray, show clips) and a standing one.
    void WriteTypes()
    {
        const std::string walk = fixtures::WriteDca(fixtures::MakeWalkClip());
        const std::string idle = fixtures::WriteDca(fixtures::MakeIdleClip());
        for (const char* type : {"WALKER", "HOOKER_A"})
            for (const char* clip : {"Walk", "Run", "Jump", "Idle", "Pray", "Show1"})
                ASSERT_TRUE(dir.Write(std::string("Pedestrians\\") + type + "\\" + clip + ".DCA",
                                      std::string(clip) == "Idle" ? idle : walk));
        dcLoadPedTypes();
        ASSERT_EQ(dcPedTypes().size(), 2u);
    }
    // A circle of nodes at the radius around the origin, each linked to its
    // neighbours both ways.
    static void CircleGraph(int32_t count, float radius)
    {
        dcPedGraph& g = dcGetPedGraph();
        g.Resize(count);
        for (int32_t i = 0; i < count; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
            g.Node(i)->position = {radius * std::cos(a), 0.0f, radius * std::sin(a)};
        }
        for (int32_t i = 0; i < count; ++i)
            g.Node(i)->Link(g.Node((i + 1) % count));
    }
    // A player whose car stands at the point.
    void AddCar(const dcVector3& at)
    {
        car = new TestCar;
        car->position = at;
        ASSERT_TRUE(Scene()->Add(car));
        player = new dcPlayer;
        player->SetCarId(car->GetInstanceId());
        game->Players().push_back(player);
    }

    TestCar* car = nullptr;
    dcPlayer* player = nullptr;
};

} // namespace pedtest
