/*
 * Sets up and takes down what a game mode shares with the rest of the game. The constructor
 * readies the camera, then lends it to the layer, the world and the scene, and loads the mini-map
 * last. The object owns the camera, textures and shaders; the others get bare pointers. The
 * destructor therefore withdraws the camera and the game itself from the layer and the world
 * before the members go.
 */
#include "game/modes/dcGame.h"

#include "engine/core/dcScene.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "game/modes/dcGameScript.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorldMessages.h"

DC_DEFINE_ENTITY(dcGame, dcEntity)

namespace {

// The stand-in camera's view until the car cameras arrive.
constexpr float kFieldOfView = 1.0471976f;
constexpr float kNear = 1.0f;
constexpr float kFar = 20000.0f;

} // namespace

dcGame::dcGame() : m_camera(std::make_unique<dcEntityCamera>())
{
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
    m_camera->flag = 1;
    m_camera->SetFieldOfView(kFieldOfView);
    m_camera->SetNearPlane(kNear);
    m_camera->SetFarPlane(kFar);
    const int32_t w = dcGetEngine()->ViewportWidth();
    const int32_t h = dcGetEngine()->ViewportHeight();
    // Each side falls back by itself: a width of 0 with a height of 720 gives 800 by 720.
    m_camera->SetViewport(0, 0, w > 0 ? w : 800, h > 0 ? h : 600);
    localPlayer = &m_localPlayer;
    if (dcGameLayer* layer = dcGameLayer::Get()) {
        layer->SetCamera(m_camera.get());
        layer->GetWorld().SetCamera(m_camera.get());
        if (dcScene* scene = layer->GetScene())
            scene->Add(m_camera.get());
        // The game mode's own command; the layer keeps the first of a name.
        dcAddLoadScriptCommand(*layer);
    }
    LoadMiniMap();
}

void dcGame::OnGameReset()
{
    Destroy();
}

void dcGame::LoadMiniMap()
{
    Video* video = dcGetEngine()->GetVideo();
    // Without a video the textures and shaders all stay null, so users of the mini-map must allow
    // for that.
    if (!video)
        return;
    auto texture = [video](const char* name) { return std::unique_ptr<Texture>(video->GetTexture(dcString::FromChars(name))); };
    m_mapMask = texture("MapMask.DCT");
    m_map = texture("Map.DCT");
    m_mapBorder = texture("MapBorder.DCT");
    m_mapArrow = texture("MapArrow.DCT");
    m_mapDot = texture("MapDot.DCT");
    // The map's shaders read the sprite batcher's variables.
    dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch();
    auto shader = [video, sprites](const char* name) {
        std::unique_ptr<Shader> s(video->LoadShader(dcString::FromChars(name)));
        // A shader that did not load stays null, and one loaded without a sprite batcher is kept
        // but gets no parent.
        if (s && sprites)
            s->SetParent(sprites);
        return s;
    };
    m_mapMaskShader = shader("dcSprite_MapMask.DCS");
    m_mapShader = shader("dcSprite_Map.DCS");
    // Bare views of the members above: they hold only while this object lives and must be set
    // again if a member is replaced.
    mapMaskTexture = m_mapMask.get();
    mapTexture = m_map.get();
    mapBorderTexture = m_mapBorder.get();
    mapArrowTexture = m_mapArrow.get();
    mapMaskShader = m_mapMaskShader.get();
    mapShader = m_mapShader.get();
}

dcGame::~dcGame()
{
    if (dcGameLayer* layer = dcGameLayer::Get()) {
        // Each pointer is cleared only if it still names this game's object, so a game that has
        // already taken over keeps its camera and its place.
        if (layer->GetCamera() == m_camera.get())
            layer->SetCamera(nullptr);
        if (layer->GetWorld().GetCamera() == m_camera.get())
            layer->GetWorld().SetCamera(nullptr);
        if (layer->GetGame() == this)
            layer->SetGame(nullptr);
    }
}
