#include "tools/dcmpsoak/MPSoak.h"

#include "engine/core/dcScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "game/modes/dcMPGame_C.h"
#include "game/modes/dcMPGame_S.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarType.h"
#include "game/layer/dcGameLayer.h"
#include "tools/dcmpsoak/MPLoopback.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <thread>

namespace mpsoak {
namespace {

using WallClock = std::chrono::steady_clock;

// A mirror further than this from the host's car for a whole settle time
// is a desync.
constexpr float kDesyncGap = 5.0f;
// Seconds of records a client has before its mirrors are held to the
// host's cars, and that a car must have stayed on its course.
constexpr double kSettle = 1.0;
// A mirror closes a gap to the host's car with this time constant (the
// blend of the car's snapshots): a gap found when a mirror is first held to
// its car (after a freeze) gets the time it takes to close.
constexpr double kBlendTime = 1.0;
// A host car that moves this far in one frame was put back on the road.
constexpr float kJump = 8.0f;
constexpr double kFramePeriod = 1.0 / 60.0;
// Seconds of the soak's time a game may take to start.
constexpr double kStartLimit = 120.0;
// The host drops a silent player after 15 s; this long after that it
// should have.
constexpr double kTimeoutGrace = 5.0;
// A dropped player's car is gone from every client by then.
constexpr double kCarGoneLimit = 3.0;
const int32_t kCodes[] = {30, 31, 32};

enum class State {
    Idle,    // present, not connected: joins the next game
    Joining, // connected while a game runs, its id not yet known
    Waiting, // connected while a game runs, seated at the next one
    Playing,
    Frozen,  // in the game but neither reading nor sending
    Away,    // dropped; comes back at `until`
};

struct Gap {
    // The mirror is held to the host's car from then on.
    double holdFrom = -1.0;
    double farSince = -1.0;
    bool counted = false;
};

struct Slot {
    std::unique_ptr<mploop::ClientMachine> machine;
    State state = State::Idle;
    uint32_t seed = 0;
    double until = 0.0;
    // It came into the running game (or out of a freeze) then.
    double inSince = 0.0;
    // It dropped out of the game under way then (-1: it did not).
    double droppedAt = -1.0;
    int32_t carId = 0;
    // It came back after a drop and has not been seated since.
    bool rejoined = false;
    std::map<int32_t, Gap> gaps;
};

struct CarWatch {
    dcVector3 last = {0.0f, 0.0f, 0.0f};
    double calmSince = 0.0;
    bool active = true;
    // Its player was dropped then (-1: it plays).
    double droppedAt = -1.0;
    bool goneChecked = false;
};

bool Finite(const dcVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float Distance(const dcVector3& a, const dcVector3& b)
{
    return (a - b).Length();
}

class Soak {
public:
    Soak(const Options& options, const std::function<void(const Report&)>& onReport)
        : m_options(options), m_onReport(onReport), m_rng(options.seed)
    {
    }

    Result Run()
    {
        if (!m_host.Open(m_options.verbose)) {
            Fault("the host did not open: " + m_host.Failure());
            return m_result;
        }
        m_host.keys.Seed(m_options.seed * 7919u + 1u);
        m_slots.resize(static_cast<size_t>(std::max(m_options.clients, 0)));
        for (size_t i = 0; i < m_slots.size(); ++i)
            m_slots[i].seed = m_options.seed * 1000u + static_cast<uint32_t>(i) * 17u + 3u;
        m_wallStart = WallClock::now();
        m_lastFrame = m_wallStart;
        m_nextReport = m_options.reportEvery;
        m_result.ran = true;
        for (int32_t game = 0; !Done(); ++game) {
            const int32_t code = m_options.gameCode != 0 ? m_options.gameCode : kCodes[game % 3];
            if (!StartGame(code) || !PlayGame()) {
                m_result.ran = false;
                break;
            }
            EndGame();
        }
        EndGame();
        for (Slot& slot : m_slots)
            slot.machine.reset();
        if (m_now > m_intervalStart + 1.0 || m_result.reports.empty())
            MakeReport();
        m_result.seconds = m_now;
        m_host.Close();
        return m_result;
    }

private:
    // ---- time ----

    bool Done() const
    {
        if (m_now < m_options.seconds)
            return false;
        const double limit = std::max(m_options.limitSeconds, m_options.seconds);
        if (m_now >= limit)
            return true;
        return m_result.games >= m_options.untilGames && m_result.drops >= m_options.untilDrops &&
            m_result.rejoins >= m_options.untilRejoins && m_result.timeouts >= m_options.untilTimeouts;
    }

    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(m_rng); }
    double Wait(float mean) { return mean > 0.0f ? std::exponential_distribution<double>(1.0 / mean)(m_rng) : 1e300; }

    // One frame: the host's, then every client's as its state has it, then
    // the pause that paces the frames to the wall clock.
    void Frame()
    {
        const WallClock::time_point start = WallClock::now();
        float dt = static_cast<float>(kFramePeriod);
        if (!m_options.fast)
            dt = static_cast<float>(
                std::clamp(std::chrono::duration<double>(start - m_lastFrame).count(), 0.001, 0.1));
        m_lastFrame = start;
        // Every machine runs the game time the host's frame ran, so that
        // none is ahead of the others when the mirrors are compared.
        const float ran = m_host.Frame(dt);
        const double ms = std::chrono::duration<double, std::milli>(WallClock::now() - start).count();
        m_frameMsSum += ms;
        m_frameMsMax = std::max(m_frameMsMax, ms);
        ++m_frames;
        m_now = m_options.fast ? m_now + dt : std::chrono::duration<double>(WallClock::now() - m_wallStart).count();
        for (Slot& slot : m_slots) {
            switch (slot.state) {
            case State::Playing:
                slot.machine->Run(ran);
                break;
            case State::Joining:
            case State::Waiting:
                slot.machine->Pump();
                break;
            case State::Frozen:
                if (m_now >= slot.until) {
                    slot.state = State::Playing;
                    slot.inSince = m_now;
                    slot.gaps.clear();
                }
                break;
            case State::Idle:
            case State::Away:
                break;
            }
        }
        if (m_now >= m_nextReport) {
            MakeReport();
            m_nextReport += m_options.reportEvery;
        }
        if (!m_options.fast) {
            const auto left = std::chrono::duration<double>(kFramePeriod) - (WallClock::now() - start);
            if (left > std::chrono::duration<double>::zero())
                std::this_thread::sleep_for(left);
        }
    }

    // ---- games ----

    int32_t RandomCarType()
    {
        const auto& types = dcPlayerCarTypes();
        if (types.empty())
            return 0;
        return types[std::uniform_int_distribution<size_t>(0, types.size() - 1)(m_rng)]->id;
    }

    // A session: the network opened, every client present joined and
    // seated, the game loaded; true once every machine plays it.
    bool StartGame(int32_t code)
    {
        if (!m_host.Serve(code))
            return Fault("the host could not serve: " + m_host.Failure());
        std::vector<mploop::Seat> seats;
        for (Slot& slot : m_slots) {
            if (slot.state == State::Away && m_now >= slot.until) {
                slot.state = State::Idle;
                ++m_result.rejoins;
                ++m_interval.rejoins;
            }
            if (slot.state != State::Idle)
                continue;
            slot.machine = std::make_unique<mploop::ClientMachine>(slot.seed++);
            if (!slot.machine->Connect(m_host.Port()) || !m_host.Admit(*slot.machine))
                return Fault("a client could not join the host");
            slot.state = State::Playing;
            slot.droppedAt = -1.0;
            slot.carId = 0;
            slot.gaps.clear();
            if (slot.rejoined) {
                slot.rejoined = false;
                ++m_result.seatedAgain;
            }
            seats.push_back({slot.machine.get(), RandomCarType()});
        }
        if (!m_host.Start(RandomCarType(), seats))
            return Fault("the game could not start: " + m_host.Failure());
        m_cars.clear();
        const double limit = m_now + kStartLimit;
        while (!AllIn()) {
            if (m_now > limit)
                return Fault(dcFormat("game %d (code %d) did not start within %.0f s", m_result.games + 1, code,
                                      kStartLimit)
                                 .c_str());
            Frame();
        }
        dcMPGame_S& game = *m_host.Game();
        game.timeLeft = m_options.gameSeconds;
        for (Slot& slot : m_slots) {
            if (slot.state != State::Playing)
                continue;
            slot.inSince = m_now;
            slot.machine->Game()->timeLeft = m_options.gameSeconds;
            for (const dcMPPlayerData* player : game.players)
                if (player->clientId == slot.machine->id)
                    slot.carId = player->GetCarId();
            CheckSamePlayers(slot);
        }
        for (const dcMPPlayerData* player : game.players)
            m_cars[player->GetCarId()].calmSince = m_now;
        ++m_result.games;
        ++m_interval.games;
        return true;
    }

    // The host plays, and every seated client has every player and the
    // start.
    bool AllIn() const
    {
        if (!m_host.InGame())
            return false;
        const size_t players = m_host.Game()->players.size();
        if (players == 0)
            return false;
        for (const Slot& slot : m_slots) {
            if (slot.state != State::Playing)
                continue;
            const dcMPGame_C* game = slot.machine->Game();
            if (!slot.machine->Started() || !game || game->players.size() != players)
                return false;
        }
        return true;
    }

    void CheckSamePlayers(const Slot& slot)
    {
        const dcMPGame_S& host = *m_host.Game();
        const dcMPGame_C& game = *slot.machine->Game();
        for (size_t i = 0; i < host.players.size() && i < game.players.size(); ++i)
            if (host.players[i]->GetInstanceId() != game.players[i]->GetInstanceId() ||
                host.players[i]->GetCarId() != game.players[i]->GetCarId() ||
                host.players[i]->clientId != game.players[i]->clientId)
                Fault(dcFormat("client %d has player %d other than the host's", slot.machine->id,
                               static_cast<int32_t>(i))
                          .c_str());
    }

    // Until the game's end fade is over, or the soak's time.
    bool PlayGame()
    {
        m_nextDrop = m_now + Wait(m_options.dropEvery);
        m_nextFreeze = m_now + Wait(m_options.freezeEvery);
        while (!m_host.Ended()) {
            if (Done())
                return true;
            Frame();
            if (!m_host.InGame())
                return Fault("the host left its game");
            WatchHost();
            WatchClients();
            if (!m_host.Game()->IsOver())
                Events();
        }
        return true;
    }

    // The network closed, every client machine let go; the dropped ones stay
    // away until their time.
    void EndGame()
    {
        const bool ended = m_host.Server() != nullptr;
        if (dcSocketServer* server = m_host.Server())
            m_closedCounters += server->Counters();
        m_host.EndSession();
        for (Slot& slot : m_slots) {
            slot.droppedAt = -1.0;
            slot.carId = 0;
            slot.gaps.clear();
            if (slot.state == State::Away)
                continue;
            slot.machine.reset();
            slot.state = State::Idle;
        }
        if (ended) {
            m_idleHeapKb = mploop::HeapKilobytes();
            m_result.idleHeapKb.push_back(m_idleHeapKb);
        }
    }

    // ---- the events ----

    Slot* RandomSlot(State state)
    {
        std::vector<Slot*> in;
        for (Slot& slot : m_slots)
            if (slot.state == state)
                in.push_back(&slot);
        if (in.empty())
            return nullptr;
        return in[std::uniform_int_distribution<size_t>(0, in.size() - 1)(m_rng)];
    }

    void Events()
    {
        if (m_now >= m_nextDrop) {
            m_nextDrop = m_now + Wait(m_options.dropEvery);
            if (Slot* slot = RandomSlot(State::Playing)) {
                slot->machine->Close();
                slot->machine.reset();
                slot->state = State::Away;
                slot->until = m_now + Uniform(m_options.awayMin, m_options.awayMax);
                slot->droppedAt = m_now;
                slot->rejoined = true;
                slot->gaps.clear();
                ++m_result.drops;
                ++m_interval.drops;
            }
        }
        if (m_now >= m_nextFreeze) {
            m_nextFreeze = m_now + Wait(m_options.freezeEvery);
            if (Slot* slot = RandomSlot(State::Playing)) {
                slot->state = State::Frozen;
                slot->until = m_now + Uniform(m_options.freezeMin, m_options.freezeMax);
                ++m_result.freezes;
                ++m_interval.freezes;
            }
        }
        // One client at a time connects, so the host's next connection is
        // its own.
        bool joining = false;
        for (Slot& slot : m_slots)
            joining = joining || slot.state == State::Joining;
        for (Slot& slot : m_slots) {
            if (slot.state == State::Joining) {
                if (const int32_t id = m_host.NewConnection()) {
                    slot.machine->id = id;
                    if (dcSocketClient* socket = slot.machine->Socket())
                        socket->SetClientId(id);
                    slot.state = State::Waiting;
                    ++m_result.rejoins;
                    ++m_interval.rejoins;
                }
            } else if (slot.state == State::Away && m_now >= slot.until && !joining) {
                slot.machine = std::make_unique<mploop::ClientMachine>(slot.seed++);
                if (!slot.machine->Connect(m_host.Port())) {
                    Fault("a dropped client could not connect again");
                    slot.machine.reset();
                    slot.until = m_now + m_options.awayMax;
                    continue;
                }
                slot.state = State::Joining;
                joining = true;
            }
        }
    }

    // ---- the checks ----

    // The host's cars: finite, and when each was last put back on the road;
    // players it dropped, which must be ones that left.
    void WatchHost()
    {
        dcMPGame_S& game = *m_host.Game();
        dcScene* scene = m_host.Layer()->GetScene();
        for (const dcMPPlayerData* player : game.players) {
            const int32_t carId = player->GetCarId();
            CarWatch& watch = m_cars[carId];
            if (watch.active && !player->active) {
                watch.active = false;
                watch.droppedAt = m_now;
                ++m_result.timeouts;
                ++m_interval.timeouts;
                for (const Slot& slot : m_slots)
                    if (slot.carId == carId && slot.state == State::Playing && slot.machine->Connected())
                        Fault(dcFormat("the host dropped client %d, which plays on", slot.machine->id).c_str());
            }
            auto* car = dynamic_cast<dcCar*>(scene ? scene->Find(carId) : nullptr);
            if (!car)
                continue;
            const dcVector3 at = car->GetPosition();
            if (!Finite(at) || !Finite(car->GetLinearVelocity()) || !std::isfinite(car->health)) {
                Fault(dcFormat("the host's car %d is not finite", carId).c_str());
                continue;
            }
            if (car->health <= 0.0f || car->inWater || Distance(at, watch.last) > kJump)
                watch.calmSince = m_now;
            watch.last = at;
        }
        // The host drops no one once its clock has run out.
        for (Slot& slot : m_slots) {
            if (slot.droppedAt < 0.0 || slot.carId == 0 || game.IsOver())
                continue;
            if (!m_cars[slot.carId].active) {
                slot.droppedAt = -1.0;
            } else if (m_now - slot.droppedAt > dcMPGame::kSilenceLimit + kTimeoutGrace) {
                Fault(dcFormat("the host kept the player of car %d %.0f s after its client left", slot.carId,
                               m_now - slot.droppedAt)
                          .c_str());
                slot.droppedAt = -1.0;
            }
        }
    }

    // Every client in the game: its mirrors finite, gone with their players,
    // and near the host's cars.
    void WatchClients()
    {
        dcScene* hostScene = m_host.Layer()->GetScene();
        for (Slot& slot : m_slots) {
            if (slot.state != State::Playing)
                continue;
            dcMPGame_C* game = slot.machine->Game();
            dcScene* scene = slot.machine->Scene();
            if (!game || !scene)
                continue;
            if (game->connectionLost && slot.machine->Connected()) {
                Fault(dcFormat("client %d took the host for gone", slot.machine->id).c_str());
                game->connectionLost = 0;
            }
            for (auto& [carId, watch] : m_cars) {
                dcEntity* entity = scene->Find(carId);
                auto* mirror = dynamic_cast<dcCar*>(entity);
                if (!watch.active) {
                    if (mirror && !watch.goneChecked && m_now - watch.droppedAt > kCarGoneLimit)
                        Fault(dcFormat("client %d kept car %d of a dropped player", slot.machine->id, carId)
                                  .c_str());
                    slot.gaps.erase(carId);
                    continue;
                }
                if (!mirror)
                    continue;
                const dcVector3 at = mirror->GetPosition();
                if (!Finite(at)) {
                    Fault(dcFormat("client %d's mirror of car %d is not finite", slot.machine->id, carId).c_str());
                    continue;
                }
                auto* car = dynamic_cast<dcCar*>(hostScene ? hostScene->Find(carId) : nullptr);
                if (!car || m_now - watch.calmSince < kSettle) {
                    slot.gaps.erase(carId);
                    continue;
                }
                const float gap = Distance(at, car->GetPosition());
                Gap& g = slot.gaps[carId];
                if (g.holdFrom < 0.0) {
                    // A second of records since the client came in; a gap
                    // the mirror shows then (after a freeze) gets the
                    // blend's time to close first.
                    const double closing = kBlendTime * std::log(std::max(gap / kDesyncGap, 1.0f));
                    g.holdFrom = std::max(slot.inSince + kSettle, m_now) + closing;
                }
                if (m_now < g.holdFrom)
                    continue;
                ++m_result.gapChecks;
                ++m_interval.gapChecks;
                m_result.worstGap = std::max(m_result.worstGap, gap);
                m_interval.worstGap = std::max(m_interval.worstGap, gap);
                if (gap <= kDesyncGap) {
                    g.farSince = -1.0;
                    g.counted = false;
                    continue;
                }
                if (g.farSince < 0.0)
                    g.farSince = m_now;
                if (!g.counted && m_now - g.farSince >= kSettle) {
                    g.counted = true;
                    ++m_result.desyncs;
                    ++m_interval.desyncs;
                }
            }
        }
        for (auto& [carId, watch] : m_cars)
            if (!watch.active && m_now - watch.droppedAt > kCarGoneLimit)
                watch.goneChecked = true;
    }

    bool Fault(const std::string& what)
    {
        // The same fault over and over is told a few times.
        int32_t& seen = m_faultCounts[what];
        if (++seen <= 3)
            m_result.faults.push_back(dcFormat("%.1f s: %s", m_now, what.c_str()).c_str());
        return false;
    }

    // ---- the reports ----

    dcStreamCounters Counters() const
    {
        dcStreamCounters all = m_closedCounters;
        if (dcSocketServer* server = m_host.Server())
            all += server->Counters();
        return all;
    }

    void MakeReport()
    {
        Report r = m_interval;
        const double span = std::max(m_now - m_intervalStart, 1e-6);
        const dcStreamCounters now = Counters();
        r.at = m_now;
        r.residentKb = mploop::ResidentKilobytes();
        r.heapKb = mploop::HeapKilobytes();
        r.idleHeapKb = m_idleHeapKb;
        r.descriptors = mploop::OpenDescriptors();
        dcSocketServer* server = m_host.Server();
        r.connections = server ? server->ConnectionCount() : 0;
        const dcMPGame_S* game = m_host.InGame() ? m_host.Game() : nullptr;
        r.players = 0;
        if (game)
            for (const dcMPPlayerData* player : game->players)
                r.players += player->active ? 1 : 0;
        dcScene* scene = m_host.Layer() ? m_host.Layer()->GetScene() : nullptr;
        r.entities = scene ? static_cast<int32_t>(scene->Entities().size()) : 0;
        r.recordsSent = static_cast<double>(now.framesSent - m_lastCounters.framesSent) / span;
        r.recordsReceived = static_cast<double>(now.framesReceived - m_lastCounters.framesReceived) / span;
        r.bytesSent = static_cast<double>(now.bytesSent - m_lastCounters.bytesSent) / span;
        r.frameMsMean = m_frames > 0 ? m_frameMsSum / static_cast<double>(m_frames) : 0.0;
        r.frameMsMax = m_frameMsMax;
        m_lastCounters = now;
        m_intervalStart = m_now;
        m_interval = Report();
        m_frameMsSum = m_frameMsMax = 0.0;
        m_frames = 0;
        m_result.reports.push_back(r);
        if (m_onReport)
            m_onReport(r);
    }

    Options m_options;
    std::function<void(const Report&)> m_onReport;
    std::mt19937 m_rng;
    mploop::Host m_host;
    std::vector<Slot> m_slots;
    std::map<int32_t, CarWatch> m_cars;
    std::map<std::string, int32_t> m_faultCounts;
    Result m_result;
    WallClock::time_point m_wallStart;
    WallClock::time_point m_lastFrame;
    double m_now = 0.0;
    double m_nextDrop = 0.0;
    double m_nextFreeze = 0.0;
    double m_nextReport = 0.0;
    double m_intervalStart = 0.0;
    Report m_interval;
    dcStreamCounters m_closedCounters;
    dcStreamCounters m_lastCounters;
    int64_t m_idleHeapKb = 0;
    double m_frameMsSum = 0.0;
    double m_frameMsMax = 0.0;
    int64_t m_frames = 0;
};

} // namespace

std::string Describe(const Report& r)
{
    const int32_t minute = static_cast<int32_t>(r.at / 60.0);
    const int32_t second = static_cast<int32_t>(r.at) % 60;
    char line[512];
    std::snprintf(line, sizeof(line),
                  "%3d:%02d  rss %7lld kB  heap %6lld kB (%6lld kB after the last game)  fds %3d (%d connections)  entities %4d  players %d  "
                  "records %6.0f/s out %5.0f/s in (%6.1f kB/s out)  host frame %5.2f ms mean %6.2f max  "
                  "desync %d (%lld checks, widest gap %.1f units)  games %d drops %d rejoins %d freezes %d "
                  "timeouts %d",
                  minute, second, static_cast<long long>(r.residentKb), static_cast<long long>(r.heapKb),
                  static_cast<long long>(r.idleHeapKb), r.descriptors, r.connections, r.entities,
                  r.players, r.recordsSent, r.recordsReceived, r.bytesSent / 1024.0, r.frameMsMean, r.frameMsMax,
                  r.desyncs, static_cast<long long>(r.gapChecks), static_cast<double>(r.worstGap), r.games, r.drops,
                  r.rejoins, r.freezes, r.timeouts);
    return line;
}

Result Run(const Options& options, const std::function<void(const Report&)>& onReport)
{
    Soak soak(options, onReport);
    return soak.Run();
}

} // namespace mpsoak
