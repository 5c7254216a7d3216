// The flamer, the grenade launcher and the chain gun on a car in the demo
// city, stepped as the game steps them (the car's update, then a physics
// step), with their bullets, shells and spheres.
#include "engine/core/dcScene.h"
#include "engine/core/dcWindow.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/runtime/dcEngine.h"
#include "game/weapons/dcBullet.h"
#include "game/weapons/dcCarFlamer.h"
#include "game/weapons/dcCarGrenade.h"
#include "game/weapons/dcCarMiniGun.h"
#include "game/weapons/dcGrenadeProjectile.h"
#include "game/weapons/dcShellCasing.h"
#include "game/weapons/dcWeaponSounds.h"
#include "game/services/dcDamageMessage.h"
#include "game/services/dcGameServices.h"
#include "tools/fixtures/DclWriter.h"
#include "tests/game/weapons/WeaponKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

class GunTest : public gametest::WeaponCityTest {
protected:
    void SetUp() override
    {
        WeaponCityTest::SetUp();
        if (HasFatalFailure())
            return;
        car = MakeCar();
    }
    void TearDown() override
    {
        if (car) {
            car->SetWeapon(nullptr);
            dcGrenadeProjectile::ReleaseAll();
            for (dcCar_S* made : cars) {
                Scene()->DestroyById(made->GetInstanceId());
                Scene()->FlushDeletions();
            }
        }
        WeaponCityTest::TearDown();
    }
    // A car of the test's own, destroyed with the test.
    dcCar_S* MakeCar(const dcVector3& offset = dcVector3Zero)
    {
        cars.push_back(WeaponCityTest::MakeCar(offset));
        return cars.back();
    }
    // One fixed step as the game runs it: the collision pass, the physics
    // step (its listeners: flames, spheres, shells, grenades), then the
    // scene's update (the cars, which step their weapons, and the bullets).
    void Step(float dt = gametest::kWeaponStep)
    {
        dcPhysicsWorld& physics = World().GetPhysicsWorld();
        physics.BeginStep();
        physics.Collide();
        physics.Step(dt);
        Scene()->Broadcast(dcMsgUpdate, &dt, sizeof(dt), 0);
    }
    void StepFor(float seconds, float dt = gametest::kWeaponStep)
    {
        const int32_t steps = static_cast<int32_t>(std::lround(seconds / dt));
        for (int32_t i = 0; i < steps; ++i)
            Step(dt);
    }

    dcCar_S* car = nullptr;
    std::vector<dcCar_S*> cars;
};

// ---------------------------------------------------------------- chain gun

TEST_F(GunTest, TheChainGunFiresOnlyOnceSpunUpAndOnUntilItRunsDown)
{
    auto* gun = static_cast<dcCarMiniGun*>(dcGiveWeaponByCode(car, dcCarWeapon::kMiniGun));
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(car->weapon, gun);
    const float dt = 0.01f;
    // A pulse shorter than 0.125 s never fires.
    gun->Input(true, true, false, false);
    StepFor(0.1f, dt);
    gun->Input(false, false, true, false);
    StepFor(1.0f, dt);
    EXPECT_EQ(gun->bulletsFired, 0);
    EXPECT_EQ(gun->BulletsLeft(), 1000);

    // Held: spun up after a second; a second at full spin gives 100 bullets
    // and 100 shells.
    gun->Input(true, true, false, false);
    StepFor(1.0f, dt);
    EXPECT_FLOAT_EQ(gun->Spin(), 1.0f);
    const int64_t bullets = gun->bulletsFired, shells = gun->shellsThrown;
    StepFor(1.0f, dt);
    EXPECT_NEAR(static_cast<double>(gun->bulletsFired - bullets), 100.0, 1.0);
    EXPECT_EQ(gun->shellsThrown - shells, gun->bulletsFired - bullets);

    // Released: fires on until the spin falls through 0.125, about 0.5 s.
    gun->Input(false, false, true, false);
    const int64_t atRelease = gun->bulletsFired;
    float firing = 0.0f;
    while (gun->Spin() > dcCarMiniGun::kFiringSpin && firing < 5.0f) {
        Step(dt);
        firing += dt;
    }
    EXPECT_NEAR(firing, 0.52f, 0.05f);
    // The credit grows by dt x spin while the spin falls by 4 dt of itself
    // each step, from 1 to 0.125: 0.96 + 0.96^2 + ... + 0.96^50, about 20.9
    // bullets' worth, one more or fewer by the credit left at the release.
    double due = 0.0;
    for (double spin = 0.96; spin > dcCarMiniGun::kFiringSpin; spin *= 0.96)
        due += spin;
    EXPECT_NEAR(static_cast<double>(gun->bulletsFired - atRelease), due, 1.0);
    const int64_t after = gun->bulletsFired;
    StepFor(0.5f, dt);
    EXPECT_EQ(gun->bulletsFired, after);
    EXPECT_EQ(gun->BulletsLeft(), 1000 - static_cast<int32_t>(gun->bulletsFired));
}

TEST_F(GunTest, AFullLoadLastsTenSecondsAtFullSpinAndTheEmptyGunIsDropped)
{
    auto* gun = static_cast<dcCarMiniGun*>(dcGiveWeaponByCode(car, dcCarWeapon::kMiniGun));
    ASSERT_NE(gun, nullptr);
    gun->Input(true, true, false, false);
    float t = 0.0f;
    float firstShot = -1.0f;
    while (car->weapon == gun && t < 20.0f) {
        Step(0.01f);
        t += 0.01f;
        if (firstShot < 0.0f && gun->bulletsFired > 0)
            firstShot = t;
    }
    EXPECT_EQ(car->weapon, nullptr);
    EXPECT_EQ(gun->BulletsLeft(), 0);
    // 0.125 s to start, about 0.88 s more to full spin, then 100 a second.
    EXPECT_NEAR(t - firstShot, 10.4f, 0.3f);
}

TEST_F(GunTest, AWreckReleasesTheTriggerInTheNextUpdate)
{
    auto* gun = static_cast<dcCarMiniGun*>(dcGiveWeaponByCode(car, dcCarWeapon::kMiniGun));
    ASSERT_NE(gun, nullptr);
    gun->Input(true, true, false, false);
    ASSERT_TRUE(gun->TriggerPulled());
    car->health = 0.0f;
    gun->Update(0.01f);
    EXPECT_FALSE(gun->TriggerPulled());
    // Nor can a wreck pull it again.
    gun->Input(true, true, false, false);
    EXPECT_FALSE(gun->TriggerPulled());
}

// The gun lets go of its current sphere once: at spin-down it holds none, so
// the next burst's first shell credit does not release it a second time
// under the shells still bouncing off it; a gun taken off while firing lets
// go of it too.
TEST_F(GunTest, TheChainGunReleasesItsSphereOnce)
{
    auto* gun = static_cast<dcCarMiniGun*>(dcGiveWeaponByCode(car, dcCarWeapon::kMiniGun));
    ASSERT_NE(gun, nullptr);
    const int32_t live = dcBouncingSphere::LiveCount();
    // A sphere is live exactly while the gun or a bouncing shell holds it:
    // one let go twice would be free under its shells, one never let go
    // would stay live.
    auto held = [&] {
        std::set<dcBouncingSphere*> spheres;
        if (gun->CurrentSphere())
            spheres.insert(gun->CurrentSphere());
        for (dcShellCasing* shell : dcShellCasing::Active())
            if (shell->Sphere())
                spheres.insert(shell->Sphere());
        return static_cast<int32_t>(spheres.size());
    };
    gun->Input(true, true, false, false);
    StepFor(0.5f, 0.01f);
    dcBouncingSphere* last = gun->CurrentSphere();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(dcBouncingSphere::LiveCount() - live, held());
    gun->Input(false, false, true, false);
    StepFor(1.0f, 0.01f);
    EXPECT_EQ(gun->CurrentSphere(), nullptr);
    EXPECT_EQ(dcBouncingSphere::LiveCount() - live, held());
    // The shells made under the last sphere keep it while they bounce.
    int32_t users = 0;
    for (dcShellCasing* shell : dcShellCasing::Active())
        users += shell->Sphere() == last ? 1 : 0;
    EXPECT_EQ(last->Users(), users);
    // A new burst does not release the old sphere again.
    gun->Input(true, true, false, false);
    StepFor(0.3f, 0.01f);
    int32_t stillUsing = 0;
    for (dcShellCasing* shell : dcShellCasing::Active())
        stillUsing += shell->Sphere() == last ? 1 : 0;
    EXPECT_EQ(last->Users(), stillUsing);
    EXPECT_EQ(dcBouncingSphere::LiveCount() - live, held());
    // Taken off while firing: its sphere goes with the shells' last use.
    dcBouncingSphere* current = gun->CurrentSphere();
    ASSERT_NE(current, nullptr);
    car->SetWeapon(nullptr);
    int32_t currentUsers = 0;
    for (dcShellCasing* shell : dcShellCasing::Active())
        currentUsers += shell->Sphere() == current ? 1 : 0;
    EXPECT_EQ(current->Users(), currentUsers);
    EXPECT_EQ(dcBouncingSphere::LiveCount() - live, held());
    // Once the shells on the road have stopped, their spheres are free.
    StepFor(3.0f, 0.01f);
    EXPECT_EQ(dcBouncingSphere::LiveCount() - live, held());
}

// ---------------------------------------------------------------- shells

TEST_F(GunTest, The513thShellTakesTheFirstOnesPlace)
{
    ASSERT_NE(dcShellCasing::Spawn(Road(0), dcQuaternionIdentity, {}, {}, nullptr), nullptr);
    std::vector<dcShellCasing*> made;
    // Empty the pool first (an earlier test may have used some).
    while (dcShellCasing::FreeCount() > 0)
        made.push_back(dcShellCasing::Spawn(Road(0), dcQuaternionIdentity, {}, {}, nullptr));
    ASSERT_EQ(static_cast<int32_t>(dcShellCasing::Active().size()), dcShellCasing::kPool);
    dcShellCasing* oldest = dcShellCasing::Active().front();
    dcShellCasing* next = dcShellCasing::Spawn(Road(0) + dcVector3{0, 5, 0}, dcQuaternionIdentity, {}, {}, nullptr);
    EXPECT_EQ(next, oldest);
    EXPECT_EQ(dcShellCasing::Active().back(), oldest);
    EXPECT_EQ(static_cast<int32_t>(dcShellCasing::Active().size()), dcShellCasing::kPool);
}

TEST_F(GunTest, AShellClinksOnceAndItsSphereLivesWhileItBounces)
{
    // A sphere dropped onto the road with a shell that uses it.
    const dcVector3 above = Road(0) + dcVector3{0.0f, 30.0f, 0.0f};
    dcBouncingSphere* sphere = dcBouncingSphere::Spawn(above, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(sphere, nullptr);
    dcShellCasing* shell = dcShellCasing::Spawn(above, dcQuaternionIdentity, {0.0f, 0.0f, 0.0f}, {1, 2, 3}, sphere);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(sphere->Users(), 2);
    // The gun lets go at once; the shell keeps it.
    dcBouncingSphere::Release(sphere);
    EXPECT_EQ(sphere->Users(), 1);
    const int32_t clinks = dcShellCasing::Clinks();
    for (int32_t i = 0; i < 300; ++i)
        Step();
    EXPECT_EQ(dcShellCasing::Clinks() - clinks, 1) << "bounces after the first are silent";
    EXPECT_GT(shell->Position().y, Road(0).y - 2.0f) << "the road holds it";
    EXPECT_LT(shell->Position().y, Road(0).y + 2.0f);
    ASSERT_EQ(shell->Sphere(), sphere);
    EXPECT_EQ(sphere->Users(), 1);
    // Its pool slot taken again: the sphere has no user left and is free.
    const int32_t freeSpheres = dcBouncingSphere::FreeCount();
    for (int32_t i = 0; i < dcShellCasing::kPool && shell->Sphere(); ++i)
        dcShellCasing::Spawn(above, dcQuaternionIdentity, {}, {}, nullptr);
    EXPECT_EQ(shell->Sphere(), nullptr);
    EXPECT_EQ(sphere->Users(), 0);
    EXPECT_EQ(dcBouncingSphere::FreeCount(), freeSpheres + 1);
}

// ---------------------------------------------------------------- bullets

TEST(BulletWhine, OnlyWhereTheReflectedPathPassesNearTheListener)
{
    struct Case {
        dcVector3 listener;
        bool heard;
    };
    // The path runs from the origin 100 units along +x.
    const Case cases[] = {
        {{50.0f, 30.0f, 0.0f}, true},    // 30 units off its middle
        {{50.0f, 32.0f, 0.0f}, false},   // beyond sqrt(1000)
        {{130.0f, 0.0f, 0.0f}, true},    // 30 beyond its end
        {{133.0f, 0.0f, 0.0f}, false},
        {{-10.0f, 0.0f, 0.0f}, false},   // behind the hit point
    };
    for (const Case& c : cases) {
        dcBullet::SetListener(c.listener);
        const int32_t before = dcBullet::Whines();
        dcBullet::Ricochet({0.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f});
        EXPECT_EQ(dcBullet::Whines() - before, c.heard ? 1 : 0) << c.listener.x << "," << c.listener.y;
    }
}

TEST_F(GunTest, ABulletIntoTheRoadLeavesAHoleAndIntoTheSkyNothing)
{
    struct Case {
        dcVector3 direction;
        bool hits;
    };
    const Case cases[] = {{{0.0f, -1.0f, 0.0f}, true}, {{0.0f, 1.0f, 0.0f}, false}};
    for (const Case& c : cases) {
        const int32_t holes = dcBullet::Holes();
        const float before = car->health;
        dcBullet* bullet = dcBullet::Spawn(car->GetChassisGeometry(), Road(0) + dcVector3{0.0f, 20.0f, 0.0f},
                                           c.direction, 1.0f);
        ASSERT_NE(bullet, nullptr);
        float dt = 0.01f;
        bullet->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        EXPECT_EQ(bullet->HitGeometry() != nullptr, c.hits);
        EXPECT_EQ(dcBullet::Holes() - holes, c.hits ? 1 : 0);
        EXPECT_EQ(car->health, before) << "its own car is never hit";
        // The tracer flies for its second whatever it met, then the bullet
        // goes back.
        for (int32_t i = 0; i < 101 && bullet->GetScene(); ++i)
            bullet->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
        EXPECT_EQ(bullet->GetScene(), nullptr);
    }
}

TEST_F(GunTest, ABulletIntoAnotherCarDamagesItByFiveAndLeavesNoHole)
{
    dcCar_S* target = MakeCar({0.0f, 0.0f, -60.0f});
    StepFor(0.05f);
    const float before = target->health;
    const int32_t holes = dcBullet::Holes();
    // Straight down onto its roof, which is nearer than the road under it.
    const dcVector3 from = target->GetPosition() + dcVector3{0.0f, 30.0f, 0.0f};
    dcBullet* bullet = dcBullet::Spawn(car->GetChassisGeometry(), from, {0.0f, -1.0f, 0.0f}, 1.0f);
    ASSERT_NE(bullet, nullptr);
    float dt = 0.01f;
    bullet->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    ASSERT_NE(bullet->HitGeometry(), nullptr);
    EXPECT_EQ(bullet->HitGeometry()->GetOwner(), target);
    EXPECT_FLOAT_EQ(target->health,
                    before - dcScaleDamage(dcBullet::kDamage, dcDamageMessage::kBullet, kDamageTargetCar));
    EXPECT_EQ(dcBullet::Holes(), holes);
}

// ---------------------------------------------------------------- flamer

TEST_F(GunTest, TheFlamerBurnsFromItsFirstShotUntilDroppedAtItsRates)
{
    auto* flamer = static_cast<dcCarFlamer*>(dcGiveWeaponByCode(car, dcCarWeapon::kFlamer));
    ASSERT_NE(flamer, nullptr);
    dcFlameThrower& flame = flamer->Flame();
    EXPECT_FALSE(flame.IsBurning());
    flamer->Input(true, true, false, false);
    EXPECT_TRUE(flame.IsBurning());
    EXPECT_EQ(flamer->Charges(), 4);
    // Within half a second of the last shot: ignored and free.
    StepFor(0.2f);
    flamer->Fire();
    EXPECT_EQ(flamer->Charges(), 4);
    const int64_t particles = flame.particlesMade, spheres = flame.spheresMade;
    StepFor(1.0f);
    EXPECT_NEAR(static_cast<double>(flame.particlesMade - particles), 1400.0, 14.0);
    EXPECT_NEAR(static_cast<double>(flame.spheresMade - spheres), 350.0, 14.0);
    EXPECT_TRUE(flame.IsBurning());
    // Shots while it burns spend charges; the last empties it and the car
    // drops it.
    for (int32_t i = 0; i < 3; ++i) {
        flamer->Fire();
        StepFor(0.6f);
    }
    EXPECT_EQ(car->weapon, flamer);
    flamer->Fire();
    Step();
    EXPECT_EQ(car->weapon, nullptr);
    EXPECT_FALSE(flame.IsBurning());
    // What it made dies within about 0.67 s (particles) and 0.5 s (spheres).
    float t = 0.0f;
    while (flame.IsStepping() && t < 2.0f) {
        Step();
        t += gametest::kWeaponStep;
        if (t > 0.52f) {
            EXPECT_TRUE(flame.Spheres().empty());
        }
    }
    EXPECT_FALSE(flame.IsStepping());
    EXPECT_NEAR(t, 0.67f, 0.05f);
}

// What takes the flame: a box beside the car that counts the damage it is
// sent.
class Burnable : public dcEntity {
    DC_DECLARE_ENTITY(Burnable);

public:
    Burnable(const dcVector3& at, uint32_t category) : box({3.0f, 3.0f, 3.0f})
    {
        DC_MESSAGE(dcMsgDamage, OnDamage);
        box.SetOwner(this);
        box.SetCategoryBits(category);
        box.SetPosition(at);
    }
    void OnDamage(dcDamageMessage* damage, int32_t size, int32_t)
    {
        if (size == static_cast<int32_t>(sizeof(dcDamageMessage))) {
            burnt += damage->amount;
            ++hits;
            EXPECT_EQ(damage->damageClass, dcDamageMessage::kFlame);
            EXPECT_EQ(damage->cause, dcDamageMessage::kCauseFlame);
        }
    }
    dcPhysicsBox box;
    float burnt = 0.0f;
    int32_t hits = 0;
};
DC_DEFINE_ENTITY(Burnable, dcEntity)

TEST_F(GunTest, TheFlameBurnsWhatItTouchesButNoPedestrianWithNoBlood)
{
    struct Case {
        const char* table;
        bool pedestrianBurns;
    };
    // "Gory" last: the table it leaves selected reads as the demo's does.
    const Case cases[] = {{"Clean", false}, {"Gory", true}};
    ASSERT_TRUE(dir.Write("Misc\\Clean.DCL", fixtures::MakeDcl({{666, "No blood"}})));
    ASSERT_TRUE(dir.Write("Misc\\Gory.DCL", fixtures::MakeDcl({{666, "Blood"}})));
    dcEngine* engine = dcGetEngine();
    engine->Init(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_TRUE(engine->SelectLanguageByName(gametest::S(c.table)));
        dcForgetNoBlood();
        // A pedestrian and a car's body a little way from the car, where the
        // ring sweeps.
        const dcVector3 at = car->GetPosition();
        Burnable walker(at + dcVector3{0.0f, 0.0f, 20.0f}, 0x1000 | 4);
        Burnable other(at + dcVector3{20.0f, 0.0f, 0.0f}, dcCar::kChassisCategory);
        walker.box.AddToWorld(&World().GetPhysicsWorld());
        other.box.AddToWorld(&World().GetPhysicsWorld());
        auto* flamer = static_cast<dcCarFlamer*>(dcGiveWeaponByCode(car, dcCarWeapon::kFlamer));
        ASSERT_NE(flamer, nullptr);
        flamer->Fire();
        StepFor(1.0f);
        EXPECT_GT(other.hits, 0) << "the ring reaches all round";
        EXPECT_FLOAT_EQ(other.burnt, other.hits * dcFlameSphere::kDamage);
        EXPECT_EQ(walker.hits > 0, c.pedestrianBurns);
        EXPECT_EQ(car->health, car->maxHealth) << "never its own car";
        car->SetWeapon(nullptr);
        for (int32_t i = 0; i < 100 && flamer->Flame().IsStepping(); ++i)
            Step();
        walker.box.RemoveFromWorld(&World().GetPhysicsWorld());
        other.box.RemoveFromWorld(&World().GetPhysicsWorld());
    }
    dcForgetNoBlood();
    EXPECT_FALSE(dcNoBlood());
    // What the engine's start-up added for a window this test has none of.
    dcUnregisterWindowHandlers();
}

TEST_F(GunTest, AWreckCannotFireTheFlamer)
{
    auto* flamer = static_cast<dcCarFlamer*>(dcGiveWeaponByCode(car, dcCarWeapon::kFlamer));
    ASSERT_NE(flamer, nullptr);
    car->health = 0.0f;
    flamer->Fire();
    EXPECT_FALSE(flamer->Flame().IsBurning());
    EXPECT_EQ(flamer->Charges(), 5);
}

// ---------------------------------------------------------------- grenades

TEST_F(GunTest, TheHoldSetsTheFuse)
{
    struct Case {
        float hold;
        float least;
        float most;
    };
    // A tap gives at least 1 s; a hold over 5 s throws by itself with 5.
    const Case cases[] = {{0.05f, 1.0f, 1.25f}, {3.0f, 2.74f, 3.26f}, {6.0f, 5.0f, 5.0f}};
    for (const Case& c : cases) {
        auto* launcher = static_cast<dcCarGrenade*>(dcGiveWeaponByCode(car, dcCarWeapon::kGrenade));
        ASSERT_NE(launcher, nullptr);
        dcGrenadeProjectile::ReleaseAll();
        launcher->Input(true, true, false, false);
        float held = 0.0f;
        while (held < c.hold && launcher->IsCharging()) {
            launcher->Update(0.01f);
            held += 0.01f;
        }
        if (launcher->IsCharging())
            launcher->Input(false, false, true, false);
        ASSERT_EQ(dcGrenadeProjectile::LiveCount(), 3) << c.hold;
        EXPECT_EQ(launcher->ThrowsLeft(), 8);
        for (dcGrenadeProjectile* g : dcGrenadeProjectile::Active()) {
            EXPECT_GE(g->Fuse(), c.least) << c.hold;
            EXPECT_LE(g->Fuse(), c.most) << c.hold;
        }
    }
}

TEST_F(GunTest, GrenadesFallThroughCarsOntoTheRoadClickSparselyAndBlowUpWithOneSound)
{
    StepFor(0.5f);
    const dcVector3 carAt = car->GetPosition();
    // Three dropped onto the car's roof from the height a throw reaches.
    dcGrenadeFire record = {};
    record.origin = carAt + dcVector3{0.0f, 40.0f, 0.0f};
    for (dcGrenadeFire::Grenade& g : record.grenades)
        g = {{0.0f, 0.0f, 0.0f}, 3.0f};
    auto* launcher = static_cast<dcCarGrenade*>(dcGiveWeaponByCode(car, dcCarWeapon::kGrenade));
    ASSERT_NE(launcher, nullptr);
    launcher->OnFire(&record, sizeof(record), 0);
    ASSERT_EQ(dcGrenadeProjectile::LiveCount(), 3);
    dcGrenadeProjectile* first = dcGrenadeProjectile::Active().front();
    dcGrenadeSoundCooldown = -1.0f;
    const int32_t sounds = dcGrenadeProjectile::SoundsPlayed();
    const int32_t clicks = first->HitVoice().Plays();
    float lowest = 1e9f;
    float t = 0.0f;
    while (dcGrenadeProjectile::LiveCount() > 0 && t < 5.0f) {
        lowest = std::min(lowest, first->Body()->GetPosition().y);
        Step();
        t += gametest::kWeaponStep;
    }
    EXPECT_EQ(dcGrenadeProjectile::LiveCount(), 0);
    EXPECT_LT(lowest, carAt.y) << "through the car";
    EXPECT_GT(lowest, Road(0).y - 20.0f) << "but not through the road";
    const int32_t made = first->HitVoice().Plays() - clicks;
    EXPECT_GE(made, 1);
    EXPECT_LE(made, static_cast<int32_t>(t / dcGrenadeProjectile::kClickGap) + 1);
    EXPECT_EQ(dcGrenadeProjectile::SoundsPlayed() - sounds, 1) << "three at once sound as one";
}

// A grenade falls fast enough to move more than its radius in a step: from
// whatever height it falls, and so whatever its last step before the road
// is, it lands on the road rather than passing through it.
TEST_F(GunTest, GrenadesFallingFromAnyHeightLandOnTheRoad)
{
    const dcVector3 at = Road(0);
    int32_t through = 0;
    for (float h = 20.0f; h < 42.0f; h += 0.1f) {
        dcGrenadeProjectile* g =
            dcGrenadeProjectile::Spawn(dcWeaponTarget(), at + dcVector3{0.0f, h, 0.0f}, dcVector3Zero, 3.0f, 1.0f);
        ASSERT_NE(g, nullptr);
        float lowest = 1e9f;
        for (int32_t i = 0; i < 150; ++i) {
            Step();
            lowest = std::min(lowest, g->Body()->GetPosition().y);
        }
        through += lowest < at.y - 1.0f ? 1 : 0;
        dcGrenadeProjectile::ReleaseAll();
    }
    EXPECT_EQ(through, 0) << "grenades that fell through the road";
}

} // namespace
