// Lettering for the demo's pictures: lines of text painted into a picture
// with the machine's sans face (the one the game finds for "Arial"), each
// over a soft shadow so it reads on any backdrop. The credits page and the
// high-score table use it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace demokit {

struct Lettering {
    std::string text;    // code page 1252
    int32_t y = 0;       // top of the line's cell
    int32_t height = 20; // em height in pixels
    uint32_t rgb = 0xFFFFFF;
    bool bold = false;
    // Centred on the picture; otherwise its left edge at x.
    bool centred = true;
    int32_t x = 0;
};

// The picture painted pixel by pixel (ARGB), then lettered. Without any face
// on the machine the lines are left out and a note goes to the error stream.
std::string LetteredPicture(int32_t width, int32_t height, const std::function<uint32_t(int32_t x, int32_t y)>& paint,
                            const std::vector<Lettering>& lines);

} // namespace demokit
