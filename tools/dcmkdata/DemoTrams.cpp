#include "tools/dcmkdata/DemoTrams.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/fixtures/ScriptDumpWriter.h"

#include <string>

namespace {

using fixtures::kNoNode;
using fixtures::ZipMember;

// The test level: level set 2, level 0 (keys 10000 x 3 + n).
constexpr int32_t kTestLevelKey = 30000;

// A car's livery: the lower body in its colour, a band of windows, a
// light roof.
std::string Livery(uint32_t colour)
{
    return demokit::Picture(16, 16, [colour](int32_t, int32_t y) {
        if (y < 3)
            return 0xFFE8E4D8u;
        if (y >= 5 && y < 9)
            return 0xFF203040u;
        return colour;
    });
}

// A box centred on its origin: the tram's body stands where its body does.
std::string TramBody(const std::string& texture)
{
    fixtures::DcmModel body = demokit::StretchedModel(fixtures::MakeBoxModel(1.0f), kDemoTramHalf[0],
                                                      kDemoTramHalf[1], kDemoTramHalf[2]);
    for (fixtures::DcmMaterial& m : body.materials)
        for (fixtures::DcmParam& p : m.params)
            if (p.type == 1 && p.name == "Tex0")
                p.texture = texture;
    return demokit::LitModelFile(body, "Model.DCS");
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
    const uint32_t colours[3] = {0xFFB02020u, 0xFFC8C0A0u, 0xFFB02020u};
    for (int32_t i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        members.push_back({"Textures/Tram" + n + ".DCT", Livery(colours[i]), true});
        members.push_back({"Models/Tram" + n + ".dcm", TramBody("Tram" + n + ".DCT"), true});
    }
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
