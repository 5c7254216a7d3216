// The weapons over loopback: a host's car and its client's mirror, each in
// its own physics world, hung still in the air above the demo city. An air
// strike, a missile and a salvo fired on the host make the same projectiles
// on the client, each machine's explode once each, and a wreck's last salvo
// is the host's alone: the client carries out its record and fires none of
// its own. A Rocket special's press launches the same pooled rocket, one on
// each machine.
#include "game/weapons/dcCarAirStrike.h"
#include "game/weapons/dcCarMissile.h"
#include "game/weapons/dcCarRocket.h"
#include "game/specials/dcGiveSpecial.h"
#include "game/weapons/dcHomingMissile.h"
#include "game/weapons/dcRocketProjectile.h"
#include "game/specials/dcVurnSpecials.h"
#include "tests/game/weapons/WeaponKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using gametest::Distance;
using gametest::kWeaponStep;

class WeaponsOverLoopback : public gametest::WeaponCityTest {
protected:
    void SetUp() override
    {
        WeaponCityTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(net.Start(*game));
        hostCar = MakeCar({0.0f, 400.0f, 0.0f});
        hostCar->SetFrozen(true);
        clientCar = new dcCar_C(demo);
        ASSERT_TRUE(net.client.Insert(clientCar, hostCar->GetInstanceId()));
        clientCar->AddToScene(&net.clientPhysics);
        clientCar->SetRotation(hostCar->GetRotation());
        clientCar->MoveTo(hostCar->GetPosition());
        clientCar->SetFrozen(true);
    }
    void TearDown() override
    {
        dcRocketProjectile::ReleaseAll();
        dcHomingMissile::ReleaseAll();
        delete clientCar;
        net.Stop();
        WeaponCityTest::TearDown();
    }

    // The host gives the weapon; the client's copy arrives under its id.
    dcCarWeapon* Give(int32_t code)
    {
        dcCarWeapon* w = dcGiveWeaponByCode(hostCar, code);
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(net.PumpUntil([&] { return clientCar->weapon && clientCar->weapon->GetTypeCode() == code; }));
        return w;
    }
    template <typename P>
    static std::vector<P*> Of(const std::vector<P*>& all, const dcCar* car)
    {
        std::vector<P*> out;
        for (P* p : all)
            if (p->GetOwnerGeometry() == car->GetChassisGeometry())
                out.push_back(p);
        return out;
    }
    // Each of the host's projectiles has a twin on the client within a unit.
    template <typename P>
    void ExpectTwins(const std::vector<P*>& all)
    {
        const std::vector<P*> host = Of(all, hostCar);
        const std::vector<P*> client = Of(all, clientCar);
        ASSERT_EQ(host.size(), client.size());
        for (P* h : host) {
            float nearest = 1e9f;
            for (P* c : client)
                nearest = std::min(nearest, Distance(h->GetPosition(), c->GetPosition()));
            EXPECT_LT(nearest, 1.0f);
        }
    }
    void StepBoth(int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i) {
            net.Step(kWeaponStep);
            net.Pump();
        }
    }

    gametest::NetKit net;
    dcCar_S* hostCar = nullptr;
    dcCar_C* clientCar = nullptr;
};

TEST_F(WeaponsOverLoopback, TheHostsShotsMakeTheSameProjectilesOnTheClientEachExplodingOncePerMachine)
{
    struct Case {
        const char* name;
        int32_t code;
        size_t count; // per machine
    };
    const Case cases[] = {{"air strike", dcCarWeapon::kAirStrike, 15}, {"missile", dcCarWeapon::kMissile, 1},
                          {"salvo", dcCarWeapon::kRocket, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool missile = c.code == dcCarWeapon::kMissile;
        auto flying = [&] {
            return missile ? dcHomingMissile::Active().size() : dcRocketProjectile::Active().size();
        };
        auto explosions = [&] { return missile ? dcHomingMissile::Explosions() : dcRocketProjectile::Explosions(); };
        const int32_t exploded = explosions();
        dcCarWeapon* w = Give(c.code);
        w->Input(true, true, false, false);
        EXPECT_EQ(flying(), c.count) << "the host's at once";
        ASSERT_TRUE(net.PumpUntil([&] { return flying() == 2 * c.count; }));
        // A second at 75 steps a second, both machines.
        StepBoth(75);
        if (missile)
            ExpectTwins(dcHomingMissile::Active());
        else
            ExpectTwins(dcRocketProjectile::Active());
        // On until every one has exploded: once on each machine.
        for (int32_t i = 0; i < 12 * 75 && flying() > 0; ++i)
            StepBoth(1);
        EXPECT_EQ(flying(), 0u);
        EXPECT_EQ(explosions() - exploded, static_cast<int32_t>(2 * c.count));
        hostCar->SetWeapon(nullptr);
        ASSERT_TRUE(net.PumpUntil([&] { return clientCar->weapon == nullptr; }));
    }
}

TEST_F(WeaponsOverLoopback, AWrecksLastShotIsTheHostsAndComesOnceOnTheClient)
{
    const struct {
        const char* name;
        int32_t code;
        size_t shot;
    } cases[] = {{"salvo", dcCarWeapon::kRocket, 8}, {"air strike", dcCarWeapon::kAirStrike, 15},
                 {"missile", dcCarWeapon::kMissile, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool missile = c.code == dcCarWeapon::kMissile;
        auto shots = [&](const dcCar* car) {
            return missile ? Of(dcHomingMissile::Active(), car).size() : Of(dcRocketProjectile::Active(), car).size();
        };
        Give(c.code);
        // The client hears of the wreck while its copy is still held: it
        // fires nothing of its own.
        clientCar->health = 0.0f;
        for (int32_t i = 0; i < 5; ++i)
            net.Step(kWeaponStep, false, true);
        EXPECT_EQ(shots(clientCar), 0u);
        // The host's step fires the last shot and its record brings it.
        hostCar->Kill(nullptr);
        hostCar->sendTimer = 0.0f;
        net.Step(kWeaponStep, true, false);
        EXPECT_EQ(shots(hostCar), c.shot);
        ASSERT_TRUE(net.PumpUntil([&] { return shots(clientCar) > 0; }));
        // The host's flew the step they were fired in.
        net.Step(kWeaponStep, false, true);
        StepBoth(55);
        EXPECT_EQ(shots(clientCar), c.shot);
        if (missile)
            ExpectTwins(dcHomingMissile::Active());
        else
            ExpectTwins(dcRocketProjectile::Active());
        dcRocketProjectile::ReleaseAll();
        dcHomingMissile::ReleaseAll();
        hostCar->Spawn(hostCar->GetPosition(), hostCar->GetRotation(), dcVector3Zero);
        hostCar->SetFrozen(true);
        clientCar->health = 1000.0f;
        ASSERT_TRUE(net.PumpUntil([&] { return clientCar->weapon == nullptr; }));
    }
}

TEST_F(WeaponsOverLoopback, ARocketSpecialsPressLaunchesOneRealRocketPerMachineThatFliesAndExplodes)
{
    dcInstallSpecials();
    dcVurnRocket* special = dcGiveSpecialRocket(hostCar, static_cast<int32_t>(net.host->NextId()));
    ASSERT_NE(special, nullptr);
    ASSERT_TRUE(net.PumpUntil([&] { return clientCar->special != nullptr; }));
    const int32_t exploded = dcRocketProjectile::Explosions();

    dcCarInputRecord input;
    input.fireHeld = input.firePressed = 1;
    hostCar->HandleMessage(dcMsgCarInput, &input, sizeof(input), 0);
    ASSERT_EQ(Of(dcRocketProjectile::Active(), hostCar).size(), 1u) << "the host's at once";
    const dcVector3 launched = special->lastLaunchPoint;
    EXPECT_LT(Distance(dcRocketProjectile::Active().front()->GetPosition(), launched), 1.0f);
    ASSERT_TRUE(net.PumpUntil([&] { return Of(dcRocketProjectile::Active(), clientCar).size() == 1; }));
    EXPECT_EQ(dcRocketProjectile::Active().size(), 2u);

    // Half a second on, both are far from the mount and side by side.
    StepBoth(37);
    ASSERT_EQ(dcRocketProjectile::Active().size(), 2u);
    for (dcRocketProjectile* r : dcRocketProjectile::Active())
        EXPECT_GT(Distance(r->GetPosition(), launched), 100.0f);
    ExpectTwins(dcRocketProjectile::Active());

    for (int32_t i = 0; i < 12 * 75 && !dcRocketProjectile::Active().empty(); ++i)
        StepBoth(1);
    EXPECT_TRUE(dcRocketProjectile::Active().empty());
    EXPECT_EQ(dcRocketProjectile::Explosions() - exploded, 2);
    hostCar->SetSpecial(nullptr);
    ASSERT_TRUE(net.PumpUntil([&] { return clientCar->special == nullptr; }));
}

} // namespace
