// The load screen of a single-player game: runs the world's load steps one
// per frame, then makes the game (its camera free, mode 15), the sky and the
// reflection cube and hands the frame to the game layer, which fades in.
#pragma once

#include "engine/core/MLP.h"
#include "engine/core/dcString.h"

#include <memory>

class dcGame;

class dcVurnLoadScreen : public MLP {
public:
    // worldFile: e.g. "Maps\Test.DCW"; skyName: the folder under "Skies".
    dcVurnLoadScreen(const dcString& worldFile, const dcString& skyName);
    ~dcVurnLoadScreen() override;

    void Update() override;
    void Render() override;

    // The last progress shown, 0..1.
    float GetProgress() const { return m_progress; }
    // The game made once the world has loaded; null before.
    dcGame* GetGame() const { return m_game.get(); }

private:
    void Finish();

    dcString m_worldFile;
    dcString m_skyName;
    bool m_begun = false;
    float m_progress = 0.0f;
    std::unique_ptr<dcGame> m_game;
};
