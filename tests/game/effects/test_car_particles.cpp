// The cars' particles from the shared makers: the damage puff and hit smoke
// around the chassis, sparks of a fast driven car's scrape, and a damaged or
// burning car's engine smoke and fire, read from the makers' particles.

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcMatrix.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/effects/dcCarParticles.h"
#include "game/vehicles/dcCar.h"
#include "game/services/dcDamageMessage.h"
#include "game/services/dcFrontEndServices.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using gametest::S;

// What a maker holds: its particles, those of shader 0 and 1, the black
// ones and the newest.
struct Tally {
    // Counts once, at construction: particles made later don't change a Tally, so a test takes a
    // new one after each step it checks. For an empty maker last stays null.
    explicit Tally(const dcParticleEmitter& maker)
    {
        for (const dcParticle* p : maker.GetActive()) {
            ++count;
            // A particle of shader 2 or above is in count but in neither slot, which keeps the
            // index inside the two-element array.
            if (p->shaderIndex < 2)
                ++byShader[p->shaderIndex];
            if (p->colour[0] == 0.0f && p->colour[1] == 0.0f && p->colour[2] == 0.0f)
                ++dark;
            last = p;
        }
    }
    int32_t count = 0;
    int32_t byShader[2] = {0, 0};
    int32_t dark = 0;
    const dcParticle* last = nullptr;
};

// Kills from the front until none is left; the loop ends only because each KillAt shortens the
// active list.
void Empty(dcParticleEmitter& maker)
{
    while (!maker.GetActive().empty())
        maker.KillAt(0);
}

class CarParticles : public gametest::DemoCityTest {
protected:
    void SetUp() override
    {
        DemoCityTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked here
        // before the world is used.
        if (HasFatalFailure())
            return;
        smoke = std::make_unique<SmokeMaker>(&World(), S("Smoke.DCT"));
        fire = std::make_unique<FireMaker>(&World());
        sparks = std::make_unique<SparkMaker>(&World(), S("spark.dct"), 0);
        // The hooks get raw pointers while the fixture keeps ownership, so TearDown has to
        // uninstall them before the makers go.
        dcInstallCarParticles({smoke.get(), fire.get(), sparks.get()});
        car = new dcCar_S(demo);
        ASSERT_TRUE(car->SpawnAt(0, Road(0), dcQuaternionIdentity, dcVector3Zero));
        detail = dcGetConfig().effectsDetail;
    }
    // The car is destroyed while the makers are still installed and the world is up; only then are
    // the hooks cleared and the city taken down.
    void TearDown() override
    {
        dcGetConfig().effectsDetail = detail;
        if (car)
            car->Destroy();
        dcInstallCarParticles({});
        DemoCityTest::TearDown();
    }
    // Only the car gets the update message, then the physics moves, at 75 steps a second. A tally
    // after n steps therefore shows what the car emitted during them.
    void Step(int32_t steps)
    {
        dcPhysicsWorld& physics = World().GetPhysicsWorld();
        for (int32_t i = 0; i < steps; ++i) {
            float dt = 1.0f / 75.0f;
            car->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
            physics.BeginStep();
            physics.Collide();
            physics.Step(dt);
        }
    }
    static void ExpectWithin(const dcVector3& v, const dcVector3& low, const dcVector3& high)
    {
        EXPECT_GE(v.x, low.x);
        EXPECT_GE(v.y, low.y);
        EXPECT_GE(v.z, low.z);
        EXPECT_LE(v.x, high.x);
        EXPECT_LE(v.y, high.y);
        EXPECT_LE(v.z, high.z);
    }

    std::unique_ptr<SmokeMaker> smoke;
    std::unique_ptr<FireMaker> fire;
    std::unique_ptr<SparkMaker> sparks;
    dcCar_S* car = nullptr;
    int32_t detail = 2;
};

TEST_F(CarParticles, ADamageStagePuffsAndAHitSmokesAroundTheChassis)
{
    ASSERT_NE(dcGetCarServices().damagePuff, nullptr);
    dcGetCarServices().damagePuff(*car);
    const Tally puff(*smoke);
    // The puff uses shader 0 and the hit smoke shader 1, which is how the tests tell them apart in
    // the one smoke maker.
    EXPECT_EQ(puff.count, 32);
    EXPECT_EQ(puff.byShader[0], 32);
    EXPECT_FLOAT_EQ(puff.last->colour[3], 0.5f);
    const dcVector3 at = car->GetPosition();
    ExpectWithin(puff.last->position, at + dcVector3{-12.5f, 0.0f, -12.5f}, at + dcVector3{12.5f, 25.0f, 12.5f});
    ExpectWithin(puff.last->velocity, {-12.5f, 0.0f, -12.5f}, {12.5f, 25.0f, 12.5f});

    // A hit's smoke grows with its share of the car's health, 1 to 40.
    struct Case {
        float amount;
        int32_t count;
    };
    // With a maxHealth of 1000 the count is 200 times the share lost: 20 gives 4 and 100 gives 20.
    // 0.5 would give 0.1 and is raised to 1; 1.0e6 is held at 40.
    const Case cases[] = {{0.5f, 1}, {20.0f, 4}, {100.0f, 20}, {1.0e6f, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "amount " << c.amount);
        Empty(*smoke);
        dcGetCarServices().hitSmoke(*car, c.amount);
        const Tally hit(*smoke);
        EXPECT_EQ(hit.count, c.count);
        EXPECT_EQ(hit.byShader[1], c.count);
        EXPECT_FLOAT_EQ(hit.last->colour[3], 0.25f);
    }
    // Through the car: a bullet hit of 100 (maxHealth 1000).
    Empty(*smoke);
    dcDamageMessage hit{nullptr, nullptr, 100.0f, dcDamageMessage::kBullet, 0};
    car->HandleMessage(dcMsgDamage, &hit, sizeof(hit), 0);
    // Only shader 1 is counted, so a damage puff set off by the same hit could not change the
    // result.
    EXPECT_EQ(Tally(*smoke).byShader[1], 20);
}

TEST_F(CarParticles, ADrivenCarScrapingFasterThan30KmhSparks)
{
    struct Case {
        bool driven;
        float kmh;
        uint32_t otherCategory;
        int32_t sparks;
    };
    // The counts fit a tenth of the speed, rounded: 35.5 gives 4, 50.5 gives 5, and 400.5 stops at
    // 25 instead of 40. No driver, a speed under 30 or an other geometry of category 0x1000 gives
    // none.
    const Case cases[] = {{true, 25.0f, 0, 0},    {false, 100.0f, 0, 0},   {true, 50.5f, 0, 5},
                          {true, 100.5f, 0, 10},  {true, 400.5f, 0, 25},   {true, 35.5f, 0, 4},
                          {true, 100.5f, 0x1000, 0}};
    // Its category bits are overwritten by the cases, so they are saved here and put back after
    // the loop.
    dcPhysicsGeom* other = car->GetChassisGeometry(); // any geometry with a category
    ASSERT_NE(other, nullptr);
    const uint32_t category = other->GetCategoryBits();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "driven " << c.driven << " kmh " << c.kmh << " category "
                                        << c.otherCategory);
        Empty(*sparks);
        // The car stands in as its own driver: the hook needs just a non-null one.
        car->driver = c.driven ? car : nullptr;
        // One unit per second is 0.36 km/h, so 100.5 km/h becomes about 279 units per second.
        car->SetVelocity({c.kmh / 0.36f, 0.0f, 0.0f});
        other->SetCategoryBits(c.otherCategory);
        dcContactMessage contact{};
        contact.geometry = car->GetChassisGeometry();
        contact.other = c.otherCategory ? other : nullptr;
        contact.position = {1.0f, 2.0f, 3.0f};
        contact.normal = {0.0f, 1.0f, 0.0f};
        dcGetCarServices().contactSparks(*car, contact);
        const Tally thrown(*sparks);
        EXPECT_EQ(thrown.count, c.sparks);
        if (c.sparks) {
            // The box is centred two units from the contact along its normal, {1, 4, 3}, and
            // reaches one unit each way.
            ExpectWithin(thrown.last->position, {0.0f, 3.0f, 2.0f}, {2.0f, 5.0f, 4.0f});
            ExpectWithin(thrown.last->velocity, {-75.0f, -75.0f, -75.0f}, {75.0f, 75.0f, 75.0f});
        }
    }
    other->SetCategoryBits(category);
    car->driver = nullptr;
}

TEST_F(CarParticles, AWreckSmokesBlackAndABurningCarFlamesFromTheEngine)
{
    dcGetConfig().effectsDetail = 3;
    car->health = car->maxHealth * 0.3f;
    Step(10);
    const Tally grey(*smoke);
    // One smoke particle per step at 30% health, still grey; at 1% below they turn black.
    EXPECT_EQ(grey.byShader[1], 10);
    EXPECT_EQ(grey.dark, 0);
    EXPECT_FLOAT_EQ(grey.last->colour[3], 1.0f);
    // The front axle centre is in the car's own space, so it is turned by the car's rotation
    // before its position is added.
    const dcVector3 engine =
        car->GetPosition() + dcVec3TransformNormal(demo->frontAxleCentre, dcQuatToMatrix(car->GetRotation()));
    ExpectWithin(grey.last->position, engine + dcVector3{-1.0f, -1.0f, -1.0f},
                 engine + dcVector3{1.0f, 2.0f, 1.0f});
    ExpectWithin(grey.last->velocity, {0.0f, 20.0f, -5.0f}, {50.0f, 50.0f, 5.0f});

    Empty(*smoke);
    car->health = car->maxHealth * 0.01f;
    Step(5);
    EXPECT_EQ(Tally(*smoke).dark, 5);

    car->health = car->maxHealth;
    dcDamageMessage flame{nullptr, nullptr, 50.0f, dcDamageMessage::kFlame, 0}; // half a second
    car->HandleMessage(dcMsgDamage, &flame, sizeof(flame), 0);
    Step(75);
    const Tally flames(*fire);
    // Half a second at 75 steps is 37.5 flames, hence 37 to 39; running the full second shows that
    // the fire stops by itself.
    EXPECT_GE(flames.count, 37);
    EXPECT_LE(flames.count, 39);
    EXPECT_FLOAT_EQ(flames.last->colour[0], 1.0f);
    EXPECT_FLOAT_EQ(flames.last->colour[3], 1.0f);
}

TEST_F(CarParticles, WithoutMakersTheHooksAreOff)
{
    dcInstallCarParticles({});
    const dcCarServices& services = dcGetCarServices();
    EXPECT_EQ(services.damagePuff, nullptr);
    EXPECT_EQ(services.hitSmoke, nullptr);
    EXPECT_EQ(services.contactSparks, nullptr);
    EXPECT_EQ(services.engineSmoke, nullptr);
    EXPECT_EQ(services.engineFire, nullptr);
    EXPECT_EQ(services.drawHalos, nullptr);
    dcGetConfig().effectsDetail = 3;
    // Low health plus a hit would call for hit smoke and engine smoke; the smoke maker still
    // exists, so its zero count shows that nothing reached it.
    car->health = 1.0f;
    dcDamageMessage hit{nullptr, nullptr, 100.0f, dcDamageMessage::kBullet, 0};
    car->HandleMessage(dcMsgDamage, &hit, sizeof(hit), 0);
    Step(5); // nothing to reach, nothing breaks
    EXPECT_EQ(Tally(*smoke).count, 0);
}

} // namespace
