// The guns over loopback: a host's car and a client's mirror of it. Only the
// chain gun's trigger travels, and it starts and stops the client's copy;
// a grenade record makes the same three grenades on the client, which blow
// up where the host's do; the client's launcher counts no throws of its own
// but carries out no more records than a launcher throws.
#include "engine/net/dcClientScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "game/weapons/dcCarGrenade.h"
#include "game/weapons/dcCarMiniGun.h"
#include "game/weapons/dcGrenadeProjectile.h"
#include "tests/game/weapons/WeaponKit.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

class GunsOverLoopback : public gametest::WeaponCityTest {
protected:
    void SetUp() override
    {
        WeaponCityTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(net.Start(*game));
        hostCar = MakeCar();
        clientCar = new dcCar_C(demo);
        ASSERT_TRUE(net.client.Insert(clientCar, hostCar->GetInstanceId()));
        clientCar->AddToScene(&net.clientPhysics);
    }
    void TearDown() override
    {
        if (hostCar)
            hostCar->SetWeapon(nullptr);
        if (clientCar)
            clientCar->SetWeapon(nullptr);
        dcGrenadeProjectile::ReleaseAll();
        delete clientCar;
        if (hostCar) {
            Scene()->DestroyById(hostCar->GetInstanceId());
            Scene()->FlushDeletions();
        }
        net.Stop();
        WeaponCityTest::TearDown();
    }
    template <typename T>
    T* GiveBoth(int32_t code, T*& copy)
    {
        auto* weapon = static_cast<T*>(dcGiveWeaponByCode(hostCar, code));
        EXPECT_NE(weapon, nullptr);
        EXPECT_TRUE(net.PumpUntil([&] { return clientCar->weapon != nullptr; }));
        copy = dynamic_cast<T*>(clientCar->weapon);
        EXPECT_NE(copy, nullptr);
        return weapon;
    }

    gametest::NetKit net;
    dcCar_S* hostCar = nullptr;
    dcCar_C* clientCar = nullptr;
};

TEST_F(GunsOverLoopback, TheTriggerRecordsStartAndStopTheClientsChainGun)
{
    dcCarMiniGun* copy = nullptr;
    dcCarMiniGun* gun = GiveBoth<dcCarMiniGun>(dcCarWeapon::kMiniGun, copy);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, gun);
    gun->Input(true, true, false, false);
    EXPECT_TRUE(gun->TriggerPulled());
    ASSERT_TRUE(net.PumpUntil([&] { return copy->TriggerPulled(); }));
    // The copy spins up and fires from its own update.
    for (int32_t i = 0; i < 30; ++i)
        copy->Update(0.01f);
    EXPECT_GT(copy->bulletsFired, 0);
    gun->Input(false, false, true, false);
    EXPECT_FALSE(gun->TriggerPulled());
    ASSERT_TRUE(net.PumpUntil([&] { return !copy->TriggerPulled(); }));
}

TEST_F(GunsOverLoopback, AGrenadeRecordMakesTheSameGrenadesThereAndTheyBlowUpInTheSamePlaces)
{
    dcCarGrenade* copy = nullptr;
    dcCarGrenade* launcher = GiveBoth<dcCarGrenade>(dcCarWeapon::kGrenade, copy);
    ASSERT_NE(copy, nullptr);
    dcGrenadeProjectile::ReleaseAll();
    launcher->Throw(1.0f);
    ASSERT_EQ(dcGrenadeProjectile::LiveCount(), 3) << "the host's own at once";
    ASSERT_TRUE(net.PumpUntil([&] { return dcGrenadeProjectile::LiveCount() == 6; }));
    EXPECT_EQ(launcher->ThrowsLeft(), 8);
    EXPECT_EQ(copy->ThrowsLeft(), 9) << "throws are counted where they are thrown";
    const std::vector<dcGrenadeProjectile*> grenades = dcGrenadeProjectile::Active();
    for (int32_t i = 0; i < 3; ++i) {
        const dcGrenadeProjectile* mine = grenades[static_cast<size_t>(i)];
        const dcGrenadeProjectile* theirs = grenades[static_cast<size_t>(i + 3)];
        EXPECT_EQ(mine->Fuse(), theirs->Fuse());
        EXPECT_EQ(mine->Body()->GetLinearVel().x, theirs->Body()->GetLinearVel().x);
        EXPECT_EQ(mine->Body()->GetLinearVel().z, theirs->Body()->GetLinearVel().z);
    }
    // Both sets step in the one world here: each pair ends where it began
    // together.
    std::map<const dcGrenadeProjectile*, dcVector3> last;
    dcPhysicsWorld& physics = World().GetPhysicsWorld();
    for (int32_t step = 0; step < 200 && dcGrenadeProjectile::LiveCount() > 0; ++step) {
        for (dcGrenadeProjectile* g : dcGrenadeProjectile::Active())
            last[g] = g->Body()->GetPosition();
        physics.BeginStep();
        physics.Collide();
        physics.Step(gametest::kWeaponStep);
    }
    ASSERT_EQ(dcGrenadeProjectile::LiveCount(), 0);
    for (int32_t i = 0; i < 3; ++i) {
        const dcVector3 a = last[grenades[static_cast<size_t>(i)]];
        const dcVector3 b = last[grenades[static_cast<size_t>(i + 3)]];
        EXPECT_LT(gametest::Distance(a, b), 0.01f) << i;
    }
    // The host takes it away: the copy goes with it.
    hostCar->SetWeapon(nullptr);
    ASSERT_TRUE(net.PumpUntil([&] { return clientCar->weapon == nullptr; }));
}

// A host that sends more throws than a launcher holds: the client's copy
// carries out nine records, refuses the rest through the record check's
// count, and a launcher given anew carries out its own nine again.
TEST_F(GunsOverLoopback, AClientsLauncherCarriesOutNoMoreThrowsThanItHolds)
{
    dcCarGrenade* copy = nullptr;
    dcCarGrenade* launcher = GiveBoth<dcCarGrenade>(dcCarWeapon::kGrenade, copy);
    ASSERT_NE(copy, nullptr);
    dcGrenadeProjectile::ReleaseAll();
    dcGrenadeFire record = {};
    record.origin = hostCar->GetPosition() + dcVector3{0.0f, 40.0f, 0.0f};
    for (dcGrenadeFire::Grenade& g : record.grenades)
        g = {{0.0f, 0.0f, 0.0f}, 10.0f};
    constexpr int32_t kSent = 12;
    const int32_t dropped = net.client.GetDroppedRecords();
    for (int32_t i = 0; i < kSent; ++i)
        ASSERT_EQ(net.host->Send(launcher->GetInstanceId(), dcMsgGrenadeFire, &record, sizeof(record), 0), 1);
    // The refusals are the last records to arrive.
    ASSERT_TRUE(net.PumpUntil(
        [&] { return net.client.GetDroppedRecords() - dropped == kSent - dcCarGrenade::kThrows; }));
    EXPECT_EQ(dcGrenadeProjectile::LiveCount(), 3 * dcCarGrenade::kThrows);
    EXPECT_EQ(copy->ThrowsLeft(), dcCarGrenade::kThrows) << "throws are counted where they are thrown";

    hostCar->SetWeapon(nullptr);
    ASSERT_TRUE(net.PumpUntil([&] { return clientCar->weapon == nullptr; }));
    launcher = GiveBoth<dcCarGrenade>(dcCarWeapon::kGrenade, copy);
    ASSERT_NE(copy, nullptr);
    dcGrenadeProjectile::ReleaseAll();
    ASSERT_EQ(net.host->Send(launcher->GetInstanceId(), dcMsgGrenadeFire, &record, sizeof(record), 0), 1);
    ASSERT_TRUE(net.PumpUntil([&] { return dcGrenadeProjectile::LiveCount() == 3; }));
    EXPECT_EQ(net.client.GetDroppedRecords() - dropped, kSent - dcCarGrenade::kThrows);
}

} // namespace
