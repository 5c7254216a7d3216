// What the parts of the demo data share from its main file: lit model
// files, the synthesised tones, stretched fixture models and pictures
// painted pixel by pixel.
#pragma once

#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/DctWriter.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace demokit {

// A model file whose materials light the model with `shader`, keeping each
// material's "Tex0" texture, its triangles wound to face outward.
std::string LitModelFile(const fixtures::DcmModel& model, const char* shader);
// A 16-bit mono WAV: a sweep from one frequency to another with an
// exponential decay, sine or square.
std::string ToneWav(float from, float to, float seconds, float decay, float level, bool square = false);
// The model scaled along each axis (vertices, group boxes and points).
fixtures::DcmModel StretchedModel(const fixtures::DcmModel& model, float sx, float sy, float sz);
// The model moved by an offset (vertices and group boxes).
fixtures::DcmModel ShiftedModel(fixtures::DcmModel model, const float offset[3]);
// An image of any size painted pixel by pixel (ARGB).
fixtures::DctImage PaintedImage(int32_t width, int32_t height, const std::function<uint32_t(int32_t x, int32_t y)>& paint);
// A texture file of that image, without mip levels.
std::string Picture(int32_t width, int32_t height, const std::function<uint32_t(int32_t x, int32_t y)>& paint);
// Distance of a pixel's centre from the centre of a square picture.
inline float Radius(int32_t x, int32_t y, int32_t size)
{
    const float c = static_cast<float>(size) / 2.0f;
    return std::hypot(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c);
}

} // namespace demokit
