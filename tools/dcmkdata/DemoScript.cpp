#include "tools/dcmkdata/DemoScript.h"

#include "tools/dcmkdata/DemoHud.h"

#include "tools/fixtures/DctWriter.h"
#include "tools/fixtures/ScriptDumpWriter.h"
#include "tools/fixtures/WavWriter.h"

#include <cmath>

namespace {

using fixtures::kNoNode;

// The text node shows text 1 of the current level (level set 0, level 0).
constexpr int32_t kWelcomeKey = 10001;

// Adds the cut-scene and the junction's events as a second root beside the
// logic nodes of the fixture demo:
// - bars, a camera flying along the south of the city from west to east
//   (it hides the bars when it arrives and hands the camera back to the
//   player's car), and the title picture that fades in for 1 s, holds 3 s
//   and fades out; at the end of its hold the text node shows the welcome
//   text and a chime sounds;
// - a car of the type Demo west of the junction with a computer driver whose
//   route is a point east of it;
// - a volume at the junction watching that maker's cars: one entering plays
//   a horn there.
// The flight is the node `flight`, fired by the player's driver maker
// `driver`: fired by it, the camera follows the player, so in the free
// camera F1 at once shows the player's car, and the flight's frames are
// offsets from the player's car where it is made.
void AddCutScene(fixtures::DumpFile& f, int32_t flight, int32_t driver)
{
    const int32_t scene = f.Add("dcStartTrigger");
    const int32_t bars = f.Add("dcCutSceneBars");
    const int32_t camera = flight;
    const int32_t unbar = f.Add("dcResetTrigger");
    const int32_t chase = f.Add("dcCreateCamera");
    const int32_t barsTimeout = f.Add("dcTimeTrigger");
    const int32_t title = f.Add("dcScreenImage");
    const int32_t text = f.Add("dcCreateTextMessage");
    const int32_t chime = f.Add("dcCreateSound");
    const int32_t carMaker = f.Add("dcCreateCar");
    const int32_t aiDriver = f.Add("dcCreateAIDriver");
    const int32_t point = f.Add("dcTriggerTarget");
    const int32_t volume = f.Add("dcVolumeTrigger");
    const int32_t enter = f.Add("dcEnterEvent");
    const int32_t horn = f.Add("dcCreateSound");

    f.Rec(scene).Base({bars, title, carMaker, volume, barsTimeout});
    f.Rec(bars).Base({});
    // Facing north-east at the start, north-west at the end: the city's
    // centre stays in view. A camera looks down its -z axis, so these are
    // turns of 135 degrees each way about y.
    const float s = std::sin(1.1780972f);
    const float c = std::cos(1.1780972f);
    const float x0 = kDemoSpawn[0];
    const float y0 = kDemoSpawn[1] + 10.0f;
    const float z0 = kDemoSpawn[2];
    f.Rec(camera)
        .Ref(kNoNode)
        .Int(13)
        .Vec3(-700.0f - x0, 120.0f - y0, -700.0f - z0)
        .Quat(0.0f, s, 0.0f, c)
        .Vec3(700.0f - x0, 120.0f - y0, -700.0f - z0)
        .Quat(0.0f, -s, 0.0f, c)
        .Float(200.0f)
        .Float(200.0f)
        .Float(1.0f)
        .Float(0.125f)
        .Base({unbar, chase});
    f.Rec(unbar).Base({bars});
    // Back to the chase view of the player's car (the driver maker answers
    // with the player).
    f.Rec(chase)
        .Ref(driver)
        .Int(0)
        .Vec3(0.0f, 0.0f, 0.0f)
        .Quat(0.0f, 0.0f, 0.0f, 1.0f)
        .Vec3(0.0f, 0.0f, 0.0f)
        .Quat(0.0f, 0.0f, 0.0f, 1.0f)
        .Float(0.0f)
        .Float(0.0f)
        .Float(1.0f)
        .Float(1.0f)
        .Base({});
    // The free camera never flies, so the flight never takes the bars away:
    // they go after 10 s in any case (the flight arrives at 8 s).
    f.Rec(barsTimeout).Float(10.0f).Base({unbar});
    f.Rec(title)
        .Float(1.0f)
        .Float(3.0f)
        .Float(1.0f)
        .Colour(1.0f, 1.0f, 1.0f, 1.0f)
        .String("Title.DCT")
        .String("dcSprite_Alpha.DCS")
        .Float(0.0f)
        .Float(-100.0f)
        .Int(18)
        .Int(18)
        .Base({text});
    f.Rec(text).String("").Int(1).Bool(false).Base({chime});
    f.Rec(chime)
        .Ref(kNoNode)
        .String("Audio\\Chime*.WAV")
        .Bool(false)
        .Vec3(0.0f, 0.0f, 0.0f)
        .Float(100.0f)
        .Float(1000.0f)
        .Bool(false)
        .Base({});
    // Facing east, in the eastbound lane.
    f.Rec(carMaker)
        .String("Demo")
        .Vec3(-400.0f, 10.0f, -20.0f)
        .Quat(0.0f, 0.7071068f, 0.0f, 0.7071068f)
        .Vec3(0.0f, 0.0f, 0.0f)
        .Base({aiDriver});
    f.Rec(aiDriver).Ref(kNoNode).Int(0).Bool(false).Bool(false).Bool(false).Bool(false).String("").List({point}).Base({});
    f.Rec(point).Vec3(400.0f, 0.0f, -20.0f).Ref(kNoNode).Base({});
    f.Rec(volume)
        .Int(0)
        .Vec3(0.0f, 0.0f, 0.0f)
        .Float(60.0f)
        .Bool(true)
        .Raw(std::string(16, '\0'))
        .List({enter})
        .List({})
        .List({carMaker})
        .List({});
    f.Rec(enter).Int(1).Base({horn});
    f.Rec(horn)
        .Ref(kNoNode)
        .String("Audio\\Horn*.WAV")
        .Bool(true)
        .Vec3(0.0f, 5.0f, 0.0f)
        .Float(100.0f)
        .Float(1000.0f)
        .Bool(false)
        .Base({});
    f.roots.push_back(scene);
}

// A title card: a dark blue plate with a light frame and three gold bars.
std::string TitleTexture()
{
    fixtures::DctImage image;
    image.width = 256;
    image.height = 64;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const bool frame = x < 4 || y < 4 || x >= image.width - 4 || y >= image.height - 4;
            const bool bar = y >= 20 && y < 44 && (x / 24) % 3 == 1 && x >= 24 && x < 232;
            image.pixels.push_back(frame ? 0xFFE0E0FFu : bar ? 0xFFFFC020u : 0xFF102060u);
        }
    }
    return fixtures::MakeDctFile(0, {image}).Bytes();
}

// A tone of the frequency, fading out over its length.
std::string Tone(float hertz, float seconds)
{
    const int32_t frames = static_cast<int32_t>(22050.0f * seconds);
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) {
        const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(frames);
        samples[static_cast<size_t>(i)] =
            static_cast<int16_t>(12000.0f * fade * std::sin(6.2831853f * hertz * static_cast<float>(i) / 22050.0f));
    }
    return fixtures::MakeWav16(samples, 1, 22050);
}

} // namespace

void dcAppendDemoScript(std::vector<fixtures::ZipMember>& members)
{
    fixtures::DumpFile f = fixtures::MakeDemoScriptDump();
    // The player's car first: its driver fires the cut-scene's flight, which
    // takes over from the camera that follows the car.
    const int32_t flight = f.Add("dcCreateCamera");
    const int32_t driver = dcAddDemoPlayerCar(f, {flight});
    AddCutScene(f, flight, driver);
    members.push_back({"Scripts/Demo.dcScript", f.Bytes(), true});
    members.push_back({"Textures/Title.DCT", TitleTexture(), true});
    members.push_back({"Audio/Chime.WAV", Tone(880.0f, 0.6f), true});
    members.push_back({"Audio/Horn.WAV", Tone(330.0f, 0.8f), true});
    members.push_back({"Audio/" + std::to_string(kWelcomeKey) + ".WAV", Tone(440.0f, 0.4f), true});
}

void dcAppendDemoScriptTexts(std::vector<std::pair<int32_t, std::string>>& texts)
{
    texts.push_back({kWelcomeKey, "Welcome to the city. Watch the junction."});
}
