/*
 * Holds what the multiplayer modes have in common: the player list, the clock's limit, the fades
 * and the HUD. The constructor registers the handlers and joins the scene as its default receiver;
 * OnLoaded then sets the clock. Players enter through AddPlayer, and the searches by car id or
 * distance pass over inactive ones. Input drives the scoreboard's fade and RunEnd the closing one,
 * while OnRender turns this state into a list of HUD items and draws them in order. OnUpdate does
 * nothing here, so the closing fade moves only when RunEnd is called.
 */
#include "game/modes/dcMPGame.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/input/dcInputDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/modes/dcHudText.h"
#include "game/modes/dcVurnDriver.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcDriver.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cmath>

DC_DEFINE_ENTITY(dcMPPlayerData, dcPlayer)
DC_DEFINE_ENTITY(dcMPGame, dcGame)

namespace {

constexpr dcInputCode kTab = 15;
// The camera mode a multiplayer driver starts in.
constexpr int32_t kDriveCameraMode = 4;
// The index counts from zero, so 29 stands for 30 minutes.
constexpr int32_t kMostMinutesIndex = 29;
const dcColor kWhite = {1.0f, 1.0f, 1.0f, 1.0f};
const dcColor kGrey = {0.5f, 0.5f, 0.5f, 1.0f};

// Shared by all games in the process and null until set, so RunEnd tests it before calling.
dcMPScoreShow g_showScores = nullptr;

float Distance(const dcVector3& a, const dcVector3& b)
{
    return (a - b).Length();
}

} // namespace

void dcSetMPScoreShow(dcMPScoreShow show)
{
    g_showScores = show;
}

dcMPScoreShow dcGetMPScoreShow()
{
    return g_showScores;
}

float dcMPGame::TimeLimit(int32_t minutesIndex)
{
    // Index 0 gives 60 s and 4 gives 300 s; out-of-range values are clamped, so -3 gives 60 s and
    // 35 gives 1800 s.
    return static_cast<float>(std::clamp(minutesIndex, 0, kMostMinutesIndex) + 1) * 60.0f;
}

dcMPGame::dcMPGame(dcScene* scene)
{
    DC_MESSAGE(dcMsgUserInput, OnUserInput);
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
    DC_MESSAGE(dcMsgRender, OnRender);
    DC_MESSAGE(dcMsgCreatePlayerMessage, OnCreatePlayer);
    DC_MESSAGE(dcMsgPedKilledMessage, OnPedKilled);
    DC_MESSAGE(dcMsgCarKilledMessage, OnCarKilled);
    DC_MESSAGE(dcMsgPlayerKilledMessage, OnPlayerKilled);
    DC_MESSAGE(dcMsgClientPing, OnClientPing);
    DC_MESSAGE(dcMsgServerPing, OnServerPing);
    DC_MESSAGE(dcMsgPlayerDisconnected, OnPlayerDisconnected);
    DC_MESSAGE(dcMsgCarDrownedMessage, OnCarDrowned);
    DC_MESSAGE(dcMsgCarDriedMessage, OnCarDried);
    DC_MESSAGE(dcMsgEndGameMessage, OnEndGame);
    dcAcceptMPRecords();
    // Only the index is taken here; OnLoaded turns it into seconds, so a value set in between
    // still counts.
    minutesIndex = dcGetConfig().lobbyMinutes;
    m_arrow = std::make_unique<dcMesh>(dcString::FromChars("Models\\Arrow.DCM"));
    if (dcGameLayer* layer = dcGameLayer::Get())
        m_arrow->SetParent(&layer->GetWorld());
    // The game becomes the default receiver only if the scene accepted it under the fixed id.
    if (scene && scene->AddWithId(this, dcMPGameId))
        scene->SetDefaultReceiver(this);
}

dcMPGame::~dcMPGame()
{
    // The scene outlives its game; records for the game then find nobody.
    if (dcScene* scene = GetScene(); scene && scene->GetDefaultReceiver() == this)
        scene->SetDefaultReceiver(nullptr);
}

void dcMPGame::OnLoaded()
{
    dcGame::OnLoaded();
    started = 1;
    timeLeft = TimeLimit(minutesIndex);
    drowning = 0;
    canalFade = 0.0f;
}

// Writes the index only on success, so the caller's value survives a miss. A matching player whose
// car is absent or is no dcCar does not end the search; PlayerOfCar, by contrast, needs only the
// id to match.
dcCar* dcMPGame::FindPlayerCar(int32_t carId, int32_t* index) const
{
    for (size_t i = 0; i < players.size(); ++i) {
        const dcMPPlayerData* player = players[i];
        if (!player->active || player->GetCarId() != carId)
            continue;
        if (auto* car = dynamic_cast<dcCar*>(player->GetCar())) {
            if (index)
                *index = static_cast<int32_t>(i);
            return car;
        }
    }
    return nullptr;
}

dcMPPlayerData* dcMPGame::PlayerOfCar(int32_t carId) const
{
    // Without this test, id 0 would match an active player whose own car id is 0.
    if (carId == 0)
        return nullptr;
    for (dcMPPlayerData* player : players)
        if (player->active && player->GetCarId() == carId)
            return player;
    return nullptr;
}

dcCar* dcMPGame::FindNearestOpponent(const dcCar* car) const
{
    if (!car || players.size() < 2)
        return nullptr;
    const dcVector3 from = car->GetPosition();
    dcCar* nearest = nullptr;
    float best = 0.0f;
    for (const dcMPPlayerData* player : players) {
        if (!player->active)
            continue;
        auto* other = dynamic_cast<dcCar*>(player->GetCar());
        if (!other || other == car)
            continue;
        const float d = Distance(other->GetPosition(), from);
        // The first candidate is taken whatever its distance, as best means nothing until then. On
        // a tie the earlier player in the list stays.
        if (!nearest || d < best) {
            nearest = other;
            best = d;
        }
    }
    return nearest;
}

dcCar* dcMPGame::LocalCar() const
{
    return localPlayer ? dynamic_cast<dcCar*>(localPlayer->GetCar()) : nullptr;
}

void dcMPGame::AddPlayer(dcMPPlayerData* player)
{
    // The same pointer goes into the game's list and the layer's, with no check for duplicates, so
    // removing a player has to cover both.
    players.push_back(player);
    if (dcGameLayer* layer = dcGameLayer::Get())
        layer->Players().push_back(player);
}

void dcMPGame::DriveLocally(dcMPPlayerData* player)
{
    // Set before the early returns, so LocalCar works even when no driver could be added.
    localPlayer = player;
    dcScene* scene = GetScene();
    if (!scene)
        return;
    auto* driver = new dcVurnDriver;
    // A driver the scene refuses is still ours to delete; once added, it is not deleted here.
    if (!scene->Add(driver)) {
        delete driver;
        return;
    }
    driver->Attach(player, &GetCamera());
    driver->leftPanelShown = 0;
    Video* video = dcGetEngine()->GetVideo();
    dcEntityCamera& camera = GetCamera();
    if (!(video && (video->flags & 1u)) && camera.mode != dcEntityCamera::kFreeMode)
        camera.mode = kDriveCameraMode;
}

void dcMPGame::PlaySplash(const dcCar& car)
{
    dcAudioDevice* audio = dcGetEngine()->GetAudio();
    if (!audio)
        return;
    dcVolumeGroup* group = dcGetSoundEffectsGroup();
    audio->PlaySound3DAsync("Plons.wav", car.GetPosition(), 2500.0f, 10000.0f,
                            group ? group->GetEffectiveVolume() : 1.0f, nullptr);
}

void dcMPGame::OnUserInput(float* dt)
{
    // A null, NaN or infinite step counts as zero. A NaN let through would stay in the fade for
    // good, since min and max as used below would return it again.
    const float step = dt && std::isfinite(*dt) ? *dt : 0.0f;
    // The fade gains or loses the step itself, so it runs fully in or out in one second, and a
    // release at 0.4 takes 0.4 s to close.
    scoreboardFade = dcInputHeld(kTab) ? std::min(scoreboardFade + step, 1.0f) : std::max(scoreboardFade - step, 0.0f);
}

void dcMPGame::OnUpdate(float*) {}

void dcMPGame::RunEnd(float dt)
{
    if (!IsOver())
        return;
    endFade = std::clamp(endFade + dt, 0.0f, kEndFadeTime);
    if (endFade < kEndFadeTime || m_scoresShown)
        return;
    // Shown once: the game layer may still run a step or two while the
    // table fades in above it.
    m_scoresShown = true;
    if (g_showScores)
        g_showScores(ScoreRows());
}

// Inactive players keep their rows, and the rows follow the list's order, not the scores.
std::vector<dcMPScoreRow> dcMPGame::ScoreRows() const
{
    std::vector<dcMPScoreRow> rows;
    for (const dcMPPlayerData* player : players) {
        dcMPScoreRow row;
        row.name = player->name;
        row.score = static_cast<float>(player->score);
        row.count = player->deaths;
        row.secondText = player->carTypeName;
        rows.push_back(row);
    }
    return rows;
}

dcString dcMPGame::ScoreText(const dcMPPlayerData& player) const
{
    return dcFormat("%d", player.score);
}

void dcMPGame::OnRender(dcRenderParams* params)
{
    // Rendering is called with different passes; without this test the overlay would be drawn in
    // each of them.
    if (!params || params->pass != kHudPass)
        return;
    std::vector<dcHudItem> items;
    BuildOverlay(items);
    DrawItems(items);
}

void dcMPGame::DrawItems(const std::vector<dcHudItem>& items)
{
    if (dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch())
        for (const dcHudItem& item : items)
            dcDrawHudItem(*sprites, item);
}

void dcMPGame::BuildScoreboard(std::vector<dcHudItem>& items) const
{
    // At fade 0 the panel's left edge would still lie 10 pixels inside the viewport, so it has to
    // be left out altogether. The negated test also catches NaN.
    if (!(scoreboardFade > 0.0f))
        return;
    // The panel slides in from the right edge.
    const float x = static_cast<float>(dcGetEngine()->ViewportWidth()) - 240.0f * scoreboardFade;
    const float count = static_cast<float>(players.size());
    // On a viewport 1280 wide, a full fade gives x = 1040 and half a fade x = 1160; the right edge
    // runs past the screen. Four players make the panel reach from 170 to 270.
    dcAddHudRect(items, {x - 10.0f, 170.0f, x + 590.0f, 210.0f + 15.0f * count}, {0.0f, 0.0f, 0.0f, 0.7f});
    const dcFont* font = dcHudArial(15);
    float y = 183.0f;
    for (const dcMPPlayerData* player : players) {
        const dcColor& colour = player->active ? kWhite : kGrey;
        dcAddHudText(items, player->name, font, x + 15.0f, y, colour);
        // ScoreText is virtual, so a mode can show its own kind of score without replacing the
        // board.
        dcAddHudText(items, ScoreText(*player), font, x + 140.0f, y, colour);
        y += 20.0f;
    }
}

void dcMPGame::BuildOverlay(std::vector<dcHudItem>& items) const
{
    const float w = static_cast<float>(dcGetEngine()->ViewportWidth());
    const float h = static_cast<float>(dcGetEngine()->ViewportHeight());
    if (scoreboardEnabled)
        BuildScoreboard(items);

    // The other players' cars on the mini-map; the nearest in dark red.
    dcGameLayer* layer = dcGameLayer::Get();
    Texture* dot = GetMapDot();
    const dcCar* own = LocalCar();
    if (layer && dot && players.size() >= 2) {
        // Without a local car nearest is null, so every active player's car gets an orange dot.
        const dcCar* nearest = FindNearestOpponent(own);
        const float dw = dot->ImageWidth();
        const float dh = dot->ImageHeight();
        for (const dcMPPlayerData* player : players) {
            auto* car = player->active ? dynamic_cast<dcCar*>(player->GetCar()) : nullptr;
            if (!car || car == own)
                continue;
            const dcVector2 at = layer->WorldToScreen(car->GetPosition());
            dcHudItem mark;
            mark.texture = dot;
            mark.source = {0.0f, 0.0f, dw, dh};
            // Shifted by half the image to centre the dot: one of 16 by 16 at (100, 50) is placed
            // at (92, 42).
            mark.at = {at.x - dw * 0.5f, at.y - dh * 0.5f};
            mark.shader = mapShader;
            mark.colour = car == nearest ? darkRed : orange;
            items.push_back(mark);
        }
    }

    dcAddHudText(items, dcFormatMinutes(timeLeft), dcHudArial(30), w - 85.0f, 8.0f, kWhite);
    // Items are drawn in list order, so the two fades must come last to darken the map dots,
    // scoreboard and clock beneath them.
    if (canalFade > 0.0f)
        dcAddHudRect(items, {0.0f, 0.0f, w, h}, {0.0f, 0.0f, 0.0f, std::min(canalFade, 1.0f)});
    // endFade holds elapsed time, so it is divided by the full time to get the opacity: halfway
    // through gives 0.5.
    if (endFade > 0.0f)
        dcAddHudRect(items, {0.0f, 0.0f, w, h}, {0.0f, 0.0f, 0.0f, std::min(endFade / kEndFadeTime, 1.0f)});
}
