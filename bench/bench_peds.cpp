// One world step of the pedestrian population with all 64 pedestrians out
// and walking on a ring of pavement around the player's car: the
// population's step, every pedestrian's step and every skeleton advanced
// while blending two clips (walk fading into run). One core, no device.
#include "BenchReport.h"

#include "engine/core/dcScene.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/dcSkeleton.h"
#include "game/population/dcAmbientPed.h"
#include "game/population/dcPedType.h"
#include "game/population/dcPedestrians.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcPedGraph.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldCar.h"
#include "tools/fixtures/DcaWriter.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/DcskWriter.h"
#include "tools/fixtures/WorkDir.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// The least car the population can be given: it stands still at the origin, which is the centre of
// the ring of pavement, so the pedestrians' distance from the player does not drift because of it.
class BenchCar : public dcEntity, public dcWorldCar {
    DC_DECLARE_ENTITY(BenchCar);

public:
    dcEntity* GetEntity() override { return this; }
    dcVector3& GetPosition(dcVector3& out) const override { return out = dcVector3Zero; }
    void MoveTo(const dcVector3&) override {}
    dcVector3 GetLinearVelocity() const override { return dcVector3Zero; }
    int32_t& Cash() override { return cash; }
    void FillBoost() override {}
    dcString GetCarTypeName() const override { return dcString::FromChars("Bench"); }
    dcCameraSlot* GetCameraSlot(int32_t) override { return nullptr; }
    int32_t cash = 0;
};
DC_DEFINE_ENTITY(BenchCar, dcEntity)

struct Setup {
    // Builds the world in order of need: files, game layer, pavement, car and player, and only
    // then the population, which is stepped until it has filled and then given its two clips.
    Setup()
    {
        dcMountFileSystem(new dcDirectoryFileSystem);
        // One set of bytes serves as both walk and run; the blend costs its work whether or not
        // the clips differ.
        const std::string walk = fixtures::WriteDca(fixtures::MakeWalkClip());
        // The chain stops at the first write that fails and leaves ok false, which makes the
        // benchmark skip itself.
        ok = dir.Write("Pedestrians\\WALKER\\Body.DCM", fixtures::WriteDcm(fixtures::MakeWalkerBodyModel())) &&
             dir.Write("Pedestrians\\WALKER\\Body.DCSK", fixtures::WriteDcsk(fixtures::MakeWalkerSkeleton())) &&
             dir.Write("Pedestrians\\WALKER\\Walk.DCA", walk) && dir.Write("Pedestrians\\WALKER\\Run.DCA", walk) &&
             dir.Write("Pedestrians\\WALKER\\Idle.DCA", fixtures::WriteDca(fixtures::MakeIdleClip()));
        game = std::make_unique<dcGameLayer>(nullptr);
        dcPedGraph& g = dcGetPedGraph();
        g.Resize(240);
        // A circle of radius 1,750 with a node about 46 units from the next (6.283 x 1750 / 240).
        // Node 60 is a quarter turn round, at about (0, 0, 1750).
        for (int32_t i = 0; i < 240; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / 240.0f;
            g.Node(i)->position = {1750.0f * std::cos(a), 0.0f, 1750.0f * std::sin(a)};
        }
        // The remainder closes the ring: node 239 links to node 0.
        for (int32_t i = 0; i < 240; ++i)
            g.Node(i)->Link(g.Node((i + 1) % 240));
        car = new BenchCar;
        game->GetScene()->Add(car);
        player.SetCarId(car->GetInstanceId());
        // The list holds a pointer to this object's own member, so Close empties it before the
        // game goes.
        game->Players().push_back(&player);
        peds = new dcPedestrians;
        peds->density = 1.0f;
        for (int32_t i = 0; i < 64; ++i)
            peds->Step();
        dcPedType* type = dcPedTypes().empty() ? nullptr : dcPedTypes()[0].get();
        for (dcAmbientPed* p : peds->Active())
            if (type && p->GetSkeleton()) {
                p->GetSkeleton()->PlayAnimation(type->GetClip(dcPedType::kWalk), 0.0f, -1, 0.0f, 1.0f);
                // A fade that never ends keeps two clips blending.
                p->GetSkeleton()->PlayAnimation(type->GetClip(dcPedType::kRun), 0.0f, -1, 1e6f, 1.0f);
            }
    }
    // Takes the world down while the game still exists: the player leaves the list, then the
    // population and the car are deleted, then the game goes. The raw pointers are not cleared, so
    // this runs once, as the last use of the setup.
    void Close()
    {
        game->Players().clear();
        delete peds;
        delete car;
        game.reset();
        dcGetPedGraph().Resize(0);
        dcPedTypes().clear();
        dcUnmountAll();
    }
    fixtures::WorkDir dir;
    bool ok = false;
    std::unique_ptr<dcGameLayer> game;
    BenchCar* car = nullptr;
    dcPlayer player;
    dcPedestrians* peds = nullptr;
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void PedestrianWorldStep(benchmark::State& state)
{
    Setup& s = TheSetup();
    // Checked before timing, since a smaller crowd would give a flattering figure.
    if (!s.ok || s.peds->Active().size() != 64u) {
        state.SkipWithError("the population did not come out whole");
        return;
    }
    const float dt = 1.0f / 60.0f;
    for (auto _ : state) {
        // The population steps first because it may change the active list, which the loop below
        // then reads afresh.
        s.peds->Step();
        for (dcAmbientPed* p : s.peds->Active()) {
            p->Step(dt);
            p->GetSkeleton()->Update(dt);
        }
    }
    // The same check after the run: had any pedestrian gone, the later iterations would have
    // measured less work.
    if (s.peds->Active().size() != 64u)
        state.SkipWithError("pedestrians were taken back");
}
BENCHMARK(PedestrianWorldStep)->Unit(benchmark::kMicrosecond);

void AfterRun(const BenchReport& report)
{
    Setup& s = TheSetup();
    // With all 64 blending two clips this comes to 128, which shows in the output that no fade has
    // finished.
    int32_t tracks = 0;
    for (dcAmbientPed* p : s.peds->Active())
        tracks += p->GetSkeleton()->GetTrackCount();
    std::printf("64 walking pedestrians, %d skeleton tracks\n", tracks);
    std::printf("  one world step: %.1f us\n", report.Ns("PedestrianWorldStep") / 1e3);
    s.Close();
}

} // namespace

DC_BENCH_MAIN(AfterRun)
