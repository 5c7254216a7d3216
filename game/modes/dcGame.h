// The base of the game modes: the game-mode object of a running game, an
// entity of the game scene that the game layer holds. It makes the game
// camera and hands it to the game layer and the world, loads the mini-map,
// keeps the local player until a human driver brings its own and feeds the
// message ticker; the game's rules come with the game modes themselves.
#pragma once

#include "game/layer/dcEntityCamera.h"
#include "game/services/dcGameMode.h"
#include "game/layer/dcPlayer.h"

#include "engine/core/dcColor.h"
#include "engine/core/dcMatrix.h"

#include <memory>

class Shader;
class Texture;
class dcCamera;
class dcMesh;

class dcGame : public dcGameMode {
    DC_DECLARE_ENTITY(dcGame);

public:
    // Not started, input free, damage on. The camera (flag 1) goes into the
    // game layer, its world and its scene when there is a game layer.
    dcGame();
    ~dcGame() override;

    // Ends the script nodes of the scene and loads the dump's (dcGameScript.cpp).
    void LoadScript(const dcString& name);
    void ShowMessage(int32_t tag, int32_t key); // The key's text in the ticker, and its voice (dcGameMessage.cpp).
    // The car types once, started, then BeginLevel.
    void Begin();

    // The operations every game mode keeps; the base's are below (the game
    // mode's freeze flag, OnCarDamaged and SpawnPlayer are the world's).
    // Not started, controls free, the ticker empty.
    virtual void OnLoaded();
    // Clears the freeze flag.
    virtual void RestartPopulation();
    virtual void BeginLevel() {}
    // "dcGameReset": the game goes with its game (the load screen made it
    // and the game layer only names it).
    virtual void OnGameReset();
    virtual void OnPlayersCreated() {}

    // The ticker's first line.
    const dcString* HudMessage() const override;
    // Points the mini-map's arrow at the world position for this engine
    // frame; a mode that shows the way renews it every frame it draws.
    void SetGuideTarget(const dcVector3& target);

    dcEntityCamera& GetCamera() { return *m_camera; }
    // "MapDot.DCT", the map marker of passengers and drop points (null
    // without a device).
    Texture* GetMapDot() const { return m_mapDot.get(); }

    // Markers of the radar: own, other players, the nearest opponent.
    dcColor green = {0.0f, 220.0f / 255.0f, 0.0f, 1.0f};
    dcColor orange = {1.0f, 150.0f / 255.0f, 0.0f, 1.0f};
    dcColor darkRed = {180.0f / 255.0f, 0.0f, 0.0f, 1.0f};
    // Computer drivers brake to a stop while set.
    uint8_t stop = 0;
    // The end-of-game fade of the multiplayer games, seconds.
    float endFade = 0.0f;

private:
    void LoadMiniMap();

    std::unique_ptr<dcEntityCamera> m_camera;
    dcPlayer m_localPlayer;
    std::unique_ptr<Texture> m_mapMask;
    std::unique_ptr<Texture> m_map;
    std::unique_ptr<Texture> m_mapBorder;
    std::unique_ptr<Texture> m_mapArrow;
    std::unique_ptr<Texture> m_mapDot;
    std::unique_ptr<Shader> m_mapMaskShader;
    std::unique_ptr<Shader> m_mapShader;
};

// "m:ss" of the seconds; negative times read 0:00.
dcString dcFormatMinutes(float seconds);

// The arrow mesh 100 units ahead of the camera, pointing along the
// horizontal part of the direction and raised with the local car's speed,
// yet kept below the eye line and leaned toward the eye, so that it is
// seen from above and never edge-on.
void dcPlaceGuideArrow(dcMesh* arrow, float dx, float dy, float dz, const dcCamera* camera, int32_t pass);
// Its world matrix (rows: turned x, y, z; translation: the place).
dcMatrix dcGuideArrowMatrix(float dx, float dz, const dcCamera* camera, float speed);
// The arrow stands at least this steeply below the eye line (the tangent
// of 5 degrees), and its face meets the line of sight at least at this
// angle (30 degrees, in radians).
constexpr float dcGuideArrowBelowEye = 0.0875f;
constexpr float dcGuideArrowLeastView = 0.5236f;
