// Car types read from fixture .TXC files of every version and their folders:
// the handling numbers, wheels and light lists, the damaged counts, the
// collision box of player and traffic types, the mount points from the
// chassis nodes, the camera slots, the lists with their language values and
// the lookups on full and empty lists.
#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/dcMesh.h"
#include "engine/runtime/dcEngine.h"
#include "game/vehicles/dcCarType.h"
#include "tools/fixtures/DclWriter.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/McsWriter.h"
#include "tools/fixtures/TxcWriter.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// FromChars takes a plain C string, so the copy ends at the first null byte; the names used here
// hold none.
dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

// The log without the lines of the parts these files lack on purpose.
std::vector<std::string> Notable(const fixtures::LogCapture& log)
{
    // The lines kept stay in the order they were logged, so callers can compare the result with an
    // exact list. A new message from the loader therefore fails those comparisons unless it
    // matches one of the three filters.
    std::vector<std::string> kept;
    for (const std::string& line : log.Lines())
        if (line.find(".CAM is missing!") == std::string::npos && line.find("has no chassis mesh") == std::string::npos
            && line.find("ResourceFactory: ") == std::string::npos)
            kept.push_back(line);
    return kept;
}

::testing::AssertionResult Near(const dcVector3& a, const dcVector3& b)
{
    // Each component is compared on its own with an absolute tolerance of 1e-4. A NaN fails the
    // test, because no comparison with it is true.
    if (std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// Each test writes its own car files into a work folder, loads them through the real file system
// classes and checks the resulting types. The player and traffic lists are reached through free
// functions and outlive a test, so they are emptied on both sides of it.
class CarTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        dcMountFileSystem(new dcDirectoryFileSystem);
        // Emptied here as well as in TearDown, so that types left by other tests in the process
        // cannot shift the indices checked below.
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
    }
    void TearDown() override
    {
        dcPlayerCarTypes().clear();
        dcTrafficCarTypes().clear();
    }

    // The box is given as centre x, y, z and then half extents x, y, z. Each point has a name, a
    // position and a second point, which some nodes use as a target. A failed write ends only this
    // helper: the test is marked as failed but runs on.
    void WriteMesh(const std::string& path, const float box[6], const std::vector<fixtures::DcmPoint>& points = {})
    {
        ASSERT_TRUE(dir.Write(path, fixtures::WriteDcm(fixtures::MakeCarPartModel(box, points))));
    }

    // GoogleTest builds the fixture anew for each test, so files written by one test are not seen
    // through another test's folder. As a member it is still there while TearDown runs.
    fixtures::WorkDir dir;
};

// One set of car data is written under several versions, file names and folders. What differs
// between the loaded types then comes from the version, the name, the folder or the one field a
// case changes.
TEST_F(CarTypes, FixtureFilesOfEveryVersion)
{
    fixtures::TxcCar base;
    // These are the numbers as stored in the file, and loading changes many of them: speed 2 comes
    // back as 3, mass 1200 as 120, reverse speed 0.8 as 1.2 and steering grip 2 as 0.4.
    base.driveSpeed = 2.0f;
    base.drivePower = 4.0f;
    base.mass = 1200.0f;
    base.reverseSpeed = 0.8f;
    base.minSteerGrip = 2.0f;
    base.steerSpeedExp = 0.3f;
    base.gearCount = 4;
    base.lastSpare = 7.0f;
    // Height 3 on all four wheels: a player type loads it as 2.5, lowered by 0.5, while a traffic
    // type keeps 3.
    base.wheels[0][1] = base.wheels[1][1] = base.wheels[2][1] = base.wheels[3][1] = 3.0f;
    // Two head lights against one tail and one reverse light. The checks below get the other two
    // counts by halving the head light count, so keep this ratio when adding lights.
    base.headLights = {{{1, 2, 3}, {-1, 64, 127}}, {{-1, 2, 3}, {0, 0, 0}}};
    base.tailLights = {{{0, 4, -20}, {100, -128, 5}}};
    base.reverseLights = {{{0, 5, -21}, {1, 1, 1}}};

    // The first three fields are the input: file name, contents and whether it is loaded as
    // traffic. The rest is what the loaded type and the filtered log must show.
    struct Case {
        const char* file;
        fixtures::TxcCar car;
        bool traffic;
        std::vector<std::string> log;
        float drivePower;
        float spare;
        size_t headLights;
        float frontLeftX;
        float wheelY;
        bool heavy;
    };
    fixtures::TxcCar v32 = base, v16 = base, twoPairs = base, weak = base, truck = base;
    v32.version = 32;
    v32.strings = {"one", "two words", ""};
    v16.version = 16;
    // The extra pair stands at x -30 and 30, far from the usual -8 and 8, so it would show at once
    // if it replaced the first pair in wheelPos.
    twoPairs.extraFrontPairs = {{-30, 9, 9, 30, 9, 9}};
    // A stored power of 1 stays 1, while the 4 of the other cases loads as 6.5, so the conversion
    // does not treat all values alike.
    weak.drivePower = 1.0f;
    // The OLD row loses its lights and logs an update line. The ANCIENT row is reported as invalid
    // yet still fills the type, with 2.5 in place of the stored spare value 7. The heavy flag
    // follows the file name, since the truck data equals the base data: TRUCKX and BIGGRUMMER are
    // heavy, GRUMMERS is not.
    const Case cases[] = {
        {"BASE.TXC", base, false, {}, 6.5f, 7.0f, 2, -8.0f, 2.5f, false},
        {"OLD.TXC", v32, false, {"Update car OLD.TXC"}, 6.5f, 7.0f, 0, -8.0f, 2.5f, false},
        {"ANCIENT.TXC", v16, false, {"Car ANCIENT.TXC is invalid"}, 6.5f, 2.5f, 2, -8.0f, 2.5f, false},
        {"PAIRS.TXC", twoPairs, false, {}, 6.5f, 7.0f, 2, -8.0f, 2.5f, false},
        {"WEAK.TXC", weak, false, {}, 1.0f, 7.0f, 2, -8.0f, 2.5f, false},
        {"TRUCKX.TXC", truck, false, {}, 6.5f, 7.0f, 2, -8.0f, 2.5f, true},
        {"TRUCKX.TXC", truck, true, {}, 6.5f, 7.0f, 2, -8.0f, 3.0f, true},
        {"BIGGRUMMER.TXC", truck, false, {}, 6.5f, 7.0f, 2, -8.0f, 2.5f, true},
        {"BIGGRUMMER.TXC", truck, true, {}, 6.5f, 7.0f, 2, -8.0f, 3.0f, true},
        {"GRUMMERS.TXC", truck, false, {}, 6.5f, 7.0f, 2, -8.0f, 2.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.traffic ? " traffic" : " player"));
        const std::string folder = c.traffic ? "Vehicles\\Traffic\\" : "Vehicles\\";
        ASSERT_TRUE(dir.Write(folder + c.file, fixtures::MakeTxc(c.car)));
        fixtures::LogCapture log(0);
        // A new type for each case, so no value from the previous file can pass for one that was
        // read.
        dcCarType type;
        type.Load(S(c.file), c.traffic);
        EXPECT_EQ(Notable(log), c.log);
        // Cuts the four characters of the extension: BASE.TXC must be kept as BASE.
        EXPECT_EQ(type.fileName, std::string(c.file).substr(0, std::string(c.file).size() - 4).c_str());
        EXPECT_STREQ(type.name.c_str(), "Car");
        EXPECT_FLOAT_EQ(type.driveSpeed, 3.0f);
        EXPECT_FLOAT_EQ(type.drivePower, c.drivePower);
        EXPECT_FLOAT_EQ(type.mass, 120.0f);
        EXPECT_FLOAT_EQ(type.reverseSpeed, 1.2f);
        EXPECT_FLOAT_EQ(type.minSteerGrip, 0.4f);
        EXPECT_FLOAT_EQ(type.steerSpeedExp, 1.5f);
        EXPECT_FLOAT_EQ(type.steerRange, 0.5f);
        EXPECT_FLOAT_EQ(type.steerSpeedRef, 100.0f);
        EXPECT_EQ(type.gearCount, 4);
        EXPECT_FLOAT_EQ(type.spare4, c.spare);
        EXPECT_EQ(type.headLights.size(), c.headLights);
        // Two head lights go with one tail light, and none with none, as in the version 32 file.
        EXPECT_EQ(type.tailLights.size(), c.headLights / 2);
        EXPECT_EQ(type.reverseLights.size(), c.headLights / 2);
        EXPECT_FLOAT_EQ(type.wheelPos[0].x, c.frontLeftX);
        EXPECT_FLOAT_EQ(type.wheelPos[1].x, 8.0f);
        for (const dcVector3& w : type.wheelPos)
            EXPECT_FLOAT_EQ(w.y, c.wheelY);
        EXPECT_TRUE(Near(type.frontAxleCentre, {0, c.wheelY, 14}));
        EXPECT_TRUE(Near(type.centre, {0, c.wheelY, 0}));
        EXPECT_TRUE(Near(type.doorPos[0], {20, 0, 8}));
        EXPECT_EQ(type.heavy, c.heavy);
        // The version 32 case has no lights, so indexing its lists would read past their end.
        // Colour parts are signed and not scaled: -1 stays -1 rather than becoming 255, and the
        // fourth part is set to 1.
        if (c.headLights > 0) {
            EXPECT_FLOAT_EQ(type.headLights[0].colour[0], -1.0f);
            EXPECT_FLOAT_EQ(type.headLights[0].colour[2], 127.0f);
            EXPECT_FLOAT_EQ(type.headLights[0].colour[3], 1.0f);
            EXPECT_FLOAT_EQ(type.tailLights[0].colour[1], -128.0f);
            EXPECT_TRUE(Near(type.tailLights[0].position, {0, 4, -20}));
        }
    }
}

// Each case spoils one count in an otherwise good file. Loading must stop at that count, log a
// single line about it and keep the fields read before it.
TEST_F(CarTypes, ACountBeyondTheBytesLeftKeepsWhatCameBefore)
{
    const std::string whole = fixtures::MakeTxc({});
    // Offsets in a version-48 file named "Car" (161 bytes): the name at 7,
    // the front pair count at 93, the back pair count at 121, the head
    // lights at 149.
    auto patched = [&](size_t at, int32_t value) {
        // Works on a copy, so each case has just one bad count. The remaining bytes in the
        // messages are counted from behind the four bytes of the count: for the name, 161 - (7 +
        // 4) = 150.
        std::string bytes = whole;
        std::memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    fixtures::TxcCar old;
    old.version = 32;
    old.strings = {"abc"};
    std::string oldBytes = fixtures::MakeTxc(old);
    // In a version 32 file the string count follows the name: offset 7, plus 4 bytes of length,
    // plus the 3 letters of "Car", gives 14. The bytes are little endian and read as 0x0fffffff,
    // or 268435455.
    std::memcpy(&oldBytes[14], "\xff\xff\xff\x0f", 4);
    // The expected x values show how far reading got. With a bad front pair count both axles stay
    // at 0, with a bad back pair count the front is already at -8, and with a bad light count both
    // are. A negative count is refused like one that is too large.
    const struct {
        const char* what;
        std::string bytes;
        const char* line;
        float frontX;
        float backX;
    } cases[] = {
        {"name", patched(7, 0x7fffffff), "Car X.TXC: 2147483647 name bytes where 150 bytes remain; the rest is not read",
         0.0f, 0.0f},
        {"front pairs", patched(93, 0x10000000),
         "Car X.TXC: 268435456 wheel pairs where 64 bytes remain; the rest is not read", 0.0f, 0.0f},
        {"back pairs", patched(121, -1), "Car X.TXC: -1 wheel pairs where 36 bytes remain; the rest is not read",
         -8.0f, 0.0f},
        {"lights", patched(149, 3), "Car X.TXC: 3 light points where 8 bytes remain; the rest is not read", -8.0f,
         -8.0f},
        {"strings", oldBytes, "Car X.TXC: 268435455 strings where 142 bytes remain; the rest is not read", 0.0f,
         0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dir.Write("Vehicles\\X.TXC", c.bytes));
        fixtures::LogCapture log(0);
        dcCarType type;
        type.Load(S("X.TXC"), false);
        std::vector<std::string> lines = Notable(log);
        // Only the strings case is a version 32 file and logs the update line first. It is dropped
        // here so that all cases can expect exactly one line.
        if (!lines.empty() && lines[0] == "Update car X.TXC")
            lines.erase(lines.begin());
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        EXPECT_FLOAT_EQ(type.wheelPos[0].x, c.frontX);
        EXPECT_FLOAT_EQ(type.wheelPos[2].x, c.backX);
        EXPECT_TRUE(type.headLights.empty());
    }
    // A file that is not a car: cleared, nothing read, no message.
    ASSERT_TRUE(dir.Write("Vehicles\\X.TXC", "DC2" + whole.substr(3)));
    fixtures::LogCapture log(0);
    dcCarType type;
    type.Load(S("X.TXC"), false);
    // The log is checked unfiltered: there is not even a line about missing cameras or a missing
    // chassis, so loading ends before it looks for those parts.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FLOAT_EQ(type.mass, 0.0f);
    // Zero, not the 100 a slot gets when its camera file is missing, so the slots were only
    // cleared.
    EXPECT_FLOAT_EQ(type.cameras[0].distance, 0.0f);
}

// Chassis 0 bounds: centre (0, 8, 1), half extents (10, 6, 20), bottom 2.
const float kChassis[6] = {0, 8, 1, 10, 6, 20};
// The half extents of 4 here and 5 on the back wheel are what the wheel radius checks expect, so
// the two axles can be told apart.
const float kFrontWheel[6] = {0, 0, 0, 2, 4, 4};
const float kBackWheel[6] = {0, 0, 0, 2, 5, 5};

// A player type with its full folder: chassis nodes become mount points, the wheels raise the
// bottom of the collision box, and camera slots come from their files or from defaults.
TEST_F(CarTypes, PlayerCollisionBoxMountsAndCameras)
{
    fixtures::TxcCar car;
    // Lowered by 0.5: 2.5, 2.5, 5.5, 2.5.
    const float ys[4] = {3, 3, 6, 3};
    // The third wheel stands higher than the others, which makes it the one that decides the
    // bottom of the collision box.
    for (int32_t i = 0; i < 4; ++i)
        car.wheels[i][1] = ys[i];
    ASSERT_TRUE(dir.Write("Vehicles\\RACER.TXC", fixtures::MakeTxc(car)));
    // The list mixes cases on purpose: nodes with a target and without, names in upper, mixed and
    // lower case, and a ROCKET_9 whose number lies beyond the mounts checked below.
    std::vector<fixtures::DcmPoint> nodes = {
        {"MISSILE", {1, 2, 3}, {1, 2, 13}},   {"CARSELECTCAM", {0, 20, -50}, {10, 20, -50}},
        {"ROCKET_3", {4, 5, 6}, {4, 15, 6}},  {"FLAMER", {0, 3, 20}, {0, 3, 25}},
        {"CHAINGUN", {1, 9, 5}, {1, 9, 50}},  {"GRENADE", {0, 7, -10}, {0, 0, 0}},
        {"BOOST1", {-3, 4, -21}, {0, 0, 0}},  {"BOOST2", {3, 4, -21}, {0, 0, 0}},
        {"Driver", {-4, 8, 0}, {0, 0, 0}},    {"DOORPOS2", {12, 0, 3}, {0, 0, 0}},
        {"COP_RED1", {-2, 14, 0}, {-2, 17, 4}}, {"COP_BLUE", {2, 14, 0}, {2, 14, 1}},
        {"TRAIL1", {-9, 6, -20}, {0, 0, 0}},  {"trail2", {9, 6, -20}, {0, 0, 0}},
        {"ROCKET_9", {9, 9, 9}, {9, 9, 9}},
    };
    WriteMesh("Vehicles\\RACER\\Chassis0.DCM", kChassis, nodes);
    // A later damage stage's nodes count for nothing.
    WriteMesh("Vehicles\\RACER\\Chassis1.DCM", kChassis, {{"DRIVER", {50, 50, 50}, {0, 0, 0}}});
    WriteMesh("Vehicles\\RACER\\FrontWheel.DCM", kFrontWheel);
    WriteMesh("Vehicles\\RACER\\BackWheel.DCM", kBackWheel);
    WriteMesh("Vehicles\\RACER\\Stuk.DCM", kChassis);
    WriteMesh("Vehicles\\RACER\\Door0.DCM", kChassis);
    WriteMesh("Vehicles\\RACER\\Door1.DCM", kChassis);
    // Listed in one folder, loaded from another: only LOD1 is in both.
    WriteMesh("Vehicles\\Traffic\\RACER\\LOD0.DCM", kChassis);
    WriteMesh("Vehicles\\Traffic\\RACER\\LOD1.DCM", kChassis);
    WriteMesh("Vehicles\\RACER\\LOD1.DCM", kChassis);
    // Both values differ from the defaults of a missing file, distance 100 and viewCar 1, so slot
    // 3 can only pass if its file was read.
    fixtures::CamSlot slot;
    slot.distance = 42.0f;
    slot.viewCar = 0;
    ASSERT_TRUE(dir.Write("Vehicles\\RACER\\3.CAM", fixtures::MakeCam(slot)));

    fixtures::LogCapture log(0);
    dcCarType type;
    type.Load(S("RACER.TXC"), false);
    int32_t missing = 0;
    for (const std::string& line : log.Lines())
        missing += line.find(".CAM is missing!") != std::string::npos ? 1 : 0;
    // Ten slots, 0 to 9, of which only slot 3 has a file.
    EXPECT_EQ(missing, 9);
    EXPECT_EQ(type.chassisMeshes.size(), 2u);
    EXPECT_EQ(type.lodMeshes.size(), 1u);
    EXPECT_EQ(type.doorMeshes.size(), 2u);
    ASSERT_NE(type.wreckMesh, nullptr);
    EXPECT_FLOAT_EQ(type.wheelRadius[0], 4.0f);
    EXPECT_FLOAT_EQ(type.wheelRadius[3], 5.0f);
    // The mesh box keeps the chassis bounds as they are; only the collision box is cut.
    EXPECT_TRUE(Near(type.meshBox.centre, {0, 8, 1}));
    // Running top: wheel 0 gives 2.5 + 2, wheel 2 (5.5) then 5.5 + 2.5 = 8;
    // the box's bottom rises from 2 to 8, its top stays at 14.
    EXPECT_TRUE(Near(type.collisionBox.centre, {0, 11, 1}));
    // From bottom 8 to top 14 the centre is (8 + 14) / 2 = 11 and the half height (14 - 8) / 2 =
    // 3. Width and length stay those of the chassis.
    EXPECT_TRUE(Near(type.collisionBox.halfExtents, {10, 3, 20}));
    EXPECT_FALSE(type.heavy);

    EXPECT_TRUE(Near(type.missilePos, {1, 2, 3}));
    // The direction runs from the node to its target and is normalised: (1, 2, 13) - (1, 2, 3) =
    // (0, 0, 10) becomes (0, 0, 1).
    EXPECT_TRUE(Near(type.missileDir, {0, 0, 1}));
    EXPECT_TRUE(Near(type.selectCamPos, {0, 20, -50}));
    // The target lies 10 to the +x side of the camera, so the rotation must turn the forward axis
    // +z into +x.
    EXPECT_TRUE(Near(dcVec3TransformNormal({0, 0, 1}, dcQuatToMatrix(type.selectCamRot)), {1, 0, 0}));
    // Node numbers start at 1 and mounts at 0, so ROCKET_3 fills mount 2. Mounts 0 and 7 have no
    // node and keep their default position and direction.
    EXPECT_TRUE(Near(type.rocketMounts[2].position, {4, 5, 6}));
    EXPECT_TRUE(Near(type.rocketMounts[2].direction, {0, 1, 0}));
    EXPECT_TRUE(Near(type.rocketMounts[0].position, {0, 10, 0}));
    EXPECT_TRUE(Near(type.rocketMounts[7].direction, {0, 0, -1}));
    EXPECT_TRUE(Near(type.flamerDir, {0, 0, 1}));
    // Unlike the missile, the chain gun keeps the target point itself, not a direction towards it.
    EXPECT_TRUE(Near(type.chaingunPoint, {1, 9, 50}));
    EXPECT_TRUE(Near(type.grenadePos, {0, 7, -10}));
    ASSERT_EQ(type.boostPoints.size(), 2u);
    EXPECT_TRUE(Near(type.boostPoints[1], {3, 4, -21}));
    EXPECT_TRUE(Near(type.driverPos, {-4, 8, 0}));
    EXPECT_TRUE(Near(type.doorPos[0], {20, 0, 8}));
    // DOORPOS2 fills index 1; the doors without a node keep the defaults, 20 to either side.
    EXPECT_TRUE(Near(type.doorPos[1], {12, 0, 3}));
    EXPECT_TRUE(Near(type.doorPos[2], {-20, 0, 8}));
    ASSERT_EQ(type.copLights.size(), 2u);
    // The length is the distance from the node to its target: (0, 3, 4) gives 5. Red nodes get
    // colour 0 and blue ones colour 1.
    EXPECT_FLOAT_EQ(type.copLights[0].length, 5.0f);
    EXPECT_EQ(type.copLights[0].colour, 0);
    EXPECT_EQ(type.copLights[1].colour, 1);
    // Both are found although one is written in lower case, so node names match without regard to
    // case.
    EXPECT_EQ(type.trailPoints.size(), 2u);

    // Slot 3 from its file, the others the missing file's values.
    EXPECT_FLOAT_EQ(type.cameras[3].distance, 42.0f);
    EXPECT_EQ(type.cameras[3].viewCar, 0);
    // The first and the last slot stand for the nine without a file.
    for (int32_t k : {0, 9}) {
        EXPECT_FLOAT_EQ(type.cameras[k].distance, 100.0f);
        EXPECT_FLOAT_EQ(type.cameras[k].lerp, 1.0f);
        EXPECT_EQ(type.cameras[k].viewCar, 1);
        EXPECT_EQ(type.cameras[k].attached, 0);
        EXPECT_TRUE(Near(type.cameras[k].offset, dcVector3Zero));
        EXPECT_FLOAT_EQ(type.cameras[k].orientation.w, 1.0f);
    }
}

// The chassis is off centre at x 2 and z 3, since a half turn would leave no trace on a centred
// box: both signs must flip.
TEST_F(CarTypes, TrafficCollisionBoxTurnsHalfARoundAndRaisesTheLights)
{
    fixtures::TxcCar car;
    for (auto& w : car.wheels)
        w[1] = 3.0f;
    car.headLights = {{{5, 1, 20}, {0, 0, 0}}};
    car.tailLights = {{{5, 2, -20}, {0, 0, 0}}};
    ASSERT_TRUE(dir.Write("Vehicles\\Traffic\\VAN.TXC", fixtures::MakeTxc(car)));
    const float offCentre[6] = {2, 8, 3, 10, 6, 20};
    WriteMesh("Vehicles\\Traffic\\VAN\\Chassis0.DCM", offCentre);
    WriteMesh("Vehicles\\Traffic\\VAN\\Wheel.DCM", kFrontWheel);
    fixtures::LogCapture log(0);
    dcCarType type;
    type.Load(S("VAN.TXC"), true);
    // Traffic types have no camera files and say nothing of them.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"ResourceFactory: Resource ^1Vehicles\\Traffic\\VAN\\Stuk.DCM^7 not found!"});
    EXPECT_FLOAT_EQ(type.wheelRadius[3], 4.0f);
    // A traffic type has one Wheel mesh for both axles, so front and back share the same data and
    // the same radius of 4.
    EXPECT_EQ(type.frontWheelMesh->GetData(), type.backWheelMesh->GetData());
    // Bottom at wheel 0 (y 3, not lowered) - 4, top 14, then up by 4.
    EXPECT_TRUE(Near(type.collisionBox.centre, {-2, 10.5f, -3}));
    // The box spans 3 - 4 = -1 to 14, and raised by 4 it spans 3 to 18: centre 10.5, half height
    // 7.5.
    EXPECT_TRUE(Near(type.collisionBox.halfExtents, {10, 7.5f, 20}));
    // Lights go up by the same 4 as the box: 1 becomes 5 here, and the tail light goes from 2 to
    // 6.
    EXPECT_FLOAT_EQ(type.headLights[0].position.y, 5.0f);
    EXPECT_FLOAT_EQ(type.tailLights[0].position.y, 6.0f);
    EXPECT_FLOAT_EQ(type.cameras[5].distance, 100.0f);
}

// Language keys go by position in the list: type i starts at 50000 + 100 * i, with the menu number
// first and the engine sound values behind it. ALPHA thus reads 50000 to 50005, and BETA starts at
// 50100.
TEST_F(CarTypes, ListsLanguageValuesAndLookups)
{
    ASSERT_TRUE(dir.Write("Misc\\English.DCL",
                          fixtures::MakeDcl({{50000, "7"}, {50001, "1.5"}, {50002, "0.5"}, {50003, "1.25"},
                                             {50004, "0.75"}, {50005, "2"}, {50100, "8"}, {50101, "3"}})));
    dcGetEngine()->Init(1);
    // By name: its texts replace whatever earlier lookups left.
    ASSERT_TRUE(dcGetEngine()->SelectLanguageByName(S("English")));
    for (const char* name : {"ALPHA", "BETA"}) {
        ASSERT_TRUE(dir.Write(std::string("Vehicles\\") + name + ".TXC", fixtures::MakeTxc({})));
        ASSERT_TRUE(dir.Write(std::string("Vehicles\\Traffic\\") + name + ".TXC", fixtures::MakeTxc({})));
    }
    // Only the traffic folder has this one, so the two lists differ in length and a lookup in the
    // wrong list shows.
    ASSERT_TRUE(dir.Write("Vehicles\\Traffic\\GAMMA.TXC", fixtures::MakeTxc({})));
    dcLoadCarTypes();
    ASSERT_EQ(dcPlayerCarTypes().size(), 2u);
    ASSERT_EQ(dcTrafficCarTypes().size(), 3u);
    const dcCarType& alpha = *dcPlayerCarTypes()[0];
    EXPECT_EQ(alpha.menuNumber, 7);
    EXPECT_FLOAT_EQ(alpha.engineRpmScale, 1.5f);
    EXPECT_FLOAT_EQ(alpha.idlePitchLow, 0.5f);
    EXPECT_FLOAT_EQ(alpha.idlePitchHigh, 1.25f);
    EXPECT_FLOAT_EQ(alpha.enginePitchLow, 0.75f);
    EXPECT_FLOAT_EQ(alpha.enginePitchHigh, 2.0f);
    EXPECT_EQ(dcPlayerCarTypes()[1]->menuNumber, 8);
    // Traffic type i reads player type i's keys.
    EXPECT_EQ(dcTrafficCarTypes()[1]->menuNumber, 8);
    // Key 50101, the second value of the type at index 1.
    EXPECT_FLOAT_EQ(dcTrafficCarTypes()[1]->engineRpmScale, 3.0f);

    EXPECT_EQ(dcTrafficCarTypeIndexByName(S("gamma"), false), 2);
    EXPECT_EQ(dcCarTypeIndexByName(S("gamma"), false), -1);
    EXPECT_EQ(dcFindTrafficCarTypeIndex(dcTrafficCarTypes()[0]->id, false), 0);
    // Started only now, so that it holds just the lines of the two lookups below.
    fixtures::LogCapture log(0);
    // Part of a file name is enough, in either case: "be" finds BETA without a log line. The text
    // "car" is the name stored inside both files but part of neither file name, so the lookup logs
    // it and falls back to the first type.
    EXPECT_EQ(dcFindCarType(S("be")), dcPlayerCarTypes()[1].get());
    EXPECT_EQ(dcFindCarType(S("car")), dcPlayerCarTypes()[0].get());
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Unable to find Car: car"});
    dcGetEngine()->Shutdown();
}

// A load screen reads the types one a frame: a list stays empty until all
// its types are read, and a whole load finishes one begun a type at a time.
TEST_F(CarTypes, ReadATypeACallAListTakesItsTypesWhole)
{
    ASSERT_TRUE(dir.Write("Misc\\English.DCL", fixtures::MakeDcl({{50000, "7"}, {50100, "8"}})));
    dcGetEngine()->Init(1);
    ASSERT_TRUE(dcGetEngine()->SelectLanguageByName(S("English")));
    for (const char* name : {"ALPHA", "BETA"})
        ASSERT_TRUE(dir.Write(std::string("Vehicles\\") + name + ".TXC", fixtures::MakeTxc({})));
    ASSERT_TRUE(dir.Write("Vehicles\\Traffic\\GAMMA.TXC", fixtures::MakeTxc({})));

    // ALPHA is read but held back. The second call reads BETA and fills the player list, yet still
    // returns false because the traffic types remain. The third reads GAMMA and returns true, and
    // so does a call after the end.
    EXPECT_FALSE(dcLoadNextCarType());
    EXPECT_TRUE(dcPlayerCarTypes().empty());
    EXPECT_FALSE(dcLoadNextCarType());
    ASSERT_EQ(dcPlayerCarTypes().size(), 2u);
    EXPECT_TRUE(dcTrafficCarTypes().empty());
    EXPECT_TRUE(dcLoadNextCarType());
    ASSERT_EQ(dcTrafficCarTypes().size(), 1u);
    EXPECT_TRUE(dcLoadNextCarType());
    EXPECT_EQ(dcPlayerCarTypes()[1]->menuNumber, 8);

    // Begun a type at a time, finished whole: the same lists, each type on
    // its own language keys.
    dcFreeCarTypes();
    // Freeing also starts the reading over: this call reads the first player type again instead of
    // reporting that all is done.
    EXPECT_FALSE(dcLoadNextCarType());
    EXPECT_TRUE(dcPlayerCarTypes().empty());
    dcLoadCarTypes();
    ASSERT_EQ(dcPlayerCarTypes().size(), 2u);
    ASSERT_EQ(dcTrafficCarTypes().size(), 1u);
    // Numbers 7 and 8 show that the whole load went on from the type already read, without
    // counting it twice or shifting the keys.
    EXPECT_EQ(dcPlayerCarTypes()[0]->menuNumber, 7);
    EXPECT_EQ(dcPlayerCarTypes()[1]->menuNumber, 8);
    EXPECT_TRUE(dcLoadNextCarType());
    dcFreeCarTypes();
    dcGetEngine()->Shutdown();
}

// With no types at all, lookups must return null or -1 rather than index an empty list.
TEST_F(CarTypes, EmptyListsAndAMissingChassisIndexNothing)
{
    fixtures::LogCapture log(0);
    dcLoadCarTypes();
    // The fallback to the first type needs a first type; here the lookup only logs and returns
    // null.
    EXPECT_EQ(dcFindCarType(S("demo")), nullptr);
    EXPECT_EQ(dcFindCarTypeIndex(12345, false), -1);
    // With true as the second argument an empty list is also logged; with false the lookup just
    // returns -1.
    EXPECT_EQ(dcFindCarTypeIndex(12345, true), -1);
    EXPECT_EQ(dcFindTrafficCarTypeIndex(12345, true), -1);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Unable to find Car: demo", "No car types to choose from",
                                                     "No car types to choose from"}));

    // A type without a chassis mesh: a zero box, no nodes read, logged.
    fixtures::TxcCar car;
    ASSERT_TRUE(dir.Write("Vehicles\\Traffic\\BARE.TXC", fixtures::MakeTxc(car)));
    fixtures::LogCapture bare(0);
    dcCarType type;
    type.Load(S("BARE.TXC"), true);
    // Only the last line is compared, as other lines may be logged for the parts this type lacks.
    EXPECT_EQ(bare.Lines().back(), "Car BARE has no chassis mesh");
    EXPECT_TRUE(Near(type.collisionBox.halfExtents, dcVector3Zero));
    EXPECT_TRUE(Near(type.meshBox.centre, dcVector3Zero));
    // With no nodes to read, the mount keeps its default position.
    EXPECT_TRUE(Near(type.grenadePos, {0, 0, 10}));
    EXPECT_TRUE(type.boostPoints.empty());
}

} // namespace
