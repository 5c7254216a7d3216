#include "tools/dcmkdata/DemoCar.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/dcmkdata/DemoShapes.h"
#include "tools/fixtures/McsWriter.h"
#include "tools/fixtures/TxcWriter.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using fixtures::ZipMember;

// The cab's body: 18 wide, 44 long, from 4 above the wheel centres' ground
// to 14 with its roof sign (the box the car type measures it by); the front
// is -z. Its lamps stand where its light points are.
constexpr float kWheelRadius = 4.0f;
// The body is built with the ground at 0; the car type lowers its wheels'
// centres by half a unit, so the mesh stands half a unit lower.
constexpr float kGroundLift = -0.5f;
// The passenger's door point. A fare walks to 5 units outside it, clear of
// the body, to get in, and rides with its foot point at 1.4 times it, by
// the cab's side at ground level: its sitting pose moves it in onto the
// back seat, where its head and shoulders show through the windows.
constexpr float kDoor[3] = {-7.0f, -1.9f, 4.3f};

std::vector<fixtures::DcmPoint> MountNodes(const dcDemoBody& body)
{
    const float front = body.nose;
    const float back = body.tail;
    std::vector<fixtures::DcmPoint> nodes = {
        {"DRIVER", {-4.0f, 10.0f, 2.0f}, {0, 0, 0}},
        {"DOORPOS1", {kDoor[0], kDoor[1], kDoor[2]}, {0, 0, 0}},
        // The showroom camera, level with the middle of the car shown 130 in
        // front of it.
        {"CARSELECTCAM", {0.0f, 9.0f, 0.0f}, {0.0f, 9.0f, 1.0f}},
        {"MISSILE", {0.0f, 15.0f, 0.0f}, {0.0f, 16.0f, -10.0f}},
        {"FLAMER", {0.0f, 8.0f, front - 1.0f}, {0.0f, 8.0f, front - 8.0f}},
        {"CHAINGUN", {0.0f, 15.0f, -4.0f}, {0.0f, 15.0f, -30.0f}},
        {"GRENADE", {0.0f, 14.0f, back - 4.0f}, {0, 0, 0}},
        {"BOOST1", {0.0f, 6.0f, back + 1.0f}, {0.0f, 6.0f, back + 8.0f}},
        {"TRAIL1", {-8.0f, 11.0f, back}, {0, 0, 0}},
        {"TRAIL2", {8.0f, 11.0f, back}, {0, 0, 0}},
    };
    for (int32_t i = 0; i < 8; ++i) {
        const float x = (i % 2 == 0 ? -1.0f : 1.0f) * (3.0f + static_cast<float>(i / 2));
        nodes.push_back({"ROCKET_" + std::to_string(i + 1), {x, 14.5f, 2.0f}, {x, 14.5f, -20.0f}});
    }
    return nodes;
}

// A stage of the body: whole, dented (lower, its paint darker) or burnt.
std::string Chassis(const dcDemoBody& body, const std::vector<fixtures::DcmPoint>& points, int32_t stage)
{
    demoshape::Builder b;
    dcBuildDemoBody(b, body, true);
    std::function<std::string(const std::string&)> retexture;
    if (stage == 1)
        retexture = [&body](const std::string& t) { return t == body.paint ? dcDemoDented(t) : t; };
    else if (stage == 2)
        retexture = [](const std::string&) { return std::string(kDemoWreckPicture); };
    fixtures::DcmModel model = b.Model("Chassis", retexture);
    if (stage > 0) {
        // Crumpled from the top: the sill stays where it was.
        const float squash = stage == 1 ? 0.93f : 0.8f;
        model = demokit::StretchedModel(model, 1.0f, squash, 1.0f);
        const float down[3] = {0.0f, body.sill * (1.0f - squash), 0.0f};
        model = demokit::ShiftedModel(model, down);
    }
    const float lift[3] = {0.0f, kGroundLift, 0.0f};
    model = demokit::ShiftedModel(model, lift);
    model.points = points;
    return demokit::LitModelFile(model, "Model.DCS");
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

// The passenger's door on the left (-x) side behind the driver: shut, a
// panel flush with the side; open, swung out 60 degrees about its front
// edge with its window.
std::string Door(const dcDemoBody& body, bool open)
{
    demoshape::Builder b;
    const int32_t paint = b.Material(body.paint);
    const float w = body.halfWidth;
    const float z0 = -1.0f;
    const float length = 7.0f;
    const float low = body.sill + 1.0f;
    const float high = body.belt - 0.1f;
    if (!open) {
        b.Add(paint, demoshape::Block(-w - 0.03f, low, z0, -w + 0.3f, high, z0 + length));
    } else {
        const float along[2] = {-0.866f, 0.5f};
        const float across[2] = {0.5f * 0.4f, 0.866f * 0.4f};
        auto slab = [&](float y0, float y1) {
            const float x[4] = {-w, -w + across[0], -w + across[0] + along[0] * length, -w + along[0] * length};
            const float z[4] = {z0, z0 + across[1], z0 + across[1] + along[1] * length, z0 + along[1] * length};
            demoshape::Hull h;
            for (int32_t k = 0; k < 4; ++k) {
                h.c[k] = {x[k], y0, z[k]};
                h.c[k + 4] = {x[k], y1, z[k]};
            }
            return h;
        };
        b.Add(paint, slab(low, high));
        b.Add(b.Material("CarGlass.DCT"), slab(high, body.roof - 1.0f));
    }
    const float lift[3] = {0.0f, kGroundLift, 0.0f};
    return demokit::LitModelFile(demokit::ShiftedModel(b.Model("Door"), lift), "Model.DCS");
}

// A level chase view, the bonnet, a chase view that pitches and rolls with
// the car, a far chase view, the cab games' chase view (they start in it),
// the driver's eyes, the sides, the front and above. The camera stands back
// along its turned z axis: an unattached view starts from the car's level
// forward heading, so its turn holds a half turn about y (and its pitch,
// negative x, looks down); an attached one starts from the car's own axes,
// whose z points backward.
std::vector<ZipMember> CameraSlots(const std::string& folder)
{
    const struct {
        float offset[3];
        float orientation[4];
        float distance;
        float lerp;
        uint8_t viewCar;
        uint8_t attached;
    } slots[10] = {
        {{0.0f, 18.0f, 10.0f}, {0.0f, 0.996f, 0.087f, 0.0f}, 80.0f, kDemoChaseTurnRate, 1, 0},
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
        members.push_back({folder + std::to_string(k) + ".CAM", fixtures::MakeCam(slot), true});
    }
    return members;
}

// The cab's handling, the wheels under the body's axles and the lamps'
// light points where its lamps are.
fixtures::TxcCar Handling(const dcDemoBody& body, const char* name)
{
    fixtures::TxcCar car;
    car.name = name;
    car.driveSpeed = 1.0f;
    // A cab, not a racer: about 3 s from rest to 80 km/h, so that a
    // keyboard driver can still hold a line through the streets.
    car.drivePower = 0.5f;
    // Full lock turns the front wheels about 22 degrees: held for a second
    // at town speed the cab takes a street corner, tapped it changes lane.
    // The wheels follow the key with a lag and turn by the square of the
    // smoothed angle, so a wider lock made a short tap on the keyboard
    // swing the cab by a quarter turn after the key was up.
    car.steerRange = 0.8f;
    car.steerSpeedRef = 300.0f;
    car.brakePower = 1.0f;
    car.gearCount = 5;
    car.steerSpeedScale = 600.0f;
    car.reverseSpeed = 0.5f;
    car.mass = 1000.0f;
    car.minSteerGrip = 1.0f;
    car.steerSpeedExp = 0.4f;
    std::copy(kDoor, kDoor + 3, car.doorPos);
    const float track = body.halfWidth - 1.0f;
    const float y = kWheelRadius;
    const float wheels[4][3] = {
        {-track, y, body.axle[0]}, {track, y, body.axle[0]}, {-track, y, body.axle[1]}, {track, y, body.axle[1]}};
    for (int32_t i = 0; i < 4; ++i)
        std::copy(wheels[i], wheels[i] + 3, car.wheels[i]);
    // Half a unit before the lamps' glass, so that the glow is not hidden
    // in it.
    const float lamp = body.lampY + kGroundLift;
    const float head = body.nose - 0.5f;
    const float tail = body.tail + 0.5f;
    car.headLights = {{{-body.headX, lamp, head}, {127, 127, 110}}, {{body.headX, lamp, head}, {127, 127, 110}}};
    car.tailLights = {{{-body.tailX, lamp, tail}, {127, 0, 0}}, {{body.tailX, lamp, tail}, {127, 0, 0}}};
    car.reverseLights = {{{-4.0f, lamp - 1.0f, tail}, {127, 127, 127}}};
    return car;
}

dcDemoBody CabBody()
{
    dcDemoBody cab;
    cab.shape = dcDemoShape::Saloon;
    cab.halfWidth = 9.0f;
    cab.nose = -22.0f;
    cab.tail = 22.0f;
    cab.sill = 4.5f;
    cab.belt = 9.6f;
    cab.roof = 13.0f;
    cab.axle[0] = -13.0f;
    cab.axle[1] = 14.0f;
    cab.lampY = 8.0f;
    cab.headX = 6.0f;
    cab.tailX = 7.0f;
    cab.paint = "CabYellow.DCT";
    cab.taxiSign = true;
    cab.stripe = kDemoChequerPicture;
    return cab;
}

// The other cabs the cab level offers: a green hatchback minicab with its
// sign, and a long black saloon without one.
dcDemoBody MinicabBody()
{
    dcDemoBody b = CabBody();
    b.shape = dcDemoShape::Hatchback;
    b.halfWidth = 8.6f;
    b.nose = -20.0f;
    b.tail = 19.0f;
    b.axle[0] = -12.0f;
    b.axle[1] = 12.0f;
    b.headX = 5.6f;
    b.tailX = 6.4f;
    b.paint = "MinicabGreen.DCT";
    b.stripe.clear();
    return b;
}

dcDemoBody LimoBody()
{
    dcDemoBody b = CabBody();
    b.nose = -26.0f;
    b.tail = 26.0f;
    b.axle[0] = -16.0f;
    b.axle[1] = 17.0f;
    b.paint = "LimoBlack.DCT";
    b.taxiSign = false;
    b.stripe.clear();
    return b;
}

} // namespace

dcDemoBody dcDemoCabBody()
{
    return CabBody();
}

fixtures::TxcCar dcDemoCarHandling()
{
    return Handling(CabBody(), kDemoCabName);
}

fixtures::TxcCar dcDemoCarHandling(const dcDemoBody& body, const char* name)
{
    return Handling(body, name);
}

const std::vector<dcDemoPlayerCar>& dcDemoPlayerCars()
{
    static const std::vector<dcDemoPlayerCar> cars = {
        {"DEMO", kDemoCabName, CabBody()},
        {"MINICAB", "Minicab", MinicabBody()},
        {"LIMO", "Limousine", LimoBody()},
    };
    return cars;
}

std::string dcDemoCabChoice()
{
    std::string list;
    for (const dcDemoPlayerCar& car : dcDemoPlayerCars()) {
        if (!list.empty())
            list += '_';
        list += car.file;
    }
    return list;
}

std::vector<ZipMember> dcDemoPlayerCarMembers(const std::string& file, const char* name, const dcDemoBody& body,
                                              const std::vector<fixtures::DcmPoint>& extraPoints)
{
    const std::string folder = "Vehicles/" + file + "/";
    std::vector<fixtures::DcmPoint> points = MountNodes(body);
    points.insert(points.end(), extraPoints.begin(), extraPoints.end());
    std::vector<ZipMember> members = {
        {"Vehicles/" + file + ".TXC", fixtures::MakeTxc(Handling(body, name)), true},
        {folder + "Chassis0.DCM", Chassis(body, points, 0), true},
        {folder + "Chassis1.DCM", Chassis(body, points, 1), true},
        {folder + "FrontWheel.DCM", Wheel(), true},
        {folder + "BackWheel.DCM", Wheel(), true},
        {folder + "Stuk.DCM", Chassis(body, points, 2), true},
        {folder + "Door0.DCM", Door(body, false), true},
        {folder + "Door1.DCM", Door(body, true), true},
    };
    const std::vector<ZipMember> slots = CameraSlots(folder);
    members.insert(members.end(), slots.begin(), slots.end());
    // The engine hums at two pitches, the tyres hiss, the box clicks.
    members.push_back({folder + "Idle.wav", demokit::ToneWav(55.0f, 55.0f, 1.0f, 0.0f, 0.3f, true), true});
    members.push_back({folder + "Engine.wav", demokit::ToneWav(110.0f, 110.0f, 1.0f, 0.0f, 0.3f, true), true});
    members.push_back({folder + "Slip.wav", demokit::ToneWav(3000.0f, 2600.0f, 1.0f, 0.0f, 0.15f), true});
    members.push_back({folder + "Gear.wav", demokit::ToneWav(1500.0f, 1500.0f, 0.04f, 80.0f, 0.3f), true});
    members.push_back({folder + "Horn.wav", demokit::ToneWav(415.0f, 415.0f, 0.6f, 0.5f, 0.4f, true), true});
    members.push_back({folder + "Door.wav", demokit::ToneWav(200.0f, 90.0f, 0.15f, 20.0f, 0.5f), true});
    return members;
}

void dcAppendDemoCar(std::vector<ZipMember>& members, std::vector<std::pair<int32_t, std::string>>& texts)
{
    dcAppendDemoBodyPictures(members);
    dcAppendDemoPaint(members, "CabYellow.DCT", 0xFFF2C010u);
    dcAppendDemoPaint(members, "MinicabGreen.DCT", 0xFF2A9A5Au);
    dcAppendDemoPaint(members, "LimoBlack.DCT", 0xFF30343Eu);
    for (const dcDemoPlayerCar& car : dcDemoPlayerCars()) {
        const std::vector<ZipMember> own = dcDemoPlayerCarMembers(car.file, car.name, car.body, {});
        members.insert(members.end(), own.begin(), own.end());
    }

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
    // type i at 50000 + 100 i, read by the player's and the traffic's type i
    // alike: enough for the longer of the two lists.
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t key = 50000 + 100 * i;
        const std::pair<int32_t, std::string> values[] = {{key, std::to_string(i)}, {key + 1, "1"},
                                                          {key + 2, "0.8"},        {key + 3, "1.3"},
                                                          {key + 4, "0.7"},        {key + 5, "1.8"}};
        texts.insert(texts.end(), std::begin(values), std::end(values));
    }
}
