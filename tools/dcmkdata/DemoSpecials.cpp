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

// The police car: the cab's size and handling, white, with a blue band
// and the light bar on its roof.
dcDemoBody PoliceBody()
{
    dcDemoBody body = dcDemoCabBody();
    body.paint = "PoliceWhite.DCT";
    body.stripe = "PoliceBand.DCT";
    body.taxiSign = false;
    body.lightBar = true;
    // The bar stands on a lower roof, inside the cab's height.
    body.roof = 12.6f;
    return body;
}

} // namespace

void dcAppendDemoSpecials(std::vector<ZipMember>& members, std::vector<std::pair<int32_t, std::string>>& texts)
{
    // The police car, with a name of its own in its file: the lobby and the
    // score table both show it. The bar's lamps are the siren's light points;
    // the body stands half a unit lower than it is built, as the cab's does.
    const dcDemoBody police = PoliceBody();
    const std::vector<ZipMember> own = dcDemoPlayerCarMembers("POLICE", "Police", police,
                                                              dcDemoLightBarPoints(police, -0.5f));
    members.insert(members.end(), own.begin(), own.end());
    dcAppendDemoPaint(members, "PoliceWhite.DCT", 0xFFF2F4F6u);
    members.push_back({"Textures/PoliceBand.DCT",
                       demokit::Picture(64, 4, [](int32_t x, int32_t y) {
                           return ((x / 2) + (y / 2)) % 2 == 0 ? 0xFF1840C0u : 0xFFF4F4F0u;
                       }),
                       true});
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
