#include "tools/dcmkdata/DemoTraffic.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/fixtures/TxcWriter.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using fixtures::ZipMember;

constexpr float kWheelRadius = 4.0f;

struct TrafficType {
    const char* name;
    // Half extents of the body; it stands on the wheel centres' height.
    float half[3];
    // The axles' distance from the middle and the wheels' from the side.
    float axle;
    float track;
    uint32_t paint;
    uint32_t trim;
};

const TrafficType kTypes[] = {
    {"CABBY", {9.0f, 6.0f, 21.0f}, 13.0f, 8.0f, 0xFFE8C020u, 0xFF202020u},
    {"SALOON", {9.0f, 5.0f, 22.0f}, 14.0f, 8.0f, 0xFF3050B0u, 0xFFC0C8D0u},
    {"TRUCK", {11.0f, 10.0f, 32.0f}, 22.0f, 10.0f, 0xFFE0E0E0u, 0xFF9A2020u},
};

uint32_t Darker(uint32_t argb, float share)
{
    auto channel = [&](int shift) {
        return static_cast<uint32_t>(static_cast<float>((argb >> shift) & 255u) * share) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// The body's paint with a band of trim along its middle (the cab's
// chequers, the saloon's windows, the truck's stripe).
std::string Paint(const TrafficType& type, float share)
{
    return demokit::Picture(16, 16, [&](int32_t x, int32_t y) {
        const bool band = y >= 6 && y < 10;
        const bool chequer = std::string(type.name) == "CABBY" && band && ((x / 2 + y / 2) % 2 == 0);
        const uint32_t c = band ? (chequer ? 0xFFF8F8F8u : type.trim) : type.paint;
        return Darker(c, share);
    });
}

// The body as a box on the wheel centres' height, squashed by damage, with
// the texture named.
std::string Body(const TrafficType& type, float squash, const std::string& texture)
{
    fixtures::DcmModel body = demokit::StretchedModel(fixtures::MakeBoxModel(1.0f), type.half[0],
                                                      type.half[1] * squash, type.half[2]);
    const float up[3] = {0.0f, type.half[1] * squash, 0.0f};
    body = demokit::ShiftedModel(body, up);
    for (fixtures::DcmMaterial& m : body.materials)
        for (fixtures::DcmParam& p : m.params)
            if (p.type == 1 && p.name == "Tex0")
                p.texture = texture;
    return demokit::LitModelFile(body, "Model.DCS");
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
// are there.
fixtures::TxcCar Definition(const TrafficType& type)
{
    fixtures::TxcCar car;
    car.name = type.name;
    car.mass = 1000.0f;
    const float a = type.axle;
    const float t = type.track;
    const float wheels[4][3] = {{-t, 0.0f, a}, {t, 0.0f, a}, {-t, 0.0f, -a}, {t, 0.0f, -a}};
    for (int32_t i = 0; i < 4; ++i)
        std::copy(wheels[i], wheels[i] + 3, car.wheels[i]);
    const float y = type.half[1] * 1.2f;
    const float front = type.half[2] + 0.5f;
    const float side = type.half[0] - 2.5f;
    car.headLights = {{{-side, y, front}, {127, 127, 110}}, {{side, y, front}, {127, 127, 110}}};
    car.tailLights = {{{-side, y, -front}, {127, 0, 0}}, {{side, y, -front}, {127, 0, 0}}};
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

void dcAppendDemoTraffic(std::vector<ZipMember>& members)
{
    for (const TrafficType& type : kTypes) {
        const std::string name = type.name;
        const std::string folder = "Vehicles/Traffic/" + name + "/";
        const std::string paint = "Traffic" + name + ".DCT";
        const std::string dented = "Traffic" + name + "Dented.DCT";
        const std::string burnt = "TrafficWreck.DCT";
        members.push_back({"Vehicles/Traffic/" + name + ".TXC", fixtures::MakeTxc(Definition(type)), true});
        members.push_back({"Textures/" + paint, Paint(type, 1.0f), true});
        members.push_back({"Textures/" + dented, Paint(type, 0.7f), true});
        members.push_back({folder + "Chassis0.DCM", Body(type, 1.0f, paint), true});
        members.push_back({folder + "Chassis1.DCM", Body(type, 0.9f, dented), true});
        members.push_back({folder + "Chassis2.DCM", Body(type, 0.75f, dented), true});
        members.push_back({folder + "Stuk.DCM", Body(type, 0.6f, burnt), true});
        members.push_back({folder + "Wheel.DCM", Wheel(), true});
        // The far mesh is listed from one folder and loaded from the type's.
        members.push_back({"Vehicles/Traffic/Traffic/" + name + "/LOD0.DCM", Body(type, 1.0f, paint), true});
        members.push_back({folder + "LOD0.DCM", Body(type, 1.0f, paint), true});
    }
    members.push_back({"Textures/TrafficWreck.DCT",
                       demokit::Picture(16, 16, [](int32_t x, int32_t y) {
                           return ((x * 7 + y * 3) % 5 == 0) ? 0xFF402010u : 0xFF181818u;
                       }),
                       true});
    members.push_back({"Textures/halo_copred.DCT", RedHalo(), true});
    members.push_back({"Audio/Traffic/Engine.WAV", demokit::ToneWav(75.0f, 75.0f, 1.0f, 0.0f, 0.2f, true), true});
    members.push_back({"Audio/Traffic/Horn1.WAV", demokit::ToneWav(440.0f, 440.0f, 0.5f, 0.5f, 0.35f, true), true});
    members.push_back({"Audio/Traffic/Horn2.WAV", demokit::ToneWav(349.0f, 349.0f, 0.7f, 0.5f, 0.35f, true), true});
}
