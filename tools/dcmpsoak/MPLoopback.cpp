/*
 * Runs a multiplayer host and its clients in one process, joined by loopback sockets, with random
 * key presses as the drivers. The host is opened on fresh demo data and serves a session; each
 * client then connects and is admitted before the next, Start loads them all, and the caller
 * advances the host with Frame and the clients with Run. The current layer, input device and
 * configuration are global, so each side swaps in its own for a call and puts the former back.
 * Closing undoes this in reverse, and the counters at the end measure the process's memory and
 * descriptors.
 */
#include "tools/dcmpsoak/MPLoopback.h"

#include "engine/core/dcConsole.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/files/ResourceFactory.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcDisplayModes.h"
#include "game/modes/dcGameFactory.h"
#include "game/modes/dcMPGame.h"
#include "game/modes/dcMPGame_C.h"
#include "game/modes/dcMPGame_S.h"
#include "game/modes/dcMPScoreRow.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/population/dcPedType.h"
#include "game/vehicles/dcCarType.h"
#include "game/world/dcFixedStep.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcGameServices.h"
#include "game/services/dcKeyBindings.h"
#include "game/world/dcWorldLoadState.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/WorkDir.h"

#include <dirent.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

namespace mploop {
namespace {

// Polls of the host's listener for a connection, 200 us apart.
constexpr int32_t kMostPolls = 300000;

dcString S(const char* text)
{
    return dcString::FromChars(text);
}

// The layer is the current one for the scope, the keys the program's input
// device and the configuration the one in use; the ones before come back.
class Current {
public:
    // The former layer and device are read in the initialiser list, before the body replaces them.
    // A null layer leaves the current one in place.
    Current(dcGameLayer* layer, fixtures::KeyDevice* keys, dcConfig* config)
        : m_before(dcGameLayer::Get()), m_device(dcGetInputDevice()), m_config(config)
    {
        if (layer)
            layer->MakeCurrent();
        dcSetInputDevice(keys);
    }
    ~Current()
    {
        dcSetInputDevice(m_device);
        // With no layer before, there is none to go back to and the scope's layer stays current.
        if (m_before)
            m_before->MakeCurrent();
    }
    // A copy would put the former state back a second time, at the wrong moment.
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

private:
    dcGameLayer* m_before;
    dcInputDevice* m_device;
    dcConfigInUse m_config;
};

// Writes the game's log lines to standard output.
class PrintConsole : public dcConsole {
public:
    void Write(const dcString& text) override { std::printf("  | %s\n", text.c_str()); }
};

void AddFolderOnce(ResourceFactory& factory, const char* folder)
{
    // Folder names are compared exactly, case included. The check keeps the lists from growing
    // when a second host is opened in the same process.
    for (const dcString& f : factory.Folders())
        if (std::strcmp(f.c_str(), folder) == 0)
            return;
    factory.AddFolder(folder);
}

} // namespace

// ---- a client's layer ----

dcGame* MakeClientGame(dcGameLayer& layer, int32_t code, int32_t minutesIndex)
{
    layer.Reset();
    dcGame* game = dcMakeGame(code, false, &layer.gameKind);
    layer.SetGame(game);
    if (auto* mp = dynamic_cast<dcMPGame*>(game))
        mp->minutesIndex = minutesIndex;
    // An unknown code may give no game; the null is then passed on to the caller. The minutes are
    // set before OnLoaded so that it can already read them, and the lock is cleared after it so
    // that the random keys take effect at once.
    if (game) {
        game->OnLoaded();
        game->controlsLocked = 0;
    }
    return game;
}

// Advances a client's world in fixed steps whatever the frame's length. `ahead` is the time still
// owed and ends at zero or below, so the world runs up to one step early. With a step of 0.02 and
// a frame of 0.05, three steps run and leave about -0.01, which the next frame pays back.
void StepClientWorld(dcGameLayer& layer, float dt, float& ahead)
{
    ahead += dt;
    while (ahead > 0.0f) {
        float step = kClientStep;
        // Input goes out before the physics so that this step already feels it; the update follows
        // and sees the new positions.
        layer.InputGroup().Broadcast(dcMsgUserInput, &step, sizeof(step), 0);
        dcPhysicsWorld& physics = layer.GetWorld().GetPhysicsWorld();
        physics.BeginStep();
        physics.Collide();
        physics.Step(kClientStep);
        layer.UpdateGroup().Broadcast(dcMsgUpdate, &step, sizeof(step), 0);
        // Deletions queued during the step are carried out once both broadcasts are over.
        if (dcScene* scene = layer.GetScene())
            scene->FlushDeletions();
        ahead -= kClientStep;
    }
}

// ---- the keys ----

RandomKeys::RandomKeys(uint32_t seed) : m_rng(seed) {}

// Only the generator starts anew: keys held and the time left of the present choice stay, so the
// new sequence shows at the next choice.
void RandomKeys::Seed(uint32_t seed)
{
    m_rng.seed(seed);
}

void RandomKeys::Hold(int32_t code, bool down)
{
    if (code == dcInputNone)
        return;
    // Press and Release are called on a change only, so a key chosen twice running stays down
    // without a second press.
    const bool held = keys.down.count(code) != 0;
    if (down && !held)
        keys.Press(code);
    else if (!down && held)
        keys.Release(code);
}

void RandomKeys::Step(float dt)
{
    keys.EndStep();
    // The device keeps every code it was asked about; only the last frame's
    // matter.
    keys.asked.clear();
    // A choice of keys lasts 0.3 to 3 seconds; until then the frame ends here and draws no random
    // numbers.
    m_left -= dt;
    if (m_left > 0.0f)
        return;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    m_left = 0.3f + 2.7f * unit(m_rng);
    // One draw decides both pedals, so they exclude each other: 75 percent throttle, 10 percent
    // reverse and 15 percent coasting between 0.75 and 0.9.
    const float pedal = unit(m_rng);
    Hold(KeyThrottle.code1, pedal < 0.75f);
    Hold(KeyReverse.code1, pedal >= 0.9f);
    // Steering works the same way: 30 percent left, 30 percent right, straight on otherwise.
    const float steer = unit(m_rng);
    Hold(KeySteerLeft.code1, steer < 0.3f);
    Hold(KeySteerRight.code1, steer >= 0.7f);
    Hold(KeyHandbrake.code1, unit(m_rng) < 0.08f);
    Hold(KeyBoost.code1, unit(m_rng) < 0.15f);
    // Pressed for one frame: the horn, the lights, the recovery.
    for (const dcGameKeyBinding* key : {&KeyHorn, &KeyAction}) {
        const int32_t code = key->code1;
        // Drawn once per choice, not per frame: at 1.65 s a choice on average, the horn's 0.1
        // gives about one press in 16 s. A key already held is passed over, since the erase below
        // would let it go.
        if (code != dcInputNone && unit(m_rng) < (key == &KeyAction ? 0.03f : 0.1f) && !keys.down.count(code)) {
            keys.Press(code);
            keys.down.erase(code);
        }
    }
}

// ---- a client machine ----

bool ScreenStandIn::HandleMessage(int32_t id, void* payload, int32_t size, int32_t)
{
    // The start is only noted here; ClientMachine::Run acts on it after the socket's update.
    if (id == dcMsgVurnStartMessage) {
        started = true;
    } else if (id == dcMsgVurnInitLoad && layer && payload &&
               size >= static_cast<int32_t>(sizeof(dcVurnInitLoadRecord))) {
        // As a client's load screen does: its own managers under the host's
        // ids.
        dcVurnInitLoadRecord record;
        // Copied out because the payload is raw bytes with no promise of the record's alignment;
        // the size was checked above.
        std::memcpy(&record, payload, sizeof(record));
        dcScene* scene = layer->GetScene();
        // Traffic that already has a scene is left alone, so a repeated record does not add it
        // twice.
        if (scene && layer->traffic && record.trafficId > 0 && !layer->traffic->GetScene())
            scene->AddWithId(layer->traffic, record.trafficId);
    }
    return true;
}

ClientMachine::ClientMachine(uint32_t seed) : keys(seed) {}

ClientMachine::~ClientMachine()
{
    Close();
}

// Builds the client's own layer, scene and socket and begins the connection. The machine has no id
// until Host::Admit has seen the connection arrive, so Admit must come before Load.
bool ClientMachine::Connect(int32_t port)
{
    dcGameLayer* before = dcGameLayer::Get();
    dcConfigInUse own(&config);
    m_layer = std::make_unique<dcGameLayer>(nullptr);
    m_scene = new dcClientScene;
    m_layer->ReplaceScene(m_scene);
    m_socket = new dcSocketClient;
    m_scene->SetTransport(m_socket);
    m_layer->SetClient(m_socket, m_scene);
    m_layer->GetWorld().GetPhysicsWorld().SetGravity({0.0f, 0.0f, 0.0f});
    m_screen.layer = m_layer.get();
    // The screen is registered first so that messages to its id find a receiver from the start; if
    // that fails, no connection is tried.
    const bool ok = m_scene->AddWithId(&m_screen, kScreenId) && m_socket->Connect("127.0.0.1", port);
    if (before)
        before->MakeCurrent();
    return ok;
}

void ClientMachine::Load(int32_t code, int32_t minutesIndex)
{
    if (!m_layer)
        return;
    Current current(m_layer.get(), &keys.keys, &config);
    MakeClientGame(*m_layer, code, minutesIndex);
    // The traffic waits outside the scene for the host's id.
    if (dcGetPopulationMakers().makeTraffic)
        m_layer->traffic = dcGetPopulationMakers().makeTraffic(true);
    // The cast gives null when there is no traffic or it is of another kind.
    m_layer->GetWorld().trafficManager = dynamic_cast<dcPopulationManager*>(m_layer->traffic);
    // Carries the id that Host::Admit stored. It is sent last because the host's answer may hold
    // the traffic's id, and the traffic must exist by then to be added under it.
    const dcVurnLoadingRecord record = {id, 1.0f};
    m_scene->Send(kScreenId, dcMsgVurnLoadingMessage, &record, sizeof(record));
}

// Serves the socket without moving time, keys or world, for the wait in Host::Admit.
void ClientMachine::Pump()
{
    if (!m_layer)
        return;
    Current current(m_layer.get(), &keys.keys, &config);
    m_socket->Update(0.0f, true);
}

void ClientMachine::Run(float dt)
{
    if (!m_layer)
        return;
    Current current(m_layer.get(), &keys.keys, &config);
    keys.Step(dt);
    m_socket->Update(dt, true);
    // Checked right after the socket's update, so a start received in this frame restarts the
    // population before the world steps. The flag lets it happen once.
    if (m_screen.started && !m_started) {
        m_started = true;
        if (auto* game = dynamic_cast<dcGame*>(m_layer->GetGame()))
            game->RestartPopulation();
    }
    StepClientWorld(*m_layer, dt, m_ahead);
}

void ClientMachine::Close()
{
    if (!m_layer)
        return;
    {
        // The inner block ends this scope before the layer is destroyed, as its destructor may
        // make that same layer current again.
        Current current(m_layer.get(), &keys.keys, &config);
        // The screen is a member of this object, not of the scene, so it is taken out before the
        // layer shuts down.
        if (m_screen.GetScene())
            m_screen.GetScene()->Remove(&m_screen);
        m_layer->Shutdown();
    }
    m_layer.reset();
    // These pointers are not deleted here: scene and socket were handed to the layer, and only the
    // dangling addresses are cleared.
    m_scene = nullptr;
    m_socket = nullptr;
}

bool ClientMachine::Connected() const
{
    return m_socket && m_socket->IsConnected();
}

dcMPGame_C* ClientMachine::Game() const
{
    return m_layer ? dynamic_cast<dcMPGame_C*>(m_layer->GetGame()) : nullptr;
}

dcScene* ClientMachine::Scene() const
{
    return m_scene;
}

// ---- the host ----

// What the host changes of the program's state, kept to be put back when
// it closes (a test runs on in the same process after it).
struct Host::Data {
    fixtures::WorkDir dir;
    PrintConsole print;
    bool verbose = false;
    // The members copy the program's state as they are initialised, so Data must be made before
    // Open changes anything.
    dcConfig config = dcGetConfig();
    dcFrontEndHooks frontEnd = dcGetFrontEndHooks();
    dcMPScoreShow scoreShow = dcGetMPScoreShow();
    dcGameEffectsMaker effects = dcGetGameEffectsMaker();
    dcPopulationMakers population = dcGetPopulationMakers();
    dcWorldNameHooks worldNames = dcGetWorldNameHooks();
    dcInputDevice* input = dcGetInputDevice();
    float accumulator = dcFixedStep::Accumulator();
    std::vector<std::pair<dcInputCode, dcInputCode>> keyCodes;

    Data()
    {
        // Both codes of each binding are kept in the list's order, which PutBack relies on.
        for (int32_t i = 0; i < dcKeyBindingCount; ++i)
            keyCodes.emplace_back(dcKeyBindings()[i]->code1, dcKeyBindings()[i]->code2);
    }
    void PutBack()
    {
        for (int32_t i = 0; i < dcKeyBindingCount; ++i)
            dcSetKeyCodes(*dcKeyBindings()[i], keyCodes[static_cast<size_t>(i)].first,
                          keyCodes[static_cast<size_t>(i)].second);
        // Accumulator returns a reference, so the time the host's frames left over is replaced by
        // the value from before.
        dcFixedStep::Accumulator() = accumulator;
        dcSetInputDevice(input);
        dcGetWorldNameHooks() = worldNames;
        dcGetPopulationMakers() = population;
        dcSetGameEffectsMaker(effects);
        dcSetMPScoreShow(scoreShow);
        dcGetFrontEndHooks() = frontEnd;
        dcGetConfig() = config;
    }
};

Host::Host() = default;

Host::~Host()
{
    Close();
}

bool Host::Fail(const std::string& why)
{
    // The first reason is kept, since later failures tend to follow from it. The result is always
    // false so that callers can return it directly.
    if (m_failure.empty())
        m_failure = why;
    return false;
}

bool Host::Open(bool verbose)
{
    // Comes first because it takes the snapshot that Close puts back.
    m_data = std::make_unique<Data>();
    m_data->verbose = verbose;
    if (verbose) {
        dcGetLogger()->AddConsole(&m_data->print);
        dcGetLogger()->SetWarningLevel(2);
    }
    dcMountFileSystem(new dcDirectoryFileSystem);
    AddFolderOnce(dcShaderFactory(), "Shaders");
    AddFolderOnce(dcTextureFactory(), "Textures");
    if (!dcWriteDemoData(m_data->dir.Path()))
        return Fail("the demo data could not be written");
    // Mounted only after the demo data has been written, as the package is part of it.
    dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
    AddFolderOnce(dcResourceFactory(), "Models");
    dcGetConfig() = dcConfig();
    // The lists are emptied so that dcLoadCarTypes below starts from nothing and the check after
    // it is about the demo data alone.
    dcPlayerCarTypes().clear();
    dcTrafficCarTypes().clear();
    dcFreePedTypes();
    dcSetInputDevice(&keys.keys);
    dcEngine* engine = dcGetEngine();
    engine->Init(1);
    engine->Start(nullptr, nullptr, &keys.keys, S("English"));
    // Tells Close that there is an engine to shut down; an Open that failed earlier leaves it
    // unset.
    m_engineStarted = true;
    // RandomKeys presses the codes of these bindings, so they need their defaults before the first
    // frame.
    dcSetDefaultKeyBindings();
    // As the program starts: the game's hooks; the score table is the
    // caller's to watch for, not a screen to show.
    dcInstallGameHooks();
    dcSetMPScoreShow(nullptr);
    dcLoadCarTypes();
    if (dcPlayerCarTypes().empty())
        return Fail("the demo data has no player car types");
    m_layer = std::make_unique<dcGameLayer>(nullptr);
    // Time comes from this clock, which Frame advances by the caller's dt, so the run does not
    // follow the wall clock.
    engine->SetClock(&m_clock);
    engine->Begin();
    engine->SetAveraging(1);
    return true;
}

bool Host::Serve(int32_t gameCode)
{
    if (!m_layer)
        return Fail("the host was not opened");
    m_layer->MakeCurrent();
    // The screen first (it closes connections a layer still holds), then
    // the network, as the lobby hands it over.
    m_screen = std::make_unique<dcVurnLoadScreen>(gameCode);
    // The screen belongs to m_screen, so the engine must not delete it as well.
    m_screen->deleteOnPop = false;
    m_screen->SetWorldFile(S("Maps\\Test.DCW"));
    auto* scene = new dcServerScene;
    m_layer->ReplaceScene(scene);
    auto* server = new dcSocketServer;
    scene->SetTransport(server);
    // Port 0 asks the system for a free one; clients learn it through Port.
    if (!server->Start("127.0.0.1", 0, false)) {
        // The layer does not have the server yet, so it is detached from the scene and deleted by
        // hand. After SetServer that is no longer done here.
        scene->SetTransport(nullptr);
        delete server;
        return Fail("no loopback server");
    }
    m_layer->SetServer(server, scene);
    m_known.clear();
    // The host plays through a client connection of its own, with a scene apart from the server's
    // scene in the layer.
    m_ownScene = std::make_unique<dcClientScene>();
    auto* own = new dcSocketClient;
    m_ownScene->SetTransport(own);
    m_layer->SetClient(own, m_ownScene.get());
    if (!own->Connect("127.0.0.1", server->GetPort()))
        return Fail("the host's own client could not connect");
    m_ownId = 0;
    // Polled until it comes, counted (a minute or more), not timed.
    for (int32_t polls = 0; (m_ownId = NewConnection()) == 0 && polls < kMostPolls; ++polls) {
        server->Update(0.0f);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (m_ownId == 0)
        return Fail("the host's own connection was never accepted");
    own->SetClientId(m_ownId);
    return true;
}

// Gives the first id not handed out before and marks it as known, or 0 when there is none. The
// caller must keep the result, as a second call will not repeat it.
int32_t Host::NewConnection()
{
    dcSocketServer* server = Server();
    if (!server)
        return 0;
    for (int32_t i = 0; i < server->ConnectionCount(); ++i) {
        const int32_t id = server->ClientIdAt(i);
        if (std::find(m_known.begin(), m_known.end(), id) == m_known.end()) {
            m_known.push_back(id);
            return id;
        }
    }
    return 0;
}

// Takes the next unknown connection for this machine's, so machines must connect and be admitted
// one at a time: with two waiting, their ids could be exchanged.
bool Host::Admit(ClientMachine& machine)
{
    dcSocketServer* server = Server();
    if (!server)
        return false;
    int32_t id = 0;
    for (int32_t polls = 0; (id = NewConnection()) == 0 && polls < kMostPolls; ++polls) {
        server->Update(0.0f);
        // Both ends run on this thread, so the client has to be served here too.
        machine.Pump();
        // Looks again after the update so that a connection just accepted does not cost another
        // sleep.
        if ((id = NewConnection()) != 0)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (id == 0)
        return false;
    machine.id = id;
    if (dcSocketClient* socket = machine.Socket())
        socket->SetClientId(id);
    return true;
}

bool Host::Start(int32_t ownCarType, const std::vector<Seat>& seats)
{
    if (!m_screen)
        return Fail("no session to start");
    m_layer->MakeCurrent();
    m_screen->rows.clear();
    m_screen->rows.push_back({m_ownId, S("Host"), {1.0f, 0.0f, 0.0f, 1.0f}, ownCarType});
    for (size_t i = 0; i < seats.size(); ++i) {
        // Spreads the clients from blue toward green: three seats get 0.25, 0.5 and 0.75, apart
        // from each other and from the red host.
        const float shade = static_cast<float>(i + 1) / static_cast<float>(seats.size() + 1);
        m_screen->rows.push_back({seats[i].machine->id, dcFormat("Client %d", static_cast<int32_t>(i + 1)),
                                  {0.0f, shade, 1.0f - shade, 1.0f}, seats[i].carType});
    }
    // Must come before the clients load, because Load sends its message to this id.
    if (!m_screen->Register(kScreenId))
        return Fail("the load screen could not be registered");
    // The time limit the host's lobby tells every client in its game-type
    // record.
    const int32_t minutes = dcGetConfig().lobbyMinutes;
    for (const Seat& seat : seats)
        seat.machine->Load(m_screen->GetGameType(), minutes);
    m_layer->MakeCurrent();
    dcGetEngine()->SetMLP(m_screen.get(), true);
    return true;
}

float Host::Frame(float dt)
{
    if (!m_layer)
        return 0.0f;
    // The host runs under the program's configuration.
    Current current(m_layer.get(), &keys.keys, nullptr);
    keys.Step(dt);
    // The clock moves before the tick so that the engine sees this frame's dt in it.
    m_clock.Advance(dt);
    dcGetEngine()->Tick();
    return dcGetEngine()->GetFrameTime();
}

bool Host::InGame() const
{
    // During loading the active screen is still the load screen, so having a layer is not enough.
    return m_layer && dcGetEngine()->GetActiveMLP() == m_layer.get() && Game() != nullptr;
}

dcMPGame_S* Host::Game() const
{
    return m_layer ? dynamic_cast<dcMPGame_S*>(m_layer->GetGame()) : nullptr;
}

bool Host::Ended() const
{
    const dcMPGame_S* game = Game();
    return game && game->ScoresShown();
}

dcSocketServer* Host::Server() const
{
    return m_layer ? m_layer->GetServer() : nullptr;
}

int32_t Host::Port() const
{
    dcSocketServer* server = Server();
    return server ? server->GetPort() : 0;
}

void Host::EndSession()
{
    if (!m_layer)
        return;
    m_layer->MakeCurrent();
    dcEngine* engine = dcGetEngine();
    // The menus take over from the game; its connections close and the game
    // goes with the layer's reset.
    engine->SetMLP(nullptr, false);
    // The engine has let go of the layer by now. The load screen and the host's own scene are
    // freed only after the shutdown, since the layer was given a pointer to that scene. The layer
    // itself stays, so Serve can be called again.
    m_layer->Players().clear();
    m_layer->Shutdown();
    m_screen.reset();
    m_ownScene.reset();
    m_ownId = 0;
    m_known.clear();
}

void Host::Close()
{
    // Each stage is undone only if Open reached it, so Close also serves after a failed Open and
    // when the destructor calls it again.
    if (m_layer) {
        EndSession();
        m_layer->Shutdown();
        m_layer.reset();
    }
    if (m_engineStarted) {
        dcEngine* engine = dcGetEngine();
        engine->SetMLP(nullptr, false);
        engine->SetClock(nullptr);
        engine->Shutdown();
        m_engineStarted = false;
    }
    dcFreePedTypes();
    dcPlayerCarTypes().clear();
    dcTrafficCarTypes().clear();
    if (m_data) {
        // The logger holds a pointer into m_data, so the console is removed before that is freed.
        if (m_data->verbose)
            dcGetLogger()->RemoveConsole(&m_data->print);
        // Done after the engine's shutdown, so the shutdown still runs with the host's settings
        // and cannot disturb the restored ones.
        m_data->PutBack();
    }
    m_data.reset();
}

// ---- the process ----

int64_t ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The line reads like "VmRSS:   5120 kB": the offset of 6 skips the label, and the conversion
    // skips blanks and stops at the unit, giving 5120.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6);
    return -1;
}

int32_t OpenDescriptors()
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int32_t count = 0;
    // The entries "." and ".." are skipped. With three descriptors open the listing shows four,
    // its own included, and the result is 3.
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(dir);
    // The listing's own descriptor.
    return count - 1;
}

int64_t HeapKilobytes()
{
    const struct mallinfo2 info = mallinfo2();
    // Adds blocks in use on the heap and blocks mapped on their own before dividing, so the
    // remainders count together: 1536 and 1536 bytes make 3, not 2.
    return static_cast<int64_t>((info.uordblks + info.hblkhd) / 1024);
}

} // namespace mploop
