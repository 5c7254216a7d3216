/*
 * Derives a whole cast of pedestrians from one walker figure. The model and its clips pass through
 * the same scale and lift, so the motion keeps fitting the body. dcAppendDemoPeds first adds the
 * walker's further files and the standing type, then dresses one copy of the figure for each row
 * of the clothes table and copies the remaining files out of the same member list, which is why
 * the order of its steps matters.
 */
#include "tools/dcmkdata/DemoPeds.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/fixtures/DcaWriter.h"
#include "tools/fixtures/DcskWriter.h"
#include "tools/fixtures/DctWriter.h"
#include "tools/fixtures/WorldShader.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Returns a copy of the first member with exactly this name, case included. An unknown name gives
// an empty string and no error, so a missing source file would be passed on as an empty member.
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
            // The centre lies between pixels 15 and 16, hence 15.5; dividing by 16 puts the rim at
            // the picture's edge.
            const float dx = (static_cast<float>(x) - 15.5f) / 16.0f;
            const float dy = (static_cast<float>(y) - 15.5f) / 16.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Darkest in the middle and white from the rim outward, so a modulating draw leaves
            // the ground unchanged in the corners. The four middle pixels come out at 89, those
            // halfway along an edge at 244.
            const float shade = r >= 1.0f ? 1.0f : 0.35f + 0.65f * r * r;
            const uint32_t v = static_cast<uint32_t>(shade * 255.0f);
            image.pixels.push_back(0xFF000000u | (v << 16) | (v << 8) | v);
        }
    return fixtures::MakeDctFile(0, {image}).Bytes();
}

// The other walkers' clothes, in the walker's four bands top to bottom:
// skin, shirt, trousers, shoes.
struct Clothes {
    const char* folder;
    uint32_t bands[4];
};
// One row makes one more walker: its folder is listed by dcDemoWalkerFolders and filled by
// dcAppendDemoPeds. The folder's name also names the clothes texture, so it must be unique.
const Clothes kClothes[] = {
    {"Walker2", {0xFF9A6A48u, 0xFFC83228u, 0xFFC8B48Cu, 0xFF2A2420u}},
    {"Walker3", {0xFFE8C0A0u, 0xFF30A050u, 0xFF283048u, 0xFF603018u}},
    {"Walker4", {0xFFC89070u, 0xFFF0F0EAu, 0xFF1C1C20u, 0xFF101010u}},
    {"Walker5", {0xFF6A4830u, 0xFFE8B020u, 0xFF50588Au, 0xFF703820u}},
};

} // namespace

std::vector<std::string> dcDemoWalkerFolders()
{
    std::vector<std::string> folders = {"Pedestrians/Walker/"};
    for (const Clothes& c : kClothes)
        folders.push_back(std::string("Pedestrians/") + c.folder + "/");
    return folders;
}

// Body and clips must share this scale and lift; if one of them is changed alone, the clips no
// longer fit the skin.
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

// Builds the pose in the figure's original units from two keys, half seated and fully seated, and
// lets PlaceClip bring it to the city's scale at the end. Joint positions and kSeatIn must
// therefore stay unscaled here.
fixtures::DcaClip dcDemoSitClip()
{
    const std::vector<fixtures::WalkerJoint>& joints = fixtures::WalkerJoints();
    const char* bones[] = {"Root", "LThigh", "LShin", "RThigh", "RShin"};
    fixtures::DcaClip clip;
    for (const char* b : bones)
        clip.bones.push_back(b);
    // An unknown name falls back to the first joint instead of failing, so a misspelt bone shows
    // only as a wrong pose.
    const auto joint = [&](const char* name) {
        for (const fixtures::WalkerJoint& j : joints)
            if (std::string(j.name) == name)
                return j.joint;
        return joints[0].joint;
    };
    const float side[3] = {1.0f, 0.0f, 0.0f};
    const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float pi = 3.14159265358979f;
    constexpr float kSeatIn = 0.5f;
    // The thigh's length: the hips sink by it and the knees and feet come
    // forward by it (the figure faces +z; a positive turn about x swings a
    // limb backward). A passenger rides facing across the cab from its
    // door, its foot point by the cab's side: the whole figure moves
    // forward by kSeatIn onto the back seat, its legs toward the middle.
    const float thigh = joint("LThigh")[1] - joint("LShin")[1];
    for (int32_t k = 0; k < 2; ++k) {
        // At the half key the thighs turn by -45 degrees and the shins by 45, at the last one by
        // -90 and 90. The opposite turns keep the lower legs upright while the knees come forward.
        const float f = k == 0 ? 0.5f : 1.0f;
        fixtures::DcaKey key;
        key.duration = 0.25f;
        const float drop[3] = {0.0f, -thigh * f, kSeatIn * f};
        // The poses carry no bone names: their order, root and then thigh and shin of the left and
        // the right leg, must match the bones array above.
        key.bones.push_back(fixtures::DcaPose(drop, still));
        for (const char* leg : {"L", "R"}) {
            key.bones.push_back(fixtures::DcaJointTurn(joint((std::string(leg) + "Thigh").c_str()), side, -0.5f * pi * f));
            key.bones.push_back(fixtures::DcaJointTurn(joint((std::string(leg) + "Shin").c_str()), side, 0.5f * pi * f));
        }
        clip.keys.push_back(key);
    }
    return fixtures::PlaceClip(clip, kDemoWalkerScale, kDemoWalkerLift);
}

void dcAppendDemoPeds(std::vector<fixtures::ZipMember>& members)
{
    const std::string walk = fixtures::WriteDca(dcDemoWalkClip());
    const std::string idle = fixtures::WriteDca(dcDemoIdleClip());
    // Taken as copies before the list grows, so the insertion below cannot invalidate them.
    const std::string body = Member(members, "Pedestrians/Walker/Body.DCM");
    const std::string skeleton = Member(members, "Pedestrians/Walker/Body.DCSK");
    // Has to come before the loop over the clothes, which looks up the walker's Run, Jump, Wave,
    // Pray and the cries in this same list. Walk.DCA and Idle.DCA are not added here for the
    // walker, so the caller's list must already hold them.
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
    // The other walkers: the same figure, clips and cries in their own
    // clothes.
    const std::vector<std::string> walkerFiles = {"Body.DCSK", "Walk.DCA", "Idle.DCA", "Run.DCA", "Jump.DCA",
                                                  "Wave.DCA", "Pray.DCA", "Hit1.WAV", "Jump1.WAV", "Pray1.WAV",
                                                  "Shout1.WAV"};
    for (const Clothes& c : kClothes) {
        const std::string folder = std::string("Pedestrians/") + c.folder + "/";
        const std::string texture = std::string(c.folder) + ".DCT";
        fixtures::DcmModel dressed = dcDemoWalkerBody();
        // Only the Tex0 parameter is redirected to the new texture; the other material parameters
        // stay as the walker has them.
        for (fixtures::DcmMaterial& m : dressed.materials)
            for (fixtures::DcmParam& p : m.params)
                if (p.type == 1 && p.name == "Tex0")
                    p.texture = texture;
        const uint32_t* bands = c.bands;
        // Each band is 16 of the 64 rows: row 20 falls in band 1, the shirt. The pointer refers to
        // the constant table, so it stays valid however the picture is painted.
        members.push_back({"Textures/" + texture,
                           demokit::Picture(64, 64, [bands](int32_t, int32_t y) { return bands[std::min(y / 16, 3)]; }),
                           true});
        members.push_back({folder + "Body.DCM", demokit::LitModelFile(dressed, "Skinned.DCS"), true});
        // Member returns its own copy, so growing the list it was read from does no harm.
        for (const std::string& file : walkerFiles)
            members.push_back({folder + file, Member(members, "Pedestrians/Walker/" + file), true});
    }
}
