// The HUD's fonts, made once with the game layer: bold "Arial" at twelve
// sizes and the face "Kitchen Police" of "Fonts\HUD Font.TTF" at three. The
// size-30 Arial draws the pause text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Video;
class dcFont;

class dcHudFonts {
public:
    static constexpr int32_t kArialSizes[12] = {8, 9, 10, 11, 12, 13, 14, 15, 20, 25, 30, 50};
    static constexpr int32_t kHudSizes[3] = {40, 18, 10};

    // On the device (none without one: nothing draws then).
    explicit dcHudFonts(Video* video);
    ~dcHudFonts();

    // Null for a size not made.
    dcFont* Arial(int32_t size) const;
    dcFont* Hud(int32_t size) const;
    int32_t Count() const { return static_cast<int32_t>(m_arial.size() + m_hud.size()); }

private:
    std::vector<std::unique_ptr<dcFont>> m_arial;
    std::vector<std::unique_ptr<dcFont>> m_hud;
};
