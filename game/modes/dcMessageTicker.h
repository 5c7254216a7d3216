// The game's on-screen message ticker: script texts cut into lines that fit
// the HUD, shown one line at a time at the top left of the screen by the
// driving HUD, the first for 6 s, each later one for 4 s. An entity of the
// game scene that goes with a game reset, or with its game layer.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"

#include <cstdint>
#include <functional>
#include <vector>

class dcGameLayer;

class dcMessageTicker : public dcEntity {
    DC_DECLARE_ENTITY(dcMessageTicker);

public:
    struct Line {
        int32_t tag;
        dcString text;
    };

    dcMessageTicker();
    ~dcMessageTicker() override;

    // The ticker of the running game, made and put into its scene on first
    // use; null without a game scene.
    static dcMessageTicker* Get();
    // The running game's ticker without making one.
    static dcMessageTicker* Find();

    // One line as it is.
    void Add(int32_t tag, const dcString& text);
    // The text cut into lines no wider than kLineWidth in the HUD's small
    // font (one line without that font).
    void AddText(int32_t tag, const dcString& text);
    void Clear() { m_lines.clear(); }

    static constexpr float kLineWidth = 500.0f;
    // Cuts at the last blank whose front part fits, else at the first blank;
    // a part without blanks stays whole however wide.
    static std::vector<dcString> SplitLines(const dcString& text, float maxWidth,
                                            const std::function<float(const dcString&)>& width);
    const std::vector<Line>& Lines() const { return m_lines; }
    float Timer() const { return m_timer; }

private:
    void OnUpdate(float* dt);
    void OnGameReset(void*) { Destroy(); }

    std::vector<Line> m_lines;
    float m_timer = 0.0f;
    dcGameLayer* m_owner = nullptr;
};
