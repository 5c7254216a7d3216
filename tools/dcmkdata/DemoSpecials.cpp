#include "tools/dcmkdata/DemoSpecials.h"

#include "tools/dcmkdata/DemoCar.h"
#include "tools/dcmkdata/DemoKit.h"

#include <algorithm>
#include <cmath>

namespace {

using fixtures::ZipMember;

// A round glow of the colour, clear at the rim.
std::string Glow(uint32_t r, uint32_t g, uint32_t b)
{
    return demokit::Picture(32, 32, [=](int32_t x, int32_t y) {
        const float d = std::min(1.0f, std::hypot(x - 15.5f, y - 15.5f) / 16.0f);
        const auto a = static_cast<uint32_t>((1.0f - d) * (1.0f - d) * 255.0f + 0.5f);
        return (a << 24) | (r << 16) | (g << 8) | b;
    });
}

// A flat blade on a short arm, its front at -z.
std::string Shovel()
{
    fixtures::DcmModel blade = demokit::StretchedModel(fixtures::MakeBoxModel(1.0f), 10.0f, 3.0f, 0.5f);
    return demokit::LitModelFile(blade, "Model.DCS");
}

// The demo car's body with a red and a blue light on its roof.
std::string PoliceChassis()
{
    fixtures::DcmModel body = demokit::StretchedModel(fixtures::MakeBoxModel(1.0f), 9.0f, 5.0f, 22.0f);
    const float up[3] = {0.0f, 9.0f, 0.0f};
    body = demokit::ShiftedModel(body, up);
    body.points = {
        {"DRIVER", {-4.0f, 10.0f, 2.0f}, {0, 0, 0}},
        {"DOORPOS1", {-12.0f, 4.0f, 2.0f}, {0, 0, 0}},
        {"CARSELECTCAM", {0.0f, 9.0f, 0.0f}, {0.0f, 9.0f, 1.0f}},
        {"BOOST1", {0.0f, 6.0f, 23.0f}, {0.0f, 6.0f, 30.0f}},
        {"ROCKET_1", {-3.0f, 14.5f, 2.0f}, {-3.0f, 14.5f, -20.0f}},
        // The second point sets the light's size by its distance.
        {"COP_RED", {-3.0f, 15.0f, 0.0f}, {-3.0f, 19.0f, 0.0f}},
        {"COP_BLUE", {3.0f, 15.0f, 0.0f}, {3.0f, 19.0f, 0.0f}},
    };
    return demokit::LitModelFile(body, "Model.DCS");
}

} // namespace

void dcAppendDemoSpecials(std::vector<ZipMember>& members, std::vector<std::pair<int32_t, std::string>>& texts)
{
    // The police car: the demo car's handling, wheels, doors, cameras and
    // sounds under its own name, with a body that carries the lights. The
    // name in its file is its own too: the lobby and the score table both
    // show it.
    const std::string demo = "Vehicles/DEMO/";
    std::vector<ZipMember> police;
    for (const ZipMember& m : members) {
        if (m.name == "Vehicles/DEMO.TXC") {
            fixtures::TxcCar car = dcDemoCarHandling();
            car.name = "Police";
            police.push_back({"Vehicles/POLICE.TXC", fixtures::MakeTxc(car), m.deflate});
        } else if (m.name.rfind(demo, 0) == 0 && m.name != demo + "Chassis0.DCM")
            police.push_back({"Vehicles/POLICE/" + m.name.substr(demo.size()), m.bytes, m.deflate});
    }
    members.insert(members.end(), police.begin(), police.end());
    members.push_back({"Vehicles/POLICE/Chassis0.DCM", PoliceChassis(), true});
    members.insert(members.end(), {
        {"Textures/halo_copred.DCT", Glow(255, 30, 20), true},
        {"Textures/halo_copblue.DCT", Glow(40, 80, 255), true},
        {"Models/Shovel.dcm", Shovel(), true},
        // Short cues, each its own pitch and fall.
        {"Audio/Brake.WAV", demokit::ToneWav(900.0f, 300.0f, 0.6f, 4.0f, 0.4f), true},
        {"Audio/Fat.WAV", demokit::ToneWav(120.0f, 60.0f, 0.8f, 2.0f, 0.4f), true},
        {"Audio/Gravity.WAV", demokit::ToneWav(60.0f, 200.0f, 0.8f, 2.0f, 0.4f), true},
        {"Audio/Jump.WAV", demokit::ToneWav(300.0f, 900.0f, 0.3f, 6.0f, 0.4f), true},
        {"Audio/Rock.WAV", demokit::ToneWav(80.0f, 40.0f, 0.5f, 5.0f, 0.5f, true), true},
        {"Audio/Rocket.WAV", demokit::ToneWav(1500.0f, 200.0f, 0.7f, 3.0f, 0.4f, true), true},
        // A run of boost lasts as long as its sound.
        {"Audio/Boost.WAV", demokit::ToneWav(180.0f, 260.0f, 2.5f, 0.5f, 0.35f, true), true},
        {"Audio/Repair.WAV", demokit::ToneWav(600.0f, 1200.0f, 0.4f, 3.0f, 0.4f), true},
    });
    texts.insert(texts.end(), {
        {7700, "BRAKE"},
        {7701, "FAT"},
        {7702, "GRAVITY"},
        {7703, "JUMP"},
        {7704, "ROCK"},
        {7705, "ROCKET"},
    });
}
