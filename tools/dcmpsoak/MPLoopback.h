// A multiplayer session of the demo city in one process, all on 127.0.0.1.
// The program's engine runs the host: its game layer, with its own client
// joined as every host's is, first on the load screen of a multiplayer game
// and then in the city. Each client is a machine of its own: a game layer
// without video or city (no gravity, as nothing stands under its cars), its
// client scene, connection and keys; its game is made as a client's load
// screen's first steps make it, it mirrors the host's traffic under the id
// the host gives, and it reports its load to the host's screen. Every
// machine's keys are pressed and released at random, so every car is driven
// by its own player through the real drivers and records.
//
// A session is one game: the network opened, the machines joined and
// seated, the game loaded, played until its clock runs out, and the network
// closed again, as the menus do between games. Used by tools/dcmpsoak and
// by the multiplayer step benchmark.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"
#include "game/services/dcFrontEndServices.h"
#include "os/osClock.h"
#include "tools/fixtures/KeyDevice.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

class dcClientScene;
class dcGame;
class dcGameLayer;
class dcMPGame_C;
class dcMPGame_S;
class dcScene;
class dcServerScene;
class dcSocketClient;
class dcSocketServer;
class dcVurnLoadScreen;

namespace mploop {

// The id every machine's load screen has.
constexpr int32_t kScreenId = 1000;
// A client machine's world steps this long, as the game layer's fixed step.
constexpr float kClientStep = 1.0f / 75.0f;

// The engine's clock, moved by hand to the microsecond.
class SteppedClock : public osClock {
public:
    uint32_t Milliseconds() const override { return static_cast<uint32_t>(1000 + micros / 1000); }
    bool QueryFrequency(int64_t& frequency) const override
    {
        frequency = 1000000;
        return true;
    }
    bool QueryCounter(int64_t& count) const override
    {
        count = micros;
        return true;
    }
    void Advance(double seconds) { micros += static_cast<int64_t>(seconds * 1e6); }

    int64_t micros = 0;
};

// What a client's load screen's first steps do to its layer: the layer
// reset, the game of the code made with the time limit of the host's lobby
// (minutes index 0..29), loaded and its controls free. The game, or null
// for a code without one.
dcGame* MakeClientGame(dcGameLayer& layer, int32_t code, int32_t minutesIndex);
// The world of a client's layer (not the engine's) steps as the game
// layer's fixed step runs it: input, collision, physics, update, then the
// deletions; dt of time, up to one step ahead (ahead carries what is left
// between calls).
void StepClientWorld(dcGameLayer& layer, float dt, float& ahead);

// A player's keys, changed at random moments: mostly the throttle, at times
// reverse, steering either way or none, the handbrake, the boost, and now
// and then the horn, the lights and the recovery key.
class RandomKeys {
public:
    explicit RandomKeys(uint32_t seed);
    void Seed(uint32_t seed);
    // The last frame's presses and releases are over; when the held keys'
    // time is up, new ones are chosen.
    void Step(float dt);

    fixtures::KeyDevice keys;

private:
    void Hold(int32_t code, bool down);

    std::mt19937 m_rng;
    float m_left = 0.0f;
};

// Takes the host's load records addressed to a client's load screen: the
// start, and the managers' ids, under which the client's own traffic is
// registered.
class ScreenStandIn : public dcEntity {
public:
    dcString GetClassName() const override { return dcString::FromChars("dcMPLoopbackScreen"); }
    int32_t GetClassId() const override { return 0x4d504c53; }
    bool HandlesMessage(int32_t) const override { return true; }
    bool HandleMessage(int32_t id, void* payload, int32_t size, int32_t extra) override;

    dcGameLayer* layer = nullptr;
    bool started = false;
};

// One client machine.
class ClientMachine {
public:
    explicit ClientMachine(uint32_t seed);
    ~ClientMachine();
    ClientMachine(const ClientMachine&) = delete;
    ClientMachine& operator=(const ClientMachine&) = delete;

    // Its layer, scene and connection; the layer current before stays so.
    bool Connect(int32_t port);
    // The game of the code with the host's time limit, loaded, and the load
    // reported to the host.
    void Load(int32_t code, int32_t minutesIndex);
    // Reads what came, without running the game.
    void Pump();
    // dt of the machine's time: what came is delivered, then the world steps
    // as the game layer's fixed step runs them, its own keys held.
    void Run(float dt);
    // Closes the connection and lets the machine go.
    void Close();

    bool Connected() const;
    dcMPGame_C* Game() const;
    dcScene* Scene() const;
    dcSocketClient* Socket() const { return m_socket; }
    bool Started() const { return m_screen.started; }

    int32_t id = 0;
    RandomKeys keys;
    // The machine's own configuration, as a program of its own has.
    dcConfig config;

private:
    std::unique_ptr<dcGameLayer> m_layer;
    // Owned by the layer.
    dcClientScene* m_scene = nullptr;
    dcSocketClient* m_socket = nullptr;
    ScreenStandIn m_screen;
    bool m_started = false;
    float m_ahead = 0.0f;
};

// A seat at a game: the machine and the car type its player drives.
struct Seat {
    ClientMachine* machine = nullptr;
    int32_t carType = 0;
};

// The host: the program's engine and its game layer, the demo data in a
// temporary folder; sessions one after the other.
class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The demo data written, the engine started on it with the program's
    // game hooks, the car types loaded. verbose copies the log to standard
    // output. False (see Failure) when any of it failed.
    bool Open(bool verbose);
    // A session's network: a fresh load screen of the game code, then a
    // server on 127.0.0.1 at a port the system chooses with the host's own
    // client joined.
    bool Serve(int32_t gameCode);
    // Waits (pumping the server) for the machine's connection and gives the
    // machine its client id; false when none came within a minute.
    bool Admit(ClientMachine& machine);
    // A connection accepted since the last call, in accepting order; 0 when
    // none. For machines that join while a game runs.
    int32_t NewConnection();
    // The host's row (its own car type given) and the seats' rows go to the
    // load screen, the seated machines load, and the engine switches to the
    // screen.
    bool Start(int32_t ownCarType, const std::vector<Seat>& seats);
    // One host frame of dt seconds: the engine's tick with the host's keys.
    // Returns the game time the frame ran (the engine's frame time, which
    // evens out a run of frames), the time the clients then run.
    float Frame(float dt);
    // The network closed and the game reset, as the menus do after a game.
    void EndSession();
    // Everything let go; the engine shut down.
    void Close();

    // The game runs: the load is over and the engine is on the game layer.
    bool InGame() const;
    dcMPGame_S* Game() const;
    dcGameLayer* Layer() const { return m_layer.get(); }
    dcSocketServer* Server() const;
    int32_t Port() const;
    int32_t OwnId() const { return m_ownId; }
    // The score table was shown (the game's end fade is over).
    bool Ended() const;
    const std::string& Failure() const { return m_failure; }

    RandomKeys keys{1};

private:
    bool Fail(const std::string& why);

    struct Data;
    std::unique_ptr<Data> m_data;
    std::unique_ptr<dcGameLayer> m_layer;
    std::unique_ptr<dcVurnLoadScreen> m_screen;
    std::unique_ptr<dcClientScene> m_ownScene;
    SteppedClock m_clock;
    int32_t m_ownId = 0;
    std::vector<int32_t> m_known;
    std::string m_failure;
    bool m_engineStarted = false;
};

// Counts of what a process holds: its resident memory and open descriptors
// (from /proc/self), and the heap's bytes in use (from the allocator).
int64_t ResidentKilobytes();
int32_t OpenDescriptors();
int64_t HeapKilobytes();

} // namespace mploop
