// The demo data holds every file the weapons, the specials and the
// pick-ups name: each weapon fired from a car in the demo city until its
// projectiles have flown and blown up, each special given, started and
// drawn, and the repairs' voice made, on a device that draws and one that
// sounds, log no "not found" line and make no voice of silence.
#include "engine/files/ResourceFactory.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/render/dcMeshData.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/DS8Audio.h"
#include "engine/sound/dcSoundLoader.h"
#include "game/specials/dcBonus.h"
#include "game/weapons/dcDebris.h"
#include "game/weapons/dcExplosion.h"
#include "game/specials/dcGiveSpecial.h"
#include "game/weapons/dcGrenadeProjectile.h"
#include "game/weapons/dcHomingMissile.h"
#include "game/weapons/dcRocketProjectile.h"
#include "game/specials/dcVurnSpecials.h"
#include "game/weapons/dcWeaponGive.h"
#include "game/world/dcWorldMessages.h"
#include "os/osSound.h"
#include "tests/game/vehicles/DemoCarKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using gametest::S;

constexpr float kStep = 1.0f / 75.0f;

// Writes down the file of every voice it makes ("Default" for a name that
// was not found: one second of silence).
class NamingAudio : public DS8Audio {
public:
    NamingAudio() : DS8Audio(new osManualSoundOutput) {}
    dcSoundVoice* CreateVoice(dcSoundRequest& request) override
    {
        files.emplace_back(request.fileName.c_str());
        return DS8Audio::CreateVoice(request);
    }
    std::vector<std::string> files;
};

class DemoWeaponFiles : public gametest::DemoCityTest {
protected:
    DemoWeaponFiles() : DemoCityTest(true) {}
    void SetUp() override
    {
        savedCar = dcGetCarServices();
        savedGive = dcGetCarGiveServices();
        DemoCityTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        dcMeshData::SetVideo(video.get());
        gametest::AddFolderOnce(dcSoundFactory(), "Audio");
        static const bool loaders = (dcRegisterSoundLoaders(dcSoundFactory()), true);
        (void)loaders;
        audio = new NamingAudio;
        dcGetEngine()->Start(video.get(), audio, nullptr, S("English"));
        dcInstallCarWeapons();
        dcInstallSpecials();
    }
    void TearDown() override
    {
        if (audio) {
            if (Scene()) {
                for (int32_t id : cars)
                    Scene()->DestroyById(id);
                Scene()->FlushDeletions();
            }
            // What the weapons made goes with this layer's world and devices,
            // as the game's effects let it go.
            dcGrenadeProjectile::ReleaseAll();
            dcRocketProjectile::ReleaseAll();
            dcHomingMissile::ReleaseAll();
            dcExplosion::Shutdown();
            dcDebris::Shutdown();
            dcShutdownCarWeapons();
            game.reset();
            dcGetEngine()->Shutdown(); // the devices
            (void)video.release();
            audio = nullptr;
        }
        dcMeshData::SetVideo(nullptr);
        DemoCityTest::TearDown();
        dcGetCarServices() = savedCar;
        dcGetCarGiveServices() = savedGive;
    }

    dcCar_S* MakeCar()
    {
        auto* car = new dcCar_S(demo);
        EXPECT_TRUE(car->SpawnAt(0, Road(0), dcQuaternionIdentity, dcVector3Zero));
        cars.push_back(car->GetInstanceId());
        return car;
    }
    // Fixed steps as the game runs them: the collision pass, the physics
    // step, then the scene's update.
    void Steps(int32_t count)
    {
        dcPhysicsWorld& physics = World().GetPhysicsWorld();
        for (int32_t i = 0; i < count; ++i) {
            physics.BeginStep();
            physics.Collide();
            physics.Step(kStep);
            float dt = kStep;
            Scene()->Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
        }
    }

    NamingAudio* audio = nullptr;
    std::vector<int32_t> cars;
    dcCarServices savedCar;
    dcCarGiveServices savedGive;
};

TEST_F(DemoWeaponFiles, EveryFileTheWeaponsSpecialsAndPickUpsNameIsThere)
{
    dcCar_S* car = MakeCar();
    // What the car and the city name is not this test's.
    audio->files.clear();
    fixtures::LogCapture log;

    // Each weapon fired, its projectiles let fly until they have blown up
    // (the longest fuse is ten seconds).
    for (int32_t code = dcCarWeapon::kFlamer; code <= dcCarWeapon::kAirStrike; ++code) {
        SCOPED_TRACE(code);
        dcCarWeapon* weapon = dcGiveWeaponByCode(car, code);
        ASSERT_NE(weapon, nullptr);
        weapon->Input(true, true, false, false);
        Steps(40);
        if (car->weapon == weapon)
            weapon->Input(false, false, true, false);
        if (code == dcCarWeapon::kGrenade) {
            EXPECT_GT(dcGrenadeProjectile::Active().size(), 0u) << "a grenade flies";
        }
        Steps(20);
        car->SetWeapon(nullptr);
    }
    Steps(75 * 11);

    // Each special given, started and drawn in every pass.
    const std::vector<std::function<dcVurnSpecial*(dcCar*, int32_t)>> gives = {
        dcGiveSpecialBrake, dcGiveSpecialFat,  dcGiveSpecialGravity,
        dcGiveSpecialJump,  dcGiveSpecialRock, dcGiveSpecialRocket};
    for (const auto& give : gives) {
        dcVurnSpecial* special = give(car, static_cast<int32_t>(Scene()->NextId()));
        ASSERT_NE(special, nullptr);
        special->Start();
        video->BeginScene();
        for (int32_t pass = 1; pass < 32; ++pass) {
            dcRenderParams params{nullptr, pass, dcPassBit(pass)};
            special->HandleMessage(dcMsgRender, &params, sizeof(params), 0);
        }
        video->EndScene();
        car->SetSpecial(nullptr);
    }

    // The pick-ups' one sound of their own.
    EXPECT_NE(dcRepairVoice(), nullptr);

    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("not found"), std::string::npos) << line;
    ASSERT_FALSE(audio->files.empty());
    for (size_t i = 0; i < audio->files.size(); ++i)
        EXPECT_NE(audio->files[i], "Default") << "voice " << i << " of " << audio->files.size()
                                              << " made of silence";
}

} // namespace
