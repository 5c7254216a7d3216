#include "tools/dcmkdata/DemoCar.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/fixtures/McsWriter.h"
#include "tools/fixtures/TxcWriter.h"

#include <algorithm>
#include <cstring>

namespace {

using fixtures::ZipMember;

// Upper-case names: a type's id hashes the name as listed, a lookup the
// upper-cased name, so both agree whether the file is loose or packed.
const char kFolder[] = "Vehicles/DEMO/";

// The body: 18 wide, 10 high from 4 above the wheel centres' ground, 44
// long; the front is -z.
constexpr float kBody[3] = {9.0f, 5.0f, 22.0f};
constexpr float kBodyY = 9.0f;
constexpr float kWheelRadius = 4.0f;

std::vector<fixtures::DcmPoint> MountNodes()
{
    std::vector<fixtures::DcmPoint> nodes = {
        {"DRIVER", {-4.0f, 10.0f, 2.0f}, {0, 0, 0}},
        {"DOORPOS1", {-12.0f, 4.0f, 2.0f}, {0, 0, 0}},
        // The showroom camera, level with the middle of the car shown 130 in
        // front of it.
        {"CARSELECTCAM", {0.0f, 9.0f, 0.0f}, {0.0f, 9.0f, 1.0f}},
        {"MISSILE", {0.0f, 15.0f, 0.0f}, {0.0f, 16.0f, -10.0f}},
        {"FLAMER", {0.0f, 8.0f, -23.0f}, {0.0f, 8.0f, -30.0f}},
        {"CHAINGUN", {0.0f, 15.0f, -4.0f}, {0.0f, 15.0f, -30.0f}},
        {"GRENADE", {0.0f, 14.0f, 18.0f}, {0, 0, 0}},
        {"BOOST1", {0.0f, 6.0f, 23.0f}, {0.0f, 6.0f, 30.0f}},
        {"TRAIL1", {-8.0f, 11.0f, 22.0f}, {0, 0, 0}},
        {"TRAIL2", {8.0f, 11.0f, 22.0f}, {0, 0, 0}},
    };
    for (int32_t i = 0; i < 8; ++i) {
        const float x = (i % 2 == 0 ? -1.0f : 1.0f) * (3.0f + static_cast<float>(i / 2));
        nodes.push_back({"ROCKET_" + std::to_string(i + 1), {x, 14.5f, 2.0f}, {x, 14.5f, -20.0f}});
    }
    return nodes;
}

std::string Chassis(bool dented)
{
    fixtures::DcmModel body = demokit::StretchedModel(fixtures::MakeBoxModel(1.0f), kBody[0],
                                                      dented ? kBody[1] * 0.85f : kBody[1], kBody[2]);
    const float up[3] = {0.0f, dented ? kBodyY - 0.75f : kBodyY, 0.0f};
    body = demokit::ShiftedModel(body, up);
    body.points = MountNodes();
    return demokit::LitModelFile(body, "Model.DCS");
}

std::string Wheel()
{
    fixtures::DcmModel wheel = fixtures::MakeClosedWheelModel(24, kWheelRadius, 2.5f);
    // Its bounds are what the car type measures the radius by.
    const float box[6] = {0.0f, 0.0f, 0.0f, 1.25f, kWheelRadius, kWheelRadius};
    for (fixtures::DcmGroup& group : wheel.groups)
        std::copy(box, box + 6, group.box);
    return demokit::LitModelFile(wheel, "Model.DCS");
}

std::string Panel(float x)
{
    fixtures::DcmModel door = demokit::StretchedModel(fixtures::MakeBoxModel(1.0f), 0.5f, 4.0f, 6.0f);
    const float at[3] = {x, kBodyY, 2.0f};
    return demokit::LitModelFile(demokit::ShiftedModel(door, at), "Model.DCS");
}

// A level chase view, the bonnet, a chase view that pitches and rolls with
// the car, a far chase view, the cab games' chase view (they start in it),
// the driver's eyes, the sides, the front and above. The camera stands back
// along its turned z axis: an unattached view starts from the car's level
// forward heading, so its turn holds a half turn about y (and its pitch,
// negative x, looks down); an attached one starts from the car's own axes,
// whose z points backward.
std::vector<ZipMember> CameraSlots()
{
    const struct {
        float offset[3];
        float orientation[4];
        float distance;
        float lerp;
        uint8_t viewCar;
        uint8_t attached;
    } slots[10] = {
        {{0.0f, 18.0f, 10.0f}, {0.0f, 0.996f, 0.087f, 0.0f}, 80.0f, 0.2f, 1, 0},
        {{0.0f, 15.0f, -12.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 1.0f, 1, 1},
        {{0.0f, 22.0f, 10.0f}, {-0.13f, 0.0f, 0.0f, 0.991f}, 120.0f, 0.5f, 1, 1},
        {{0.0f, 40.0f, 10.0f}, {0.0f, 0.966f, 0.26f, 0.0f}, 260.0f, 0.08f, 1, 0},
        {{0.0f, 24.0f, 10.0f}, {0.0f, 0.995f, 0.1f, 0.0f}, 100.0f, 0.3f, 1, 0},
        {{-4.0f, 13.0f, 2.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 1.0f, 0, 1},
        {{0.0f, 10.0f, 0.0f}, {0.0f, 0.7071f, 0.0f, 0.7071f}, 60.0f, 0.5f, 1, 1},
        {{0.0f, 10.0f, 0.0f}, {0.0f, -0.7071f, 0.0f, 0.7071f}, 60.0f, 0.5f, 1, 1},
        {{0.0f, 10.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 70.0f, 0.5f, 1, 1},
        {{0.0f, 0.0f, 0.0f}, {0.7071f, 0.0f, 0.0f, 0.7071f}, 150.0f, 0.3f, 1, 0},
    };
    std::vector<ZipMember> members;
    for (int32_t k = 0; k < 10; ++k) {
        fixtures::CamSlot slot;
        std::copy(slots[k].offset, slots[k].offset + 3, slot.offset);
        std::copy(slots[k].orientation, slots[k].orientation + 4, slot.orientation);
        slot.distance = slots[k].distance;
        slot.lerp = slots[k].lerp;
        slot.viewCar = slots[k].viewCar;
        slot.attached = slots[k].attached;
        members.push_back({kFolder + std::to_string(k) + ".CAM", fixtures::MakeCam(slot), true});
    }
    return members;
}

fixtures::TxcCar Handling()
{
    fixtures::TxcCar car;
    car.name = "Demo";
    car.driveSpeed = 1.0f;
    // A cab, not a racer: about 3 s from rest to 80 km/h, so that a
    // keyboard driver can still hold a line through the streets.
    car.drivePower = 0.5f;
    car.steerRange = 0.5f;
    car.steerSpeedRef = 300.0f;
    car.brakePower = 1.0f;
    car.gearCount = 5;
    car.steerSpeedScale = 600.0f;
    car.reverseSpeed = 0.5f;
    car.mass = 1000.0f;
    car.minSteerGrip = 1.0f;
    car.steerSpeedExp = 0.4f;
    const float door[3] = {-12.0f, 4.0f, 2.0f};
    std::copy(door, door + 3, car.doorPos);
    const float wheels[4][3] = {{-8.0f, 4.0f, -13.0f}, {8.0f, 4.0f, -13.0f}, {-8.0f, 4.0f, 14.0f}, {8.0f, 4.0f, 14.0f}};
    for (int32_t i = 0; i < 4; ++i)
        std::copy(wheels[i], wheels[i] + 3, car.wheels[i]);
    car.headLights = {{{-6.0f, 9.0f, -22.5f}, {127, 127, 110}}, {{6.0f, 9.0f, -22.5f}, {127, 127, 110}}};
    car.tailLights = {{{-7.0f, 9.0f, 22.5f}, {127, 0, 0}}, {{7.0f, 9.0f, 22.5f}, {127, 0, 0}}};
    car.reverseLights = {{{-4.0f, 8.0f, 22.5f}, {127, 127, 127}}};
    return car;
}

} // namespace

fixtures::TxcCar dcDemoCarHandling()
{
    return Handling();
}

void dcAppendDemoCar(std::vector<ZipMember>& members, std::vector<std::pair<int32_t, std::string>>& texts)
{
    const std::string folder = kFolder;
    members.push_back({"Vehicles/DEMO.TXC", fixtures::MakeTxc(Handling()), true});
    members.push_back({folder + "Chassis0.DCM", Chassis(false), true});
    members.push_back({folder + "Chassis1.DCM", Chassis(true), true});
    members.push_back({folder + "FrontWheel.DCM", Wheel(), true});
    members.push_back({folder + "BackWheel.DCM", Wheel(), true});
    members.push_back({folder + "Stuk.DCM", Chassis(true), true});
    members.push_back({folder + "Door0.DCM", Panel(-9.0f), true});
    members.push_back({folder + "Door1.DCM", Panel(-11.0f), true});
    const std::vector<ZipMember> slots = CameraSlots();
    members.insert(members.end(), slots.begin(), slots.end());

    // The engine hums at two pitches, the tyres hiss, the box clicks.
    members.push_back({folder + "Idle.wav", demokit::ToneWav(55.0f, 55.0f, 1.0f, 0.0f, 0.3f, true), true});
    members.push_back({folder + "Engine.wav", demokit::ToneWav(110.0f, 110.0f, 1.0f, 0.0f, 0.3f, true), true});
    members.push_back({folder + "Slip.wav", demokit::ToneWav(3000.0f, 2600.0f, 1.0f, 0.0f, 0.15f), true});
    members.push_back({folder + "Gear.wav", demokit::ToneWav(1500.0f, 1500.0f, 0.04f, 80.0f, 0.3f), true});
    members.push_back({folder + "Horn.wav", demokit::ToneWav(415.0f, 415.0f, 0.6f, 0.5f, 0.4f, true), true});
    members.push_back({folder + "Door.wav", demokit::ToneWav(200.0f, 90.0f, 0.15f, 20.0f, 0.5f), true});
    // Crashes from a tap to a smash: lower and longer with each step.
    for (int32_t i = 0; i < 6; ++i) {
        const float f = 400.0f - 55.0f * static_cast<float>(i);
        members.push_back({"Audio/Crash" + std::to_string(i) + "a.WAV",
                           demokit::ToneWav(f, f * 0.5f, 0.1f + 0.08f * static_cast<float>(i), 12.0f,
                                            0.3f + 0.1f * static_cast<float>(i), true),
                           true});
    }
    members.push_back({"Audio/Fire.wav", demokit::ToneWav(90.0f, 70.0f, 1.0f, 0.0f, 0.2f, true), true});
    members.push_back({"Audio/bullethit_impact1.WAV", demokit::ToneWav(2500.0f, 600.0f, 0.05f, 60.0f, 0.5f), true});

    // Menu number, engine-speed divisor, idle and engine pitch ranges of car
    // type i at 50000 + 100 i: the demo car, the police car (and the second
    // traffic type), the third traffic type.
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t key = 50000 + 100 * i;
        const std::pair<int32_t, std::string> values[] = {{key, std::to_string(i)}, {key + 1, "1"},
                                                          {key + 2, "0.8"},        {key + 3, "1.3"},
                                                          {key + 4, "0.7"},        {key + 5, "1.8"}};
        texts.insert(texts.end(), std::begin(values), std::end(values));
    }
}
