#include "tools/dchostile/HostileMatch.h"
#include "tools/dchostile/HostileClient.h"

#include "engine/core/dcClassInfo.h"
#include "engine/core/dcConsole.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/files/ResourceFactory.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetHeader.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/runtime/dcEngine.h"
#include "game/modes/dcGameFactory.h"
#include "game/modes/dcMPCaptureGame.h"
#include "game/modes/dcMPDMGame.h"
#include "game/modes/dcMPGame_C.h"
#include "game/modes/dcMPRacerGame.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/population/dcTraffic.h"
#include "game/population/dcTrafficCar.h"
#include "game/population/dcPedType.h"
#include "game/script/dcEntityDetector.h"
#include "game/script/dcPointTriggers.h"
#include "game/script/dcScriptMessages.h"
#include "game/vehicles/dcCarHorn.h"
#include "game/vehicles/dcCarNet.h"
#include "game/vehicles/dcCarType.h"
#include "game/weapons/dcWeaponRecords.h"
#include "game/weapons/dcGunRecords.h"
#include "game/specials/dcVurnSpecials.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"
#include "game/layer/dcPlayer.h"
#include "os/osClock.h"
#include "os/osSocket.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/dcmpsoak/MPLoopback.h"
#include "tools/fixtures/KeyDevice.h"
#include "tools/fixtures/WorkDir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <time.h>
#include <vector>

namespace hostile {
namespace {

using Clock = std::chrono::steady_clock;

// The deathmatch's game type; the separate race (30) is the default.
constexpr int32_t kDeathmatch = 33;
// What the honest driver holds down, and the progress it stops at until the
// first flood has been dealt with.
constexpr float kHonestThrottle = 0.3f;
constexpr float kHonestSteer = 0.2f;
constexpr float kHonestHold = 0.9f;
// Its input after the horns' and specials' records: once the host holds it,
// the host has read every record before it.
constexpr float kSentinelSteer = 0.25f;
// Bounds on a match that goes wrong, in host frames (each a fixed step of
// game time, however long the machine takes over it) and in polls of the
// sockets; generous, for a sanitizer build on a machine many times busier
// than its cores.
constexpr int32_t kMostLoadFrames = 20000;
constexpr int32_t kMostFrames = 20000;
constexpr int32_t kMostPolls = 60000;
// What the match waits for after the first flood was read: a second of
// host frames, in which a host that wrongly started would have.
constexpr float kSettleSeconds = 1.0f;

dcString S(const char* text)
{
    return dcString::FromChars(text);
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The processor time this thread has used, in milliseconds.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The longest frame of a phase: its wall time and its processor time.
struct Longest {
    double& wall;
    double& cpu;
    void Take(double wallMs, double cpuMs)
    {
        wall = std::max(wall, wallMs);
        cpu = std::max(cpu, cpuMs);
    }
};

// Takes every message and keeps its id, size, sender and bytes.
class Recorder : public dcEntity {
public:
    struct Got {
        int32_t id;
        int32_t extra;
        std::vector<uint8_t> bytes;
    };
    dcString GetClassName() const override { return S("HostileRecorder"); }
    int32_t GetClassId() const override { return 0x484f5354; }
    bool HandlesMessage(int32_t) const override { return true; }
    bool HandleMessage(int32_t id, void* payload, int32_t size, int32_t extra) override
    {
        Got g{id, extra, {}};
        if (payload && size > 0 && size <= dcNetHeader::kMaxPayload)
            g.bytes.assign(static_cast<uint8_t*>(payload), static_cast<uint8_t*>(payload) + size);
        got.push_back(std::move(g));
        return true;
    }
    std::vector<Got> got;
};

// Hears the deaths of the cars it listens to, told by the cars themselves
// on the host, as the deathmatch's game is; nothing from the network.
class KillWitness : public dcEntity {
public:
    dcString GetClassName() const override { return S("HostileKillWitness"); }
    int32_t GetClassId() const override { return 0x4b494c4c; }
    bool HandlesMessage(int32_t id) const override { return id == dcMsgEntityKilled; }
    bool HandleMessage(int32_t id, void* payload, int32_t size, int32_t extra) override
    {
        if (id != dcMsgEntityKilled || !payload || size != static_cast<int32_t>(sizeof(dcEntityKilledMessage)) ||
            extra != 0)
            return false;
        kills.push_back(*static_cast<const dcEntityKilledMessage*>(payload));
        return true;
    }
    std::vector<dcEntityKilledMessage> kills;
};

// Writes the game's log lines to standard output.
class PrintConsole : public dcConsole {
public:
    void Write(const dcString& text) override { std::printf("  | %s\n", text.c_str()); }
};

bool Finite(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Every value of a car a record could spoil finite, its controls in range.
bool Sound(dcCar& car)
{
    const dcVector3 p = car.GetPosition();
    const dcVector3 v = car.GetLinearVelocity();
    return Finite({p.x, p.y, p.z, v.x, v.y, v.z, car.health, car.rpm, car.throttle, car.brake, car.steer,
                   car.handbrake, car.drift, car.engineVolume, car.steerAngle, car.GetBoost()->amount}) &&
        car.throttle >= 0.0f && car.throttle <= 1.0f && car.brake >= 0.0f && car.brake <= 1.0f &&
        std::fabs(car.steer) <= 1.0f && car.handbrake >= 0.0f && car.handbrake <= 1.0f;
}

void AddFolderOnce(ResourceFactory& factory, const char* folder)
{
    for (const dcString& f : factory.Folders())
        if (std::strcmp(f.c_str(), folder) == 0)
            return;
    factory.AddFolder(folder);
}

// The whole match: its parts live as long as it does and go in reverse.
class Match {
public:
    explicit Match(const Options& options) : m_options(options) {}
    ~Match() { TearDown(); }

    Result Run()
    {
        if (!SetUp() || !Load() || !Wait() || !Play())
            m_result.ran = false;
        else
            m_result.ran = true;
        m_peer.Stop();
        Collect();
        return m_result;
    }

private:
    bool Fail(const char* why)
    {
        if (m_result.failure.empty())
            m_result.failure = why;
        return false;
    }

    bool SetUp()
    {
        if (m_options.verbose) {
            dcGetLogger()->AddConsole(&m_print);
            dcGetLogger()->SetWarningLevel(2);
        }
        dcMountFileSystem(new dcDirectoryFileSystem);
        AddFolderOnce(dcShaderFactory(), "Shaders");
        AddFolderOnce(dcTextureFactory(), "Textures");
        if (!dcWriteDemoData(m_dir.Path()))
            return Fail("the demo data could not be written");
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        AddFolderOnce(dcResourceFactory(), "Models");
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        dcFreePedTypes();
        dcInstallPopulationMakers();
        dcSetInputDevice(&m_keys);
        dcEngine* engine = dcGetEngine();
        engine->Init(1);
        engine->Start(nullptr, nullptr, &m_keys, S("English"));
        m_engineStarted = true;
        m_layer = std::make_unique<dcGameLayer>(nullptr);

        // The screen first (it closes connections a layer still holds),
        // then the layer hosts with its own client joined.
        m_screen = std::make_unique<dcVurnLoadScreen>(m_options.gameType);
        m_screen->deleteOnPop = false;
        m_screen->SetWorldFile(S("Maps\\Test.DCW"));
        auto* scene = new dcServerScene;
        m_layer->ReplaceScene(scene);
        scene->SetDefaultReceiver(&m_hostLobby);
        auto* server = new dcSocketServer;
        scene->SetTransport(server);
        if (!server->Start("127.0.0.1", 0, false)) {
            delete server;
            return Fail("no loopback server");
        }
        m_layer->SetServer(server, scene);
        m_ownScene = std::make_unique<dcClientScene>();
        auto* own = new dcSocketClient;
        m_ownScene->SetTransport(own);
        m_layer->SetClient(own, m_ownScene.get());
        if (!own->Connect("127.0.0.1", server->GetPort()))
            return Fail("the host's own client could not connect");
        m_ownId = NextConnection();
        own->SetClientId(m_ownId);

        // As a client's game does, the honest client numbers what it makes
        // itself (its cars' trails and smoke) apart from the ids the host
        // hands out, so that no traffic car the host names meets one.
        m_honestScene.SetNextId(dcMPGame_C::kLocalIds);
        m_honestScene.SetDefaultReceiver(&m_honestLobby);
        m_honestScene.SetTransport(&m_honestSocket);
        if (!m_honestSocket.Connect("127.0.0.1", server->GetPort()) ||
            !m_honestScene.AddWithId(&m_honestScreen, kScreenId))
            return Fail("the honest client could not connect");
        m_honestId = NextConnection();
        m_honestSocket.SetClientId(m_honestId);
        m_honestPhysics.SetGravity({0.0f, 0.0f, 0.0f});

        if (!m_peer.Connect(server->GetPort()))
            return Fail("the hostile client could not connect");
        m_hostileId = NextConnection();
        if (m_ownId == 0 || m_honestId == 0 || m_hostileId == 0)
            return Fail("a connection was not accepted");

        m_screen->rows.push_back({m_ownId, S("Host")});
        m_screen->rows.push_back({m_honestId, S("Honest")});
        m_screen->rows.push_back({m_hostileId, S("Hostile")});
        if (!m_screen->Register(kScreenId))
            return Fail("the load screen could not be registered");
        engine->SetClock(&m_clock);
        engine->Begin();
        engine->SetAveraging(1);
        engine->SetMLP(m_screen.get(), true);
        return true;
    }

    int32_t NextConnection()
    {
        const size_t before = Connections();
        // Polled until it comes (the connect returned, but the host's side
        // of it may still wait for a processor on a loaded machine).
        for (int32_t polls = 0; Connections() == before && polls < kMostPolls; ++polls) {
            m_layer->GetServer()->Update(0.0f);
            if (Connections() == before)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (auto it = m_hostLobby.got.rbegin(); it != m_hostLobby.got.rend(); ++it)
            if (it->id == dcMsgConnectMessage)
                return Connections() > before ? it->extra : 0;
        return 0;
    }
    size_t Connections() const
    {
        return static_cast<size_t>(std::count_if(m_hostLobby.got.begin(), m_hostLobby.got.end(),
                                                 [](const Recorder::Got& g) { return g.id == dcMsgConnectMessage; }));
    }

    // One host frame (its work timed in wall and processor time, kept in
    // longest), then the honest client's turn, then the pause that paces the
    // frames.
    void Frame(Longest longest)
    {
        const float step = 1.0f / std::max(m_options.framesPerSecond, 1.0f);
        m_clock.Advance(step);
        const Clock::time_point start = Clock::now();
        const double cpuStart = ThreadCpuMs();
        dcGetEngine()->Tick();
        const Clock::duration work = Clock::now() - start;
        longest.Take(Ms(work), ThreadCpuMs() - cpuStart);
        const float dt = dcGetEngine()->GetFrameTime();
        m_hostSeconds += dt;
        Honest(dt);
        CheckCars();
        const auto period = std::chrono::duration<double>(step);
        const auto left = std::chrono::duration_cast<Clock::duration>(period) - (Clock::now() - start);
        if (left > Clock::duration::zero())
            std::this_thread::sleep_for(left);
    }

    // The honest client: reads, reports its progress every half second,
    // and in the city blends its mirrors and holds its keys.
    void Honest(float dt)
    {
        m_honestSocket.Update(dt, true);
        m_reportTimer -= dt;
        if (m_reportTimer <= 0.0f) {
            m_reportTimer = dcVurnLoadScreen::kReportInterval;
            m_honestProgress = std::min(m_honestProgress + 0.1f, m_honestDone ? 1.0f : kHonestHold);
            const dcVurnLoadingRecord record = {m_honestId, m_honestProgress};
            m_honestScene.Send(kScreenId, dcMsgVurnLoadingMessage, &record, sizeof(record));
            // The honest game pings the host as a client's game does.
            const dcMPCarRecord ping{m_honestCarId};
            if (m_honestCarId != 0)
                m_honestScene.Send(dcMPGameId, dcMsgClientPing, &ping, sizeof(ping));
            if (!m_mirrors.empty()) {
                dcCarInputRecord keys;
                keys.throttleKey = kHonestThrottle;
                keys.steer = kHonestSteer;
                m_mirrors[0]->HandleMessage(dcMsgCarInput, &keys, sizeof(keys), 0);
            }
        }
        if (m_mirrors.empty())
            return;
        float step = dt;
        m_honestScene.Broadcast(dcMsgUpdate, &step, sizeof(step), 0);
        m_honestPhysics.BeginStep();
        m_honestPhysics.Collide();
        m_honestPhysics.Step(std::clamp(dt, 0.001f, 0.05f));
        for (dcCar_C* mirror : m_mirrors)
            if (!Finite({mirror->health, mirror->rpm, mirror->throttle, mirror->steer, mirror->handbrake,
                         mirror->GetPosition().x, mirror->GetPosition().y, mirror->GetPosition().z}))
                m_mirrorsSound = false;
    }

    void CheckCars()
    {
        for (dcCar_S* car : {HonestCar(), HostileCar(), HostCar()})
            if (car && !Sound(*car))
                m_carsSound = false;
        // The honest car's controls are only ever what its driver holds.
        if (dcCar_S* honest = HonestCar()) {
            const float t = honest->throttle;
            const float s = honest->steer;
            if ((t != 0.0f && t != kHonestThrottle) || (s != 0.0f && s != -kHonestSteer) || honest->handbrake != 0.0f)
                m_honestObeyed = false;
        }
    }

    bool Load()
    {
        for (int32_t i = 0; i < kMostLoadFrames; ++i) {
            if (m_screen->GetProgress() >= 1.0f)
                return true;
            Frame({m_result.maxLoadFrameMs, m_result.maxLoadFrameCpuMs});
            ++m_result.loadFrames;
            MirrorTraffic();
        }
        return Fail("the host never finished loading");
    }

    // Every frame the hostile peer was given has reached the host's scene.
    bool HostReadThePeer() const
    {
        const dcSocketServer* server = m_layer->GetServer();
        return server && server->ClientCounters(m_hostileId).framesReceived >= m_peer.Frames();
    }

    // Loaded, the host waits for the players; the first flood comes.
    bool Wait()
    {
        m_floodStart = m_hostSeconds;
        m_peer.Send(LoadAttack(CurrentAims()));
        int32_t frames = 0;
        auto frame = [&] {
            Frame({m_result.maxWaitFrameMs, m_result.maxWaitFrameCpuMs});
            ++m_result.waitFrames;
            return ++frames < kMostFrames;
        };
        // Until the host has read all of it, and a second of frames more.
        while (!HostReadThePeer())
            if (!frame())
                return Fail("the host never read the whole first flood");
        const int32_t settle = static_cast<int32_t>(std::ceil(kSettleSeconds * m_options.framesPerSecond));
        for (int32_t i = 0; i < settle; ++i)
            frame();
        if (m_screen->IsStarting())
            return Fail("the host started before the honest player had loaded");
        m_honestDone = true;
        while (dcGetEngine()->GetActiveMLP() != m_layer.get())
            if (!frame())
                return Fail("the host never entered the game");
        return true;
    }

    // The car of the host game's player of the client, by its id.
    int32_t CarIdOf(int32_t clientId) const
    {
        const auto* game = dynamic_cast<const dcMPGame*>(m_layer->GetGame());
        if (game)
            for (const dcMPPlayerData* player : game->players)
                if (player->clientId == clientId)
                    return player->GetCarId();
        return 0;
    }
    // Looked up in every frame: a car goes with its player.
    dcCar_S* CarOf(int32_t id) const
    {
        dcScene* scene = m_layer ? m_layer->GetScene() : nullptr;
        return id != 0 && scene ? dynamic_cast<dcCar_S*>(scene->Find(id)) : nullptr;
    }
    dcCar_S* HonestCar() const { return CarOf(m_honestCarId); }
    dcCar_S* HostileCar() const { return CarOf(m_hostileCarId); }
    dcCar_S* HostCar() const { return CarOf(m_hostCarId); }

    // Whom the hostile client's records aim at, as things stand.
    Aims CurrentAims() const
    {
        Aims aims;
        aims.hostileId = m_hostileId;
        aims.honestId = m_honestId;
        aims.ownId = m_ownId;
        aims.hostileCarId = m_hostileCarId;
        aims.honestCarId = m_honestCarId;
        aims.hostCarId = m_hostCarId;
        if (m_layer->traffic)
            aims.traffic = m_layer->traffic->GetInstanceId();
        aims.floodReports = m_options.floodReports;
        return aims;
    }
    // And the cars' specials, which the last phase aims at as well.
    Aims SpecialAims() const
    {
        Aims aims = CurrentAims();
        const int32_t cars[] = {m_hostileCarId, m_honestCarId, m_hostCarId};
        for (size_t i = 0; i < 3; ++i)
            if (dcCar_S* car = CarOf(cars[i]); car && car->special)
                aims.specials[i] = car->special->GetInstanceId();
        return aims;
    }

    // In the city: the host made a car for each player; the honest mirrors,
    // the game records and the second flood.
    bool Play()
    {
        m_honestCarId = CarIdOf(m_honestId);
        m_hostileCarId = CarIdOf(m_hostileId);
        m_hostCarId = CarIdOf(m_ownId);
        if (!HonestCar() || !HostileCar() || !HostCar())
            return Fail("the host made no car for a player");
        // A multiplayer game lets no traffic out but the trucks; the match
        // lets the whole fleet out, so the honest client has many traffic
        // records to mirror while the hostile one sends its own.
        if (auto* traffic = dynamic_cast<dcTraffic*>(m_layer->traffic))
            traffic->density = 1.0f;
        // The game put the players' cars on consecutive road nodes, one at
        // the far end of a street; traffic appears only in a ring round every
        // player, so the match brings them to the three nodes nearest the
        // junction.
        std::vector<const dcGraphNode*> near;
        for (const dcGraphNode& node : dcGetRoadGraph().Nodes())
            near.push_back(&node);
        std::sort(near.begin(), near.end(), [](const dcGraphNode* a, const dcGraphNode* b) {
            return a->position.LengthSq() < b->position.LengthSq();
        });
        dcCar_S* placed[] = {HonestCar(), HostileCar(), HostCar()};
        for (size_t i = 0; i < 3 && i < near.size(); ++i)
            placed[i]->MoveTo(near[i]->position);
        for (dcCar_S* car : {HonestCar(), HostileCar(), HostCar()}) {
            auto* mirror = new dcCar_C(car->GetCarType());
            if (!m_honestScene.Insert(mirror, car->GetInstanceId())) {
                delete mirror;
                return Fail("a mirror could not be registered");
            }
            mirror->AddToScene(&m_honestPhysics);
            mirror->SetRotation(car->GetRotation());
            mirror->MoveTo(car->GetPosition());
            m_mirrors.push_back(mirror);
        }
        // Every car's death is told to the match's witness too.
        if (!m_layer->GetScene()->Add(&m_witness))
            return Fail("the kill witness could not be registered");
        int32_t witness = m_witness.GetInstanceId();
        for (dcCar_S* car : {HonestCar(), HostileCar(), HostCar()})
            car->HandleMessage(dcMsgAddEntityListener, &witness, sizeof(witness), 0);
        m_peer.Send(GameAttack(CurrentAims()));
        // Until the host has read every game record, then the game's
        // seconds in frames, the hostile car looked at in each: once its
        // last, sane record is applied (the wild ones before it may have
        // wrecked the car or put it in the canal, and a respawn lets go of
        // the pedal) it holds that throttle.
        int32_t frames = 0;
        auto frame = [&] {
            Frame({m_result.maxGameFrameMs, m_result.maxGameFrameCpuMs});
            ++m_result.gameFrames;
            if (HostileHeld().throttleKey == kHostileThrottle && HostileCar() &&
                HostileCar()->throttle == kHostileThrottle)
                m_hostileDrove = true;
            return ++frames < kMostFrames;
        };
        while (!HostReadThePeer())
            if (!frame())
                return Fail("the host never read all of the hostile peer's game records");
        const int32_t play = static_cast<int32_t>(std::ceil(m_options.gameSeconds * m_options.framesPerSecond));
        for (int32_t i = 0; i < play; ++i)
            frame();
        if (!SpecialPhase())
            return false;
        SettleTraffic();
        return true;
    }

    // The hostile car's last input the host holds.
    dcCarInputRecord HostileHeld() const
    {
        dcCarInputRecord held;
        if (dcCar_S* car = HostileCar())
            std::memcpy(&held, car->lastInput, sizeof(held));
        return held;
    }

    // The horns' and specials' records and the deathmatch's, then the
    // sentinel input. The host's drops are counted from when it has read
    // the game records (it holds their last input) to when it holds the
    // sentinel, which it reads after every record before it.
    bool SpecialPhase()
    {
        dcServerScene* host = m_layer->GetServerScene();
        auto frame = [&](int32_t& frames) {
            Frame({m_result.maxGameFrameMs, m_result.maxGameFrameCpuMs});
            ++m_result.gameFrames;
            return ++frames < kMostFrames;
        };
        int32_t frames = 0;
        while (HostileHeld().throttleKey != kHostileThrottle)
            if (!frame(frames))
                return Fail("the host never read the hostile car's last input");
        const int32_t before = host->GetDroppedRecords();
        Blob blob = SpecialAttack(SpecialAims());
        m_result.specialRecords = static_cast<int32_t>(blob.frames);
        dcCarInputRecord sentinel;
        sentinel.throttleKey = kHostileThrottle;
        sentinel.steer = kSentinelSteer;
        blob.Record(m_hostileCarId, dcMsgCarInput, sentinel);
        m_peer.Send(std::move(blob));
        frames = 0;
        while (HostileHeld().steer != kSentinelSteer)
            if (!frame(frames))
                return Fail("the horns' and specials' records were never read");
        m_result.specialDropped = host->GetDroppedRecords() - before;
        m_result.specialsUntouched = Untouched(HonestCar()) && Untouched(HostCar());
        return true;
    }

    // No on/off record reached the car's horn or special: neither handled
    // one, both are off, and a rocket special has every charge.
    static bool Untouched(dcCar_S* car)
    {
        if (!car || !car->horn || car->horn->records != 0 || car->horn->active)
            return false;
        if (auto* special = static_cast<dcCarSpecialImpl*>(car->special)) {
            if (special->records != 0 || special->active)
                return false;
            auto* rocket = dynamic_cast<dcVurnRocket*>(special);
            if (rocket && rocket->charges != dcDeathmatch::kRockets)
                return false;
        }
        return true;
    }

    // As soon as the host's traffic manager has its id, the honest client
    // mirrors it there, in the client's own physics, as its load screen
    // would on the host's word.
    void MirrorTraffic()
    {
        dcEntity* host = m_layer->traffic;
        if (m_honestTraffic || !host || host->GetInstanceId() == 0)
            return;
        m_honestTraffic = std::make_unique<dcTraffic_C>();
        m_honestTraffic->physics = &m_honestPhysics;
        if (!m_honestScene.AddWithId(m_honestTraffic.get(), host->GetInstanceId()))
            m_honestTraffic.reset();
    }

    // The honest client reads until its mirror holds the host's lists.
    void SettleTraffic()
    {
        auto* host = dynamic_cast<dcTraffic_S*>(m_layer->traffic);
        if (!host || !m_honestTraffic)
            return;
        m_result.hostTrafficOut = static_cast<int32_t>(host->Active().size());
        auto same = [](const std::vector<dcTrafficCar*>& a, const std::vector<dcTrafficCar*>& b, bool ids) {
            if (a.size() != b.size())
                return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (a[i]->GetType() != b[i]->GetType() || (ids && a[i]->GetInstanceId() != b[i]->GetInstanceId()))
                    return false;
            return true;
        };
        // Read until it holds: the host's lists stand still meanwhile (no
        // frame runs), and the honest client waits for the host's records.
        for (int32_t polls = 0; !m_result.trafficMirrored && polls < kMostPolls; ++polls) {
            m_layer->GetServer()->Update(0.0f);
            m_honestSocket.Update(0.0f, true);
            m_result.trafficMirrored = same(host->Parked(), m_honestTraffic->Parked(), false) &&
                same(host->Active(), m_honestTraffic->Active(), true);
            if (!m_result.trafficMirrored)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Whether a car record names the car.
    static bool Names(const Recorder::Got& g, int32_t carId)
    {
        dcMPCarRecord record;
        if (g.bytes.size() != sizeof(record))
            return false;
        std::memcpy(&record, g.bytes.data(), sizeof(record));
        return record.carId == carId;
    }

    void Collect()
    {
        Result& r = m_result;
        r.hostileFrames = m_peer.Frames();
        r.hostileBytes = m_peer.Bytes();
        if (dcServerScene* host = m_layer ? m_layer->GetServerScene() : nullptr) {
            r.hostDropped = host->GetDroppedRecords();
            r.hostClamped = host->GetClampedRecords();
        }
        r.honestDropped = m_honestScene.GetDroppedRecords();
        r.honestClamped = m_honestScene.GetClampedRecords();
        // What came over the network (the scene's own messages aside): the
        // relays, one init and one start.
        int32_t starts = 0;
        int32_t inits = 0;
        for (const Recorder::Got& g : m_honestScreen.got) {
            if (!dcClientScene::AcceptsRecord(g.id))
                continue;
            if (g.id == dcMsgVurnLoadingMessage && g.bytes.size() == sizeof(dcVurnLoadingRecord)) {
                dcVurnLoadingRecord rec;
                std::memcpy(&rec, g.bytes.data(), sizeof(rec));
                r.hostileRelays += rec.clientId == m_hostileId ? 1 : 0;
            } else if (g.id == dcMsgVurnStartMessage) {
                r.strayRecords += starts++ > 0 ? 1 : 0;
            } else if (g.id == dcMsgVurnInitLoad) {
                r.strayRecords += inits++ > 0 ? 1 : 0;
            } else {
                ++r.strayRecords;
            }
        }
        // The game's records: a player made for each of the three, the
        // host's pings, the race's points and scores, and the hostile
        // player's going if it fell silent.
        // In the deathmatch also its start, once, and the relays of the
        // deaths the cars reported, each at most once.
        int32_t creates = 0;
        int32_t dmInits = 0;
        std::vector<dcEntityKilledMessage> unrelayed = m_witness.kills;
        const bool deathmatch = m_options.gameType == kDeathmatch;
        for (const Recorder::Got& g : m_honestLobby.got) {
            if (!dcClientScene::AcceptsRecord(g.id) || g.id == dcMsgServerPing || g.id == dcMsgNewPointMessage ||
                g.id == dcMsgScoreMessage)
                continue;
            if (g.id == dcMsgCreatePlayerMessage) {
                r.strayRecords += ++creates > 3 ? 1 : 0;
            } else if (deathmatch && g.id == dcMsgDMInit) {
                r.strayRecords += ++dmInits > 1 ? 1 : 0;
            } else if (deathmatch && g.id == dcMsgEntityKilled && TakeKill(g, unrelayed)) {
                ++r.killRelays;
            } else if (g.id != dcMsgPlayerDisconnected || !Names(g, m_hostileCarId)) {
                ++r.strayRecords;
                if (m_options.verbose)
                    std::printf("stray record %d of %zu bytes to the honest client\n", g.id, g.bytes.size());
            }
        }
        r.strayRecords += creates < 3 ? 3 - creates : 0;
        r.strayRecords += deathmatch && dmInits != 1 ? 1 : 0;
        r.carDeaths = static_cast<int32_t>(m_witness.kills.size());
        r.scoresTrue = ScoresTrue();

        // One relay at once, then one each interval while the screen runs,
        // the last value before the start and one in the game.
        const float window = std::max(m_hostSeconds - m_floodStart, 0.0f);
        r.allowedRelays = static_cast<int32_t>(std::ceil(window / dcVurnLoadScreen::kReportInterval)) + 3;
        r.hostCarsSound = m_carsSound && HostCar() != nullptr;
        r.mirrorsSound = m_mirrorsSound && !m_mirrors.empty();
        r.honestCarObeyedItsDriver = m_honestObeyed && HonestCar() && HonestCar()->throttle == kHonestThrottle;
        r.hostileCarDrove = m_hostileDrove;
        if (const auto* game = m_layer ? dynamic_cast<const dcMPGame*>(m_layer->GetGame()) : nullptr) {
            const dcMPPlayerData* honest = game->PlayerOfCar(m_honestCarId);
            r.playersStayed = game->players.size() == 3 && honest && honest->clientId == m_honestId && HonestCar();
        }
    }

    // A relayed death that one of the cars reported, taken off the list.
    static bool TakeKill(const Recorder::Got& g, std::vector<dcEntityKilledMessage>& unrelayed)
    {
        dcEntityKilledMessage kill;
        if (g.bytes.size() != sizeof(kill))
            return false;
        std::memcpy(&kill, g.bytes.data(), sizeof(kill));
        for (auto it = unrelayed.begin(); it != unrelayed.end(); ++it)
            if (it->killer == kill.killer && it->victim == kill.victim) {
                unrelayed.erase(it);
                return true;
            }
        return false;
    }

    // The deathmatch's tally on the host is that of the deaths the cars
    // reported: a death without a killer (none, or the car itself) costs
    // its owner a point, a kill by another's car scores one for it.
    bool ScoresTrue() const
    {
        const auto* game = m_layer ? dynamic_cast<const dcMPGame*>(m_layer->GetGame()) : nullptr;
        if (m_options.gameType != kDeathmatch)
            return true;
        if (!game || !dynamic_cast<const dcMPDMGame_S*>(game))
            return false;
        for (const dcMPPlayerData* player : game->players) {
            const int32_t car = player->GetCarId();
            int32_t deaths = 0;
            int32_t kills = 0;
            int32_t score = 0;
            for (const dcEntityKilledMessage& k : m_witness.kills) {
                const int32_t killer = k.killer == 0 ? k.victim : k.killer;
                deaths += k.victim == car ? 1 : 0;
                if (killer == car && killer == k.victim) {
                    --score;
                } else if (killer == car) {
                    ++kills;
                    ++score;
                }
            }
            if (player->deaths != deaths || player->kills != kills || player->score != score)
                return false;
        }
        return !game->players.empty();
    }

    void TearDown()
    {
        if (m_torn)
            return;
        m_torn = true;
        m_peer.Stop();
        dcEngine* engine = dcGetEngine();
        if (m_layer) {
            // The demo's script nodes go only when told; the game's reset
            // does not reach them.
            uint8_t byte = 0;
            if (dcScene* scene = m_layer->GetScene()) {
                if (m_witness.GetScene() == scene)
                    scene->Remove(&m_witness);
                scene->Broadcast(dcMsgTriggerDestroy, &byte, 1, 0);
                scene->FlushDeletions();
                // The volumes and the detectors they placed take neither.
                std::vector<dcEntity*> left;
                for (const auto& [id, entity] : scene->Entities())
                    if (dynamic_cast<dcVolumeTrigger*>(entity) || dynamic_cast<dcEntityDetector*>(entity))
                        left.push_back(entity);
                for (dcEntity* entity : left)
                    delete entity;
            }
            m_layer->Players().clear();
            m_layer->Reset();
        }
        if (m_engineStarted) {
            engine->SetMLP(nullptr, false);
            engine->SetClock(nullptr);
            engine->Shutdown();
        }
        for (dcCar_C* mirror : m_mirrors)
            delete mirror;
        m_mirrors.clear();
        if (m_honestTraffic && m_honestTraffic->GetScene())
            m_honestScene.Remove(m_honestTraffic.get());
        m_honestTraffic.reset();
        dcGetPopulationMakers() = dcPopulationMakers();
        m_screen.reset();
        if (m_layer)
            m_layer->Shutdown();
        m_layer.reset();
        m_ownScene.reset();
        m_honestScene.SetTransport(nullptr);
        m_honestSocket.Close();
        dcSetInputDevice(nullptr);
        dcFreePedTypes();
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
        if (m_options.verbose)
            dcGetLogger()->RemoveConsole(&m_print);
    }

    Options m_options;
    Result m_result;
    // The demo data's folder, current while the match runs.
    fixtures::WorkDir m_dir;
    fixtures::KeyDevice m_keys;
    mploop::SteppedClock m_clock;
    PrintConsole m_print;
    bool m_engineStarted = false;
    bool m_torn = false;

    Recorder m_hostLobby;
    std::unique_ptr<dcGameLayer> m_layer;
    std::unique_ptr<dcVurnLoadScreen> m_screen;
    std::unique_ptr<dcClientScene> m_ownScene;
    int32_t m_ownId = 0;
    float m_hostSeconds = 0.0f;
    float m_floodStart = 0.0f;

    Recorder m_honestLobby;
    Recorder m_honestScreen;
    dcClientScene m_honestScene;
    dcSocketClient m_honestSocket;
    dcPhysicsWorld m_honestPhysics;
    std::vector<dcCar_C*> m_mirrors;
    std::unique_ptr<dcTraffic_C> m_honestTraffic;
    int32_t m_honestId = 0;
    float m_reportTimer = 0.0f;
    float m_honestProgress = 0.0f;
    bool m_honestDone = false;

    HostilePeer m_peer;
    int32_t m_hostileId = 0;
    KillWitness m_witness;

    // The players' cars, which the host game made.
    int32_t m_honestCarId = 0;
    int32_t m_hostileCarId = 0;
    int32_t m_hostCarId = 0;
    bool m_carsSound = true;
    bool m_mirrorsSound = true;
    bool m_honestObeyed = true;
    bool m_hostileDrove = false;
};

} // namespace

Result Run(const Options& options)
{
    Match match(options);
    return match.Run();
}

} // namespace hostile
