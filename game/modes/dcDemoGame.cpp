#include "game/modes/dcDemoGame.h"

#include "engine/core/dcScene.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcMusicMaker.h"

#include <algorithm>

namespace {

// The free camera's first viewpoint over the loaded city.
constexpr float kStartHeight = 60.0f;
constexpr float kStartSetBack = 600.0f;
constexpr float kStartPitch = 0.25f;

} // namespace

dcDemoGame::dcDemoGame()
{
    if (dcGameLayer* layer = dcGameLayer::Get())
        layer->Players().push_back(localPlayer);
}

void dcDemoGame::OnLoaded()
{
    dcGame::OnLoaded();
    dcGameLayer* layer = dcGameLayer::Get();
    if (!layer)
        return;
    // The free camera starts over the city, south of its centre, looking
    // north along the cross street and a little down, so the first frame
    // shows streets and buildings rather than the ground from inside.
    dcEntityCamera& camera = GetCamera();
    camera.mode = dcEntityCamera::kFreeMode;
    const dcBox& box = layer->GetWorld().GetWorldBox();
    camera.freePosition = {box.centre.x, box.centre.y + box.halfExtents.y + kStartHeight,
                           box.centre.z + std::min(box.halfExtents.z * 0.5f, kStartSetBack)};
    camera.freeOrientation = dcQuaternionIdentity;
    dcQuatRotateAxis(camera.freeOrientation, {1.0f, 0.0f, 0.0f}, kStartPitch);
    camera.SetPosition(camera.freePosition);
    camera.SetOrientation(camera.freeOrientation);
    // The music follows the loaded world's tapes.
    if (dcScene* scene = layer->GetScene())
        scene->Add(new dcMusicMaker);
}

void dcDemoGame::RestartPopulation()
{
    dcGame::RestartPopulation();
    Begin();
    // The demo's script gives the player a car to drive.
    LoadScript(dcString::FromChars("Scripts\\Demo.dcScript"));
}
