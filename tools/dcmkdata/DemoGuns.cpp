/*
 * Builds the guns' share of the demo data in memory and appends it to the caller's archive list,
 * with nothing written to disk here. The exported function calls the helpers while filling one
 * initialiser list: models as stretched shapes, pictures from per-pixel functions that return
 * ARGB, sounds as swept tones. The chain gun is put together from pieces on separate nodes that
 * name their shaders by file, so GunMetal.DCS and GunFlash.DCS must keep matching the members
 * added under Shaders/.
 */
#include "tools/dcmkdata/DemoGuns.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/DcsWriter.h"

#include <algorithm>
#include <cmath>

namespace {

// Plain lit metal: grey shaded by the key light, no texture.
const char kMetalVertex[] = R"(
float4x4 World;
float4x4 View;
float4x4 Proj;
static const float3 KeyLight = float3(0.2956, 0.8376, 0.4434);
struct Out { float4 pos : POSITION; float4 colour : COLOR0; };
Out main(float4 pos : POSITION, float3 normal : NORMAL)
{
    Out o;
    o.pos = mul(mul(mul(pos, World), View), Proj);
    float3 n = normalize(mul(normal, (float3x3)World));
    float shade = 0.3 + 0.5 * max(dot(n, KeyLight), 0.0);
    o.colour = float4(shade * 0.9, shade * 0.92, shade, 1.0);
    return o;
}
)";

// The muzzle flash: hot yellow, as strong as "AlphaFader" says.
const char kFlashVertex[] = R"(
float4x4 World;
float4x4 View;
float4x4 Proj;
float AlphaFader;
struct Out { float4 pos : POSITION; float4 colour : COLOR0; };
Out main(float4 pos : POSITION)
{
    Out o;
    o.pos = mul(mul(mul(pos, World), View), Proj);
    o.colour = float4(1.0, 0.85, 0.2, AlphaFader);
    return o;
}
)";

// Shared by both gun shaders: the vertex colour passes straight through, so the metal keeps alpha
// 1 and the flash brings AlphaFader to the blend as its alpha.
const char kColourPixel[] = R"(
float4 main(float4 colour : COLOR0) : COLOR
{
    return colour;
}
)";

// Adds one piece (a box of the half sizes around a centre) to the model as
// its own part, material, group and node; the node sits at `pivot`.
void AddPiece(fixtures::DcmModel& model, const std::string& name, const std::string& shader, const float centre[3],
              const float half[3], const float pivot[3])
{
    fixtures::DcmModel box = demokit::StretchedModel(fixtures::MakeBoxModel(1.0f), half[0], half[1], half[2]);
    // Vertices are stored relative to the pivot and the node's position adds it back, so the piece
    // rests at `centre` but turns about `pivot`. For the flash both are z -2.1, so the offset is
    // zero.
    const float offset[3] = {centre[0] - pivot[0], centre[1] - pivot[1], centre[2] - pivot[2]};
    box = demokit::ShiftedModel(box, offset);
    for (fixtures::DcmPart& part : box.parts)
        fixtures::OrientTriangles(part);
    // Both indices are read before the push_back calls, while the size still equals the slot the
    // new entry will take.
    const int32_t part = static_cast<int32_t>(model.parts.size());
    const int32_t material = static_cast<int32_t>(model.materials.size());
    model.parts.push_back(box.parts[0]);
    fixtures::DcmMaterial m;
    m.shader = shader;
    model.materials.push_back(m);
    fixtures::DcmGroup group = box.groups[0];
    group.name = name + "Group";
    // The copied subsets still number parts and materials as the box's own model did, so they are
    // pointed at the entries just added.
    for (fixtures::DcmSubset& subset : group.subsets) {
        subset.part = part;
        subset.material = material;
    }
    const int32_t groupIndex = static_cast<int32_t>(model.groups.size());
    model.groups.push_back(group);
    fixtures::DcmNode node;
    node.name = name;
    std::copy(pivot, pivot + 3, node.position);
    node.group = groupIndex;
    model.nodes.push_back(node);
}

// Housing at the back, six barrels round the gun's axis (drawn as one
// off-centre block so that its turn shows), the flash at the muzzle.
std::string ChainGunModel()
{
    // The gun points along -z: housing from z 1.1 to -0.1, barrel from 0 to -1.8, flash from -1.8
    // to -2.4. The barrel's pivot is the origin while its centre lies 0.25 out in x, so a turn
    // about z swings it round the axis.
    fixtures::DcmModel model;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    const float housing[3] = {0.0f, 0.0f, 0.5f};
    const float housingHalf[3] = {0.45f, 0.45f, 0.6f};
    AddPiece(model, "vulcan_body", "GunMetal.DCS", housing, housingHalf, zero);
    const float barrel[3] = {0.25f, 0.0f, -0.9f};
    const float barrelHalf[3] = {0.12f, 0.12f, 0.9f};
    AddPiece(model, "vulcan_rotate", "GunMetal.DCS", barrel, barrelHalf, zero);
    const float flash[3] = {0.0f, 0.0f, -2.1f};
    const float flashHalf[3] = {0.5f, 0.5f, 0.3f};
    const float muzzle[3] = {0.0f, 0.0f, -2.1f};
    AddPiece(model, "vulcan_flame", "GunFlash.DCS", flash, flashHalf, muzzle);
    return fixtures::WriteDcm(model);
}

std::string SmallBox(float hx, float hy, float hz, const char* shader)
{
    fixtures::DcmModel box = demokit::StretchedModel(fixtures::MakeBoxModel(1.0f), hx, hy, hz);
    return demokit::LitModelFile(box, shader);
}

uint32_t Argb(float a, float r, float g, float b)
{
    // Clamping keeps a value above 1 from spilling into the next channel once shifted; adding 0.5
    // rounds to nearest, so 0.5 becomes 128.
    auto c = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

// A dark round scorch, darkest in the middle, clear at the rim.
uint32_t HolePixel(int32_t x, int32_t y)
{
    const float r = demokit::Radius(x, y, 32) / 16.0f;
    // In the corners r reaches about 1.37, and the clamp leaves those pixels white. Alpha is 1
    // throughout, so the scorch fades by colour alone, from a shade of about 0.19 in the middle to
    // 1 at the rim.
    const float dark = std::clamp(1.0f - r, 0.0f, 1.0f);
    const float shade = 1.0f - 0.85f * dark;
    return Argb(1.0f, shade, shade, shade);
}

// The grenade's skin (its sphere model names "Sphere.DCT"): olive drab
// cut into the squares of a fragmentation casing.
uint32_t GrenadeSkin(int32_t x, int32_t y)
{
    const bool groove = x % 8 == 0 || y % 8 == 0;
    const float shade = groove ? 0.55f : 1.0f;
    return Argb(1.0f, 0.33f * shade, 0.38f * shade, 0.18f * shade);
}

// The icons: a flame, a grenade and a gun's barrels, on clear ground.
uint32_t FlamerIcon(int32_t x, int32_t y)
{
    const float u = (static_cast<float>(x) - 32.0f) / 32.0f;
    const float v = static_cast<float>(y) / 64.0f;
    // The half width is zero on the top row, peaks at v = 0.6 with 0.216 (about 7 pixels) and
    // narrows to about 4 pixels at the bottom, which gives a flame with its tip up.
    const bool inside = std::fabs(u) < 0.6f * v * (1.2f - v);
    return inside ? Argb(1.0f, 1.0f, 0.4f + 0.5f * (1.0f - v), 0.1f) : 0u;
}

uint32_t GrenadeIcon(int32_t x, int32_t y)
{
    const float r = demokit::Radius(x, y, 64);
    // The disc is tested before the stem, so the green body wins where they overlap in rows 10 to
    // 13 and grey shows in rows 0 to 9.
    if (r < 22.0f)
        return Argb(1.0f, 0.25f, 0.4f, 0.2f);
    if (x > 28 && x < 36 && y < 14)
        return Argb(1.0f, 0.6f, 0.6f, 0.6f);
    return 0u;
}

uint32_t ChainGunIcon(int32_t x, int32_t y)
{
    // The modulo picks rows 4 to 8 of each 12, and the y limits drop the first and last bands,
    // leaving three bars: rows 16 to 20, 28 to 32 and 40 to 44.
    const bool barrel = x > 6 && x < 58 && (y % 12) > 3 && (y % 12) < 9 && y > 14 && y < 50;
    return barrel ? Argb(1.0f, 0.7f, 0.72f, 0.75f) : 0u;
}

} // namespace

void dcAppendDemoGuns(std::vector<fixtures::ZipMember>& members, std::vector<std::pair<int32_t, std::string>>&)
{
    using demokit::ToneWav;
    // The fourth ToneWav argument is the decay: 0 holds FlamerLoop and Chain_Fire at one level to
    // their end, while the short ticks such as Shell1 use a steep one.
    members.insert(members.end(), {
        {"Shaders/GunMetal.VSH", kMetalVertex, true},
        {"Shaders/GunFlash.VSH", kFlashVertex, true},
        {"Shaders/GunColour.PSH", kColourPixel, true},
        {"Shaders/GunMetal.DCS", fixtures::WriteDcs(fixtures::MakeDcs("Default", "GunMetal.VSH", "GunColour.PSH", 1)),
         true},
        // Added over what is behind it, never hiding it.
        {"Shaders/GunFlash.DCS",
         fixtures::WriteDcs(fixtures::MakeDcs("Default", "GunFlash.VSH", "GunColour.PSH", 1,
                                              {{"Culling", "None"},
                                               {"ZWrite", "0"},
                                               {"AlphaBlend", "1"},
                                               {"SrcBlend", "SrcAlpha"},
                                               {"DestBlend", "One"}})),
         true},
        {"Models/Chaingun.DCM", ChainGunModel(), true},
        {"Models/Grenade.DCM", demokit::LitModelFile(fixtures::MakeSphereModel(6, 10, 1.0f), "Model.DCS"), true},
        {"Models/Bullet_Trail.DCM", SmallBox(0.1f, 0.1f, 6.0f, "Model.DCS"), true},
        {"Models/Shell.DCM", SmallBox(0.15f, 0.15f, 0.4f, "Model.DCS"), true},
        {"Textures/Sphere.DCT", demokit::Picture(32, 32, GrenadeSkin), true},
        {"Textures/BulletHole.DCT", demokit::Picture(32, 32, HolePixel), true},
        {"Textures/Hud_Flamer.DCT", demokit::Picture(64, 64, FlamerIcon), true},
        {"Textures/Hud_Grenade.DCT", demokit::Picture(64, 64, GrenadeIcon), true},
        {"Textures/Hud_ChainGun.DCT", demokit::Picture(64, 64, ChainGunIcon), true},
        {"Audio/Flamer_Active.WAV", ToneWav(300.0f, 600.0f, 0.3f, 4.0f, 0.5f), true},
        {"Audio/FlamerStart.WAV", ToneWav(120.0f, 400.0f, 0.4f, 5.0f, 0.6f, true), true},
        {"Audio/FlamerLoop.WAV", ToneWav(90.0f, 110.0f, 1.0f, 0.0f, 0.4f, true), true},
        {"Audio/Grenade_Active.WAV", ToneWav(500.0f, 700.0f, 0.3f, 4.0f, 0.5f), true},
        {"Audio/GrenadeFire.WAV", ToneWav(220.0f, 80.0f, 0.3f, 8.0f, 0.7f, true), true},
        {"Audio/GrenadeHit1.WAV", ToneWav(1800.0f, 1500.0f, 0.12f, 30.0f, 0.5f), true},
        {"Audio/Grenade_Explosion1.WAV", ToneWav(90.0f, 30.0f, 1.2f, 3.0f, 0.9f, true), true},
        {"Audio/Chain_Active.WAV", ToneWav(700.0f, 900.0f, 0.3f, 4.0f, 0.5f), true},
        {"Audio/Chain_Start.WAV", ToneWav(100.0f, 400.0f, 0.4f, 1.0f, 0.5f), true},
        {"Audio/Chain_Fire.WAV", ToneWav(150.0f, 150.0f, 0.5f, 0.0f, 0.6f, true), true},
        {"Audio/Chain_End.WAV", ToneWav(400.0f, 100.0f, 0.5f, 3.0f, 0.5f), true},
        {"Audio/BulletHit_Reflected1.WAV", ToneWav(3000.0f, 1200.0f, 0.3f, 8.0f, 0.4f), true},
        {"Audio/Shell1.WAV", ToneWav(4200.0f, 4000.0f, 0.08f, 40.0f, 0.3f), true},
    });
}
