#include "tools/dcmkdata/DemoPeds.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/fixtures/DcaWriter.h"
#include "tools/fixtures/DctWriter.h"
#include "tools/fixtures/WorldShader.h"

#include <cmath>
#include <string>

namespace {

std::string Member(const std::vector<fixtures::ZipMember>& members, const std::string& name)
{
    for (const fixtures::ZipMember& m : members)
        if (m.name == name)
            return m.bytes;
    return {};
}

// A soft dark disc on white: the modulating shadow under a pedestrian.
std::string ShadowTexture()
{
    fixtures::DctImage image;
    image.width = 32;
    image.height = 32;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const float dx = (static_cast<float>(x) - 15.5f) / 16.0f;
            const float dy = (static_cast<float>(y) - 15.5f) / 16.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float shade = r >= 1.0f ? 1.0f : 0.35f + 0.65f * r * r;
            const uint32_t v = static_cast<uint32_t>(shade * 255.0f);
            image.pixels.push_back(0xFF000000u | (v << 16) | (v << 8) | v);
        }
    return fixtures::MakeDctFile(0, {image}).Bytes();
}

} // namespace

fixtures::DcmModel dcDemoWalkerBody()
{
    fixtures::DcmModel m = fixtures::MakeWalkerBodyModel();
    fixtures::PlaceModel(m, kDemoWalkerScale, kDemoWalkerLift);
    return m;
}

fixtures::DcaClip dcDemoWalkClip()
{
    return fixtures::PlaceClip(fixtures::MakeWalkClip(), kDemoWalkerScale, kDemoWalkerLift);
}

fixtures::DcaClip dcDemoIdleClip()
{
    return fixtures::PlaceClip(fixtures::MakeIdleClip(), kDemoWalkerScale, kDemoWalkerLift);
}

void dcAppendDemoPeds(std::vector<fixtures::ZipMember>& members)
{
    const std::string walk = fixtures::WriteDca(dcDemoWalkClip());
    const std::string idle = fixtures::WriteDca(dcDemoIdleClip());
    const std::string body = Member(members, "Pedestrians/Walker/Body.DCM");
    const std::string skeleton = Member(members, "Pedestrians/Walker/Body.DCSK");
    members.insert(members.end(), {
        {"Pedestrians/Walker/Run.DCA", walk, true},
        {"Pedestrians/Walker/Jump.DCA", walk, true},
        {"Pedestrians/Walker/Wave.DCA", idle, true},
        {"Pedestrians/Walker/Pray.DCA", idle, true},
        {"Pedestrians/Walker/Hit1.WAV", demokit::ToneWav(700.0f, 300.0f, 0.25f, 8.0f, 0.5f), true},
        {"Pedestrians/Walker/Jump1.WAV", demokit::ToneWav(300.0f, 900.0f, 0.3f, 6.0f, 0.5f), true},
        {"Pedestrians/Walker/Pray1.WAV", demokit::ToneWav(220.0f, 200.0f, 0.8f, 2.0f, 0.4f), true},
        {"Pedestrians/Walker/Shout1.WAV", demokit::ToneWav(500.0f, 650.0f, 0.4f, 4.0f, 0.5f, true), true},
        {"Pedestrians/HOOKER_A/Body.DCM", body, true},
        {"Pedestrians/HOOKER_A/Body.DCSK", skeleton, true},
        {"Pedestrians/HOOKER_A/Walk.DCA", walk, true},
        {"Pedestrians/HOOKER_A/Run.DCA", walk, true},
        {"Pedestrians/HOOKER_A/Jump.DCA", walk, true},
        {"Pedestrians/HOOKER_A/Idle.DCA", idle, true},
        {"Pedestrians/HOOKER_A/Pray.DCA", idle, true},
        {"Pedestrians/HOOKER_A/Show1.DCA", idle, true},
        {"Pedestrians/HOOKER_A/Show2.DCA", walk, true},
        {"Textures/PedShadow.DCT", ShadowTexture(), true},
        {"Shaders/dcDecal_Mod.DCS", fixtures::ModulateShaderDcs(1), true},
    });
}
