// The single-player entry: the unlocked levels one at a time with their
// picture ("Menu\MissionImg_<L + 1>.dct") and description, chosen with the
// arrows and started with Go through the level's load screen, or the free
// cruising game through the instant button. The panels slide in on Enter
// and out before the screen switches. Its console commands: "UNLOCK <car>"
// shows the unlock screen, "MAPS" unlocks every level.
#pragma once

#include "engine/gui/dcGUIScreen.h"

#include <cstdint>
#include <memory>
#include <vector>

class Texture;
class Video;

class dcMissionSelectScreen : public dcGUIScreen {
public:
    // Levels beyond this have no text keys of their own.
    static constexpr int32_t MaxLevels = 100;
    // The game type of the free cruising game.
    static constexpr int32_t CruisingGame = 21;

    enum State : int32_t { Choosing = 0, GoingBack = 2, Starting = 3 };
    enum Element : int32_t {
        BottomBar,
        BackButton,
        GoButton,
        BorderLine,
        MapFrame,
        Picture,
        InstantButton,
        TextBox,
        NextBack,
        PrevBack,
        NextArrow,
        PrevArrow,
        ElementCount
    };

    // Reads the level count (language text 9980000) and loads the pictures
    // and the panels' textures.
    dcMissionSelectScreen();
    ~dcMissionSelectScreen() override;

    void Input() override;
    void Update() override;
    // Shuts the running game down and resets the panels and the selection.
    void Enter() override;
    void DrawContent() override;

    // Starts the chosen level (or cruising) through its load screen.
    void Start();

    int32_t LevelCount() const { return m_levelCount; }
    // The highest level that may be chosen: min(N - 1, HighestLevel), or -1
    // when there is no level.
    int32_t HighestChoice() const;
    int32_t GetSelectedLevel() const { return selectedLevel; }
    int32_t GetState() const { return state; }
    bool IntroDone() const { return introDone != 0; }
    bool PanelsOut() const { return panelsOut != 0; }
    bool Instant() const { return instant != 0; }
    const dcVector2& Position(Element e) const { return m_pos[e]; }
    // Null for a level without a picture (or outside the list).
    Texture* LevelPicture(int32_t level) const;

    int32_t previousLevel = -1;
    // 0 none, 1 the picture slides in from the left, 2 from the right.
    int32_t slide = 0;
    int32_t introPhase = 0;
    int32_t state = Choosing;
    uint8_t panelsOut = 0;
    uint8_t instant = 0;
    uint8_t introDone = 0;
    int32_t selectedLevel = 0;

private:
    void Animate(float dt);
    void Choose(float dt);
    void LeaveAnimation(float dt);
    void Step(int32_t direction);
    dcVector2 Size(int32_t texture) const;
    void DrawAt(int32_t texture, const dcVector2& at);
    void DrawLevelText();
    void ReleaseTextures();

    std::unique_ptr<dcConsoleCommand> m_unlock;
    std::unique_ptr<dcConsoleCommand> m_maps;
    int32_t m_levelCount = 0;
    std::vector<Texture*> m_pictures;
    std::vector<Texture*> m_textures;
    Video* m_video = nullptr;
    dcVector2 m_pos[ElementCount] = {};
};

// The load screen of a game type (a level number, or cruising); the menus
// switch to it, and it deletes itself once the engine pops it.
MLP* dcMakeLevelLoadScreen(int32_t gameType);
