// The weapon base through a weapon class of the test's own: the free list
// (a new object only when it is empty, the one given back longest ago
// reused first), the car's step dropping a weapon right after the Update
// that empties it, the class's message map with the base's behind it, and
// the fire-record pattern over loopback: the host's shot reaches the
// client's copy registered under the id the car announced, and a weapon the
// host drops leaves the client's car and scene.
#include "engine/files/ResourceFactory.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetRecordShape.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcSoundLoader.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/weapons/dcWeaponPool.h"
#include "game/services/dcFrontEndServices.h"
#include "tests/engine/sound/SameAddressAudio.h"
#include "tests/game/weapons/WeaponKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

struct TestFireRecord {
    int32_t shot;
    float value;
};

const int32_t kMsgTestFire = dcHashName("dcTestWeaponFire");

dcNetRecordShape TestFireShape()
{
    return dcNetRecordShape("dcTestWeaponFire", sizeof(TestFireRecord))
        .Int("shot", offsetof(TestFireRecord, shot))
        .Float("value", offsetof(TestFireRecord, value));
}

} // namespace

// A weapon of one shot that notes what the car and the records do to it.
class PlainTestWeapon : public dcCarWeapon {
    DC_DECLARE_ENTITY(PlainTestWeapon);

public:
    PlainTestWeapon() { DC_MESSAGE(kMsgTestFire, OnFire); }
    void Attach(dcCar* car) override
    {
        calls.push_back(car ? "attach" : "detach");
        if (car) {
            m_car = car;
            ammo = 1.0f;
        } else {
            dcWeaponPool<PlainTestWeapon>::GiveBack(this);
        }
        m_typeCode = kRocket;
    }
    void Update(float) override
    {
        calls.push_back("update");
        if (emptyOnUpdate)
            ammo = 0.0f;
    }
    void Render(dcCamera*, int32_t) override {}
    float AmmoFraction() const override
    {
        const_cast<PlainTestWeapon*>(this)->calls.push_back("ammo");
        return ammo;
    }
    void Shoot(int32_t shot)
    {
        TestFireRecord record{shot, 0.5f};
        SendFire(kMsgTestFire, &record, sizeof(record));
    }
    void OnFire(TestFireRecord* record, int32_t size, int32_t)
    {
        if (size == static_cast<int32_t>(sizeof(*record)))
            shots.push_back(record->shot);
    }

    std::vector<std::string> calls;
    std::vector<int32_t> shots;
    float ammo = 1.0f;
    bool emptyOnUpdate = false;
};
DC_DEFINE_ENTITY(PlainTestWeapon, dcCarWeapon)

namespace {

using Pool = dcWeaponPool<PlainTestWeapon>;

TEST(WeaponPool, AnEmptyListMakesOneAndTheOldestGivenBackIsReusedFirst)
{
    // Whatever an earlier test left is taken out first.
    std::vector<PlainTestWeapon*> left;
    while (!Pool::Free().empty())
        left.push_back(Pool::Take());
    const int32_t made = Pool::Made();
    PlainTestWeapon* a = dcGiveWeapon<PlainTestWeapon>(nullptr);
    PlainTestWeapon* b = dcGiveWeapon<PlainTestWeapon>(nullptr);
    PlainTestWeapon* c = dcGiveWeapon<PlainTestWeapon>(nullptr);
    EXPECT_EQ(Pool::Made(), made + 3);
    EXPECT_TRUE(a->calls.empty()) << "no car, no attach";
    // Given back b, a, c: taken back in that order.
    for (PlainTestWeapon* w : {b, a, c})
        w->Attach(nullptr);
    EXPECT_EQ(Pool::Free(), (std::vector<PlainTestWeapon*>{b, a, c}));
    EXPECT_EQ(dcGiveWeapon<PlainTestWeapon>(nullptr), b);
    EXPECT_EQ(dcGiveWeapon<PlainTestWeapon>(nullptr), a);
    EXPECT_EQ(Pool::Free(), (std::vector<PlainTestWeapon*>{c}));
    // Grows without bound and makes nothing while one is free.
    EXPECT_EQ(Pool::Made(), made + 3);
    for (PlainTestWeapon* w : {a, b})
        w->Attach(nullptr);
    for (PlainTestWeapon* w : left)
        w->Attach(nullptr);
    EXPECT_EQ(Pool::Free().size(), 3u + left.size());
}

TEST(WeaponMessages, TheClassMapFirstThenTheBaseThenNothing)
{
    PlainTestWeapon* w = Pool::Take();
    w->shots.clear();
    TestFireRecord record{3, 0.0f};
    EXPECT_TRUE(w->HandlesMessage(kMsgTestFire));
    EXPECT_TRUE(w->HandleMessage(kMsgTestFire, &record, sizeof(record), 0));
    EXPECT_EQ(w->shots, std::vector<int32_t>{3});
    // Another weapon's fire record and an id nobody maps.
    for (const char* name : {"dcRocketFire", "dcNoSuchRecord"}) {
        EXPECT_FALSE(w->HandlesMessage(dcHashName(name))) << name;
        EXPECT_FALSE(w->HandleMessage(dcHashName(name), &record, sizeof(record), 0)) << name;
    }
    EXPECT_EQ(w->shots.size(), 1u);
    EXPECT_TRUE(w->ShowsHud());
    Pool::GiveBack(w);
}

class WeaponOnACar : public gametest::WeaponCityTest {};

// A weapon's voice outlives devices (the weapon waits in its free list):
// on the next device, made at the freed one's address, it plays a voice of
// that device, never a freed one nor another that took a freed one's place.
TEST_F(WeaponOnACar, AWeaponsVoiceOnTheNextDeviceAtTheFreedOnesAddressIsThatDevicesOwn)
{
    gametest::AddFolderOnce(dcSoundFactory(), "Audio");
    static const bool loaders = (dcRegisterSoundLoaders(dcSoundFactory()), true);
    (void)loaders;
    dcWeaponVoice kept("Rocket_Start.WAV", 500.0f, 1000.0f);
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first device" : "next device at its address");
        auto* audio = new soundtest::SameAddressAudio;
        ASSERT_EQ(static_cast<void*>(audio), soundtest::SameAddressAudio::Place());
        dcGetEngine()->Start(nullptr, audio, nullptr, gametest::S("English"));
        struct Stop {
            ~Stop() { dcGetEngine()->Shutdown(); } // deletes the device and its voices
        } stop;
        // The first device's first voice; the next device's first voices
        // (a new game's) may well take its place.
        if (first) {
            ASSERT_NE(kept.Get(), nullptr);
        }
        const std::vector<dcSoundVoice*> others = soundtest::MakeVoices(*audio, *dcGetSoundEffectsGroup());
        // Looked at before it is used: a stale one would be freed memory.
        dcSoundVoice* voice = kept.Get();
        ASSERT_NE(voice, nullptr);
        ASSERT_TRUE(dcGetSoundEffectsGroup()->HasMember(voice)) << "a voice there is";
        ASSERT_EQ(std::count(others.begin(), others.end(), voice), 0) << "not another's";
        EXPECT_EQ(voice->Device(), audio);
        kept.PlayOnceAt({0.0f, 0.0f, 0.0f});
        EXPECT_EQ(kept.Get(), voice);
        EXPECT_TRUE(voice->IsPlaying());
    }
}

TEST_F(WeaponOnACar, AnEmptiedWeaponIsDroppedInTheSameStepRightAfterItsUpdate)
{
    dcCar_S* car = MakeCar();
    PlainTestWeapon* w = dcGiveWeapon<PlainTestWeapon>(car);
    ASSERT_EQ(car->weapon, w);
    EXPECT_EQ(w->GetTypeCode(), dcCarWeapon::kRocket);
    // A step with ammunition left keeps it.
    w->calls.clear();
    StepCar(*car);
    EXPECT_EQ(car->weapon, w);
    EXPECT_EQ(w->calls, (std::vector<std::string>{"update", "ammo"}));
    // The step whose Update empties it drops it at once.
    w->calls.clear();
    w->emptyOnUpdate = true;
    StepCar(*car);
    EXPECT_EQ(car->weapon, nullptr);
    EXPECT_EQ(w->calls, (std::vector<std::string>{"update", "ammo", "detach"}));
    EXPECT_EQ(Pool::Free().back(), w);
    w->emptyOnUpdate = false;
    Scene()->DestroyById(car->GetInstanceId());
    Scene()->FlushDeletions();
}

class WeaponOverLoopback : public gametest::WeaponCityTest {
protected:
    void SetUp() override
    {
        WeaponCityTest::SetUp();
        if (HasFatalFailure())
            return;
        dcClientScene::AcceptRecord(TestFireShape());
        ASSERT_TRUE(net.Start(*game));
        hostCar = MakeCar();
        clientCar = new dcCar_C(demo);
        ASSERT_TRUE(net.client.Insert(clientCar, hostCar->GetInstanceId()));
        clientCar->AddToScene(&net.clientPhysics);
        // The client makes the test's weapon for any type code.
        dcGetCarGiveServices().giveWeapon = [](dcCar& car, int32_t) -> dcCarWeapon* {
            return dcGiveWeapon<PlainTestWeapon>(&car);
        };
    }
    void TearDown() override
    {
        delete clientCar;
        net.Stop();
        WeaponCityTest::TearDown();
    }

    gametest::NetKit net;
    dcCar_S* hostCar = nullptr;
    dcCar_C* clientCar = nullptr;
};

TEST_F(WeaponOverLoopback, TheHostsShotReachesTheClientsCopyAndADroppedWeaponLeavesBoth)
{
    auto* hostWeapon = dcGiveWeapon<PlainTestWeapon>(hostCar);
    ASSERT_NE(hostWeapon->GetInstanceId(), 0);
    ASSERT_TRUE(net.PumpUntil([&] { return clientCar->weapon != nullptr; }));
    auto* clientWeapon = static_cast<PlainTestWeapon*>(clientCar->weapon);
    ASSERT_NE(clientWeapon, hostWeapon);
    EXPECT_EQ(clientWeapon->GetScene(), &net.client);
    EXPECT_EQ(clientWeapon->GetInstanceId(), hostWeapon->GetInstanceId());
    hostWeapon->shots.clear();
    clientWeapon->shots.clear();

    hostWeapon->Shoot(41);
    EXPECT_EQ(hostWeapon->shots, std::vector<int32_t>{41}) << "the host carries out its own record at once";
    ASSERT_TRUE(net.PumpUntil([&] { return !clientWeapon->shots.empty(); }));
    EXPECT_EQ(clientWeapon->shots, std::vector<int32_t>{41});

    // The host drops it (a respawn does): the client's car lets go of its
    // copy and the copy leaves the client's scene, so its id is free again.
    hostCar->SetWeapon(nullptr);
    ASSERT_TRUE(net.PumpUntil([&] { return clientCar->weapon == nullptr; }));
    EXPECT_EQ(clientWeapon->GetScene(), nullptr);
    EXPECT_EQ(Pool::Free().back(), clientWeapon);

    // A second weapon given while one is held: the old copy leaves the
    // client's scene before it goes back to the free list.
    auto* first = dcGiveWeapon<PlainTestWeapon>(hostCar);
    ASSERT_TRUE(net.PumpUntil([&] { return clientCar->weapon != nullptr; }));
    auto* firstCopy = clientCar->weapon;
    auto* second = dcGiveWeapon<PlainTestWeapon>(hostCar);
    ASSERT_TRUE(net.PumpUntil([&] { return clientCar->weapon != firstCopy && clientCar->weapon != nullptr; }));
    EXPECT_EQ(firstCopy->GetScene(), nullptr);
    EXPECT_EQ(clientCar->weapon->GetInstanceId(), second->GetInstanceId());
    // (Both machines share the free lists in this process: the client may
    // have taken the host's first one again.)
    EXPECT_NE(first->GetScene(), net.host);
}

} // namespace
