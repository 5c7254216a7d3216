#include "game/modes/dcVurnCarChoice.h"

#include "game/population/dcTraffic.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcScene.h"
#include "engine/input/dcInputDevice.h"
#include "engine/render/Video.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcVurnBaseGame.h"
#include "game/modes/dcVurnDriver.h"
#include "game/modes/dcVurnResult.h"
#include "game/modes/dcVurn_S.h"
#include "game/vehicles/dcCarType.h"
#include "game/vehicles/dcDriver.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcGameServices.h"
#include "game/services/dcKeyBindings.h"
#include "game/world/dcNodeGraph.h"
#include "game/layer/dcPlayer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

constexpr dcInputCode kLeft = 203;
constexpr dcInputCode kRight = 205;
// The camera's first seat behind the cab, unless it is the free camera.
constexpr int32_t kChosenCameraMode = 4;
constexpr int32_t kOneCabText = 66000;
constexpr int32_t kChooseTitle = 66001;
constexpr int32_t kChooseText = 66002;
constexpr int32_t kWonText = 16384;
constexpr int32_t kLostText = 16385;
constexpr int32_t kLevelCountKey = 9980000;
constexpr int32_t kTimeLimit = 6;
constexpr int32_t kCarTypes = 9;
constexpr float kWarningTime = 10.0f;
constexpr float kEndFadeTime = 3.0f;
const dcColor kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

dcScene* GameScene()
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer ? layer->GetScene() : nullptr;
}

const dcString& Text(int32_t key)
{
    static const dcString empty = dcString::MakeEmpty();
    const dcString* text = dcGetEngine()->GetText(key);
    return text ? *text : empty;
}


float Width(const dcFont* font, const dcString& text)
{
    return font ? font->GetTextWidth(text) : 0.0f;
}

// A text centred horizontally, its top `above` pixels over the bottom edge.
void BottomText(std::vector<dcHudItem>& items, const dcString& text, const dcFont* font, float above)
{
    dcHudItem item;
    item.kind = dcHudItem::kText;
    item.text = text;
    item.font = font;
    item.colour = kWhite;
    const float w = static_cast<float>(dcGetEngine()->ViewportWidth());
    const float h = static_cast<float>(dcGetEngine()->ViewportHeight());
    item.at = {w * 0.5f - Width(font, text) * 0.5f, h - above};
    items.push_back(item);
}

dcFont* Arial(int32_t size)
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer ? layer->Fonts().Arial(size) : nullptr;
}

} // namespace

dcQuaternion dcVurnFacing(const dcVector3& direction)
{
    const dcVector3 d = direction.LengthSq() > 0.0f ? dcVec3Normalize(direction) : dcVector3{0.0f, 0.0f, 1.0f};
    dcMatrix look = dcMatrixIdentity;
    dcMatrixLookDirection(look, d);
    return dcQuatFromMatrix(look);
}

bool dcVurnNearestRoadPose(const dcVector3& point, dcVurnSpawn& pose)
{
    dcNodeGraph& roads = dcGetRoadGraph();
    dcGraphNode* node = roads.Node(roads.FindNearestNode(point, false, false));
    if (!node)
        return false;
    dcGraphNode* from = node->RandomNeighbour(nullptr, false, true);
    pose.position = node->position;
    pose.rotation = dcVurnFacing(from ? node->position - from->position : dcVector3{0.0f, 0.0f, 0.0f});
    return true;
}

bool dcVurnRandomRoadPose(dcVurnSpawn& pose)
{
    dcNodeGraph& roads = dcGetRoadGraph();
    dcGraphNode* node = roads.Node(roads.FindRandomNode(false));
    if (!node)
        return false;
    dcGraphNode* to = node->RandomNeighbour(nullptr, false, true);
    pose.position = node->position;
    pose.rotation = dcVurnFacing(to ? to->position - node->position : dcVector3{0.0f, 0.0f, 0.0f});
    return true;
}

std::string dcVurnUpper(const dcString& text)
{
    std::string s(text.c_str(), static_cast<size_t>(text.Length()));
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const dcString& dcVurnLevelText(int32_t n)
{
    return Text(dcVurnCurrentLevelKey(n));
}

std::vector<dcCarType*> dcVurnAllowedCarTypes(const dcString& list)
{
    std::vector<std::string> names;
    const std::string all = dcVurnUpper(list);
    size_t start = 0;
    for (;;) {
        const size_t cut = all.find('_', start);
        names.push_back(all.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos)
            break;
        start = cut + 1;
    }
    std::vector<dcCarType*> allowed;
    std::vector<dcCarType*> every;
    for (const auto& type : dcPlayerCarTypes()) {
        every.push_back(type.get());
        if (std::find(names.begin(), names.end(), dcVurnUpper(type->fileName)) != names.end())
            allowed.push_back(type.get());
    }
    return allowed.empty() ? every : allowed;
}

// ------------------------------------------------------------ car choice

dcVurnCarChoice::~dcVurnCarChoice()
{
    Clear();
}

void dcVurnCarChoice::Build(dcGame& game, const std::vector<dcCarType*>& types, std::vector<dcVurnSpawn> spawns)
{
    Clear();
    for (dcCarType* type : types) {
        dcVurnSpawn at;
        if (!spawns.empty()) {
            const size_t pick = static_cast<size_t>(std::rand()) % spawns.size();
            at = spawns[pick];
            spawns.erase(spawns.begin() + static_cast<std::ptrdiff_t>(pick));
        } else if (!dcVurnRandomRoadPose(at)) {
            dcLogger::Print(dcGetLogger(), "No road for the cab %s: it stands at the origin", type->fileName.c_str());
        }
        auto* cab = new dcVurn_S(type);
        if (!cab->SpawnAt(0, at.position, at.rotation, {0.0f, 0.0f, 0.0f})) {
            delete cab;
            continue;
        }
        m_ids.push_back(cab->GetInstanceId());
    }
    m_chosen = m_ids.empty() ? 0 : std::rand() % Count();
    Follow(game);
}

dcVurn_S* dcVurnCarChoice::Candidate(int32_t index) const
{
    dcScene* scene = GameScene();
    if (!scene || index < 0 || index >= Count())
        return nullptr;
    return dynamic_cast<dcVurn_S*>(scene->Find(m_ids[static_cast<size_t>(index)]));
}

void dcVurnCarChoice::Follow(dcGame& game) const
{
    if (!m_ids.empty())
        game.GetCamera().followId = m_ids[static_cast<size_t>(m_chosen)];
}

bool dcVurnCarChoice::Step(dcGame& game)
{
    if (m_ids.empty())
        return false;
    if (dcInputPressed(kLeft)) {
        m_chosen = m_chosen == 0 ? Count() - 1 : m_chosen - 1;
        Follow(game);
    }
    if (dcInputPressed(kRight)) {
        m_chosen = m_chosen == Count() - 1 ? 0 : m_chosen + 1;
        Follow(game);
    }
    if (!dcIsConfirmKeyDown())
        return false;
    dcVurn_S* cab = Candidate(m_chosen);
    dcScene* scene = GameScene();
    if (!cab || !scene) {
        dcLogger::Print(dcGetLogger(), "The chosen cab is gone");
        return false;
    }
    m_ids.erase(m_ids.begin() + m_chosen);
    Clear();
    auto* player = new dcPlayer;
    player->SetCarId(cab->GetInstanceId());
    player->SetCharacterId(0);
    scene->Add(player);
    auto* driver = new dcVurnDriver;
    scene->Add(driver);
    driver->Attach(player, &game.GetCamera());
    Video* video = dcGetEngine()->GetVideo();
    dcEntityCamera& camera = game.GetCamera();
    if (!(video && (video->flags & 1u)) && camera.mode != dcEntityCamera::kFreeMode)
        camera.mode = kChosenCameraMode;
    game.localPlayer = player;
    if (dcGameLayer* layer = dcGameLayer::Get()) {
        layer->Players().push_back(player);
        // The traffic comes out once there is a cab to come out around.
        if (auto* traffic = dynamic_cast<dcTraffic*>(layer->traffic))
            traffic->populated = 1;
    }
    return true;
}

void dcVurnCarChoice::Clear()
{
    if (dcScene* scene = GameScene())
        for (int32_t id : m_ids)
            if (dynamic_cast<dcVurn_S*>(scene->Find(id)))
                scene->DestroyById(id);
    m_ids.clear();
    m_chosen = 0;
}

void dcVurnCarChoice::BuildTexts(std::vector<dcHudItem>& items) const
{
    dcFont* plain = dcGetEngine()->GetFont();
    if (Count() == 1) {
        BottomText(items, Text(kOneCabText), plain, 50.0f);
    } else if (Count() > 1) {
        BottomText(items, Text(kChooseTitle), Arial(30), 124.0f);
        BottomText(items, Text(kChooseText), plain, 50.0f);
    }
}

// ------------------------------------------------------------ the clock

bool dcVurnClockWarning(float before, float after)
{
    if (!(before > kWarningTime && after < kWarningTime))
        return false;
    if (dcAudioDevice* audio = dcGetEngine()->GetAudio())
        audio->PlaySoundAsync("10Seconds.wav", dcGetConfig().effectsVolume, nullptr);
    return true;
}

dcVurn_S* dcVurnClockStep(dcVurnBaseGame& game, float dt)
{
    const float before = game.timeLeft;
    game.timeLeft -= dt;
    dcVurnClockWarning(before, game.timeLeft);
    dcVurn_S* cab = game.GetCab();
    return cab && cab->health != 0.0f ? cab : nullptr;
}

// ------------------------------------------------------------ level end

void dcVurnLevelEnd::Reset()
{
    fade = 0.0f;
    done = false;
}

void dcVurnLevelEnd::Step(float dt, bool won, const dcVurn_S* cab)
{
    fade = std::min(fade + dt / kEndFadeTime, 1.0f);
    if (fade < 1.0f || done)
        return;
    dcGameLayer* layer = dcGameLayer::Get();
    if (!layer || dcGetEngine()->GetActiveMLP() != layer)
        return;
    done = true;
    dcFrontEndHooks& hooks = dcGetFrontEndHooks();
    if (!won) {
        if (MLP* menu = hooks.getMainMenu ? hooks.getMainMenu() : nullptr)
            dcGetEngine()->PushMLP(menu, true);
        if (hooks.setResumeItem)
            hooks.setResumeItem(0);
        return;
    }
    dcConfig& config = dcGetConfig();
    const float limit = dcVurnLevelText(kTimeLimit).ToFloat(0);
    const dcHighScoreEntry entry = dcMakeHighScoreEntry(cab ? cab->GetCarType() : nullptr, config.currentLevel + 1,
                                                        cab ? cab->cash : 0, limit);
    if (hooks.showHighScores)
        hooks.showHighScores(entry);
    config.currentLevel = std::min(config.currentLevel + 1, Text(kLevelCountKey).ToInt(0));
    config.highestLevel = std::max(config.highestLevel, config.currentLevel);
    if (hooks.saveConfig)
        hooks.saveConfig();
    if (hooks.setResumeItem)
        hooks.setResumeItem(0);
}

void dcVurnLevelEnd::BuildScreen(bool won, std::vector<dcHudItem>& items) const
{
    const float w = static_cast<float>(dcGetEngine()->ViewportWidth());
    const float h = static_cast<float>(dcGetEngine()->ViewportHeight());
    dcHudItem black;
    black.kind = dcHudItem::kRect;
    black.rect = {0.0f, 0.0f, w, h};
    black.colour = {0.0f, 0.0f, 0.0f, std::clamp(fade, 0.0f, 1.0f)};
    items.push_back(black);
    dcHudItem text;
    text.kind = dcHudItem::kText;
    text.text = Text(won ? kWonText : kLostText);
    text.font = Arial(50);
    text.colour = kWhite;
    text.at = {w * 0.5f - Width(text.font, text.text) * 0.5f, h * 0.5f - 64.0f};
    items.push_back(text);
}

void dcVurnLevelEnd::Draw(const dcRenderParams* render, bool won) const
{
    if (!render || render->pass != dcVurnBaseGame::kHudPass)
        return;
    std::vector<dcHudItem> items;
    BuildScreen(won, items);
    dcVurnDrawItems(items);
}

// ------------------------------------------------------------ timed levels

int32_t dcVurnOfferCabs(dcVurnBaseGame& game, dcVurnCarChoice& choice, dcVurnLevelEnd& end,
                        const std::vector<dcVurnSpawn>& spawns)
{
    end.Reset();
    choice.Build(game, dcVurnAllowedCarTypes(dcVurnLevelText(kCarTypes)), spawns);
    game.briefingShown = 1;
    if (choice.Count() > 0)
        return kVurnChooseCar;
    // Nothing to drive: the level is lost rather than waiting forever.
    dcLogger::Print(dcGetLogger(), "No player car types: the level fails");
    return kVurnFailure;
}

dcVurn_S* dcVurnTimedInput(dcVurnBaseGame& game, int32_t& state, dcVurnCarChoice& choice, void* payload)
{
    if (state == kVurnChooseCar) {
        if (choice.Step(game)) {
            state = kVurnPlaying;
            game.briefingShown = 0;
        }
        return nullptr;
    }
    if (state != kVurnPlaying)
        return nullptr;
    game.dcVurnBaseGame::OnUserInput(payload);
    return dcVurnRecoveryInput(game, 0.0f);
}

dcVurn_S* dcVurnRecoveryInput(dcVurnBaseGame& game, float lift)
{
    dcVurn_S* cab = game.GetCab();
    if (!cab || cab->IsInWater())
        return nullptr;
    dcVurnSpawn pose;
    if (KeyAction.WasPressed() && dcVurnNearestRoadPose(game.localPlayer->GetPosition(), pose)) {
        pose.position.y += lift;
        cab->Place(pose.position, pose.rotation);
    }
    return cab;
}

void dcVurnDrawTimedLevel(dcVurnBaseGame& game, const dcRenderParams* render, int32_t state,
                          const dcVurnCarChoice& choice, const dcVurnLevelEnd& end, const dcVector3* goal)
{
    if (!render)
        return;
    if (state == kVurnChooseCar) {
        if (render->pass == dcVurnBaseGame::kHudPass) {
            std::vector<dcHudItem> items;
            choice.BuildTexts(items);
            dcVurnDrawItems(items);
        }
        game.DrawBriefing(render);
        return;
    }
    dcVurn_S* cab = game.GetCab();
    auto* driver = cab ? dynamic_cast<dcVurnDriver*>(cab->driver) : nullptr;
    if (driver && !driver->hudShown)
        return;
    game.DrawDashboard(render);
    // The mini-map points the same way as the arrow, renewed every frame.
    if (goal)
        game.SetGuideTarget(*goal);
    if (goal && render->camera) {
        const dcVector3 d = dcVec3Normalize(*goal - render->camera->GetPosition());
        dcPlaceGuideArrow(game.GetGuideArrow(), d.x, d.y, d.z, render->camera, render->pass);
    }
    if (state == kVurnSuccess || state == kVurnFailure)
        end.Draw(render, state == kVurnSuccess);
}

void dcVurnDrawItems(const std::vector<dcHudItem>& items)
{
    if (dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch())
        for (const dcHudItem& item : items)
            dcDrawHudItem(*sprites, item);
}
