// The game console commands on a game layer without a device: what each
// one changes, the refusals (step rate below 1, a fourth light, car-camera
// slots in the camera's own modes), every command run without a game, a
// camera, a local player, its car or a sky, and the files SAVECARCAM
// writes. The car here is a stand-in of the world's car interface; the
// vehicles' tests run the real car and car type.
#include "engine/core/dcScene.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "game/layer/dcCameraSlotFile.h"
#include "game/layer/dcEntityCamera.h"
#include "game/world/dcFixedStep.h"
#include "game/layer/dcGameCommands.h"
#include "game/layer/dcGameLayer.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcSky.h"
#include "game/world/dcWorldCar.h"
#include "game/layer/dcWorldCharacter.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/TempDir.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

// Serves as the game mode that the layer is given. The tests use it for its localPlayer pointer,
// which StartGame sets and which some cases leave unset or set by hand.
class TestGame : public dcGameMode {
    DC_DECLARE_ENTITY(TestGame);
};
DC_DEFINE_ENTITY(TestGame, dcEntity)

class TestCar : public dcEntity, public dcWorldCar {
    DC_DECLARE_ENTITY(TestCar);

public:
    dcEntity* GetEntity() override { return this; }
    dcVector3& GetPosition(dcVector3& out) const override { return out = position; }
    // Counts the calls as well as storing the point, so a test can tell that a TELEPORT on foot
    // left the car alone even if the positions would not show it.
    void MoveTo(const dcVector3& p) override { position = p; ++moves; }
    dcVector3 GetLinearVelocity() const override { return dcVector3Zero; }
    int32_t& Cash() override { return cash; }
    void FillBoost() override { boost = 1.0f; }
    dcString GetCarTypeName() const override { return S("Test"); }
    // Answers null outside 0 to kCarCameraSlots - 1, so a mode such as -1 or 10 cannot index past
    // the array.
    dcCameraSlot* GetCameraSlot(int32_t mode) override
    {
        return mode >= 0 && mode < kCarCameraSlots ? &slots[mode] : nullptr;
    }

    dcVector3 position = dcVector3Zero;
    int32_t moves = 0;
    int32_t cash = 0;
    float boost = 0.0f;
    dcCameraSlot slots[kCarCameraSlots];
};
DC_DEFINE_ENTITY(TestCar, dcEntity)

class TestFigure : public dcEntity, public dcWorldCharacter {
    DC_DECLARE_ENTITY(TestFigure);

public:
    // Stores the point without counting; the tests tell a moved figure by its position, which
    // starts at zero.
    void SetPosition(const dcVector3& p) override { position = p; }
    dcVector3 position = dcVector3Zero;
};
DC_DEFINE_ENTITY(TestFigure, dcEntity)

const char* const kAllCommands[] = {
    "FOGRANGE",  "FOGR",      "FOGG",      "FOGB",          "FOGINT",           "BOOST",
    "ENTITYDUMP", "FINDTEXTURE", "SETSTEPSIZE", "LENSFLARE",  "FLARESAVE",        "SETGRAVITY",
    "SETFREECAM", "CARCAMEDIT", "CARCAMSETLERP", "CARCAMSETVIEWCAR", "CARCAMSETATTACHED", "SAVECARCAM",
    "LIGHTEDIT", "SETLIGHT",  "AMBIENTR",  "AMBIENTG",      "AMBIENTB",         "DIFFUSER",
    "DIFFUSEG",  "DIFFUSEB",  "SPECULARR", "SPECULARG",     "SPECULARB",        "SETINT",
    "SAVELIGHT", "TELEPORT",  "CAMLOC",    "SHOWNODES",
};

// Runs each command against a layer made without a video device. SetUp leaves the layer with no
// game, camera or player, so a test can look at the refusals first; StartGame then adds everything
// the commands act on.
class GameCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        dcMountFileSystem(new dcDirectoryFileSystem);
        // The edit state and the step rate belong to the program, not to the layer. They are reset
        // here and again in TearDown, so that neither an earlier test's switches nor this one's
        // carry over.
        dcGetGameEdit() = dcGameEditState();
        dcStepsPerSecond() = 75.0f;
        layer = std::make_unique<dcGameLayer>(nullptr);
        dcRegisterGameCommands(*layer);
    }
    void TearDown() override
    {
        dcStepsPerSecond() = 75.0f;
        dcGetGameEdit() = dcGameEditState();
        // Members are destroyed in reverse order of declaration, so the player, figure, car,
        // camera and game would go before the layer, whose scene and game pointers refer to
        // several of them. Dropping the layer here ends it while they are still alive.
        layer.reset();
    }

    // The whole game: a game mode, a camera in mode 3, a local player in
    // its car (or on foot), the car, and a sky of the folder.
    void StartGame(bool inCar = true)
    {
        // The player names its car and figure by instance id rather than by pointer, so both are
        // added to the scene before their ids are read below.
        Scene()->Add(&game);
        layer->SetGame(&game);
        camera.mode = 3;
        camera.SetPosition({10.0f, 20.0f, 30.0f});
        camera.SetOrientation({0.0f, 0.6f, 0.0f, 0.8f});
        layer->SetCamera(&camera);
        Scene()->Add(&car);
        Scene()->Add(&figure);
        player.SetCarId(car.GetInstanceId());
        player.SetCharacterId(figure.GetInstanceId());
        player.inCar = inCar ? 1 : 0;
        game.localPlayer = &player;
        // The folder exists in the test directory only if a test made it before this call; the
        // light tests rely on the values a sky has without its files, such as an intensity and
        // ambient red of 1.
        World().SetSky(std::make_unique<dcSky>(S("Skies\\Test"), nullptr));
    }

    // ExecuteCommand answers true for a refused command too, so this asserts that the command is
    // known, not that it took effect. Refusals are seen in the log or in unchanged state. A failed
    // assertion here leaves this helper, not the calling test.
    void Run(const char* command, const char* argument = "")
    {
        ASSERT_TRUE(layer->ExecuteCommand(S(command), S(argument))) << command;
    }

    dcWorld& World() { return layer->GetWorld(); }
    dcScene* Scene() { return layer->GetScene(); }
    dcSky& Sky() { return *World().GetSky(); }
    dcSkyLight& Light(int32_t i) { return Sky().lighting.lights[i]; }

    fixtures::WorkDir dir;
    std::unique_ptr<dcGameLayer> layer;
    TestGame game;
    dcEntityCamera camera;
    TestCar car;
    TestFigure figure;
    dcPlayer player;
};

// Pins the count as well as the names: a command added to the list or dropped from it must change
// the 34 here too.
TEST_F(GameCommands, AllThirtyFourAreRegistered)
{
    EXPECT_EQ(std::size(kAllCommands), 34u);
    for (const char* name : kAllCommands)
        EXPECT_TRUE(layer->HasCommand(S(name))) << name;
    // Registering again (a second layer, or the same one) is harmless.
    dcRegisterGameCommands(*layer);
    // A separate holder of commands, to show that registration is not tied to the layer of the
    // fixture.
    MLP other;
    dcRegisterGameCommands(other);
    for (const char* name : kAllCommands)
        EXPECT_TRUE(other.HasCommand(S(name))) << name;
}

// Takes the missing pieces away in stages: nothing at all, then a game and camera without a
// player, then a player whose car and figure cannot be found, and last no layer. Each stage gets
// past the check before it, so the expected lines also fix the order of the checks: TELEPORT, for
// instance, asks for the camera before the player.
TEST_F(GameCommands, EachIsSkippedWithALineWhenWhatItActsOnIsMissing)
{
    struct Case {
        const char* command;
        const char* argument;
        // The line without a game at all, and with a game whose camera,
        // player, car and sky are missing ("" when the command runs anyway).
        const char* bare;
    };
    const Case cases[] = {
        {"FOGRANGE", "2", "FOGRANGE: no sky"},
        {"FOGR", "2", "FOGR: no sky"},
        {"FOGINT", "2", "FOGINT: no sky"},
        {"BOOST", "", "BOOST: no game"},
        {"LENSFLARE", "", "LENSFLARE: no sky"},
        {"FLARESAVE", "", "FLARESAVE: no sky"},
        {"CARCAMSETLERP", "2", "CARCAMSETLERP: no game camera"},
        {"CARCAMSETVIEWCAR", "0", "CARCAMSETVIEWCAR: no game camera"},
        {"CARCAMSETATTACHED", "1", "CARCAMSETATTACHED: no game camera"},
        {"SAVECARCAM", "", "SAVECARCAM: no game"},
        {"SETLIGHT", "2", "SETLIGHT: no sky"},
        {"AMBIENTR", "20", "AMBIENTR: no sky"},
        {"DIFFUSEG", "20", "DIFFUSEG: no sky"},
        {"SPECULARB", "20", "SPECULARB: no sky"},
        {"SETINT", "20", "SETINT: no sky"},
        {"SAVELIGHT", "", "SAVELIGHT: no sky"},
        {"TELEPORT", "", "TELEPORT: no game camera"},
        {"CAMLOC", "", "CAMLOC: no game camera"},
    };
    for (const Case& c : cases) {
        // A new capture for each command, so that the comparison sees the lines of this command
        // alone.
        fixtures::LogCapture log(0);
        Run(c.command, c.argument);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.bare}) << c.command;
    }
    // LENSFLARE was among the refused commands; without a sky it must not have turned its edit
    // switch on either.
    EXPECT_EQ(dcGetGameEdit().flareEdit, 0);

    // A game and a camera, but no local player.
    layer->SetGame(&game);
    layer->SetCamera(&camera);
    for (const char* command : {"BOOST", "SAVECARCAM", "TELEPORT", "CARCAMSETLERP"}) {
        fixtures::LogCapture log(0);
        Run(command, "1");
        EXPECT_EQ(log.Lines(), std::vector<std::string>{std::string(command) + ": no local player"});
    }
    // A player without a car (its id names nobody), on foot without a figure.
    game.localPlayer = &player;
    // No entity in the scene has this id, so the lookup of the car comes back empty although the
    // player has an id set.
    player.SetCarId(12345);
    player.inCar = 1;
    for (const char* command : {"BOOST", "SAVECARCAM", "TELEPORT", "CARCAMSETVIEWCAR"}) {
        fixtures::LogCapture log(0);
        Run(command, "1");
        EXPECT_EQ(log.Lines(), std::vector<std::string>{std::string(command) + ": the local player has no car"});
    }
    // On foot TELEPORT acts on the figure instead of the car, and the player has not been given
    // one here.
    player.inCar = 0;
    {
        fixtures::LogCapture log(0);
        Run("TELEPORT");
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"TELEPORT: the local player has no figure on foot"});
    }

    // Without a game layer every command says so (the commands are kept by
    // another top-level state here), except those that switch program-wide
    // state only.
    MLP other;
    // Registered before the layer goes, so that the commands can still be run from here
    // afterwards. TearDown resets the layer pointer again, which does nothing on an empty one.
    dcRegisterGameCommands(other);
    layer.reset();
    for (const char* name : kAllCommands) {
        // These three work without a layer and so would not log the line expected below.
        if (std::strcmp(name, "CARCAMEDIT") == 0 || std::strcmp(name, "LIGHTEDIT") == 0
            || std::strcmp(name, "SETSTEPSIZE") == 0)
            continue;
        fixtures::LogCapture log(0);
        ASSERT_TRUE(other.ExecuteCommand(S(name), S("1")));
        // Must stop the test, since back() on an empty list is undefined.
        ASSERT_FALSE(log.Lines().empty()) << name;
        EXPECT_EQ(log.Lines().back(), std::string(name) + ": no game layer") << name;
    }
}

// The rows share one step rate and run in order, so a refused row expects the value of the last
// accepted one: after 30, the arguments 0, -5 and abc all leave 30, and 1001 leaves the 1000 set
// just before. Both limits are themselves allowed, and a fraction is cut off, 75.9 giving 75.
TEST_F(GameCommands, StepRateBelowOneOrAboveAThousandIsRefused)
{
    const struct {
        const char* argument;
        float result;
        bool refused;
    } cases[] = {{"30", 30.0f, false},  {"0", 30.0f, true},      {"-5", 30.0f, true},
                 {"abc", 30.0f, true},  {"1", 1.0f, false},      {"1000", 1000.0f, false},
                 {"1001", 1000.0f, true}, {"75.9", 75.0f, false}};
    for (const auto& c : cases) {
        fixtures::LogCapture log(0);
        Run("SETSTEPSIZE", c.argument);
        EXPECT_FLOAT_EQ(dcStepsPerSecond(), c.result) << c.argument;
        // A refusal logs exactly one line and an accepted rate logs nothing.
        EXPECT_EQ(log.Lines().size(), c.refused ? 1u : 0u) << c.argument;
    }
    fixtures::LogCapture log(0);
    Run("SETSTEPSIZE", "0");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"SETSTEPSIZE: 0 steps per second refused; 1 to 1000 are allowed"});
}

// The argument counts lights from 1 while selectedLight counts from 0, so "2" selects index 1. The
// command then prints the selected light, four lines in all.
TEST_F(GameCommands, SetLightSelectsPrintsAndRefusesAFourth)
{
    StartGame();
    // The printed numbers are the fields times 255, rounded to the nearest whole number with
    // halves going to the even one: 0.5 gives 127.5 and prints 128, 0.3 gives 76.5 and prints 76.
    // Nothing is cut at 255, as 1.18 prints 301.
    Light(1).intensity = 0.5f;
    Light(1).ambient = {0.1f, 0.2f, 0.3f, 1.0f};
    Light(1).diffuse = {1.0f, 0.0f, 0.5f, 1.0f};
    Light(1).specular = {0.0f, 1.0f, 1.18f, 1.0f};
    {
        fixtures::LogCapture log(0);
        Run("SETLIGHT", "2");
        EXPECT_EQ(dcGetGameEdit().selectedLight, 1);
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Light 2 Intensity: 128", "Light 2 Ambient: 26, 51, 76",
                                                         "Light 2 Diffuse: 255, 0, 128",
                                                         "Light 2 Specular: 0, 255, 301"}));
    }
    for (const char* first : {"0", "-4", "1", ""}) {
        // Starts from another light each time, so that a command which left the selection alone
        // would fail. Zero, a negative number and an empty argument all fall back to the first
        // light.
        dcGetGameEdit().selectedLight = 2;
        fixtures::LogCapture log(0);
        Run("SETLIGHT", first);
        EXPECT_EQ(dcGetGameEdit().selectedLight, 0) << first;
        ASSERT_EQ(log.Lines().size(), 4u);
        EXPECT_EQ(log.Lines()[0], "Light 1 Intensity: 255");
    }
    // Selects index 2, the value that the refusals below have to leave in place.
    Run("SETLIGHT", "3");
    for (const char* beyond : {"4", "100"}) {
        fixtures::LogCapture log(0);
        Run("SETLIGHT", beyond);
        EXPECT_EQ(dcGetGameEdit().selectedLight, 2);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{std::string("SETLIGHT: there are 3 lights; ") + beyond +
                                                         " refused"});
    }
    // A selection out of range set elsewhere writes nothing past the lights.
    dcGetGameEdit().selectedLight = 3;
    const dcSkyLighting before = Sky().lighting;
    fixtures::LogCapture log(0);
    Run("AMBIENTR", "10");
    Run("SETINT", "10");
    // Compares the whole lighting block byte for byte, so a write to the fog or to a different
    // light would show as well.
    EXPECT_EQ(std::memcmp(&before, &Sky().lighting, sizeof(before)), 0);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"AMBIENTR: there is no light 4", "SETINT: there is no light 4"}));
}

// Three ways of reading the argument are told apart. Light colours and SETINT drop the fraction
// and divide by 255, so 12.5 becomes 12/255. Fog colours keep it, so 12.5 becomes 12.5/255.
// FOGRANGE and FOGINT store the number as given. Values outside 0 to 255, such as 300 and -6, are
// not clamped.
TEST_F(GameCommands, LightAndFogValues)
{
    StartGame();
    Run("SETLIGHT", "3");
    struct Case {
        const char* command;
        const char* argument;
        // Points into the current sky's lighting, so the table holds only as long as the test does
        // not replace the sky.
        float* field;
        float value;
    };
    dcSkyLight& l = Light(2);
    dcSkyLighting& fog = Sky().lighting;
    const Case cases[] = {
        {"AMBIENTR", "300", &l.ambient.r, 300.0f / 255.0f},
        {"AMBIENTG", "12.5", &l.ambient.g, 12.0f / 255.0f},
        {"AMBIENTB", "7", &l.ambient.b, 7.0f / 255.0f},
        {"DIFFUSER", "1", &l.diffuse.r, 1.0f / 255.0f},
        {"DIFFUSEG", "2", &l.diffuse.g, 2.0f / 255.0f},
        {"DIFFUSEB", "3", &l.diffuse.b, 3.0f / 255.0f},
        {"SPECULARR", "4", &l.specular.r, 4.0f / 255.0f},
        {"SPECULARG", "5", &l.specular.g, 5.0f / 255.0f},
        {"SPECULARB", "-6", &l.specular.b, -6.0f / 255.0f},
        {"SETINT", "128.7", &l.intensity, 128.0f / 255.0f},
        {"FOGRANGE", "0.25", &fog.fogRange, 0.25f},
        {"FOGR", "12.5", &fog.fogColour.r, 12.5f / 255.0f},
        {"FOGG", "255", &fog.fogColour.g, 1.0f},
        {"FOGB", "0", &fog.fogColour.b, 0.0f},
        {"FOGINT", "3", &fog.fogIntensity, 3.0f},
    };
    for (const Case& c : cases) {
        Run(c.command, c.argument);
        EXPECT_FLOAT_EQ(*c.field, c.value) << c.command;
    }
    // Only the selected light changed.
    EXPECT_EQ(std::memcmp(&Light(0), &Light(1), sizeof(dcSkyLight)), 0);
    // The comparison above would also pass if both lights had been changed alike; this ties the
    // first one to its starting value.
    EXPECT_FLOAT_EQ(Light(0).ambient.r, 1.0f);
    // The alpha channels are no command's.
    EXPECT_FLOAT_EQ(l.ambient.a, 1.0f);
    EXPECT_FLOAT_EQ(fog.fogColour.a, 1.0f);
}

// Covers the commands that flip or set a single value, and FINDTEXTURE, which both adds to a list
// and removes from it.
TEST_F(GameCommands, SwitchesGravityAndTheHighlightList)
{
    StartGame();
    Run("CARCAMEDIT");
    Run("LIGHTEDIT");
    Run("LENSFLARE");
    EXPECT_EQ(dcGetGameEdit().carCameraEdit, 1);
    EXPECT_EQ(dcGetGameEdit().lightEdit, 1);
    EXPECT_EQ(dcGetGameEdit().flareEdit, 1);
    // LENSFLARE acts on two places: the program's edit switch and the flare of the sky itself.
    EXPECT_EQ(Sky().flareOn, 1);

    Run("SETFREECAM");
    EXPECT_EQ(layer->FreeCamera(), 1);
    // The argument is ignored: SETFREECAM flips the flag, so "1" turns it off here.
    Run("SETFREECAM", "1");
    EXPECT_EQ(layer->FreeCamera(), 0);

    const struct {
        const char* argument;
        uint8_t result;
    } nodes[] = {{"", 1}, {"", 0}, {"10", 1}, {"1", 1}, {"0", 0}, {"x", 1}, {" 0", 0}};
    // The rows act on one switch in turn. An empty argument flips it, giving 1 and then 0, while
    // "1" on a switch that is already on keeps it on. The last row shows that a leading space does
    // not hide the zero.
    for (const auto& n : nodes) {
        Run("SHOWNODES", n.argument);
        EXPECT_EQ(World().showNodes, n.result) << "'" << n.argument << "'";
    }

    // The argument is a strength, positive for downward, and ends up negated on the y axis.
    Run("SETGRAVITY", "100");
    EXPECT_FLOAT_EQ(World().GetPhysicsWorld().GetGravity().y, -100.0f);
    Run("SETGRAVITY", "275");
    const dcVector3 g = World().GetPhysicsWorld().GetGravity();
    EXPECT_FLOAT_EQ(g.x, 0.0f);
    EXPECT_FLOAT_EQ(g.y, -275.0f);
    EXPECT_FLOAT_EQ(g.z, 0.0f);

    // A reference to the live list, so it shows what each later command does without being fetched
    // again.
    std::vector<dcString>& list = World().GetRender().HighlightTextures();
    Run("FINDTEXTURE", "road");
    Run("FINDTEXTURE", "Facade.dct");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].c_str(), "ROAD");
    EXPECT_STREQ(list[1].c_str(), "FACADE.DCT");
    // Names are kept in capitals, so this matches the entry made from "road" above, and naming a
    // listed texture a second time takes it off the list.
    Run("FINDTEXTURE", "ROAD");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].c_str(), "FACADE.DCT");
}

// Moves the player's body to the camera, first in the car and then on foot, and checks each time
// that the other one stayed where it was.
TEST_F(GameCommands, CameraPlayerAndCar)
{
    StartGame(true);
    {
        fixtures::LogCapture log(0);
        Run("CAMLOC");
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Pos = 10.00, 20.00, 30.00", "Rot = 0.00, 0.60, 0.00, 0.80"}));
    }
    Run("TELEPORT");
    EXPECT_EQ(car.moves, 1);
    EXPECT_FLOAT_EQ(car.position.y, 20.0f);
    EXPECT_FLOAT_EQ(figure.position.y, 0.0f);
    player.inCar = 0;
    camera.SetPosition({-1.0f, -2.0f, -3.0f});
    Run("TELEPORT");
    EXPECT_EQ(car.moves, 1);
    EXPECT_FLOAT_EQ(figure.position.z, -3.0f);

    // The player is still on foot here: BOOST reaches the player's car whether or not the player
    // sits in it.
    Run("BOOST");
    EXPECT_FLOAT_EQ(car.boost, 1.0f);

    fixtures::LogCapture log(0);
    Run("ENTITYDUMP");
    EXPECT_FALSE(log.Lines().empty());
}

// Each accepted mode writes the car's slot of the same number. The two switches are stored as 0 or
// 1 whatever the number given: "5" is kept as 1, and so is "7".
TEST_F(GameCommands, CarCameraSlotsOnlyInTheCarModes)
{
    StartGame();
    for (int32_t mode : {0, 3, 9}) {
        camera.mode = mode;
        Run("CARCAMSETLERP", "0.35");
        Run("CARCAMSETVIEWCAR", "0");
        Run("CARCAMSETATTACHED", "5");
        EXPECT_FLOAT_EQ(car.slots[mode].lerp, 0.35f) << mode;
        EXPECT_EQ(car.slots[mode].viewCar, 0) << mode;
        EXPECT_EQ(car.slots[mode].attached, 1) << mode;
        Run("CARCAMSETVIEWCAR", "7");
        EXPECT_EQ(car.slots[mode].viewCar, 1) << mode;
    }
    // The camera's own modes, the script's and the free camera have no slot
    // in the car type: refused, and nothing is written anywhere.
    std::vector<dcCameraSlot> before(car.slots, car.slots + kCarCameraSlots);
    // The camera holds a slot of its own, which a refused command might write instead of the
    // car's, so it is compared too.
    const dcCameraSlot ownSlot = camera.slot;
    // Takes in the first mode past the ten slots as well as a negative one.
    for (int32_t mode : {10, 11, 13, 15, -1}) {
        camera.mode = mode;
        for (const char* command : {"CARCAMSETLERP", "CARCAMSETVIEWCAR", "CARCAMSETATTACHED"}) {
            fixtures::LogCapture log(0);
            Run(command, "0.5");
            EXPECT_EQ(log.Lines(), std::vector<std::string>{std::string(command) + ": camera mode " +
                                                             std::to_string(mode) + " has no car-camera slot"});
        }
    }
    EXPECT_EQ(before, std::vector<dcCameraSlot>(car.slots, car.slots + kCarCameraSlots));
    EXPECT_TRUE(ownSlot == camera.slot);
}

// Runs the save twice, without and then with the car's folder, and checks the files both as raw
// bytes and through the reader.
TEST_F(GameCommands, SaveCarCamWritesTenSlotFilesThatReadBackEqual)
{
    StartGame();
    for (int32_t k = 0; k < kCarCameraSlots; ++k) {
        // The offset, distance and turn rate differ from slot to slot, so files written under the
        // wrong number would show. The two switches are opposites in every slot, 0 and 1 in slot 0
        // and 1 and 0 in slot 1, so swapping them would show as well.
        dcCameraSlot& s = car.slots[k];
        s.offset = {1.0f * k, 2.5f, -3.0f};
        s.orientation = {0.1f, 0.2f * k, 0.3f, 0.9f};
        s.distance = 40.0f + k;
        s.lerp = 0.05f * k;
        s.viewCar = k % 2;
        s.attached = (k + 1) % 2;
    }
    {
        // The folder is not there: each slot says it cannot be written.
        fixtures::LogCapture log(0);
        Run("SAVECARCAM");
        // Ten lines mean that a failed slot does not stop the ones after it, and that the command
        // does not create the folder.
        ASSERT_EQ(log.Lines().size(), 10u);
        EXPECT_EQ(log.Lines()[9], "Cannot write Vehicles\\Test\\9.CAM");
    }
    ASSERT_TRUE(std::filesystem::create_directories(dir.Path() + "/Vehicles/Test"));
    fixtures::LogCapture log(0);
    Run("SAVECARCAM");
    EXPECT_TRUE(log.Lines().empty());
    for (int32_t k = 0; k < kCarCameraSlots; ++k) {
        SCOPED_TRACE(k);
        const std::string bytes = fixtures::ReadWholeFile(dir.Path() + "/Vehicles/Test/" + std::to_string(k) + ".CAM");
        ASSERT_EQ(bytes.size(), 45u);
        // The length is given because the literal contains zero bytes; without it the string would
        // end after "DC2".
        EXPECT_EQ(bytes.substr(0, 7), std::string("DC2\0\0\0\0", 7));
        dcCameraSlot read;
        // A marker the reader has to leave alone, checked after the read.
        read.reserved = 77;
        ASSERT_EQ(dcReadCameraSlot(dcFormat("Vehicles\\Test\\%d.CAM", k), read), dcCameraSlotRead::Whole);
        // The leading int32 is the slot's own; the file does not carry it.
        EXPECT_EQ(read.reserved, 77);
        // Takes over the one value the file lacks, so the comparison rests on what was read. It
        // allows no tolerance: the floats must come back exactly.
        read.reserved = car.slots[k].reserved;
        EXPECT_TRUE(read == car.slots[k]);
    }
}

// Changes a light, the fog and the flare, saves them with the two commands, and has a second sky
// load the same folder. The folder is made first, since the saves need somewhere to write.
TEST_F(GameCommands, SaveLightAndFlareSaveLoadBackInTheNextSky)
{
    ASSERT_TRUE(std::filesystem::create_directories(dir.Path() + "/Skies/Test"));
    StartGame();
    Run("SETLIGHT", "2");
    Run("DIFFUSEB", "40");
    Run("FOGRANGE", "0.3");
    Run("LENSFLARE");
    // Set directly on the sky, after LENSFLARE, so that FLARESAVE has a known direction to write.
    Sky().flareDirection = {0.0f, 0.8f, -0.6f};
    Run("SAVELIGHT");
    Run("FLARESAVE");
    const dcSky& old = Sky();
    // Built from the folder name alone, so whatever it shares with the old sky beyond its starting
    // values came through the files.
    dcSky again(S("Skies\\Test"), nullptr);
    EXPECT_EQ(again.flareOn, 1);
    EXPECT_EQ(std::memcmp(&again.flareDirection, &old.flareDirection, sizeof(dcVector3)), 0);
    EXPECT_EQ(std::memcmp(&again.lighting, &old.lighting, sizeof(dcSkyLighting)), 0);
    // Checks against the number typed: the comparison of the two skies would also pass if DIFFUSEB
    // had changed nothing.
    EXPECT_FLOAT_EQ(again.lighting.lights[1].diffuse.b, 40.0f / 255.0f);
}

} // namespace
