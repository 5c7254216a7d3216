// The game's on-screen message ticker: script texts shown one line at a
// time at the top left of the screen, the first for 6 s, each later one for
// 4 s. An entity of the game scene that goes with a game reset. As yet a
// stand-in drawn in the last world pass; the driving HUD draws it later.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"

#include <cstdint>
#include <vector>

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

    void Add(int32_t tag, const dcString& text);
    const std::vector<Line>& Lines() const { return m_lines; }
    float Timer() const { return m_timer; }

private:
    void OnUpdate(float* dt);
    void OnRender(void* params);
    void OnGameReset(void*) { Destroy(); }

    std::vector<Line> m_lines;
    float m_timer = 0.0f;
};
