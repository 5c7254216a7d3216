#include "game/modes/dcVurnLoadScreen.h"
#include "game/population/dcPedestrians.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/render/Video.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "game/modes/dcGame.h"
#include "game/vehicles/dcCarType.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcMusicMaker.h"
#include "game/world/dcSky.h"

#include <algorithm>

dcVurnLoadScreen::dcVurnLoadScreen(const dcString& worldFile, const dcString& skyName)
    : m_worldFile(worldFile), m_skyName(skyName)
{
    SetName("LoadScreen");
}

dcVurnLoadScreen::~dcVurnLoadScreen()
{
    // The game layer must not keep naming the game this screen made.
    if (dcGameLayer* layer = dcGameLayer::Get())
        if (m_game && layer->GetGame() == m_game.get())
            layer->SetGame(nullptr);
}

void dcVurnLoadScreen::Update()
{
    dcGameLayer* layer = dcGameLayer::Get();
    if (!layer) {
        dcLogger::Warning(dcGetLogger(), "Load screen: no game layer; \"%s\" not loaded", m_worldFile.c_str());
        dcGetEngine()->SetMLP(nullptr, false);
        return;
    }
    if (!m_begun) {
        m_begun = true;
        layer->GetWorld().SetFileName(m_worldFile);
        layer->ClearHitsAndDecals();
    }
    if (!layer->IsLoaded()) {
        m_progress = layer->RunLoadStep();
        return;
    }
    Finish();
}

namespace {

// The free camera's first viewpoint over the loaded city.
constexpr float kStartHeight = 60.0f;
constexpr float kStartSetBack = 600.0f;
constexpr float kStartPitch = 0.25f;

} // namespace

void dcVurnLoadScreen::Finish()
{
    dcGameLayer* layer = dcGameLayer::Get();
    layer->Reset();
    if (m_game && layer->GetGame() == m_game.get())
        layer->SetGame(nullptr);
    m_game = std::make_unique<dcGame>();
    m_game->GetCamera().mode = dcEntityCamera::kFreeMode;
    layer->SetGame(m_game.get());
    layer->Players().push_back(m_game->localPlayer);
    dcWorld& world = layer->GetWorld();
    const dcString folder = dcFormat("Skies\\%s", m_skyName.c_str());
    world.SetSky(std::make_unique<dcSky>(folder, &world));
    // The free camera starts over the city, south of its centre, looking
    // north along the cross street and a little down, so the first frame
    // shows streets and buildings rather than the ground from inside.
    const dcBox& box = world.GetWorldBox();
    dcEntityCamera& camera = m_game->GetCamera();
    camera.freePosition = {box.centre.x, box.centre.y + box.halfExtents.y + kStartHeight,
                           box.centre.z + std::min(box.halfExtents.z * 0.5f, kStartSetBack)};
    camera.freeOrientation = dcQuaternionIdentity;
    dcQuatRotateAxis(camera.freeOrientation, {1.0f, 0.0f, 0.0f}, kStartPitch);
    camera.SetPosition(camera.freePosition);
    camera.SetOrientation(camera.freeOrientation);
    // The music follows the loaded world's tapes.
    if (dcScene* scene = layer->GetScene())
        scene->Add(new dcMusicMaker);
    layer->RenderReflectionCube();
    layer->fadeIn = 1.5f;
    // As the game begins: the car types once, then started.
    dcLoadCarTypes();
    dcStartDemoPedestrians();
    m_game->started = 1;
    dcGetEngine()->SetMLP(layer, true);
}

void dcVurnLoadScreen::Render()
{
    Video* video = dcGetEngine()->GetVideo();
    dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch();
    if (!video || !sprites)
        return;
    video->Clear(ClearFlags::Target, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    // A bar across the lower middle of the screen.
    const float w = static_cast<float>(video->viewportWidth);
    const float h = static_cast<float>(video->viewportHeight);
    const dcRect back = {w * 0.2f, h * 0.8f, w * 0.8f, h * 0.8f + 16.0f};
    sprites->DrawRect(back, {0.25f, 0.25f, 0.25f, 1.0f}, dcSpriteBatch::SolidShader());
    const dcRect bar = {back.minX, back.minY, back.minX + (back.maxX - back.minX) * m_progress, back.maxY};
    sprites->DrawRect(bar, {1.0f, 1.0f, 1.0f, 1.0f}, dcSpriteBatch::SolidShader());
}
