#include "tools/dcmkdata/DemoCab.h"

#include "tools/dcmkdata/DemoKit.h"
#include "tools/dcmkdata/DemoPeds.h"
#include "tools/fixtures/DcaWriter.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/DctWriter.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void PutFloat3(std::string& bytes, float x, float y, float z)
{
    fixtures::PutFloat(bytes, x);
    fixtures::PutFloat(bytes, y);
    fixtures::PutFloat(bytes, z);
}

// An upright open band around the Y axis from y = 0 to `height`, its wall
// drawn from outside and inside, in one material with the texture.
fixtures::DcmModel Band(float radius, float height, int32_t segments, const std::string& texture)
{
    using namespace fixtures;
    DcmModel m;
    DcmPart part;
    part.elements = StaticElements();
    DcmStream s;
    s.stride = 32;
    const float pi = 3.14159265358979f;
    for (int32_t side = 0; side < 2; ++side) {
        const float facing = side == 0 ? 1.0f : -1.0f;
        const int32_t base = part.vertexCount;
        for (int32_t i = 0; i <= segments; ++i) {
            const float a = 2.0f * pi * static_cast<float>(i) / static_cast<float>(segments);
            const float c = std::cos(a);
            const float n = std::sin(a);
            for (int32_t top = 0; top < 2; ++top) {
                PutFloat3(s.bytes, radius * c, top ? height : 0.0f, radius * n);
                PutFloat3(s.bytes, facing * c, 0.0f, facing * n);
                PutFloat(s.bytes, static_cast<float>(i) / static_cast<float>(segments));
                PutFloat(s.bytes, top ? 0.0f : 1.0f);
            }
        }
        part.vertexCount += 2 * (segments + 1);
        for (int32_t i = 0; i < segments; ++i) {
            const int32_t a = base + 2 * i;
            const int32_t quad[6] = {a, a + 1, a + 3, a, a + 3, a + 2};
            part.indices.insert(part.indices.end(), quad, quad + 6);
        }
    }
    part.streams.push_back(s);
    OrientTriangles(part);
    m.parts.push_back(part);
    m.materials.push_back(TexturedMaterial("Model.DCS", texture));
    AddWholeGroup(m, "Band", radius);
    // The box stands on y = 0 and reaches the top of the band.
    m.groups[0].box[1] = m.groups[0].box[4] = height * 0.5f;
    return m;
}

// The currency symbol: a flat gold coin standing on its edge. The game
// draws it a fixed height above the fare's feet, so the coin itself rises
// above its origin far enough to clear a walker's head.
std::string CurrencyModel()
{
    fixtures::DcmModel coin = demokit::StretchedModel(fixtures::MakeSphereModel(6, 16, 1.0f), 6.0f, 6.0f, 1.0f);
    const float above[3] = {0.0f, kDemoCoinRise, 0.0f};
    coin = demokit::ShiftedModel(coin, above);
    for (fixtures::DcmParam& p : coin.materials[0].params)
        if (p.name == "Tex0")
            p.texture = "Currency.DCT";
    return demokit::LitModelFile(coin, "Model.DCS");
}

std::string Solid(uint32_t argb)
{
    fixtures::DctImage image;
    image.width = image.height = 8;
    image.pixels.assign(64, argb);
    return fixtures::MakeDctFile(0, {image}).Bytes();
}

} // namespace

void dcAppendDemoCab(std::vector<fixtures::ZipMember>& members)
{
    const std::string idle = fixtures::WriteDca(dcDemoIdleClip());
    const std::string sit = fixtures::WriteDca(dcDemoSitClip());
    members.insert(members.end(), {
        {"Models/Currency.DCM", CurrencyModel(), true},
        {"Models/Droppoint.DCM",
         demokit::LitModelFile(Band(kDemoDropPointRadius, kDemoDropPointHeight, 48, "Droppoint.DCT"), "Model.DCS"), true},
        {"Textures/Currency.DCT", Solid(0xFFE8C040u), true},
        {"Textures/Droppoint.DCT", Solid(0xFFFF9600u), true},
    });
    // Every kind of person whose folder does not begin with SP may be a
    // fare, the standing kind too: each has the fare's clips and lines (a
    // passenger without the get-in clip rides standing through the cab's
    // side).
    std::vector<std::string> fareFolders = dcDemoWalkerFolders();
    fareFolders.push_back("Pedestrians/HOOKER_A/");
    for (const std::string& folder : fareFolders)
        members.insert(members.end(), {
            // Played once as it gets in, its last pose held while it rides.
            {folder + "get_in.DCA", sit, true},
            {folder + "get_out.DCA", idle, true},
            // The lines, each a tone of its own so that a listener can tell
            // them apart.
            {folder + "wave1.WAV", demokit::ToneWav(880.0f, 990.0f, 0.3f, 3.0f, 0.5f), true},
            {folder + "getin1.WAV", demokit::ToneWav(660.0f, 660.0f, 0.3f, 3.0f, 0.5f), true},
            {folder + "ride_grumpy1.WAV", demokit::ToneWav(180.0f, 150.0f, 0.4f, 2.0f, 0.5f, true), true},
            {folder + "ride_normal1.WAV", demokit::ToneWav(440.0f, 440.0f, 0.4f, 2.0f, 0.5f), true},
            {folder + "ride_happy1.WAV", demokit::ToneWav(520.0f, 780.0f, 0.4f, 2.0f, 0.5f), true},
            {folder + "getout_grumpy1.WAV", demokit::ToneWav(200.0f, 120.0f, 0.4f, 2.0f, 0.5f, true), true},
            {folder + "getout_normal1.WAV", demokit::ToneWav(494.0f, 440.0f, 0.4f, 2.0f, 0.5f), true},
            {folder + "getout_happy1.WAV", demokit::ToneWav(660.0f, 990.0f, 0.4f, 2.0f, 0.5f), true},
            {folder + "Gracht1.WAV", demokit::ToneWav(900.0f, 300.0f, 0.5f, 2.0f, 0.6f, true), true},
        });
    members.insert(members.end(), {
        {"Audio/Driver1.WAV", demokit::ToneWav(300.0f, 300.0f, 0.4f, 2.0f, 0.5f, true), true},
        {"Audio/Plons.wav", demokit::ToneWav(1200.0f, 60.0f, 0.6f, 5.0f, 0.7f, true), true},
    });
}
