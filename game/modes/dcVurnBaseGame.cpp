#include "game/modes/dcVurnBaseGame.h"

#include "engine/core/dcConsoleCommand.h"
#include "game/modes/dcSpecialCommands.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/input/dcInputDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "game/modes/dcHudText.h"
#include "game/modes/dcVurnDriver.h"
#include "game/modes/dcVurnDropPoint.h"
#include "game/modes/dcVurnPed.h"
#include "game/modes/dcVurn_S.h"
#include "game/population/dcPedType.h"
#include "game/vehicles/dcDriver.h"
#include "game/weapons/dcWeaponGive.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcMusicMaker.h"
#include "game/layer/dcPlayer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

DC_DEFINE_ENTITY(dcVurnBaseGame, dcGame)

namespace {

constexpr int32_t kLevelKeyBase = 9990000;
constexpr int32_t kLevelKeyStride = 100;
constexpr dcInputCode kTab = 15;
// Text keys of the briefing: the line count, then the lines.
constexpr int32_t kBriefingCount = 30;
constexpr int32_t kBriefingFirst = 31;
// Texts stay this far inside the edges of the panels they stand on.
constexpr float kTextMargin = 8.0f;
// The clock ends no nearer the right edge than a short time at its place
// does.
constexpr float kClockMargin = 5.0f;
// A left panel that leaves a text less room than this gives way.
constexpr float kLeftPanelLeast = 64.0f;
// The cash and the fare end short of the tip meter.
constexpr float kTipMeterX = 160.0f;

// The game mode the console commands act on, when it is a single-player one.
dcVurnBaseGame* CurrentVurnGame()
{
    return dynamic_cast<dcVurnBaseGame*>(dcGetGameMode());
}

// "TIME minutes": more time for the level.
class TimeCommand : public dcConsoleCommand {
public:
    TimeCommand() : dcConsoleCommand("TIME") {}
    void Execute(const dcString& argument) override
    {
        dcVurnBaseGame* game = CurrentVurnGame();
        if (!game || !game->GetCab())
            return;
        const float minutes = argument.ToFloat(0);
        const float after = game->timeLeft + minutes * 60.0f;
        // An "inf" or "nan" typed in would leave no clock to show.
        if (!std::isfinite(after)) {
            dcLogger::Warning(dcGetLogger(), "TIME: %s minutes is no time", argument.c_str());
            return;
        }
        game->timeLeft = after;
    }
};

// "CASH amount": more (or less) cash in the cab.
class CashCommand : public dcConsoleCommand {
public:
    CashCommand() : dcConsoleCommand("CASH") {}
    void Execute(const dcString& argument) override
    {
        dcVurnBaseGame* game = CurrentVurnGame();
        dcVurn_S* cab = game ? game->GetCab() : nullptr;
        if (!cab)
            return;
        // Held within the int32 range rather than wrapping round.
        const int64_t sum = static_cast<int64_t>(cab->cash) + static_cast<int64_t>(argument.ToInt(0));
        cab->cash = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    }
};

// "WEAPON code": gives the local player's car the weapon of that type code
// (0..5) where the car is simulated.
class WeaponCommand : public dcConsoleCommand {
public:
    WeaponCommand() : dcConsoleCommand("WEAPON") {}
    void Execute(const dcString& argument) override
    {
        dcVurnBaseGame* game = CurrentVurnGame();
        dcCar* car = game ? game->GetCab() : nullptr;
        if (!car)
            return;
        // One digit, nothing else: "abc" is no flamer.
        const dcString word = argument.Trim();
        const int32_t code = word.Length() == 1 && std::isdigit(static_cast<unsigned char>(word[0])) ? word[0] - '0' : -1;
        if (code < 0 || code >= dcCarWeapon::kTypeCount) {
            dcLogger::Warning(dcGetLogger(), "WEAPON: %s is no weapon type (0 to 5)", argument.c_str());
            return;
        }
        dcGiveWeaponByCode(car, code);
    }
};

TimeCommand g_time;
WeaponCommand g_weapon;
CashCommand g_cash;

template <typename F> void ForEachCommand(F f)
{
    f(g_cash);
    f(g_time);
    f(g_weapon);
}

bool BeginsWithSp(const dcString& name)
{
    return name.Length() >= 2 && std::toupper(static_cast<unsigned char>(name[0])) == 'S' &&
           std::toupper(static_cast<unsigned char>(name[1])) == 'P';
}

// Truncation that holds huge values within int32.
int32_t Trunc(float v)
{
    if (!(v > static_cast<float>(INT32_MIN)))
        return v != v ? 0 : INT32_MIN;
    if (!(v < static_cast<float>(INT32_MAX)))
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

void DrawItems(const std::vector<dcHudItem>& items)
{
    if (dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch())
        for (const dcHudItem& item : items)
            dcDrawHudItem(*sprites, item);
}

} // namespace

int32_t dcVurnLevelKey(int32_t level, int32_t n)
{
    return kLevelKeyBase + level * kLevelKeyStride + n;
}

int32_t dcVurnCurrentLevelKey(int32_t n)
{
    return dcVurnLevelKey(dcGetConfig().currentLevel, n);
}

dcString dcVurnFitLeftPanel(const dcVurn_S* cab, const dcFont* font, const dcString& text, float x)
{
    const auto* driver = cab ? dynamic_cast<const dcVurnDriver*>(cab->driver) : nullptr;
    float end = static_cast<float>(dcGetEngine()->ViewportWidth()) - kTextMargin;
    if (Texture* right = driver && driver->rightPanelShown ? driver->GetTexture(dcVurnDriver::kRightPanel) : nullptr)
        end -= right->ImageWidth();
    if (Texture* left = driver && driver->leftPanelShown ? driver->GetTexture(dcVurnDriver::kLeftPanel) : nullptr)
        if (const float panelEnd = left->ImageWidth() - kTextMargin; panelEnd - x >= kLeftPanelLeast)
            end = std::min(end, panelEnd);
    return dcFitText(font, text, end - x);
}

dcVurnBaseGame::dcVurnBaseGame()
{
    // "dcGameReset" stays dcGame's: nobody else holds the game once its
    // game has ended, so leaving the scene alone would lose it, its camera
    // and its commands.
    DC_MESSAGE(dcMsgUserInput, OnUserInput);
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
    if (Video* video = dcGetEngine()->GetVideo())
        m_tipMeter.reset(video->GetTexture(dcString::FromChars("fooibalk.DCT")));
    m_guideArrow = std::make_unique<dcMesh>(dcString::FromChars("Models\\Arrow.DCM"));
    dcGameLayer* layer = dcGameLayer::Get();
    if (layer) {
        m_guideArrow->SetParent(&layer->GetWorld());
        ForEachCommand([layer](dcConsoleCommand& c) { layer->AddCommand(&c); });
        dcAddSpecialCommands(*layer);
    }
    dcLoadPedTypes();
    // The special passengers come only where a game places them.
    for (auto& type : dcPedTypes())
        if (BeginsWithSp(type->name))
            type->kind &= ~static_cast<uint32_t>(dcPedType::kOrdinary);
    briefingFade = 0.0f;
}

dcVurnBaseGame::~dcVurnBaseGame()
{
    if (dcGameLayer* layer = dcGameLayer::Get()) {
        ForEachCommand([layer](dcConsoleCommand& c) { layer->RemoveCommand(c.GetName()); });
        dcRemoveSpecialCommands(*layer);
    }
}

void dcVurnBaseGame::OnLoaded()
{
    if (dcGameLayer* layer = dcGameLayer::Get())
        if (dcScene* scene = layer->GetScene()) {
            auto* music = new dcMusicMaker;
            if (!scene->Add(music))
                delete music;
        }
    briefingShown = 0;
    briefingFade = 0.0f;
}

void dcVurnBaseGame::OnUserInput(void*)
{
    briefingShown = dcInputHeld(kTab) ? 1 : 0;
}

void dcVurnBaseGame::OnUpdate(float* dt)
{
    const float step = dt ? *dt : 0.0f;
    briefingFade = std::clamp(briefingFade + (briefingShown ? step : -step), 0.0f, 1.0f);
}

dcVurn_S* dcVurnBaseGame::GetCab() const
{
    return localPlayer ? dcAsCab(localPlayer->GetCarEntity()) : nullptr;
}

void dcVurnBaseGame::DrawDashboard(const dcRenderParams* render)
{
    if (!render || render->pass != kHudPass)
        return;
    std::vector<dcHudItem> items;
    BuildDashboard(items);
    DrawItems(items);
}

void dcVurnBaseGame::DrawBriefing(const dcRenderParams* render)
{
    if (!render || render->pass != kHudPass)
        return;
    std::vector<dcHudItem> items;
    BuildBriefing(items);
    DrawItems(items);
}

void dcVurnBaseGame::BuildDashboard(std::vector<dcHudItem>& items)
{
    // During the car choice there is no cab to show.
    dcVurn_S* cab = GetCab();
    if (!cab)
        return;
    const dcColor white = {1.0f, 1.0f, 1.0f, 1.0f};
    const dcColor cashColour = cab->cash >= cashTarget ? dcColor{0.0f, 1.0f, 0.0f, 1.0f} : white;
    const float w = static_cast<float>(dcGetEngine()->ViewportWidth());
    const float h = static_cast<float>(dcGetEngine()->ViewportHeight());
    const dcFont* small = dcHudArial(12);
    auto* driver = dynamic_cast<dcVurnDriver*>(cab->driver);

    // The clock keeps its place until a wider time (10:00 and on) would
    // run past the right edge; then it ends there, inside the right panel.
    const dcFont* large = dcHudArial(30);
    Texture* right = driver && driver->rightPanelShown ? driver->GetTexture(dcVurnDriver::kRightPanel) : nullptr;
    const float clockRoom = (right ? right->ImageWidth() : w * 0.5f) - kTextMargin - kClockMargin;
    const dcString clock = dcFitText(large, dcFormatMinutes(timeLeft), clockRoom);
    const float clockWidth = large ? large->GetTextWidth(clock) : 0.0f;
    dcAddHudText(items, clock, large, std::min(w - 85.0f, w - kClockMargin - clockWidth), 8.0f, white);
    // 0x80 is the euro sign of the fonts' code page.
    const float cashRoom = kTipMeterX - kTextMargin - 8.0f;
    dcAddHudText(items, dcFitText(small, dcFormat("\x80 %d", cab->cash), cashRoom), small, 8.0f, 3.0f, cashColour);

    if (!driver || driver->leftPanelShown) {
        dcAddHudText(items, dcVurnFitLeftPanel(cab, small, cab->streetName, 240.0f), small, 240.0f, 3.0f, white);
        if (dcVurnPed* passenger = cab->GetPassenger()) {
            dcAddHudText(items, dcFitText(small, dcFormat("\x80 %d", Trunc(passenger->fare)), cashRoom), small, 8.0f,
                         52.0f, white);
            if (dcVurnDropPoint* destination = passenger->GetDestination())
                dcAddHudText(items, dcVurnFitLeftPanel(cab, small, destination->GetName(), 240.0f), small, 240.0f,
                             52.0f, white);
            if (Texture* meter = m_tipMeter.get()) {
                // The bar fills upward with the mood.
                const float mh = meter->ImageHeight();
                const float top = mh * (1.0f - std::clamp(passenger->mood, 0.0f, 1.0f));
                if (top < mh) {
                    dcHudItem bar;
                    bar.texture = meter;
                    bar.source = {0.0f, top, meter->ImageWidth(), mh};
                    bar.at = {160.0f, 5.0f + top};
                    items.push_back(bar);
                }
            }
        }
    }

    BuildBriefing(items);

    if (cab->canalFade != 0.0f)
        dcAddHudRect(items, {0.0f, 0.0f, w, h}, {0.0f, 0.0f, 0.0f, std::clamp(cab->canalFade, 0.0f, 1.0f)});
}

void dcVurnBaseGame::BuildBriefing(std::vector<dcHudItem>& items)
{
    if (briefingFade == 0.0f)
        return;
    dcEngine* engine = dcGetEngine();
    // The count is the level's text: a damaged one is held to what fits.
    const int32_t n = std::min(engine->GetText(dcVurnCurrentLevelKey(kBriefingCount))->ToInt(0), kMaxBriefingLines);
    if (n <= 0)
        return;
    // Each line of the level wrapped to the panel, so none runs past it.
    const dcFont* small = dcHudArial(12);
    std::vector<dcString> lines;
    for (int32_t i = 0; i < n && static_cast<int32_t>(lines.size()) < kMaxBriefingLines; ++i)
        for (dcString& line : dcWrapText(small, *engine->GetText(dcVurnCurrentLevelKey(kBriefingFirst + i)),
                                         kBriefingTextWidth))
            if (static_cast<int32_t>(lines.size()) < kMaxBriefingLines)
                lines.push_back(std::move(line));
    const auto count = static_cast<int32_t>(lines.size());
    const float w = static_cast<float>(engine->ViewportWidth());
    const float h = static_cast<float>(engine->ViewportHeight());
    const float x = std::trunc(w * 0.5f - 300.0f);
    const float y = std::trunc(h / 3.0f - 30.0f * static_cast<float>(count / 2));
    const float fade = std::sqrt(std::clamp(briefingFade, 0.0f, 1.0f));
    dcAddHudRect(items, {x - 15.0f, y + 5.0f, x + 600.0f, y + 35.0f + 15.0f * static_cast<float>(count)},
         {0.0f, 0.0f, 0.0f, 0.7f * fade});
    // Centred on the first line, but moved left as far as the widest needs.
    float widest = 0.0f;
    for (const dcString& line : lines)
        widest = std::max(widest, small ? small->GetTextWidth(line) : 0.0f);
    float left = w * 0.5f - (small ? small->GetTextWidth(lines[0]) : 0.0f) * 0.5f + 10.0f;
    left = std::max(x, std::min(left, x + kBriefingTextWidth - widest));
    for (int32_t i = 0; i < count; ++i)
        dcAddHudText(items, lines[static_cast<size_t>(i)], small, left, y + 20.0f + 15.0f * static_cast<float>(i),
             {1.0f, 1.0f, 1.0f, fade});
}
