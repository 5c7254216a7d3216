// What the parts of the demo data share from its main file: lit model
// files, the synthesised tones and stretched fixture models.
#pragma once

#include "tools/fixtures/DcmWriter.h"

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
// A picture file (.DCT) of any size painted pixel by pixel (ARGB), without
// mip levels.
std::string PictureFile(int32_t width, int32_t height, const std::function<uint32_t(int32_t x, int32_t y)>& paint);
// The model scaled along each axis (vertices, group boxes and points).
fixtures::DcmModel StretchedModel(const fixtures::DcmModel& model, float sx, float sy, float sz);

} // namespace demokit
