#include "tools/dcmkdata/DemoTraffic.h"

#include "tools/dcmkdata/DemoCarBodies.h"
#include "tools/dcmkdata/DemoKit.h"
#include "tools/fixtures/TxcWriter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

using fixtures::ZipMember;

constexpr float kWheelRadius = 4.0f;

struct TrafficType {
    const char* name;
    uint32_t paint;
    uint32_t second; // the van's and truck's box; 0: the paint
    dcDemoBody body;
};

dcDemoBody Shape(dcDemoShape shape, float halfWidth, float half, float front, float back, float belt, float roof)
{
    dcDemoBody b;
    b.shape = shape;
    b.halfWidth = halfWidth;
    b.nose = -half;
    b.tail = half;
    b.axle[0] = front;
    b.axle[1] = back;
    b.sill = 4.5f;
    b.belt = belt;
    b.roof = roof;
    b.lampY = belt - 1.6f;
    b.headX = halfWidth - 3.0f;
    b.tailX = halfWidth - 2.0f;
    return b;
}

// The fleet in the traffic's order (its files' names sorted). A type whose
// name begins with "CAB" is weighted up in the fleet; one that begins with
// "TRUCK" stands alone and heavy.
std::vector<TrafficType> Types()
{
    using S = dcDemoShape;
    std::vector<TrafficType> types = {
        {"BUS", 0xFFC02820u, 0, Shape(S::Bus, 10.5f, 36.0f, -24.0f, 25.0f, 11.5f, 28.0f)},
        // The rival firm's cabs in sky blue: none of the player's cabs
        // (yellow, green, black) is ever mistaken for one in the traffic.
        {"CABBY", 0xFF40A8E0u, 0, Shape(S::Saloon, 9.0f, 21.5f, -13.0f, 13.5f, 10.4f, 12.8f)},
        {"HATCH", 0xFFE07020u, 0, Shape(S::Hatchback, 8.6f, 19.0f, -12.0f, 12.0f, 10.2f, 13.2f)},
        {"HATCHB", 0xFFB8BEC6u, 0, Shape(S::Hatchback, 8.6f, 19.0f, -12.0f, 12.0f, 10.2f, 13.2f)},
        {"SALOON", 0xFF2850B0u, 0, Shape(S::Saloon, 9.0f, 22.0f, -14.0f, 14.0f, 10.4f, 13.0f)},
        {"SEDAN", 0xFF802030u, 0, Shape(S::Saloon, 9.2f, 23.5f, -14.5f, 15.0f, 10.6f, 13.2f)},
        {"TRUCK", 0xFF2060A0u, 0xFFE8E8E8u, Shape(S::Truck, 10.5f, 32.0f, -22.0f, 20.0f, 12.0f, 24.0f)},
        {"VAN", 0xFFF0F0F0u, 0xFFF0F0F0u, Shape(S::Van, 9.5f, 23.0f, -14.5f, 15.0f, 11.0f, 19.0f)},
    };
    for (TrafficType& t : types) {
        t.body.paint = std::string("Traffic") + t.name + ".DCT";
        t.body.second = t.second ? std::string("Traffic") + t.name + "Box.DCT" : std::string();
    }
    types[1].body.taxiSign = true;
    types[1].body.stripe = kDemoChequerPicture;
    return types;
}

// The body's mesh as the traffic draws it: its front along +z, the wheels'
// centres at y = 0.
std::string Body(const TrafficType& type, bool detail, float squash,
                 const std::function<std::string(const std::string&)>& retexture = {})
{
    return dcDemoBodyFile(type.body, detail, -kWheelRadius, true, squash, retexture);
}

std::string Wheel()
{
    fixtures::DcmModel wheel = fixtures::MakeClosedWheelModel(16, kWheelRadius, 2.5f);
    // Its bounds are what the car type measures the radius by.
    const float box[6] = {0.0f, 0.0f, 0.0f, 1.25f, kWheelRadius, kWheelRadius};
    for (fixtures::DcmGroup& group : wheel.groups)
        std::copy(box, box + 6, group.box);
    return demokit::LitModelFile(wheel, "Model.DCS");
}

// Traffic cars drive along their +z: the front wheels and the head lights
// are there; the lights stand half a unit before their lamps.
fixtures::TxcCar Definition(const TrafficType& type)
{
    const dcDemoBody& b = type.body;
    fixtures::TxcCar car;
    car.name = type.name;
    car.mass = 1000.0f;
    const float t = b.halfWidth - 1.0f;
    const float wheels[4][3] = {{-t, 0.0f, -b.axle[0]}, {t, 0.0f, -b.axle[0]}, {-t, 0.0f, -b.axle[1]}, {t, 0.0f, -b.axle[1]}};
    for (int32_t i = 0; i < 4; ++i)
        std::copy(wheels[i], wheels[i] + 3, car.wheels[i]);
    const float y = b.lampY - kWheelRadius;
    const float front = -b.nose + 0.5f;
    const float back = -b.tail - 0.5f;
    car.headLights = {{{-b.headX, y, front}, {127, 127, 110}}, {{b.headX, y, front}, {127, 127, 110}}};
    car.tailLights = {{{-b.tailX, y, back}, {127, 0, 0}}, {{b.tailX, y, back}, {127, 0, 0}}};
    return car;
}

std::string RedHalo()
{
    return demokit::Picture(32, 32, [](int32_t x, int32_t y) {
        // Nothing beyond the rim: the quad's corners must not glow.
        const float d = std::min(1.0f, demokit::Radius(x, y, 32) / 16.0f);
        const auto level = static_cast<uint32_t>(255.0f * (1.0f - d) * (1.0f - d));
        return (level << 24) | 0x00FF2010u;
    });
}

} // namespace

std::vector<std::string> dcDemoTrafficTypeNames()
{
    std::vector<std::string> names;
    for (const TrafficType& type : Types())
        names.push_back(type.name);
    return names;
}

void dcAppendDemoTraffic(std::vector<ZipMember>& members)
{
    for (const TrafficType& type : Types()) {
        const std::string name = type.name;
        const std::string folder = "Vehicles/Traffic/" + name + "/";
        dcAppendDemoPaint(members, type.body.paint, type.paint);
        if (!type.body.second.empty())
            dcAppendDemoPaint(members, type.body.second, type.second);
        const std::string paint = type.body.paint;
        const std::string second = type.body.second;
        auto dented = [paint, second](const std::string& t) {
            return t == paint || t == second ? dcDemoDented(t) : t;
        };
        auto burnt = [](const std::string&) { return std::string(kDemoWreckPicture); };
        members.push_back({"Vehicles/Traffic/" + name + ".TXC", fixtures::MakeTxc(Definition(type)), true});
        members.push_back({folder + "Chassis0.DCM", Body(type, true, 1.0f), true});
        members.push_back({folder + "Chassis1.DCM", Body(type, true, 0.95f, dented), true});
        members.push_back({folder + "Chassis2.DCM", Body(type, true, 0.85f, dented), true});
        members.push_back({folder + "Stuk.DCM", Body(type, false, 0.7f, burnt), true});
        members.push_back({folder + "Wheel.DCM", Wheel(), true});
        // The far mesh is listed from one folder and loaded from the type's.
        const std::string far = Body(type, false, 1.0f);
        members.push_back({"Vehicles/Traffic/Traffic/" + name + "/LOD0.DCM", far, true});
        members.push_back({folder + "LOD0.DCM", far, true});
    }
    members.push_back({"Textures/halo_copred.DCT", RedHalo(), true});
    members.push_back({"Audio/Traffic/Engine.WAV", demokit::ToneWav(75.0f, 75.0f, 1.0f, 0.0f, 0.2f, true), true});
    members.push_back({"Audio/Traffic/Horn1.WAV", demokit::ToneWav(440.0f, 440.0f, 0.5f, 0.5f, 0.35f, true), true});
    members.push_back({"Audio/Traffic/Horn2.WAV", demokit::ToneWav(349.0f, 349.0f, 0.7f, 0.5f, 0.35f, true), true});
}
