// The sky folder's files: the first byte of the input picks which file the
// rest becomes (even: "Lighting.MCS" beside a whole flare file; odd:
// "Flare.MCS" beside a whole lighting file), then a sky of that folder is
// made and every value it read is touched.
#include "game/world/dcSky.h"
#include "tests/fuzz/FuzzKit.h"
#include "tools/fixtures/McsWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const std::string flare = fixtures::MakeFlareMcs(0.0f, 0.6f, 0.8f);
    static const std::string lighting = fixtures::MakeLightingMcs(fixtures::McsLighting());
    const bool lightingFromInput = (data[0] & 1) == 0;
    fuzzkit::SetFile("Skies\\Fuzz\\Flare.MCS", lightingFromInput ? flare : std::string());
    fuzzkit::SetFile("Skies\\Fuzz\\Lighting.MCS", lightingFromInput ? std::string() : lighting);
    fuzzkit::SetFile(lightingFromInput ? "Skies\\Fuzz\\Lighting.MCS" : "Skies\\Fuzz\\Flare.MCS", data + 1, size - 1);
    if (data[0] & 2)
        fuzzkit::SetFile("Skies\\Fuzz\\CarLights.MCS", std::string());
    else
        fuzzkit::RemoveFile("Skies\\Fuzz\\CarLights.MCS");
    dcSky sky(dcString::FromChars("Skies\\Fuzz"), nullptr);
    float sum = sky.flareDirection.x + sky.flareDirection.y + sky.flareDirection.z + sky.flareOn + sky.carLights;
    float values[sizeof(dcSkyLighting) / sizeof(float)];
    std::memcpy(values, &sky.lighting, sizeof(values));
    for (float v : values)
        sum += v;
    volatile float keep = sum;
    (void)keep;
    return 0;
}
