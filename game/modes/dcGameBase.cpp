#include "engine/core/dcCamera.h"
#include "engine/render/dcMesh.h"
#include "engine/runtime/dcEngine.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcMessageTicker.h"
#include "game/population/dcPedestrians.h"
#include "game/population/dcTraffic.h"
#include "game/vehicles/dcCarType.h"
#include "game/layer/dcGameLayer.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldCar.h"

#include <algorithm>
#include <cmath>

void dcGame::Begin()
{
    dcLoadCarTypes();
    started = 1;
    BeginLevel();
}

void dcGame::OnLoaded()
{
    started = 0;
    controlsLocked = 0;
    if (dcMessageTicker* ticker = dcMessageTicker::Get())
        ticker->Clear();
}

void dcGame::RestartPopulation()
{
    if (dcGameLayer* layer = dcGameLayer::Get())
    {
        if (auto* peds = dynamic_cast<dcPedestrians*>(layer->pedestrians))
            peds->SortTypesByKind();
        if (auto* traffic = dynamic_cast<dcTraffic*>(layer->traffic))
            traffic->Restart();
    }
    freeze = 0;
}

void dcGame::SetGuideTarget(const dcVector3& target)
{
    guideFrame = dcGetEngine()->GetFrameCount();
    guideTarget[0] = target.x;
    guideTarget[1] = target.y;
    guideTarget[2] = target.z;
}

const dcString* dcGame::HudMessage() const
{
    dcMessageTicker* ticker = dcMessageTicker::Find();
    return ticker && !ticker->Lines().empty() ? &ticker->Lines().front().text : nullptr;
}

namespace {

// Half a year: float seconds are still whole numbers here.
constexpr float kMaxClockSeconds = 1.6e7f;

} // namespace

dcString dcFormatMinutes(float seconds)
{
    if (!(seconds > 0.0f))
        seconds = 0.0f;
    // A level's time comes from its text: beyond this the minutes would not
    // fit their integer.
    seconds = std::min(seconds, kMaxClockSeconds);
    const int32_t minutes = static_cast<int32_t>(seconds / 60.0f);
    const int32_t rest = static_cast<int32_t>(seconds - 60.0f * static_cast<float>(minutes));
    return dcFormat(rest >= 10 ? "%d:%d" : "%d:0%d", minutes, rest);
}

dcMatrix dcGuideArrowMatrix(float dx, float dz, const dcCamera* camera, float speed)
{
    dcVector3 h{dx, 0.0f, dz};
    if (dx == 0.0f && dz == 0.0f)
        h = {0.0f, 0.0f, 1.0f};
    else
        h.Normalize();
    const dcQuaternion& q = camera->GetOrientation();
    const dcVector3 f{2.0f * (q.x * q.z - q.y * q.w), 2.0f * (q.y * q.z + q.x * q.w),
                      1.0f - 2.0f * (q.x * q.x + q.y * q.y)};
    const float s = std::min(1.0f, std::pow(speed * 0.36f / 300.0f, 2.0f));
    const dcVector3 eye = camera->GetPosition();
    dcVector3 at = eye - f * 100.0f + dcVector3{0.0f, 20.0f + 30.0f * s, 0.0f};
    // Lifted to the eye line or above it, a level arrow was a thin bar
    // against the sky: it stays below the eye line, over the cab's roof
    // rather than behind it.
    const dcVector3 across{at.x - eye.x, 0.0f, at.z - eye.z};
    const float distance = across.Length();
    at.y = std::min(at.y, eye.y - distance * dcGuideArrowBelowEye);

    // Seen from that low, its face still shows too little: it leans toward
    // the eye about the level axis across the line of sight, which keeps
    // its point to the left or right as the target is.
    const dcVector3 v = distance > 1e-3f ? across * (1.0f / distance) : h;
    const float lean = std::max(0.0f, dcGuideArrowLeastView - std::atan2(eye.y - at.y, distance));
    dcMatrix level = dcMatrixIdentity;
    const dcVector3 rows[3] = {{h.z, 0.0f, -h.x}, {0.0f, 1.0f, 0.0f}, h};
    for (int32_t r = 0; r < 3; ++r) {
        level(r, 0) = rows[r].x;
        level(r, 1) = rows[r].y;
        level(r, 2) = rows[r].z;
    }
    return level * dcMatrixFromAxisAngle({-v.z, 0.0f, v.x}, lean, at);
}

void dcPlaceGuideArrow(dcMesh* arrow, float dx, float, float dz, const dcCamera* camera, int32_t pass)
{
    if (!arrow || !camera)
        return;
    float speed = 0.0f;
    if (dcGameMode* game = dcGetGameMode(); game && game->localPlayer)
        if (dcWorldCar* car = game->localPlayer->GetCar()) {
            const dcVector3 v = car->GetLinearVelocity();
            speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        }
    arrow->Draw(dcGuideArrowMatrix(dx, dz, camera, speed), pass);
}
