// The common base of the single-player games (the cab game, free cruising and
// the special passenger): the level texts of the language table, the level
// briefing panel, the dashboard strip, the canal fade, the guide arrow, the
// level's music, the TIME and CASH commands and the special passengers kept
// out of the crowd. It is never made by itself; the load screen makes one of
// the derived games.
#pragma once

#include "game/modes/dcGame.h"
#include "game/world/dcWorldMessages.h"

#include <cstdint>
#include <memory>
#include <vector>

class Texture;
class dcFont;
class dcMesh;
class dcVurn_S;
struct dcHudItem;

// The language key of text n of a level's definition.
int32_t dcVurnLevelKey(int32_t level, int32_t n);
// The same for the configuration's current level.
int32_t dcVurnCurrentLevelKey(int32_t n);
// The text cut (dcFitText) to end inside the dashboard's left panel of the
// cab's driver when it starts at x there: a panel too narrow to hold any of
// it, or none, leaves the room up to the right panel or the screen's edge.
dcString dcVurnFitLeftPanel(const dcVurn_S* cab, const dcFont* font, const dcString& text, float x);

class dcVurnBaseGame : public dcGame {
    DC_DECLARE_ENTITY(dcVurnBaseGame);

public:
    // The most briefing lines the panel shows, whatever the level text asks.
    static constexpr int32_t kMaxBriefingLines = 40;
    static constexpr int32_t kHudPass = 31;
    // The briefing panel's lines are wrapped to this width: the panel from
    // its left margin to 15 pixels short of its right edge.
    static constexpr float kBriefingTextWidth = 585.0f;

    // The tip meter, the guide arrow, the eight commands in the game layer;
    // the pedestrian types loaded and those named "SP..." kept out of the
    // crowd.
    dcVurnBaseGame();
    // Takes the eight commands out of the game layer.
    ~dcVurnBaseGame() override;

    // The level's music maker in the game scene; the briefing hidden.
    void OnLoaded() override;
    // "dcUserInput": the briefing is wanted while Tab is held.
    virtual void OnUserInput(void*);
    // "dcUpdate": the briefing fades in or out over a second.
    virtual void OnUpdate(float* dt);

    // The dashboard strip in the 2-D pass: time, cash, street, fare,
    // destination, tip meter, the briefing and the canal fade.
    void DrawDashboard(const dcRenderParams* render);
    // The briefing panel in the 2-D pass while it fades in.
    void DrawBriefing(const dcRenderParams* render);
    // What the two draw, in order, in screen pixels (nothing without a cab
    // for the dashboard).
    void BuildDashboard(std::vector<dcHudItem>& items);
    void BuildBriefing(std::vector<dcHudItem>& items);

    // The local player's car as a cab; null during the car choice.
    dcVurn_S* GetCab() const;
    dcMesh* GetGuideArrow() const { return m_guideArrow.get(); }
    Texture* GetTipMeter() const { return m_tipMeter.get(); }

    // 1 while the briefing panel is wanted.
    uint8_t briefingShown = 0;
    // Opacity of the briefing panel, 0..1.
    float briefingFade = 0.0f;
    // The cash the level asks for.
    int32_t cashTarget = 0;
    // Seconds; counted down by the derived games.
    float timeLeft = 0.0f;

private:
    std::unique_ptr<dcMesh> m_guideArrow;
    std::unique_ptr<Texture> m_tipMeter;
};
