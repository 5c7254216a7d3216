// The shadow map writer, whose reader is the game layer's: the whole file
// is 16,777,348 bytes, the header as given, the texels row by row.
#include "tools/fixtures/ShadowWriter.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ShadowWriter, LayoutOfTheWholeFile)
{
    fixtures::ShadowFile file;
    file.view[12] = 5.0f;
    file.projection[0] = 2.0f;
    file.farDistance = 750.0f;
    file.texel = [](int32_t x, int32_t y) { return static_cast<float>(x) + 4096.0f * static_cast<float>(y); };
    const std::string bytes = fixtures::MakeShadowFile(file);
    ASSERT_EQ(bytes.size(), 16777348u);
    float v = 0.0f;
    const struct {
        size_t offset;
        float value;
    } probes[] = {{48, 5.0f}, {64, 2.0f}, {128, 750.0f}, {132, 0.0f}, {136, 1.0f},
                  {132 + 4 * 2048, 4096.0f}, {bytes.size() - 4, 2047.0f + 4096.0f * 2047.0f}};
    for (const auto& p : probes) {
        std::memcpy(&v, bytes.data() + p.offset, 4);
        EXPECT_FLOAT_EQ(v, p.value) << p.offset;
    }
    // Without a texel function every texel is 1.
    const std::string plain = fixtures::MakeShadowFile({});
    std::memcpy(&v, plain.data() + 132 + 4 * 1000, 4);
    EXPECT_FLOAT_EQ(v, 1.0f);
}
