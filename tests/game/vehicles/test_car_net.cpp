// Networked cars over loopback: the client's input reaching the host car,
// the snapshot rhythm, the client's blend toward the host's pose, the snap
// of a respawn, the host's word on deaths, the weapon record's bounds, and
// the records' checks: damaged ones dropped with a log line, controls
// clamped, input for another player's car refused. A horn held and a siren
// switched on the host are heard in the client's mixed samples.
#include "engine/files/dcPackageFileSystem.h"
#include "engine/physics/dcPhysicsBody.h"
#include "game/script/dcScriptMessages.h"
#include "game/vehicles/dcCarHorn.h"
#include "game/vehicles/dcCarNet.h"
#include "game/services/dcFrontEndServices.h"
#include "game/world/dcNodeGraph.h"
#include "game/layer/dcPlayer.h"
#include "tests/game/AudioKit.h"
#include "tests/game/NetKit.h"
#include "tests/game/vehicles/DemoCarKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using gametest::S;

constexpr float kDt = 1.0f / 75.0f;

float Distance(const dcVector3& a, const dcVector3& b)
{
    const dcVector3 d = a - b;
    return std::sqrt(dcVec3Dot(d, d));
}

class CarsOverLoopback : public gametest::DemoCityTest {
protected:
    void SetUp() override
    {
        DemoCityTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(net.Start(*game));
        hostCar = new dcCar_S(demo);
        ASSERT_TRUE(hostCar->SpawnAt(0, dcGetRoadGraph().Nodes()[0].position, dcQuaternionIdentity, dcVector3Zero));
        for (int32_t i = 0; i < 75; ++i)
            net.Step(kDt, true, false);
        // The settling's snapshots find no mirror; none is left in flight.
        nettest::PumpIdle([&] { net.Pump(); });
    }
    void TearDown() override
    {
        delete clientCar;
        if (game)
            game->Players().clear();
        net.Stop();
        DemoCityTest::TearDown();
    }

    // The client's connection id on the host.
    int32_t ClientId() const { return net.hostLobby.Of(dcMsgConnectMessage).back().extra; }
    // A player of the host's game whose car is the id, played from the
    // network client clientId.
    dcPlayer& PlayerOf(int32_t carId, int32_t clientId)
    {
        players.push_back(std::make_unique<dcPlayer>());
        dcPlayer& p = *players.back();
        p.SetCarId(carId);
        p.clientId = clientId;
        game->Players().push_back(&p);
        return p;
    }

    // The client's mirror under the host car's id, in the client's world.
    void MakeClientCar(const dcVector3& offset)
    {
        clientCar = new dcCar_C(demo);
        ASSERT_TRUE(net.client.Insert(clientCar, hostCar->GetInstanceId()));
        clientCar->AddToScene(&net.clientPhysics);
        clientCar->SetRotation(hostCar->GetRotation());
        clientCar->MoveTo(hostCar->GetPosition() + offset);
    }
    dcVector3 Forward(float speed) const
    {
        return dcVec3TransformNormal({0.0f, 0.0f, -speed}, dcQuatToMatrix(hostCar->GetRotation()));
    }

    gametest::NetKit net;
    dcCar_S* hostCar = nullptr;
    dcCar_C* clientCar = nullptr;
    std::vector<std::unique_ptr<dcPlayer>> players;
};

TEST_F(CarsOverLoopback, TheClientsInputReachesTheHostCar)
{
    MakeClientCar({0.0f, 0.0f, 0.0f});
    PlayerOf(hostCar->GetInstanceId(), ClientId());
    struct Case {
        const char* name;
        float forwardSpeed;
        float throttleKey, reverseKey;
        float throttle, brake;
        int32_t gear;
    };
    const Case cases[] = {
        {"throttle while rolling back fast brakes", -50.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1},
        {"throttle while rolling back slowly drives", -10.0f, 0.8f, 0.0f, 0.8f, 0.0f, 1},
        {"both keys when moving forward brake with the reverse key", 100.0f, 1.0f, 0.5f, 1.0f, 0.5f, 1},
        {"reverse at rest selects reverse", 0.0f, 0.0f, 0.7f, 0.7f, 0.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hostCar->inputReceived = false;
        hostCar->gear = 1;
        hostCar->SetVelocity(Forward(c.forwardSpeed));
        dcCarInputRecord input;
        input.throttleKey = c.throttleKey;
        input.reverseKey = c.reverseKey;
        input.steer = 0.25f;
        input.lightsPressed = 1;
        clientCar->HandleMessage(dcMsgCarInput, &input, sizeof(input), 0);
        ASSERT_TRUE(net.PumpUntil([&] { return hostCar->inputReceived; }));
        EXPECT_FLOAT_EQ(hostCar->throttle, c.throttle);
        EXPECT_FLOAT_EQ(hostCar->brake, c.brake);
        EXPECT_EQ(hostCar->gear, c.gear);
        EXPECT_FLOAT_EQ(hostCar->steer, -0.25f);
        // The one-frame events are not kept for re-application.
        EXPECT_EQ(reinterpret_cast<dcCarInputRecord*>(hostCar->lastInput)->lightsPressed, 0);
    }
}

TEST_F(CarsOverLoopback, TheFirstSnapshotLeavesAtOnceThenOneEvery50Ms)
{
    nettest::Probe mirror;
    ASSERT_TRUE(net.client.Insert(&mirror, hostCar->GetInstanceId()));
    // A fresh car: its timer starts at 0.
    hostCar->sendTimer = 0.0f;
    net.Step(kDt, true, false);
    ASSERT_TRUE(net.PumpUntil([&] { return !mirror.Of(dcMsgCarData).empty(); }));
    nettest::PumpIdle([&] { net.Pump(); });
    ASSERT_EQ(mirror.Of(dcMsgCarData).size(), 1u);
    EXPECT_EQ(mirror.Of(dcMsgCarData)[0].size, 312);
    for (int32_t i = 1; i < 75; ++i)
        net.Step(kDt, true, false);
    // 0.05 s is 3.75 steps: one record every fourth step.
    ASSERT_TRUE(net.PumpUntil([&] { return mirror.Of(dcMsgCarData).size() >= 19; }));
    nettest::PumpIdle([&] { net.Pump(); });
    EXPECT_EQ(mirror.Of(dcMsgCarData).size(), 19u);
    net.client.Remove(&mirror);
}

TEST_F(CarsOverLoopback, AClientCarOffByThirtyUnitsBlendsBackInAboutASecond)
{
    MakeClientCar({30.0f, 0.0f, 0.0f});
    const dcVector3 target = hostCar->GetPosition();
    hostCar->sendTimer = 0.0f;
    net.Step(kDt, true, false);
    ASSERT_TRUE(net.PumpUntil([&] { return std::fabs(clientCar->positionError[0].x) > 1.0f; }));
    EXPECT_NEAR(clientCar->positionError[0].x, -30.0f, 0.5f);
    for (int32_t i = 0; i < 75; ++i)
        net.Step(kDt, false, true);
    // exp(-1) of the error is left after one second.
    const float left = Distance(clientCar->GetPosition(), target);
    EXPECT_GT(left, 30.0f * 0.3f);
    EXPECT_LT(left, 30.0f * 0.45f);
}

TEST_F(CarsOverLoopback, ARespawnSnapsAndAKillIsTheHostsWord)
{
    MakeClientCar({30.0f, 0.0f, 0.0f});
    hostCar->Spawn(hostCar->GetPosition() + dcVector3{0.0f, 0.0f, 40.0f}, hostCar->GetRotation(), dcVector3Zero);
    ASSERT_TRUE(hostCar->resetEvent);
    hostCar->sendTimer = 0.0f;
    // The snapshot is taken before the step's physics moves the car.
    const dcVector3 sent = hostCar->GetPosition();
    net.Step(kDt, true, false);
    EXPECT_FALSE(hostCar->resetEvent);
    ASSERT_TRUE(net.PumpUntil([&] { return Distance(clientCar->GetPosition(), sent) < 0.01f; }));
    EXPECT_EQ(clientCar->positionError[0].x, 0.0f);

    // Damage on the client never kills it.
    dcDamageMessage blow{nullptr, nullptr, 1e6f, dcDamageMessage::kImpact, 0};
    clientCar->HandleMessage(dcMsgDamage, &blow, sizeof(blow), 0);
    EXPECT_LT(clientCar->health, 0.0f);
    clientCar->health = 500.0f;

    // The host's kill does.
    hostCar->Kill(nullptr);
    hostCar->sendTimer = 0.0f;
    net.Step(kDt, true, false);
    ASSERT_TRUE(net.PumpUntil([&] { return clientCar->health == 0.0f; }));
}

TEST_F(CarsOverLoopback, AWeaponTypeOutsideTheSixIsIgnoredWithALogLine)
{
    MakeClientCar({0.0f, 0.0f, 0.0f});
    fixtures::LogCapture log;
    dcCarSetRecord record{9, 5};
    clientCar->HandleMessage(dcMsgCarSetWeapon, &record, sizeof(record), 0);
    EXPECT_TRUE(log.Contains("dcCar_C: Ignored weapon type 9"));
    EXPECT_EQ(clientCar->weapon, nullptr);
}

// Every value of a car that a record could have spoilt.
bool CarFinite(dcCar& car)
{
    const dcVector3 p = car.GetPosition();
    const dcVector3 v = car.GetLinearVelocity();
    const float values[] = {p.x,        p.y,          p.z,       v.x,           v.y,
                            v.z,        car.health,   car.rpm,   car.throttle,  car.brake,
                            car.steer,  car.handbrake, car.drift, car.engineVolume, car.steerAngle,
                            car.GetBoost()->amount};
    for (float f : values)
        if (!std::isfinite(f))
            return false;
    return true;
}

bool LogStartsWith(const fixtures::LogCapture& log, const std::string& start)
{
    for (const std::string& line : log.Lines())
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

template <typename T> std::vector<uint8_t> BytesOf(const T& record)
{
    std::vector<uint8_t> out(sizeof(record));
    std::memcpy(out.data(), &record, sizeof(record));
    return out;
}

template <typename T> std::vector<uint8_t> Changed(T record, const std::function<void(T&)>& change)
{
    change(record);
    return BytesOf(record);
}

std::vector<uint8_t> Resized(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(size, 0);
    return bytes;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The host car's state as its snapshot gives it.
dcCarDataRecord SnapshotOf(dcCar& car)
{
    dcCarDataRecord data;
    for (int32_t i = 0; i < 5; ++i) {
        dcPhysicsBody* body = i == 0 ? car.GetChassis() : car.GetWheelBody(i - 1);
        data.bodies[i] = {body->GetPosition(), body->GetQuaternion(), body->GetLinearVel(), body->GetAngularVel()};
    }
    data.boostAmount = 0.5f;
    data.health = 800.0f;
    data.rpm = 0.5f;
    data.gear = 2;
    return data;
}

TEST_F(CarsOverLoopback, DamagedRecordsArriveNowhereAndTheCarsStayFinite)
{
    MakeClientCar({0.0f, 0.0f, 0.0f});
    PlayerOf(hostCar->GetInstanceId(), ClientId());
    const dcCarInputRecord input = [] {
        dcCarInputRecord r;
        r.throttleKey = 0.5f;
        r.steer = 0.25f;
        return r;
    }();
    const dcCarDataRecord data = SnapshotOf(*hostCar);
    const dcCarSetRecord weapon{2, 700};
    const dcCarSetRecord special{dcHashName("dcVurnJump"), 701};
    const std::string up = "dcServerScene: Dropped \"dcCarInput\" from client " + std::to_string(ClientId()) + ": ";
    const std::string down = "dcClientScene: Dropped ";
    struct Case {
        const char* name;
        bool toHost;
        int32_t messageId;
        std::vector<uint8_t> payload;
        std::string line; // the start of its log line
    };
    using In = dcCarInputRecord;
    using Data = dcCarDataRecord;
    const Case cases[] = {
        {"short input", true, dcMsgCarInput, Resized(BytesOf(input), 27), up + "27 bytes, not 28"},
        {"long input", true, dcMsgCarInput, Resized(BytesOf(input), 29), up + "29 bytes, not 28"},
        {"NaN steer", true, dcMsgCarInput, Changed<In>(input, [](In& r) { r.steer = kNaN; }),
         up + "steer is not finite"},
        {"infinite handbrake", true, dcMsgCarInput, Changed<In>(input, [](In& r) { r.handbrake = kInf; }),
         up + "handbrake is not finite"},
        {"minus infinite throttle", true, dcMsgCarInput, Changed<In>(input, [](In& r) { r.throttleKey = -kInf; }),
         up + "throttleKey is not finite"},
        {"short snapshot", false, dcMsgCarData, Resized(BytesOf(data), 311),
         down + "\"dcCarData\" from the host: 311 bytes, not 312"},
        {"long snapshot", false, dcMsgCarData, Resized(BytesOf(data), 313),
         down + "\"dcCarData\" from the host: 313 bytes, not 312"},
        {"NaN health", false, dcMsgCarData, Changed<Data>(data, [](Data& r) { r.health = kNaN; }),
         down + "\"dcCarData\" from the host: health is not finite"},
        {"NaN boost", false, dcMsgCarData, Changed<Data>(data, [](Data& r) { r.boostAmount = kNaN; }),
         down + "\"dcCarData\" from the host: boostAmount is not finite"},
        {"infinite rpm", false, dcMsgCarData, Changed<Data>(data, [](Data& r) { r.rpm = kInf; }),
         down + "\"dcCarData\" from the host: rpm is not finite"},
        {"NaN rotation", false, dcMsgCarData, Changed<Data>(data, [](Data& r) { r.bodies[3].rotation.w = kNaN; }),
         down + "\"dcCarData\" from the host: wheel 2 rotation is not finite"},
        {"chassis far away", false, dcMsgCarData, Changed<Data>(data, [](Data& r) { r.bodies[0].position.x = 1e30f; }),
         down + "\"dcCarData\" from the host: chassis position (1e+30, "},
        {"wheel thrown", false, dcMsgCarData, Changed<Data>(data, [](Data& r) { r.bodies[2].linear.y = 1e30f; }),
         down + "\"dcCarData\" from the host: wheel 1 velocity of 1e+30 beyond the limit 10000"},
        {"short weapon", false, dcMsgCarSetWeapon, Resized(BytesOf(weapon), 7),
         down + "\"dcCarSetWeapon\" from the host: 7 bytes, not 8"},
        {"weapon type", false, dcMsgCarSetWeapon, BytesOf(dcCarSetRecord{9, 700}),
         down + "\"dcCarSetWeapon\" from the host: weapon type 9 outside -1..5"},
        {"weapon's id", false, dcMsgCarSetWeapon, BytesOf(dcCarSetRecord{2, 1}),
         down + "\"dcCarSetWeapon\" from the host: entity 1 is no instance id"},
        {"long special", false, dcMsgCarSetSpecial, Resized(BytesOf(special), 12),
         down + "\"dcCarSetSpecial\" from the host: 12 bytes, not 8"},
        {"unknown special", false, dcMsgCarSetSpecial, BytesOf(dcCarSetRecord{12345, 701}),
         down + "\"dcCarSetSpecial\" from the host: special 12345 is none of its 7 values"},
        {"special's id", false, dcMsgCarSetSpecial, BytesOf(dcCarSetRecord{special.code, -3}),
         down + "\"dcCarSetSpecial\" from the host: entity -3 is no instance id"},
    };
    const int32_t id = hostCar->GetInstanceId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::LogCapture log;
        hostCar->inputReceived = false;
        if (c.toHost)
            net.client.Send(id, c.messageId, c.payload.data(), static_cast<int32_t>(c.payload.size()));
        else
            net.host->Send(id, c.messageId, c.payload.data(), static_cast<int32_t>(c.payload.size()), 0);
        EXPECT_TRUE(net.PumpUntil([&] { return LogStartsWith(log, c.line); }));
        nettest::PumpIdle([&] { net.Pump(); }, 5);
        EXPECT_FALSE(hostCar->inputReceived);
        net.Step(kDt);
        EXPECT_TRUE(CarFinite(*hostCar));
        EXPECT_TRUE(CarFinite(*clientCar));
        EXPECT_EQ(clientCar->weapon, nullptr);
        EXPECT_EQ(clientCar->special, nullptr);
    }
    EXPECT_EQ(net.host->GetDroppedRecords(), 5);
    EXPECT_EQ(net.client.GetDroppedRecords(), static_cast<int32_t>(std::size(cases)) - 5);
}

TEST_F(CarsOverLoopback, ControlsBeyondTheirRangeAreClampedSoTheCarKeepsItsTopSpeed)
{
    MakeClientCar({0.0f, 0.0f, 0.0f});
    PlayerOf(hostCar->GetInstanceId(), ClientId());
    const dcVector3 start = hostCar->GetPosition();
    const dcQuaternion rotation = hostCar->GetRotation();
    // Two seconds flat out from the same place: with the key fully down,
    // then with a throttle of 1e30.
    auto drive = [&](float throttle) {
        hostCar->Spawn(start, rotation, dcVector3Zero);
        hostCar->inputReceived = false;
        dcCarInputRecord input;
        input.throttleKey = throttle;
        input.steer = -1e30f;
        clientCar->HandleMessage(dcMsgCarInput, &input, sizeof(input), 0);
        EXPECT_TRUE(net.PumpUntil([&] { return hostCar->inputReceived; }));
        EXPECT_EQ(hostCar->throttle, 1.0f);
        EXPECT_EQ(hostCar->steer, 1.0f);
        float top = 0.0f;
        for (int32_t i = 0; i < 150; ++i) {
            net.Step(kDt, true, false);
            top = std::max(top, hostCar->GetLinearVelocity().Length());
        }
        EXPECT_TRUE(CarFinite(*hostCar));
        return top;
    };
    fixtures::LogCapture log;
    const float honest = drive(1.0f);
    EXPECT_EQ(net.host->GetClampedRecords(), 1) << "the steer";
    const float clamped = drive(1e30f);
    EXPECT_LE(clamped, honest * 1.01f);
    EXPECT_GT(hostCar->GetPosition().y, start.y - 20.0f) << "still on the road";
    EXPECT_EQ(net.host->GetClampedRecords(), 2);
    EXPECT_TRUE(log.Contains("dcServerScene: Clamped \"dcCarInput\" from client " + std::to_string(ClientId()) +
                             ": throttleKey 1e+30 clamped to 1"));
}

TEST_F(CarsOverLoopback, TheHostTakesACarsInputOnlyFromTheConnectionThatDrivesIt)
{
    PlayerOf(hostCar->GetInstanceId(), ClientId());
    // Another client's car, and one no client drives (the host's own).
    auto* other = new dcCar_S(demo);
    ASSERT_TRUE(other->SpawnAt(0, Road(1), dcQuaternionIdentity, dcVector3Zero));
    PlayerOf(other->GetInstanceId(), ClientId() + 50);
    auto* local = new dcCar_S(demo);
    ASSERT_TRUE(local->SpawnAt(0, Road(2), dcQuaternionIdentity, dcVector3Zero));
    fixtures::LogCapture log;
    dcCarInputRecord input;
    input.throttleKey = 1.0f;
    for (dcCar_S* car : {other, local}) {
        SCOPED_TRACE(car == other ? "another player's car" : "the host's own car");
        car->inputReceived = false;
        net.client.Send(car->GetInstanceId(), dcMsgCarInput, &input, sizeof(input));
        const std::string line = "dcServerScene: Dropped \"dcCarInput\" from client " + std::to_string(ClientId()) +
                                 ": car " + std::to_string(car->GetInstanceId()) + " is not its player's car";
        EXPECT_TRUE(net.PumpUntil([&] { return log.Contains(line); }));
        EXPECT_FALSE(car->inputReceived);
        EXPECT_EQ(car->throttle, 0.0f);
    }
    // Its own car takes it; the host's own driver is never asked.
    hostCar->inputReceived = false;
    net.client.Send(hostCar->GetInstanceId(), dcMsgCarInput, &input, sizeof(input));
    EXPECT_TRUE(net.PumpUntil([&] { return hostCar->inputReceived; }));
    EXPECT_EQ(hostCar->throttle, 1.0f);
    local->inputReceived = false;
    local->HandleMessage(dcMsgCarInput, &input, sizeof(input), 0);
    EXPECT_TRUE(local->inputReceived);
    EXPECT_EQ(net.host->GetDroppedRecords(), 2);
}

// The horn button as a driver sends it: pressed in the first record of a
// hold, then held; released in one record.
void Horn(dcCar_S& car, bool down, bool pressed)
{
    dcCarInputRecord input;
    input.hornHeld = down ? 1 : 0;
    input.hornPressed = pressed ? 1 : 0;
    car.HandleMessage(dcMsgCarInput, &input, sizeof(input), 0);
}

// The client machine's ears. The process has one audio device, and it is
// started only once the host's cars exist: the host has none, as a host
// without a sound card, so whatever the mixer plays reached the client by
// record. The listener stands 600 units above the client's car, past the
// reach of its engine (500) and inside the horn's (1000), so the car is
// silent until its horn sounds. The mixer is run by hand.
class CarsHeardOverLoopback : public CarsOverLoopback {
protected:
    void TearDown() override
    {
        CarsOverLoopback::TearDown();
        if (audio)
            dcGetEngine()->Shutdown(); // deletes the device
    }

    void StartClientAudio()
    {
        gametest::AddFolderOnce(dcSoundFactory(), "Audio");
        static const bool loaders = (dcRegisterSoundLoaders(dcSoundFactory()), true);
        (void)loaders;
        audio = new DS8Audio(new osManualSoundOutput);
        dcGetEngine()->Start(nullptr, audio, nullptr, S("English"));
        dcGetSoundEffectsGroup()->SetVolume(1.0f);
    }

    struct Heard {
        int32_t loudest = 0;
        // From the left channel's sign changes.
        float frequency = 0.0f;
    };
    // One step on both machines, the client's voices placed for a listener
    // above the car, then 100 ms mixed.
    Heard Listen(const dcCar& car)
    {
        net.Step(kDt, true, true);
        audio->GetListener()->SetPosition(car.GetPosition() + dcVector3{0.0f, 600.0f, 0.0f});
        audio->Update(kDt);
        constexpr int32_t kChunk = 441;
        constexpr int32_t kChunks = 10;
        Heard heard;
        int32_t changes = 0;
        int32_t sign = 0;
        std::vector<int16_t> out(kChunk * 2);
        for (int32_t c = 0; c < kChunks; ++c) {
            audio->Mixer().Mix(kChunk * 4);
            audio->Mixer().WriteClipped(out.data());
            for (size_t i = 0; i < out.size(); i += 2) {
                heard.loudest = std::max({heard.loudest, std::abs(static_cast<int32_t>(out[i])),
                                          std::abs(static_cast<int32_t>(out[i + 1]))});
                const int32_t s = out[i] > 0 ? 1 : out[i] < 0 ? -1 : 0;
                if (s != 0 && sign != 0 && s != sign)
                    ++changes;
                if (s != 0)
                    sign = s;
            }
        }
        heard.frequency = static_cast<float>(changes) / 2.0f / (kChunks * kChunk / 44100.0f);
        return heard;
    }
    // The demo horn: a 415 Hz square wave, loud at 600 units.
    static void ExpectHorn(const Heard& heard)
    {
        EXPECT_GT(heard.loudest, 2000);
        EXPECT_NEAR(heard.frequency, 415.0f, 40.0f);
    }

    DS8Audio* audio = nullptr;
};

TEST_F(CarsHeardOverLoopback, AHornHeldOnTheHostSoundsOnTheClientWithOneRecordEachWay)
{
    StartClientAudio();
    MakeClientCar({0.0f, 0.0f, 0.0f});
    dcCarHorn* hostHorn = hostCar->horn;
    dcCarHorn* clientHorn = clientCar->horn;
    ASSERT_NE(hostHorn, nullptr);
    ASSERT_NE(clientHorn, nullptr);
    EXPECT_EQ(hostHorn->sound, nullptr) << "the host has no sound device";
    ASSERT_NE(clientHorn->sound, nullptr);
    // Both under the id every machine derives from the car's.
    EXPECT_EQ(net.host->Find(dcCarHornId(hostCar->GetInstanceId())), hostHorn);
    EXPECT_EQ(net.client.Find(dcCarHornId(hostCar->GetInstanceId())), clientHorn);
    // An idle horn sends nothing however many inputs the car applies, and
    // the client's car is silent from up there.
    for (int32_t i = 0; i < 40; ++i)
        net.Step(kDt, true, true);
    nettest::PumpIdle([&] { net.Pump(); });
    EXPECT_EQ(clientHorn->records, 0);
    EXPECT_EQ(Listen(*clientCar).loudest, 0);
    // Held: on at once on the host, on the client when the record comes,
    // and heard there for as long as it is held.
    Horn(*hostCar, true, true);
    EXPECT_TRUE(hostHorn->active);
    for (int32_t i = 0; i < 40; ++i)
        net.Step(kDt, true, true);
    ASSERT_TRUE(net.PumpUntil([&] { return clientHorn->active; }));
    for (int32_t i = 0; i < 5; ++i) {
        Horn(*hostCar, true, false);
        ExpectHorn(Listen(*clientCar));
    }
    nettest::PumpIdle([&] { net.Pump(); });
    EXPECT_EQ(clientHorn->records, 1);
    // Released: one off record, however long it stays released, and the
    // client's mixer is silent again.
    Horn(*hostCar, false, false);
    EXPECT_FALSE(hostHorn->active);
    for (int32_t i = 0; i < 40; ++i)
        net.Step(kDt, true, true);
    ASSERT_TRUE(net.PumpUntil([&] { return !clientHorn->active; }));
    EXPECT_EQ(Listen(*clientCar).loudest, 0);
    nettest::PumpIdle([&] { net.Pump(); });
    EXPECT_EQ(clientHorn->records, 2);
    EXPECT_EQ(hostHorn->records, 2);
}

TEST_F(CarsHeardOverLoopback, ASirenTogglesOnEveryMachineAndStopsInAWreck)
{
    const dcString kept = demo->fileName;
    demo->fileName = S("POLICE");
    auto* police = new dcCar_S(demo);
    ASSERT_TRUE(police->SpawnAt(0, dcGetRoadGraph().Nodes()[1].position, dcQuaternionIdentity, dcVector3Zero));
    // The client's machine hears; the host's has no device.
    StartClientAudio();
    auto* mirror = new dcCar_C(demo);
    ASSERT_TRUE(net.client.Insert(mirror, police->GetInstanceId()));
    mirror->AddToScene(&net.clientPhysics);
    mirror->SetRotation(police->GetRotation());
    mirror->MoveTo(police->GetPosition());
    demo->fileName = kept;
    auto* hostSiren = dynamic_cast<dcPoliceSiren*>(police->horn);
    auto* clientSiren = dynamic_cast<dcPoliceSiren*>(mirror->horn);
    ASSERT_NE(hostSiren, nullptr);
    ASSERT_NE(clientSiren, nullptr);
    ASSERT_NE(clientSiren->sound, nullptr);
    // The demo type has no police lights: no halos.
    EXPECT_TRUE(hostSiren->halos.empty());
    EXPECT_EQ(Listen(*mirror).loudest, 0);

    // Each press toggles; holding the button between presses changes nothing.
    const bool expected[] = {true, false, true};
    for (bool on : expected) {
        SCOPED_TRACE(on ? "on" : "off");
        Horn(*police, true, true);
        for (int32_t i = 0; i < 10; ++i) {
            Horn(*police, true, false);
            net.Step(kDt, true, true);
        }
        Horn(*police, false, false);
        EXPECT_EQ(hostSiren->active, on);
        ASSERT_TRUE(net.PumpUntil([&] { return clientSiren->active == on; }));
        const Heard heard = Listen(*mirror);
        if (on)
            ExpectHorn(heard);
        else
            EXPECT_EQ(heard.loudest, 0);
    }
    for (int32_t i = 0; i < 40; ++i)
        net.Step(kDt, true, true);
    EXPECT_NEAR(hostSiren->fade, 1.0f, 1e-6f);
    EXPECT_EQ(clientSiren->records, 3);
    // Wrecked: stops in the next update on each machine, and the client's
    // mixer falls silent without a record.
    police->health = 0.0f;
    mirror->health = 0.0f;
    net.Step(kDt, true, true);
    EXPECT_FALSE(hostSiren->active);
    EXPECT_FALSE(clientSiren->active);
    EXPECT_EQ(Listen(*mirror).loudest, 0);
    EXPECT_EQ(clientSiren->records, 3);
    delete mirror;
    police->Destroy();
}

} // namespace
