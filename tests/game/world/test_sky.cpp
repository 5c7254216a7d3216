// The sky's three files: what the constructor reads from a sky folder (every
// combination of present, missing, malformed and cut-short files), what the
// save operations write and that it reads back equal, and that the sky's
// folder is pushed onto the texture factory only while its mesh loads.
#include "engine/files/ResourceFactory.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcMeshData.h"
#include "game/layer/dcGameLayer.h"
#include "tests/DemoDataCache.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "game/layer/dcCameraSlotFile.h"
#include "game/world/dcSky.h"
#include "os/osReplaceFile.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/McsWriter.h"
#include "tools/fixtures/TempDir.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

// Distinct values for every float of a light.
fixtures::McsLight Light(float base)
{
    // Only the x of the orientation follows base; y, z and w are the same for every light.
    // ExpectLight compares x and w, so x is what tells one light's orientation from another's.
    fixtures::McsLight l;
    const float q[4] = {0.1f * base, 0.2f, 0.3f, 0.9f};
    std::memcpy(l.orientation, q, sizeof(q));
    l.intensity = base;
    // Each colour climbs by its own step, so a swapped colour or channel shows. With base 0.5,
    // ambient[1] is 0.51, diffuse[2] is 0.54 and specular[3] is 0.59, the three entries
    // ExpectLight compares. Entry 0 is plain base in all three colours and could not tell them
    // apart.
    for (int32_t i = 0; i < 4; ++i) {
        l.ambient[i] = base + 0.01f * i;
        l.diffuse[i] = base + 0.02f * i;
        l.specular[i] = base + 0.03f * i;
    }
    return l;
}

fixtures::McsLighting Lighting(int32_t version)
{
    fixtures::McsLighting l;
    // The version changes which parts MakeLightingMcs writes, not the values set here. The lights
    // get bases 0.25, 0.5 and 0.75, and the fog values all differ from the default of 1.
    l.version = version;
    for (int32_t i = 0; i < 3; ++i)
        l.lights[i] = Light(0.25f * (i + 1));
    l.fogRange = 0.6f;
    const float fog[4] = {0.5f, 0.4f, 0.3f, 0.2f};
    std::memcpy(l.fogColour, fog, sizeof(fog));
    l.fogIntensity = 0.7f;
    return l;
}

void ExpectLight(const dcSkyLight& got, const fixtures::McsLight& want)
{
    // One channel is sampled from each colour, at a different index each time, which is enough to
    // catch a shifted read because Light gives those entries distinct values.
    EXPECT_FLOAT_EQ(got.orientation.x, want.orientation[0]);
    EXPECT_FLOAT_EQ(got.orientation.w, want.orientation[3]);
    EXPECT_FLOAT_EQ(got.intensity, want.intensity);
    EXPECT_FLOAT_EQ(got.ambient.g, want.ambient[1]);
    EXPECT_FLOAT_EQ(got.diffuse.b, want.diffuse[2]);
    EXPECT_FLOAT_EQ(got.specular.a, want.specular[3]);
}

void ExpectDefaultLight(const dcSkyLight& got)
{
    // A default-constructed McsLight serves as the expected value, so the defaults of dcSkyLight
    // and of the fixture's light have to stay equal.
    ExpectLight(got, fixtures::McsLight());
}

void ExpectFog(const dcSkyLighting& got, float range, const dcColor& colour, float intensity)
{
    EXPECT_FLOAT_EQ(got.fogRange, range);
    EXPECT_FLOAT_EQ(got.fogColour.r, colour.r);
    EXPECT_FLOAT_EQ(got.fogColour.g, colour.g);
    EXPECT_FLOAT_EQ(got.fogColour.b, colour.b);
    EXPECT_FLOAT_EQ(got.fogColour.a, colour.a);
    EXPECT_FLOAT_EQ(got.fogIntensity, intensity);
}

class SkyFiles : public ::testing::Test {
protected:
    // The member dir is constructed before SetUp runs, so the test folder exists by the time the
    // file system is mounted.
    void SetUp() override { dcMountFileSystem(new dcDirectoryFileSystem); }

    // The constructor does all the reading, so a test must write its files before calling this.
    // The second argument, a world in the DemoSky tests, is null here.
    std::unique_ptr<dcSky> Make() { return std::make_unique<dcSky>(S("Skies\\Test"), nullptr); }

    fixtures::WorkDir dir;
};

TEST_F(SkyFiles, WhatEachCombinationOfFilesGives)
{
    const std::string flare = fixtures::MakeFlareMcs(0.0f, 0.6f, 0.8f);
    const std::string v1 = fixtures::MakeLightingMcs(Lighting(1));
    const std::string v0 = fixtures::MakeLightingMcs(Lighting(0));
    const std::string v2 = fixtures::MakeLightingMcs(Lighting(2));
    // 235 bytes are 3 for "DC2", 4 for the version, 3 lights of 68 (orientation 16, intensity 4,
    // three colours 48) and 24 of fog (range 4, colour 16, intensity 4). The cut positions in the
    // table below count on this layout.
    ASSERT_EQ(v1.size(), 235u);
    // Version 0 has no fog block: 235 - 24 = 211.
    ASSERT_EQ(v0.size(), 211u);
    // 3 bytes of "DC2", a 4-byte tag and three floats of direction.
    ASSERT_EQ(flare.size(), 19u);
    const std::nullopt_t none = std::nullopt;
    struct Case {
        const char* what;
        // An empty optional means the file is not written at all, which differs from a file that
        // is present but short. The three files form a chain: without an accepted flare the
        // lighting is not read, and without an accepted lighting file the car lights stay off.
        std::optional<std::string> flare;
        std::optional<std::string> lighting;
        // One byte of content is enough to turn the car lights on, provided the lighting file was
        // accepted.
        bool carLightsFile;
        // What comes out.
        uint8_t flareOn;
        // -1 is the value left when the flare file is missing or not accepted. A direction cut at
        // 12 bytes holds x and one byte of y, and gives z = 0 with the flare still on.
        float flareZ;
        // Counts whole lights only. The cut at 7 + 68 + 30 leaves the second light its
        // orientation, its intensity and 10 bytes of ambient, yet that light is expected to be
        // entirely default, so 1 is the count.
        int32_t lightsRead;
        // Fog values read: 0 none, 1 the range, 3 range, colour and intensity.
        int32_t fogRead;
        uint8_t carLights;
        // True only for files cut after they were accepted. A wrong "DC2" or a file of 9 bytes is
        // passed over without a line about being cut short.
        bool logged;
    };
    // The last case keeps 7 + 204 + 4 + 8 = 223 bytes: the fog range is complete, but only half of
    // the colour is there. The range is taken, and the colour stays white as a whole instead of
    // mixing read and default channels.
    const Case cases[] = {
        {"nothing", none, none, false, 0, -1.0f, 0, 0, 0, false},
        {"lighting without a flare file", none, v1, true, 0, -1.0f, 0, 0, 0, false},
        {"flare without DC2", std::string("XC2") + flare.substr(3), v1, true, 0, -1.0f, 0, 0, 0, false},
        {"flare of 9 bytes", flare.substr(0, 9), v1, false, 0, -1.0f, 0, 0, 0, false},
        {"all three", flare, v1, true, 1, 0.8f, 3, 3, 1, false},
        {"no car lights", flare, v1, false, 1, 0.8f, 3, 3, 0, false},
        {"version 0", flare, v0, false, 1, 0.8f, 3, 0, 0, false},
        {"version 2", flare, v2, false, 1, 0.8f, 3, 0, 0, false},
        {"lighting without DC2", flare, std::string("DC3") + v1.substr(3), true, 1, 0.8f, 0, 0, 0, false},
        {"lighting of 9 bytes", flare, v1.substr(0, 9), true, 1, 0.8f, 0, 0, 0, false},
        // Cut short after "DC2": what is there is read, the rest keeps its
        // default, and the car-lights test still runs.
        {"flare direction cut", flare.substr(0, 12), v1, true, 1, 0.0f, 3, 3, 1, true},
        {"lighting cut in light 2", flare, v1.substr(0, 7 + 68 + 30), true, 1, 0.8f, 1, 0, 1, true},
        {"lighting cut after the version", flare, v1.substr(0, 10), false, 1, 0.8f, 0, 0, 0, true},
        {"lighting cut in the fog colour", flare, v1.substr(0, 7 + 3 * 68 + 4 + 8), false, 1, 0.8f, 3, 1, 0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so a file written for an earlier case does not stand in
        // for one this case leaves out.
        fixtures::WorkDir fresh;
        dcMountFileSystem(new dcDirectoryFileSystem);
        const std::pair<std::optional<std::string>, const char*> files[] = {
            {c.flare, "Flare.MCS"},
            {c.lighting, "Lighting.MCS"},
            {c.carLightsFile ? std::optional<std::string>("x") : std::nullopt, "CarLights.MCS"}};
        for (const auto& [bytes, name] : files) {
            // Tests whether the optional holds a string, not whether that string has any bytes.
            if (bytes) {
                ASSERT_TRUE(fresh.Write(std::string("Skies\\Test\\") + name, *bytes));
            }
        }
        // Has to exist before Make, since the lines of interest are logged inside the constructor.
        fixtures::LogCapture log(3);
        std::unique_ptr<dcSky> sky = Make();
        EXPECT_EQ(sky->flareOn, c.flareOn);
        EXPECT_FLOAT_EQ(sky->flareDirection.z, c.flareZ);
        // Version 1 serves for every case, because Lighting gives the lights the same values
        // whatever the version.
        const fixtures::McsLighting written = Lighting(1);
        for (int32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            if (i < c.lightsRead) {
                ExpectLight(sky->lighting.lights[i], written.lights[i]);
            } else {
                ExpectDefaultLight(sky->lighting.lights[i]);
            }
        }
        // Version 0 keeps fog range 1, white fog and intensity 1.
        const dcColor white = {1.0f, 1.0f, 1.0f, 1.0f};
        const dcColor writtenFog = {0.5f, 0.4f, 0.3f, 0.2f};
        // fogRead works as a threshold: 1 expects range 0.6 with white and intensity 1, while 3
        // expects 0.6, the written colour and 0.7.
        ExpectFog(sky->lighting, c.fogRead >= 1 ? 0.6f : 1.0f, c.fogRead >= 3 ? writtenFog : white,
                  c.fogRead >= 3 ? 0.7f : 1.0f);
        EXPECT_EQ(sky->carLights, c.carLights);
        // Only a cut-short file is worth a line; the mesh is not found either
        // way, which the factory reports itself.
        int32_t cutLines = 0;
        for (const std::string& line : log.Lines())
            cutLines += line.find("is cut short") != std::string::npos ? 1 : 0;
        EXPECT_EQ(cutLines, c.logged ? 1 : 0);
    }
}

TEST_F(SkyFiles, SavedFilesLoadBackEqual)
{
    // Only the folder is made, with no files in it. The first sky therefore starts from defaults,
    // and the saves have a place to write to, since they do not create a missing folder.
    ASSERT_TRUE(std::filesystem::create_directories(dir.Path() + "/Skies/Test"));
    std::unique_ptr<dcSky> sky = Make();
    ASSERT_EQ(sky->flareOn, 0);
    sky->flareDirection = {0.3f, -0.4f, 0.5f};
    // Some values lie above 1, such as specular 1.18 and an alpha of 2.5 for the last light, so a
    // save or load that clamped colours would fail the comparison.
    for (int32_t i = 0; i < 3; ++i) {
        dcSkyLight& l = sky->lighting.lights[i];
        l.orientation = {0.1f * i, 0.5f, -0.2f, 0.8f};
        l.intensity = 0.3f + i;
        l.ambient = {0.1f, 0.2f * i, 0.3f, 1.0f};
        l.diffuse = {0.4f, 0.5f, 0.6f * i, 0.9f};
        l.specular = {1.18f, 0.0f, 0.7f, 0.5f + i};
    }
    sky->lighting.fogRange = 0.45f;
    sky->lighting.fogColour = {0.2f, 0.3f, 0.4f, 0.5f};
    sky->lighting.fogIntensity = 0.8f;
    ASSERT_TRUE(sky->SaveLighting());
    // The flare is written although flareOn is 0 in this sky; the sky loaded afterwards has it on
    // because the file now exists.
    ASSERT_TRUE(sky->SaveFlare());
    EXPECT_EQ(fixtures::ReadWholeFile(dir.Path() + "/Skies/Test/Lighting.MCS").size(), 235u);
    const std::string flare = fixtures::ReadWholeFile(dir.Path() + "/Skies/Test/Flare.MCS");
    ASSERT_EQ(flare.size(), 19u);
    int32_t tag = 0;
    // Copied out because offset 3 is not aligned for an int32_t.
    std::memcpy(&tag, flare.data() + 3, 4);
    EXPECT_EQ(tag, 0x10000000);

    std::unique_ptr<dcSky> again = Make();
    EXPECT_EQ(again->flareOn, 1);
    // Compared bit for bit, which is stricter than EXPECT_FLOAT_EQ: a round trip through the files
    // may not change even the last bit of a float.
    EXPECT_EQ(std::memcmp(&again->flareDirection, &sky->flareDirection, sizeof(dcVector3)), 0);
    EXPECT_EQ(std::memcmp(&again->lighting, &sky->lighting, sizeof(dcSkyLighting)), 0);

    // Saved once more over the files, they stay byte for byte.
    const std::string before = fixtures::ReadWholeFile(dir.Path() + "/Skies/Test/Lighting.MCS");
    ASSERT_TRUE(again->SaveLighting());
    EXPECT_EQ(fixtures::ReadWholeFile(dir.Path() + "/Skies/Test/Lighting.MCS"), before);
}

TEST_F(SkyFiles, SavingIntoAMissingFolderFailsWithALine)
{
    std::unique_ptr<dcSky> sky = std::make_unique<dcSky>(S("Skies\\Nowhere"), nullptr);
    // Started after the sky is built, so whatever the constructor logs about the missing folder
    // stays out of the exact list below.
    fixtures::LogCapture log(0);
    EXPECT_FALSE(sky->SaveLighting());
    EXPECT_FALSE(sky->SaveFlare());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Cannot write Skies\\Nowhere\\Lighting.MCS",
                                                     "Cannot write Skies\\Nowhere\\Flare.MCS"}));
}

// SAVELIGHT, FLARESAVE and SAVECARCAM write through the whole-file save: a
// disk that fills up half way keeps each old file byte for byte and says
// why; the same saves go through once the disk has room.
TEST_F(SkyFiles, SavesThatFailKeepTheOldFilesByteForByte)
{
    ASSERT_TRUE(dir.Write("Skies\\Test\\Lighting.MCS", fixtures::MakeLightingMcs(Lighting(1))));
    ASSERT_TRUE(dir.Write("Skies\\Test\\Flare.MCS", fixtures::MakeFlareMcs(0.0f, 0.6f, 0.8f)));
    ASSERT_TRUE(dir.Write("Vehicles\\Test\\0.CAM", std::string(45, 'c')));
    const std::string paths[] = {dir.Path() + "/Skies/Test/Lighting.MCS", dir.Path() + "/Skies/Test/Flare.MCS",
                                 dir.Path() + "/Vehicles/Test/0.CAM"};
    // Read before anything is saved. The index is shared by paths, old and saves, so the three
    // arrays must keep the same order.
    std::string old[3];
    for (int i = 0; i < 3; ++i)
        old[i] = fixtures::ReadWholeFile(paths[i]);
    std::unique_ptr<dcSky> sky = Make();
    // Differs from the 0.6 in the file, so a save that succeeds has to change the bytes. 0.125 is
    // exact in binary, which lets the last check use EXPECT_EQ.
    sky->lighting.fogRange = 0.125f;
    sky->flareDirection = {0.5f, 0.5f, 0.0f};
    dcCameraSlot slot;
    slot.distance = 99.0f;
    // The lambdas capture by reference, so they save whatever sky and slot hold when called, and
    // both must outlive the loop.
    const std::function<bool()> saves[] = {
        [&] { return sky->SaveLighting(); },
        [&] { return sky->SaveFlare(); },
        [&] { return dcWriteCameraSlot(S("Vehicles\\Test\\0.CAM"), slot); },
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(paths[i]);
        fixtures::LogCapture log(1);
        osInjectWriteFault({osWriteStep::Write, ENOSPC, 10});
        EXPECT_FALSE(saves[i]());
        // Cleared before the retry below, which is expected to reach the disk normally.
        osClearWriteFault();
        EXPECT_EQ(fixtures::ReadWholeFile(paths[i]), old[i]);
        // Fatal, because the next check indexes the first line.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("No space left on device"), std::string::npos) << log.Lines()[0];

        // The same call again with nothing set anew: a failed save must leave the values in memory
        // intact.
        EXPECT_TRUE(saves[i]());
        EXPECT_NE(fixtures::ReadWholeFile(paths[i]), old[i]);
    }
    std::unique_ptr<dcSky> again = Make();
    EXPECT_EQ(again->lighting.fogRange, 0.125f);
}

TEST_F(SkyFiles, TheFolderIsSearchedOnlyWhileTheMeshLoads)
{
    ResourceFactory& textures = dcTextureFactory();
    // A baseline instead of an assumed zero, since the factory may already hold folders from
    // elsewhere.
    const int32_t before = textures.Folders().Count();
    textures.AddFolder("Skies\\Test");
    {
        // The sky's own push and pop leave the earlier equal entry alone.
        std::unique_ptr<dcSky> sky = Make();
        // The entry added above is still the last one, at index before. No mesh exists in this
        // folder, so this also shows that the sky takes its folder off when the mesh is not found.
        ASSERT_EQ(textures.Folders().Count(), before + 1);
        EXPECT_STREQ(textures.Folders()[before].c_str(), "Skies\\Test");
    }
    // Returns true only if the test's own entry survived the sky's loading.
    EXPECT_TRUE(textures.RemoveFolder("Skies\\Test"));
    {
        std::unique_ptr<dcSky> sky = Make();
        EXPECT_EQ(textures.Folders().Count(), before);
    }
}

// The demo data's day sky, drawn headless: pass 0 only, around the camera
// wherever it stands, deep blue overhead and pale at the horizon, its
// texture found in the sky's own folder.
class DemoSky : public ::testing::Test {
protected:
    static constexpr int32_t kSize = 64;

    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body but still runs TearDown, which copes with
        // video and game being null.
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        for (ResourceFactory* f : {&dcTextureFactory(), &dcShaderFactory(), &dcResourceFactory()})
            AddOnce(*f, f == &dcTextureFactory() ? "Textures" : f == &dcShaderFactory() ? "Shaders" : "Models");
        video.reset(static_cast<D3D9Video*>(dcCreateVideo()));
        video->Init(nullptr, {kSize, kSize});
        // Skipping here leaves game unset and the mesh data without a video; TearDown handles that
        // state too.
        if (!video->Gpu())
            GTEST_SKIP() << "no headless GL device";
        dcMeshData::SetVideo(video.get());
        game = std::make_unique<dcGameLayer>(video.get());
    }
    void TearDown() override
    {
        // The game layer was built on the video's raw pointer, so it goes first. The mesh data's
        // pointer is cleared before the video is destroyed, so it does not dangle into the next
        // test.
        game.reset();
        dcMeshData::SetVideo(nullptr);
        video.reset();
    }

    static void AddOnce(ResourceFactory& factory, const char* folder)
    {
        // The factories outlive a single test, so without this check every DemoSky test would
        // append the same folder again.
        for (const dcString& f : factory.Folders())
            if (std::strcmp(f.c_str(), folder) == 0)
                return;
        factory.AddFolder(folder);
    }

    // The sky alone, seen from the position along the orientation.
    std::vector<uint32_t> Draw(dcSky& sky, const dcVector3& at, const dcQuaternion& look, int32_t pass)
    {
        dcCamera camera;
        camera.SetViewport(0, 0, kSize, kSize);
        // A quarter turn in radians; with a square picture it spans 90 degrees both across and
        // down.
        camera.SetFieldOfView(1.5707963f);
        camera.SetFarPlane(1000.0f);
        camera.SetPosition(at);
        camera.SetOrientation(look);
        // Comes after all the setters and before the matrices are read.
        camera.Update();
        dcWorld& world = game->GetWorld();
        const dcMatrix view = dcMatrixTranspose(camera.GetViewMatrix());
        const dcMatrix proj = dcMatrixTranspose(camera.GetProjectionMatrix());
        world.SetViewProjection(view, proj);
        video->BeginScene();
        // Cleared to black, so a pixel whose colour bits are zero is one that nothing was drawn
        // on. Both the full-coverage check and the empty-pass check rely on this.
        video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 0, 1}, 1.0f, 0);
        if (pass == 0)
            sky.Render(camera);
        else
            sky.GetMesh()->Draw(dcMatrixIdentity, pass);
        video->EndScene();
        video->Present();
        dcArray<uint32_t> pixels;
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(video->GetScreenshot(pixels));
        return std::vector<uint32_t>(pixels.begin(), pixels.end());
    }

    fixtures::WorkDir dir;
    std::unique_ptr<D3D9Video> video;
    std::unique_ptr<dcGameLayer> game;
};

struct Rgb {
    // Signed, so a difference such as b - r can go below zero instead of wrapping to a huge
    // number.
    int32_t r, g, b;
};

Rgb Channels(uint32_t argb)
{
    // Red sits in bits 16 to 23 and alpha is dropped: 0xFF3060C0 gives 48, 96, 192.
    return {static_cast<int32_t>((argb >> 16) & 255u), static_cast<int32_t>((argb >> 8) & 255u),
            static_cast<int32_t>(argb & 255u)};
}

TEST_F(DemoSky, DeepBlueOverheadPaleAtTheHorizonInPassZeroAroundTheCamera)
{
    fixtures::LogCapture log(2);
    dcSky sky(S("Skies\\Day"), &game->GetWorld());
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    ASSERT_FALSE(sky.GetMesh()->GetData()->IsEmpty());
    EXPECT_EQ(sky.flareOn, 1);
    EXPECT_GT(sky.flareDirection.y, 0.5f);
    EXPECT_LT(sky.lighting.lights[1].intensity, sky.lighting.lights[0].intensity);
    // The dome's texture lies in the sky's folder only: the factory finds it
    // no more once the sky has loaded.
    EXPECT_TRUE(dcTextureFactory().FindFile(S("Sky.DCT"), false).IsEmpty());

    const dcQuaternion level = dcQuaternionIdentity;
    const dcQuaternion up = {-0.7071068f, 0.0f, 0.0f, 0.7071068f};
    // Far from the origin too: the dome goes with the camera.
    for (const dcVector3& at : {dcVector3{0.0f, 0.0f, 0.0f}, dcVector3{5000.0f, 300.0f, -7000.0f}}) {
        SCOPED_TRACE(at.x);
        // Pixels are stored row by row, so 32 * 64 + 32 = 2080 is the middle of the picture.
        const Rgb overhead = Channels(Draw(sky, at, up, 0)[32 * kSize + 32]);
        EXPECT_GT(overhead.b, 150);
        EXPECT_GT(overhead.b - overhead.r, 90);
        const std::vector<uint32_t> ahead = Draw(sky, at, level, 0);
        const Rgb horizon = Channels(ahead[32 * kSize + 32]);
        EXPECT_GT(horizon.r, 170);
        EXPECT_GT(horizon.b, 200);
        // Above the horizon the blue deepens; every pixel is sky.
        const Rgb higher = Channels(ahead[4 * kSize + 32]);
        // Row 4 looks about 40 degrees above the horizon: its centre is 27.5 of 32 rows up, with a
        // half angle of 45 degrees.
        EXPECT_LT(higher.r, horizon.r);
        for (uint32_t p : ahead)
            ASSERT_NE(p & 0xFFFFFFu, 0u);
    }
    // Nothing in the world's passes.
    for (uint32_t p : Draw(sky, {0.0f, 0.0f, 0.0f}, level, 1))
        ASSERT_EQ(p & 0xFFFFFFu, 0u);
}

// A multiplayer game names its sky by the lobby's number 0..3: each loads
// from the demo data with its dome texture found and no line logged.
TEST_F(DemoSky, EverySkyALobbyCanChooseLoadsWholeFromTheDemoData)
{
    for (const char* name : {"Skies\\0", "Skies\\1", "Skies\\2", "Skies\\3"}) {
        SCOPED_TRACE(name);
        // One capture per sky, so a line logged for one is reported under that sky's name.
        fixtures::LogCapture log(2);
        dcSky sky(S(name), &game->GetWorld());
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
        ASSERT_FALSE(sky.GetMesh()->GetData()->IsEmpty());
    }
}

} // namespace
