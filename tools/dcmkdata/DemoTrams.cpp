#include "tools/dcmkdata/DemoTrams.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/dcmkdata/DemoShapes.h"
#include "tools/fixtures/ScriptDumpWriter.h"

#include <string>

namespace {

using fixtures::kNoNode;
using fixtures::ZipMember;

// The test level: level set 2, level 0 (keys 10000 x 3 + n).
constexpr int32_t kTestLevelKey = 30000;

// A tram car centred on its origin, its floor on the bogies, the same at
// both ends: a skirt in its livery, a band of windows with pillars and
// doors, a light band above them, the roof with its pantograph, lamps and a
// route sign at each end. It fills the box of kDemoTramHalf.
std::string TramBody(const std::string& livery)
{
    using demoshape::Block;
    using demoshape::Tapered;
    const float w = kDemoTramHalf[0];
    const float h = kDemoTramHalf[1];
    const float l = kDemoTramHalf[2];
    const float belt = -1.0f;
    const float band = 6.0f;
    const float top = 8.5f;
    demoshape::Builder b;
    const int32_t paint = b.Material(livery);
    const int32_t cream = b.Material("TramCream.DCT");
    const int32_t glass = b.Material("CarGlass.DCT");
    const int32_t trim = b.Material("CarTrim.DCT");
    const int32_t door = b.Material("TramDoor.DCT");
    const int32_t roof = b.Material("TramRoof.DCT");
    const int32_t lamp = b.Material("CarHeadLamp.DCT");
    const int32_t sign = b.Material("TramSign.DCT");
    // Two bogies under the body.
    for (float z : {-l + 9.0f, l - 9.0f})
        b.Add(trim, Block(-w + 1.5f, -h, z - 5.0f, w - 1.5f, -h + 3.5f, z + 5.0f));
    b.Add(paint, Tapered(-w + 0.1f, w - 0.1f, -h + 2.5f, belt, -l + 0.3f, l - 0.3f, 0.0f, -0.3f, -0.3f));
    b.Add(glass, Block(-w + 0.2f, belt, -l + 0.4f, w - 0.2f, band, l - 0.4f));
    b.Add(cream, Block(-w + 0.1f, band, -l + 0.2f, w - 0.1f, top, l - 0.2f));
    b.Add(roof, Tapered(-w + 0.3f, w - 0.3f, top, top + 1.0f, -l + 0.5f, l - 0.5f, 1.5f, 1.0f, 1.0f));
    // Pillars between the windows, across the car; two doors a side.
    const demoshape::Hull pane = Block(-w + 0.2f, belt, -l + 0.4f, w - 0.2f, band, l - 0.4f);
    for (int32_t k = 1; k < 10; ++k) {
        const float at = static_cast<float>(k) / 10.0f;
        b.Add(cream, demoshape::Slice(pane, 0.0f, 1.0f, 0.0f, 1.0f, at - 0.012f, at + 0.012f, 0.1f));
    }
    for (float z : {-l * 0.45f, l * 0.45f})
        b.Add(door, Block(-w, -h + 3.0f, z - 2.6f, w, band - 0.5f, z + 2.6f));
    // The pantograph: a frame leaning up to its contact bar.
    const float roofTop = top + 1.0f;
    b.Add(trim, Block(-3.0f, roofTop, -2.0f, 3.0f, roofTop + 0.5f, 2.0f));
    for (float x : {-2.0f, 2.0f})
        b.Add(trim, Tapered(x - 0.2f, x + 0.2f, roofTop + 0.5f, h - 0.4f, -1.2f, -0.6f, 0.0f, 3.6f, -3.6f));
    b.Add(trim, Block(-5.0f, h - 0.4f, 2.2f, 5.0f, h, 3.2f));
    // Lamps low at both ends, a route sign above each windscreen.
    for (float end : {-1.0f, 1.0f}) {
        const float z0 = end < 0.0f ? -l : l - 0.3f;
        for (float x : {-w + 2.5f, w - 2.5f})
            b.Add(lamp, Block(x - 1.2f, -h + 4.5f, z0, x + 1.2f, -h + 6.0f, z0 + 0.3f));
        b.Add(sign, Block(-5.0f, band + 0.3f, end < 0.0f ? -l : l - 0.2f, 5.0f, top - 0.3f, end < 0.0f ? -l + 0.2f : l));
    }
    return demokit::LitModelFile(b.Model("Tram"), "Model.DCS");
}

// Two demo cars, one west of the junction facing east and one east of it
// facing west, each under a computer driver that has the other's car as
// its one candidate target; the driver makers' texts arm the west car with
// rockets and the east car with the chain gun.
std::string ChaseScript()
{
    fixtures::DumpFile f;
    const int32_t start = f.Add("dcStartTrigger");
    const int32_t west = f.Add("dcCreateCar");
    const int32_t east = f.Add("dcCreateCar");
    const int32_t westDriver = f.Add("dcCreateAIDriver");
    const int32_t eastDriver = f.Add("dcCreateAIDriver");
    f.Rec(start).Base({west});
    f.Rec(west)
        .String("Demo")
        .Vec3(-400.0f, 10.0f, -20.0f)
        .Quat(0.0f, 0.7071068f, 0.0f, 0.7071068f)
        .Vec3(0.0f, 0.0f, 0.0f)
        .Base({east});
    f.Rec(east)
        .String("Demo")
        .Vec3(400.0f, 10.0f, 20.0f)
        .Quat(0.0f, -0.7071068f, 0.0f, 0.7071068f)
        .Vec3(0.0f, 0.0f, 0.0f)
        .Base({westDriver, eastDriver});
    f.Rec(westDriver).Ref(west).Int(0).Bool(false).Bool(false).Bool(false).Bool(false).String("Rocket").List({east}).Base({});
    f.Rec(eastDriver).Ref(east).Int(0).Bool(false).Bool(false).Bool(false).Bool(false).String("MiniGun").List({west}).Base({});
    f.roots.push_back(start);
    return f.Bytes();
}

} // namespace

void dcAppendDemoTrams(std::vector<ZipMember>& members, std::vector<std::pair<int32_t, std::string>>& texts)
{
    // The cars' liveries: red, green, red.
    const uint32_t colours[3] = {0xFFB02020u, 0xFF2E7040u, 0xFFB02020u};
    for (int32_t i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        const uint32_t c = colours[i];
        members.push_back({"Textures/Tram" + n + ".DCT",
                           demokit::Picture(8, 8, [c](int32_t, int32_t y) { return y == 7 ? 0xFF303030u : c; }), true});
        members.push_back({"Models/Tram" + n + ".dcm", TramBody("Tram" + n + ".DCT"), true});
    }
    members.push_back({"Textures/TramCream.DCT", demokit::Picture(8, 8, [](int32_t, int32_t) { return 0xFFEDE6D0u; }), true});
    members.push_back({"Textures/TramRoof.DCT", demokit::Picture(8, 8, [](int32_t, int32_t) { return 0xFF9A9CA0u; }), true});
    // A door: two dark panes in a frame.
    members.push_back({"Textures/TramDoor.DCT",
                       demokit::Picture(16, 32, [](int32_t x, int32_t y) {
                           const bool frame = x < 1 || x > 14 || y < 1 || y > 30 || x == 7 || x == 8;
                           return frame ? 0xFF404448u : (y < 18 ? 0xFF203040u : 0xFF30383Fu);
                       }),
                       true});
    // The route sign: amber figures on black.
    members.push_back({"Textures/TramSign.DCT",
                       demokit::Picture(32, 8, [](int32_t x, int32_t y) {
                           const bool figure = y >= 2 && y <= 5 && x >= 4 && x <= 27 && (x % 5 != 0);
                           return figure ? 0xFFFFB020u : 0xFF101010u;
                       }),
                       true});
    members.push_back({"Audio/TramEngine.WAV", demokit::ToneWav(55.0f, 55.0f, 1.0f, 0.0f, 0.25f, true), true});
    // The test level's music: a slow rising tone that loops.
    members.push_back({"Audio/TestLevel.WAV", demokit::ToneWav(220.0f, 330.0f, 4.0f, 0.1f, 0.3f), true});
    members.push_back({"Scripts/AI.dcScript", ChaseScript(), true});
    texts.push_back({kTestLevelKey + 0, "Test"});
    texts.push_back({kTestLevelKey + 1, "The test city"});
    texts.push_back({kTestLevelKey + 2, "Day"});
    texts.push_back({kTestLevelKey + 8, "1"});
    texts.push_back({kTestLevelKey + 9, "1"});
    texts.push_back({kTestLevelKey + 10, "TestLevel.WAV"});
}
