// The HUD's fonts, held by the game layer: bold "Arial" at twelve sizes and
// the face "Kitchen Police" of "Fonts\HUD Font.TTF" at three. The size-30
// Arial draws the pause text. Each is made when it is first asked for, so a
// start that only shows the menus rasterises none of them.
#pragma once

#include <array>
#include <iterator>
#include <cstdint>
#include <memory>

class Video;
class dcFont;

class dcHudFonts {
public:
    static constexpr int32_t kArialSizes[12] = {8, 9, 10, 11, 12, 13, 14, 15, 20, 25, 30, 50};
    static constexpr int32_t kHudSizes[3] = {40, 18, 10};

    // On the device (none without one: nothing draws then).
    explicit dcHudFonts(Video* video);
    ~dcHudFonts();
    dcHudFonts(const dcHudFonts&) = delete;
    dcHudFonts& operator=(const dcHudFonts&) = delete;

    // Null for a size not in the lists, and without a device; made at the
    // first call for its size, the same font ever after.
    dcFont* Arial(int32_t size) const;
    dcFont* Hud(int32_t size) const;
    // The fonts made so far.
    int32_t Count() const;

private:
    Video* m_video;
    mutable std::array<std::unique_ptr<dcFont>, std::size(kArialSizes)> m_arial;
    mutable std::array<std::unique_ptr<dcFont>, std::size(kHudSizes)> m_hud;
};
