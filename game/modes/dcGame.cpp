#include "game/modes/dcGame.h"

#include "engine/core/dcScene.h"
#include "engine/runtime/dcEngine.h"
#include "game/modes/dcGameScript.h"
#include "game/world/dcGameLayer.h"

DC_DEFINE_ENTITY(dcGame, dcEntity)

namespace {

// The stand-in camera's view until the car cameras arrive.
constexpr float kFieldOfView = 1.0471976f;
constexpr float kNear = 1.0f;
constexpr float kFar = 20000.0f;

} // namespace

dcGame::dcGame() : m_camera(std::make_unique<dcEntityCamera>())
{
    m_camera->flag = 1;
    m_camera->SetFieldOfView(kFieldOfView);
    m_camera->SetNearPlane(kNear);
    m_camera->SetFarPlane(kFar);
    const int32_t w = dcGetEngine()->ViewportWidth();
    const int32_t h = dcGetEngine()->ViewportHeight();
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
}

dcGame::~dcGame()
{
    if (dcGameLayer* layer = dcGameLayer::Get()) {
        if (layer->GetCamera() == m_camera.get())
            layer->SetCamera(nullptr);
        if (layer->GetWorld().GetCamera() == m_camera.get())
            layer->GetWorld().SetCamera(nullptr);
        if (layer->GetGame() == this)
            layer->SetGame(nullptr);
    }
}
