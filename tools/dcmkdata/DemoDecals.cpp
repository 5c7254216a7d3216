/*
 * Builds the decal, debris and flare files in memory and appends them to the caller's member list;
 * nothing here touches the disk. Pictures come from small per-pixel functions that
 * demokit::Picture is given, and the meshes from fixture shapes that are stretched and then
 * pointed at the debris texture. No randomness or shared state is involved, so the pixel functions
 * give the same colours on each run.
 */
#include "tools/dcmkdata/DemoDecals.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/fixtures/DcmWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

uint32_t Grey(float v)
{
    // Clamping first keeps each channel within 0 to 255, so it cannot spill into its neighbour
    // when shifted; the cast truncates, so 0.5 gives 127.
    const uint32_t c = static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
    return 0xFF000000u | (c << 16) | (c << 8) | c;
}

uint32_t Rgb(float r, float g, float b)
{
    auto c = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

// Multiplies the ground: white leaves it, the blotch darkens it to a deep
// red, with a few drops around it.
uint32_t BloodPixel(int32_t x, int32_t y)
{
    // Half a pixel moves the sample to the pixel's centre; 32 is half of the 64-pixel picture, so
    // another size needs new numbers here.
    const float fx = static_cast<float>(x) + 0.5f - 32.0f;
    const float fy = static_cast<float>(y) + 0.5f - 32.0f;
    const float angle = std::atan2(fy, fx);
    // Whole-number multiples of the angle make the outline meet itself where atan2 jumps from pi
    // to -pi. The radius stays between 10.5 and 23.5, clear of the border, which therefore stays
    // white.
    const float edge = 17.0f + 4.0f * std::sin(3.0f * angle) + 2.5f * std::sin(7.0f * angle + 1.0f);
    float wet = std::clamp((edge - std::hypot(fx, fy)) / 3.0f, 0.0f, 1.0f);
    // Each drop is an x and y offset from the centre, then a radius.
    const float drops[4][3] = {
        {22.0f, -14.0f, 3.0f}, {-20.0f, 18.0f, 2.5f}, {-24.0f, -20.0f, 2.0f}, {12.0f, 24.0f, 2.0f}};
    for (const auto& d : drops)
        wet = std::max(wet, std::clamp((d[2] - std::hypot(fx - d[0], fy - d[1])) / 1.5f, 0.0f, 1.0f));
    return Rgb(1.0f - 0.55f * wet, 1.0f - 0.95f * wet, 1.0f - 0.92f * wet);
}

// Additive flare sprites: black adds nothing.
uint32_t Glow(int32_t x, int32_t y, int32_t size, float r, float g, float b)
{
    const float d = demokit::Radius(x, y, size) / (static_cast<float>(size) / 2.0f);
    const float core = std::clamp(1.0f - d, 0.0f, 1.0f);
    const float v = core * core;
    return Rgb(r * v, g * v, b * v);
}

uint32_t Ring(int32_t x, int32_t y, int32_t size, float r, float g, float b)
{
    const float d = demokit::Radius(x, y, size) / (static_cast<float>(size) / 2.0f);
    // Full at d = 0.8, falling to nothing at 0.68 and 0.92.
    const float band = std::clamp(1.0f - std::fabs(d - 0.8f) / 0.12f, 0.0f, 1.0f);
    // The faint fill lifts the peak to 1.03, which Rgb clamps.
    const float v = band + 0.15f * std::clamp(1.0f - d, 0.0f, 1.0f);
    return Rgb(r * v, g * v, b * v);
}

// A rough stone colour, speckled.
uint32_t DebrisPixel(int32_t x, int32_t y)
{
    // The products are signed, so x must stay below 30 to avoid overflow; the 16-pixel picture
    // does.
    const uint32_t h = static_cast<uint32_t>(x * 73856093) ^ static_cast<uint32_t>(y * 19349663);
    return Grey(0.45f + 0.2f * static_cast<float>(h % 97) / 97.0f);
}

std::string Piece(fixtures::DcmModel model)
{
    // Needs at least one material. The model is a by-value copy, so the caller's stays unchanged.
    for (fixtures::DcmParam& p : model.materials[0].params)
        if (p.name == "Tex0")
            p.texture = "Debris.DCT";
    return demokit::LitModelFile(model, "Model.DCS");
}

std::string FlareSprite(int32_t size, bool ring, float r, float g, float b)
{
    return demokit::Picture(size, size, [=](int32_t x, int32_t y) {
        return ring ? Ring(x, y, size, r, g, b) : Glow(x, y, size, r, g, b);
    });
}

} // namespace

void dcAppendDemoDecals(std::vector<fixtures::ZipMember>& members)
{
    // The texture name set in Piece must match the Debris.DCT entry here. Calling this twice
    // appends every entry twice.
    members.insert(members.end(), {
        {"Textures/BloodSplat.DCT", demokit::Picture(64, 64, BloodPixel), true},
        {"Textures/Debris.DCT", demokit::Picture(16, 16, DebrisPixel), true},
        // A slab, a plate and a lump, a few units across.
        {"Models/Debris1.dcm", Piece(demokit::StretchedModel(fixtures::MakeBoxModel(1.0f), 2.0f, 1.0f, 1.4f)), true},
        {"Models/Debris2.dcm", Piece(demokit::StretchedModel(fixtures::MakeBoxModel(1.0f), 2.5f, 0.3f, 1.8f)), true},
        {"Models/Debris3.dcm",
         Piece(demokit::StretchedModel(fixtures::MakeSphereModel(3, 5, 1.0f), 1.6f, 1.2f, 1.4f)), true},
        // The sun's glow, then rings and spots along the line through the
        // screen's centre.
        {"Textures/vlare0.DCT", FlareSprite(128, false, 1.0f, 0.95f, 0.8f), true},
        {"Textures/vlare1.DCT", FlareSprite(64, true, 0.9f, 0.6f, 0.3f), true},
        {"Textures/vlare2.DCT", FlareSprite(32, false, 0.5f, 0.7f, 1.0f), true},
        {"Textures/vlare3.DCT", FlareSprite(48, false, 0.5f, 1.0f, 0.6f), true},
        {"Textures/vlare4.DCT", FlareSprite(96, true, 0.5f, 0.6f, 1.0f), true},
    });
}
