// The vehicles as far as the game layer and its commands use them: car
// types with their ten camera slots read from .CAM files (missing, cut
// short, written by SAVECARCAM and read back), the player car-type list and
// its lookup by name, the box-bodied simulating car in the game scene, and
// the figure on foot.
#include "engine/core/dcScene.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsGeom.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarNet.h"
#include "game/vehicles/dcCarType.h"
#include "game/vehicles/dcCharacter.h"
#include "game/script/dcEntityQuery.h"
#include "game/layer/dcEntityCamera.h"
#include "game/layer/dcGameCommands.h"
#include "game/layer/dcGameLayer.h"
#include "game/layer/dcPlayer.h"
#include "tests/DemoDataCache.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/McsWriter.h"
#include "tools/fixtures/TxcWriter.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Goes through c_str(), so the text ends at the first zero byte; the tests pass plain names and
// command words only.
dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

// Gives each slot its own values, so a slot read from the wrong file shows up. For k = 7 the
// offset is (7, 5, -27), the orientation (0, 0.7, 0, 1), the distance 57, the lerp 0.7, and both
// flag bytes are 1. The orientation is not normalised; the tests compare it as written.
fixtures::CamSlot Slot(int32_t k)
{
    fixtures::CamSlot s;
    const float offset[3] = {1.0f * k, 5.0f, -20.0f - k};
    const float q[4] = {0.0f, 0.1f * k, 0.0f, 1.0f};
    std::memcpy(s.offset, offset, sizeof(offset));
    std::memcpy(s.orientation, q, sizeof(q));
    s.distance = 50.0f + k;
    s.lerp = 0.1f * k;
    // Runs through 0, 1 and 2, so slots 2, 5 and 8 carry a byte that is neither 0 nor 1 and must
    // still read back as 1.
    s.viewCar = static_cast<uint8_t>(k % 3);
    s.attached = static_cast<uint8_t>(k % 2);
    return s;
}

// The two car-type lists outlive a single test, so they are emptied on both sides of each one:
// before, against leftovers of other suites, and after, so that no type made here is seen later.
class Vehicles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The work directory is a member and so exists before this runs. The names the tests load,
        // such as "Vehicles\Cab\0.CAM", are relative ones, and they find the files written through
        // dir.
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
    }
    void TearDown() override
    {
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
    }

    fixtures::WorkDir dir;
};

// Starts from ten whole files, then damages slots 1 to 5 in five different ways and leaves 0 and 6
// to 9 intact. One load then shows that a bad slot does not disturb its neighbours.
TEST_F(Vehicles, CameraSlotsFromWholeMissingAndCutFiles)
{
    for (int32_t k = 0; k < kCarCameraSlots; ++k)
        ASSERT_TRUE(dir.Write("Vehicles\\Cab\\" + std::to_string(k) + ".CAM", fixtures::MakeCam(Slot(k))));
    const std::string whole = fixtures::MakeCam(Slot(7));
    // The cuts below rest on this layout: the distance starts at byte 35, the lerp at 39, the
    // view-car byte is 43 and the attached byte 44, which makes 45 in all.
    ASSERT_EQ(whole.size(), 45u);
    // Slot 1 cut in its distance, slot 2 after its view-car byte, slot 3
    // missing, slot 4 not a camera file, slot 5 of 9 bytes.
    ASSERT_TRUE(dir.Write("Vehicles\\Cab\\1.CAM", fixtures::MakeCam(Slot(1)).substr(0, 37)));
    // 44 bytes keep the view-car byte at index 43 and drop just the attached byte, the smallest
    // possible cut.
    ASSERT_TRUE(dir.Write("Vehicles\\Cab\\2.CAM", fixtures::MakeCam(Slot(2)).substr(0, 44)));
    std::filesystem::remove(dir.Path() + "/Vehicles/Cab/3.CAM");
    // Replaces the first three bytes and keeps the length at 45, so the file can be refused for
    // its start alone and not for its size.
    ASSERT_TRUE(dir.Write("Vehicles\\Cab\\4.CAM", "TX " + whole.substr(3)));
    // Nine bytes end before the first field is complete, and such a file is reported as missing,
    // not as cut short.
    ASSERT_TRUE(dir.Write("Vehicles\\Cab\\5.CAM", whole.substr(0, 9)));

    // The capture has to be in place before the type is made, because Make is what reads the slots
    // and logs. The comparison is exact, so an extra line for an intact slot or another order
    // fails too.
    fixtures::LogCapture log(0);
    std::unique_ptr<dcCarType> type = dcCarType::Make(S("Cab"));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "Vehicles\\Cab\\1.CAM is cut short; the slot keeps its defaults from byte 35",
                               "Vehicles\\Cab\\2.CAM is cut short; the slot keeps its defaults from byte 44",
                               "Vehicles\\Cab\\3.CAM is missing!",
                               "Vehicles\\Cab\\4.CAM is missing!",
                               "Vehicles\\Cab\\5.CAM is missing!",
                           }));
    for (int32_t k : {0, 6, 7, 8, 9}) {
        SCOPED_TRACE(k);
        const dcCameraSlot& s = type->cameras[k];
        const fixtures::CamSlot want = Slot(k);
        EXPECT_FLOAT_EQ(s.offset.z, want.offset[2]);
        EXPECT_FLOAT_EQ(s.orientation.y, want.orientation[1]);
        EXPECT_FLOAT_EQ(s.distance, want.distance);
        EXPECT_FLOAT_EQ(s.lerp, want.lerp);
        // A byte reads true when it is not zero.
        EXPECT_EQ(s.viewCar, want.viewCar != 0 ? 1 : 0);
        EXPECT_EQ(s.attached, want.attached);
    }
    // Cut: what is there is read, the rest keeps the missing file's values.
    EXPECT_FLOAT_EQ(type->cameras[1].orientation.y, 0.1f);
    // The file had 51 here, but only two of the four bytes are left. A field that is cut in the
    // middle is dropped whole and keeps the default of 100.
    EXPECT_FLOAT_EQ(type->cameras[1].distance, 100.0f);
    EXPECT_FLOAT_EQ(type->cameras[1].lerp, 1.0f);
    EXPECT_EQ(type->cameras[1].viewCar, 1);
    EXPECT_FLOAT_EQ(type->cameras[2].lerp, 0.2f);
    // Slot 2 was written with the byte 2, which reads as 1. Its lerp of 0.2 above differs from the
    // default of 1, which proves that the fields before the cut came from the file.
    EXPECT_EQ(type->cameras[2].viewCar, 1);
    EXPECT_EQ(type->cameras[2].attached, 0);
    // The three kinds of unusable file end in the same defaults. Slot 5 was written with an
    // attached byte of 1, so the 0 expected here shows that nothing of it was taken.
    for (int32_t k : {3, 4, 5}) {
        const dcCameraSlot& s = type->cameras[k];
        EXPECT_FLOAT_EQ(s.offset.x, 0.0f);
        EXPECT_FLOAT_EQ(s.orientation.w, 1.0f);
        EXPECT_FLOAT_EQ(s.distance, 100.0f);
        EXPECT_FLOAT_EQ(s.lerp, 1.0f);
        EXPECT_EQ(s.viewCar, 1);
        EXPECT_EQ(s.attached, 0);
    }
}

TEST_F(Vehicles, TheListAndTheLookupByName)
{
    EXPECT_EQ(dcCarTypeIndexByName(S("Cab"), false), -1);
    // Passing true asks for some type when the name is not found, but an empty list has none to
    // offer, so the answer is still -1.
    EXPECT_EQ(dcCarTypeIndexByName(S("Cab"), true), -1);
    // Upper-case file names: a type's id is the hash of its name as listed,
    // the lookup hashes the upper-cased name.
    for (const char* name : {"CAB", "VAN", "BUS", "Taxi"})
        ASSERT_TRUE(dir.Write(std::string("Vehicles\\") + name + ".TXC", fixtures::MakeTxc({})));
    // A file in the same folder with another extension must not become a type; the count of four
    // below depends on it.
    ASSERT_TRUE(dir.Write("Vehicles\\Notes.TXT", "not a car"));
    fixtures::LogCapture log(0);
    dcLoadCarTypes();
    // Held by reference, so the checks after the second load see the list as that load left it.
    std::vector<std::unique_ptr<dcCarType>>& types = dcPlayerCarTypes();
    ASSERT_EQ(types.size(), 4u);
    // The types stand in name order, BUS, CAB, Taxi, VAN, whatever order the files were written
    // in. The indices 1, 2 and 3 used further down rely on this.
    EXPECT_STREQ(types[0]->fileName.c_str(), "BUS");
    EXPECT_STREQ(types[2]->fileName.c_str(), "Taxi");
    EXPECT_STREQ(types[3]->fileName.c_str(), "VAN");
    // No .CAM files: forty lines, ten per type.
    int32_t missing = 0;
    for (const std::string& line : log.Lines())
        missing += line.find(".CAM is missing!") != std::string::npos ? 1 : 0;
    EXPECT_EQ(missing, 40);
    const dcCarType* first = types[0].get();
    // Loading again must neither add duplicates nor replace the objects. Cars are built on plain
    // pointers to their type, so a replaced type would leave them pointing at a deleted one.
    dcLoadCarTypes();
    ASSERT_EQ(types.size(), 4u);
    EXPECT_EQ(types[0].get(), first);

    EXPECT_EQ(dcCarTypeIndexByName(S("Cab"), false), 1);
    EXPECT_EQ(dcCarTypeIndexByName(S("cab"), false), 1);
    // With a match the flag makes no difference: VAN is index 3, not a random pick.
    EXPECT_EQ(dcCarTypeIndexByName(S("VAN"), true), 3);
    // A mixed-case file name hashes otherwise than its upper-cased lookup.
    EXPECT_EQ(dcCarTypeIndexByName(S("Taxi"), false), -1);
    // The type can still be found by its own id, so only the upper-casing in the lookup by name
    // hides it.
    EXPECT_EQ(dcFindCarTypeIndex(types[2]->id, false), 2);
    std::set<int32_t> seen;
    // The unmatched name with the flag set gives a random index. With even draws over four types,
    // the chance that 200 of them miss one is about 4 * 0.75^200, far too small to make the test
    // flicker.
    for (int32_t i = 0; i < 200; ++i) {
        const int32_t index = dcCarTypeIndexByName(S("Taxi"), true);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 4);
        seen.insert(index);
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_NE(types[0]->id, types[1]->id);
}

// Adds a game layer without a parent and one car type that belongs to the fixture, not to the
// global lists. No camera files are written for it, so its ten slots hold the defaults.
class Cars : public Vehicles {
protected:
    void SetUp() override
    {
        Vehicles::SetUp();
        layer = std::make_unique<dcGameLayer>(nullptr);
        layer->GetWorld().GetPhysicsWorld().CreateQuadTreeSpace({0, 0, 0}, {1000, 1000, 1000}, 4);
        type = dcCarType::Make(S("Cab"));
    }
    void TearDown() override
    {
        // The layer goes first, and with it the scene and its cars, while the type they point to
        // is still alive; type is released later with the fixture's members.
        layer.reset();
        Vehicles::TearDown();
    }

    std::unique_ptr<dcGameLayer> layer;
    std::unique_ptr<dcCarType> type;
};

TEST_F(Cars, ABoxBodyInTheGameScene)
{
    // On the heap because the scene takes the car over once it has spawned; Destroy at the end of
    // the test gives it up.
    auto* car = new dcCar_S(type.get());
    EXPECT_STREQ(car->GetClassName().c_str(), "dcCar_S");
    // The simulating car answers with the id of its base class, although its class name is its
    // own.
    EXPECT_EQ(car->GetClassId(), dcHashName("dcCar"));
    EXPECT_EQ(car->GetScene(), nullptr);
    // The model is built when the car enters the scene.
    EXPECT_EQ(car->GetChassis(), nullptr);

    // The rotation is a unit quaternion, 0.36 + 0.64 = 1, a turn of about 74 degrees around y. Its
    // 0.6 and 0.8 are looked for again after the move.
    ASSERT_TRUE(car->SpawnAt({10, 50, -20}, {0, 0.6f, 0, 0.8f}, {0, 0, 5}, 77));
    ASSERT_NE(car->GetChassis(), nullptr);
    ASSERT_NE(car->GetChassisGeometry(), nullptr);
    EXPECT_EQ(car->GetChassisGeometry()->GetCategoryBits(), 0x204u);
    EXPECT_EQ(car->GetChassisGeometry()->GetOwner(), car);
    EXPECT_EQ(car->GetScene(), layer->GetScene());
    EXPECT_EQ(car->GetInstanceId(), 77);
    dcVector3 at;
    // GetPosition fills the caller's vector and returns a reference to that same vector, so each
    // later call overwrites at.
    EXPECT_EQ(&car->GetPosition(at), &at);
    EXPECT_FLOAT_EQ(at.y, 50.0f);
    EXPECT_FLOAT_EQ(car->GetLinearVelocity().z, 5.0f);

    // It falls under the world's gravity.
    dcPhysicsWorld& physics = layer->GetWorld().GetPhysicsWorld();
    physics.BeginStep();
    physics.Collide();
    physics.Step(1.0f / 75.0f);
    EXPECT_LT(car->GetPosition(at).y, 50.0f);
    EXPECT_LT(car->GetLinearVelocity().y, 0.0f);

    // A move is a teleport: it clears the linear and angular velocity, including the fall just
    // gained, but leaves the rotation as it was.
    car->MoveTo({1, 2, 3});
    EXPECT_FLOAT_EQ(car->GetPosition(at).x, 1.0f);
    EXPECT_FLOAT_EQ(car->GetLinearVelocity().y, 0.0f);
    EXPECT_FLOAT_EQ(car->GetChassis()->GetAngularVel().y, 0.0f);

    // The answers the scripts ask for.
    dcOrientationReply pose;
    EXPECT_TRUE(dcSendOrientationQuery(layer->GetScene(), 77, &pose));
    EXPECT_FLOAT_EQ(pose.position.z, 3.0f);
    EXPECT_NEAR(pose.orientation.y, 0.6f, 1e-5f);
    dcTargetInfo target;
    EXPECT_TRUE(dcSendTargetQuery(layer->GetScene(), 77, &target));
    EXPECT_EQ(target.geometry, car->GetChassisGeometry());
    EXPECT_FLOAT_EQ(target.position.y, 2.0f);
    EXPECT_NEAR(target.orientation.w, 0.8f, 1e-5f);
    dcPhysicsGeom* geometry = nullptr;
    EXPECT_TRUE(dcSendGeometryQuery(layer->GetScene(), 77, &geometry));
    EXPECT_EQ(geometry, car->GetChassisGeometry());
    // A reply too small for the record is left alone.
    float small[2] = {9.0f, 9.0f};
    // Eight bytes cannot hold a position and an orientation. The handler has to compare the size
    // before writing, or it would run past the array.
    car->HandleMessage(dcMsgOrientation, small, sizeof(small), 0);
    EXPECT_FLOAT_EQ(small[0], 9.0f);

    car->Cash() = 120;
    EXPECT_EQ(car->Cash(), 120);
    car->GetBoost()->amount = 0.1f;
    car->FillBoost();
    EXPECT_FLOAT_EQ(car->GetBoost()->amount, 1.0f);
    EXPECT_STREQ(car->GetCarTypeName().c_str(), "Cab");
    // The car hands out the type's own slot and not a copy, so an edit to the type is seen by the
    // cars built on it. Indices outside 0 to 9 give null.
    EXPECT_EQ(car->GetCameraSlot(9), &type->cameras[9]);
    EXPECT_EQ(car->GetCameraSlot(10), nullptr);
    EXPECT_EQ(car->GetCameraSlot(-1), nullptr);

    // A second car may not take the same id.
    auto* other = new dcCar_S(type.get());
    EXPECT_FALSE(other->SpawnAt({0, 0, 0}, dcQuaternionIdentity, dcVector3Zero, 77));
    // A failed spawn leaves the car with the caller, so it is deleted directly, while the spawned
    // one goes through Destroy.
    delete other;
    car->Destroy();
}

// With no layer there is no scene to enter and so no body. The calls must then do nothing harmful:
// the position reads as zero, overwriting the fives, and MoveTo has no effect. The single log line
// comes from SpawnAt.
TEST_F(Cars, WithoutAGameLayerACarHasNoBody)
{
    layer.reset();
    fixtures::LogCapture log(0);
    dcCar_S car(type.get());
    EXPECT_EQ(car.GetChassis(), nullptr);
    EXPECT_FALSE(car.SpawnAt({0, 0, 0}, dcQuaternionIdentity, dcVector3Zero, 0));
    dcVector3 at = {5, 5, 5};
    EXPECT_FLOAT_EQ(car.GetPosition(at).x, 0.0f);
    car.MoveTo({1, 1, 1});
    EXPECT_FLOAT_EQ(car.GetPosition(at).x, 0.0f);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"dcCar: no game scene to spawn in"}));
}

// A cab binds its type itself after the simulating car is built: the base
// leaves the type unbound, yet its record entries are in place.
class TestCab : public dcCar_S {
public:
    // The tag picks the base constructor that takes no type. The bound type is recorded before
    // Setup, so the test can tell what the base left from what Setup did.
    explicit TestCab(dcCarType* type) : dcCar_S(ConstructForCab{})
    {
        typeBeforeSetup = GetCarType();
        Setup(type);
    }
    dcCarType* typeBeforeSetup = nullptr;
};

TEST_F(Cars, ACabBuiltForTheCabBindsItsOwnType)
{
    TestCab cab(type.get());
    EXPECT_EQ(cab.typeBeforeSetup, nullptr);
    EXPECT_EQ(cab.GetCarType(), type.get());
    EXPECT_STREQ(cab.GetCarTypeName().c_str(), "Cab");
    EXPECT_FALSE(cab.inputReceived);
    EXPECT_FLOAT_EQ(cab.sendTimer, 0.0f);
    for (uint8_t b : cab.lastInput)
        EXPECT_EQ(b, 0);

    // The input record reaches the simulating car's slot and is kept
    // without its one-frame events.
    dcCarInputRecord input;
    input.steer = 0.5f;
    input.handbrake = 1.0f;
    input.hornHeld = 1;
    input.hornPressed = 1;
    // Called directly on a cab that was not spawned, so the handler has to work without a scene or
    // a body.
    cab.HandleMessage(dcMsgCarInput, &input, sizeof(input), 0);
    EXPECT_TRUE(cab.inputReceived);
    dcCarInputRecord kept;
    // lastInput is an array of bytes; copying it into a record reads the fields without depending
    // on the array's alignment.
    std::memcpy(&kept, cab.lastInput, sizeof(kept));
    EXPECT_FLOAT_EQ(kept.steer, 0.5f);
    EXPECT_FLOAT_EQ(kept.handbrake, 1.0f);
    EXPECT_EQ(kept.hornHeld, 1);
    EXPECT_EQ(kept.hornPressed, 0);
    EXPECT_FLOAT_EQ(cab.handbrake, 1.0f);
}

// A client's car makes a special only for the six special class ids; any
// other id, like 0, leaves it without one.
TEST_F(Cars, AClientCarMakesOnlyTheSixSpecials)
{
    struct Given {
        int32_t classId = 0;
        int32_t entityId = 0;
        int32_t calls = 0;
    };
    // Static so that the lambda below can write to it without a capture; a capturing lambda would
    // not convert to a plain function pointer.
    static Given given;
    // Both service tables are shared by the whole program, so they are copied here and put back at
    // the end. The loop uses EXPECT and no ASSERT, so a failed check does not skip the restoring.
    const dcCarGiveServices savedGive = dcGetCarGiveServices();
    const dcCarServices savedCar = dcGetCarServices();
    dcGetCarServices().attachSpecial = nullptr;
    dcGetCarGiveServices().giveSpecial = [](dcCar&, int32_t classId, int32_t entityId) {
        given = {classId, entityId, given.calls + 1};
    };
    dcCar_C car(type.get());
    struct Case {
        const char* name;
        int32_t classId;
        bool made;
    };
    const Case cases[] = {
        {"dcVurnRock", dcHashName("dcVurnRock"), true},       {"dcVurnRocket", dcHashName("dcVurnRocket"), true},
        {"dcVurnGravity", dcHashName("dcVurnGravity"), true}, {"dcVurnJump", dcHashName("dcVurnJump"), true},
        {"dcVurnBrake", dcHashName("dcVurnBrake"), true},     {"dcVurnFat", dcHashName("dcVurnFat"), true},
        {"none", 0, false},                                   {"a car's class", dcHashName("dcCar"), false},
    };
    alignas(16) static char held[16];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        given = {};
        car.special = reinterpret_cast<dcCarSpecial*>(held);
        dcCarSetRecord record{c.classId, 42};
        car.HandleMessage(dcMsgCarSetSpecial, &record, sizeof(record), 0);
        EXPECT_EQ(given.calls, c.made ? 1 : 0);
        if (c.made) {
            EXPECT_EQ(given.classId, c.classId);
            EXPECT_EQ(given.entityId, 42);
        } else {
            EXPECT_EQ(car.special, nullptr);
        }
    }
    // Cleared before the car goes out of scope, so that its destructor does not meet the address
    // of a plain buffer.
    car.special = nullptr;
    dcGetCarGiveServices() = savedGive;
    dcGetCarServices() = savedCar;
}

// The player's car and figure reached through the game layer's commands,
// as a game has them.
class CarCommands : public Cars {
protected:
    class Game : public dcGameMode {
        DC_DECLARE_ENTITY(Game);
    };

    void SetUp() override
    {
        Cars::SetUp();
        dcRegisterGameCommands(*layer);
        layer->GetScene()->Add(&game);
        layer->SetGame(&game);
        layer->SetCamera(&camera);
        car = new dcCar_S(type.get());
        ASSERT_TRUE(car->SpawnAt({0, 10, 0}, dcQuaternionIdentity, dcVector3Zero, 0));
        figure = new dcCharacter;
        layer->GetScene()->Add(figure);
        // The player keeps ids, not pointers. The car was spawned with id 0, so the id it really
        // has is read back from it.
        player.SetCarId(car->GetInstanceId());
        player.SetCharacterId(figure->GetInstanceId());
        player.inCar = 1;
        game.localPlayer = &player;
    }
    void TearDown() override
    {
        // Deleted when the scene goes, while the physics world still stands.
        if (car)
            car->Destroy();
        if (figure)
            figure->Destroy();
        Cars::TearDown();
    }

    // A failed ASSERT here leaves only Run; the calling test goes on to its next line.
    void Run(const char* command) { ASSERT_TRUE(layer->ExecuteCommand(S(command), S(""))); }

    Game game;
    dcEntityCamera camera;
    dcPlayer player;
    dcCar_S* car = nullptr;
    dcCharacter* figure = nullptr;
};
DC_DEFINE_ENTITY(CarCommands::Game, dcEntity)

TEST_F(CarCommands, TeleportAndBoost)
{
    EXPECT_EQ(player.GetCar(), car);
    camera.SetPosition({100, 200, 300});
    Run("TELEPORT");
    dcVector3 at;
    EXPECT_FLOAT_EQ(car->GetPosition(at).z, 300.0f);
    // inCar decides whom TELEPORT moves to the camera: the car while it is set, the figure once it
    // is 0. The car must then stay at x = 100 from the first command.
    player.inCar = 0;
    camera.SetPosition({-7, 0, 0});
    Run("TELEPORT");
    EXPECT_FLOAT_EQ(figure->GetPosition().x, -7.0f);
    EXPECT_FLOAT_EQ(car->GetPosition(at).x, 100.0f);
    EXPECT_EQ(figure->GetClassId(), dcHashName("dcCharacter"));

    car->GetBoost()->amount = 0.0f;
    Run("BOOST");
    EXPECT_FLOAT_EQ(car->GetBoost()->amount, 1.0f);
}

TEST_F(CarCommands, SaveCarCamFilesLoadBackIntoTheCarType)
{
    // Makes the folder before SAVECARCAM runs; in this test no other file has been written there.
    ASSERT_TRUE(std::filesystem::create_directories(dir.Path() + "/Vehicles/Cab"));
    for (int32_t k = 0; k < kCarCameraSlots; ++k) {
        // Changes the type in place, which the player's car shares, so the command saves these
        // values. Slot 4, for example, gets an x offset of 2 and a distance of 72.
        dcCameraSlot& s = type->cameras[k];
        s.offset = {0.5f * k, 12.0f, -30.0f};
        s.orientation = {0.05f * k, 0.0f, 0.0f, 0.99f};
        s.distance = 60.0f + 3.0f * k;
        s.lerp = 0.25f;
        s.viewCar = k < 5 ? 1 : 0;
        s.attached = k == 3 ? 1 : 0;
    }
    // The camera's mode selects the slot that CARCAMSETLERP changes: slot 4 goes from 0.25 to
    // 0.75.
    camera.mode = 4;
    ASSERT_TRUE(layer->ExecuteCommand(S("CARCAMSETLERP"), S("0.75")));
    Run("SAVECARCAM");
    for (int32_t k = 0; k < kCarCameraSlots; ++k)
        EXPECT_EQ(std::filesystem::file_size(dir.Path() + "/Vehicles/Cab/" + std::to_string(k) + ".CAM"), 45u);
    fixtures::LogCapture log(0);
    // A second type made from the same name has only the files to go by. The empty log shows that
    // all ten were found and whole.
    std::unique_ptr<dcCarType> again = dcCarType::Make(S("Cab"));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FLOAT_EQ(again->cameras[4].lerp, 0.75f);
    for (int32_t k = 0; k < kCarCameraSlots; ++k)
        EXPECT_TRUE(again->cameras[k] == type->cameras[k]) << k;
}

// Uses no fixture, so it mounts the file systems and empties the lists itself.
TEST(DemoCarType, TheDemoTypeAndItsSlotsAreInTheDemoData)
{
    fixtures::WorkDir dir;
    // The demo data has to be in the work directory before the package is mounted, since Data.DCP
    // is opened from there by a relative name.
    ASSERT_TRUE(dcTestDemoData(dir.Path()));
    dcMountFileSystem(new dcDirectoryFileSystem);
    dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
    dcPlayerCarTypes().clear();
    dcTrafficCarTypes().clear();
    fixtures::LogCapture log(0);
    dcLoadCarTypes();
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    const int32_t index = dcCarTypeIndexByName(S("Demo"), false);
    EXPECT_EQ(dcFindCarType(S("demo")), dcPlayerCarTypes()[0].get());
    ASSERT_GE(index, 0);
    // Refers to an object owned by the list, so the list may be cleared only after the last use of
    // demo.
    const dcCarType& demo = *dcPlayerCarTypes()[static_cast<size_t>(index)];
    // The chase camera behind and above, the others distinct.
    EXPECT_GT(demo.cameras[0].distance, 0.0f);
    EXPECT_FALSE(demo.cameras[0] == demo.cameras[1]);
    // SAVECARCAM writes into the folder the demo data made on disk.
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/Vehicles/DEMO"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/Skies/Day"));
    dcPlayerCarTypes().clear();
    dcTrafficCarTypes().clear();
}

} // namespace
