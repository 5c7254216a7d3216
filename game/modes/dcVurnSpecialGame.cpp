#include "game/modes/dcVurnSpecialGame.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/runtime/dcEngine.h"
#include "game/modes/dcVurnDriver.h"
#include "game/modes/dcVurnDropPoint.h"
#include "game/modes/dcVurnPed.h"
#include "game/modes/dcVurn_S.h"
#include "game/population/dcPedType.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcKeyBindings.h"
#include "game/world/dcWorld.h"

DC_DEFINE_ENTITY(dcVurnSpecialGame, dcVurnBaseGame)

namespace {

constexpr int32_t kTimeLimit = 6;
constexpr int32_t kCashTarget = 7;
constexpr int32_t kCarTypes = 9;
constexpr int32_t kPassengerName = 12;

const dcString& LevelText(int32_t n)
{
    static const dcString empty = dcString::MakeEmpty();
    const dcString* text = dcGetEngine()->GetText(dcVurnCurrentLevelKey(n));
    return text ? *text : empty;
}

// The text between the first and the second underscore ("" without one),
// and what follows the second (npos when there is none).
std::string Field(const std::string& s, size_t& rest)
{
    rest = std::string::npos;
    const size_t first = s.find('_');
    if (first == std::string::npos)
        return {};
    const size_t second = s.find('_', first + 1);
    if (second == std::string::npos)
        return s.substr(first + 1);
    rest = second + 1;
    return s.substr(first + 1, second - first - 1);
}

} // namespace

dcVurnSpecialGame::dcVurnSpecialGame()
{
    DC_MESSAGE(dcMsgRender, OnRender);
}

dcVurnSpecialGame::~dcVurnSpecialGame() = default;

void dcVurnSpecialGame::OnLoaded()
{
    dcVurnBaseGame::OnLoaded();
    Begin();
}

void dcVurnSpecialGame::BeginLevel()
{
    timeLeft = LevelText(kTimeLimit).ToFloat(0);
    cashTarget = static_cast<int32_t>(LevelText(kCashTarget).ToFloat(0));
    const std::string name = dcVurnUpper(LevelText(kPassengerName));
    dcPedType* type = dcFindPedType(dcString::FromChars(("SP_" + name).c_str()));

    dcVurnSpawn start;
    std::vector<dcVurnSpawn> spawns;
    m_passenger.reset();
    m_destination.reset();
    if (dcGameLayer* layer = dcGameLayer::Get()) {
        for (const dcWorldLocator& l : layer->GetWorld().Locators()) {
            const std::string upper = dcVurnUpper(l.name);
            size_t rest = std::string::npos;
            if (upper.rfind("SPECIALPED", 0) == 0) {
                const size_t cut = upper.find('_');
                if (cut != std::string::npos && upper.substr(cut + 1) == name)
                    start = {l.a, dcVurnFacing(l.b - l.a)};
            } else if (upper.rfind("SPECIALDESTINATION", 0) == 0) {
                if (Field(upper, rest) != name)
                    continue;
                m_destination = std::make_unique<dcVurnDropPoint>();
                m_destination->SetPosition(l.a);
                m_destination->SetName(rest == std::string::npos
                                           ? dcString::MakeEmpty()
                                           : l.name.Mid(static_cast<int32_t>(rest)));
            } else if (upper.rfind("SPECIALSPAWN", 0) == 0 && Field(upper, rest) == name) {
                spawns.push_back({l.a, dcVurnFacing(l.b - l.a)});
            }
        }
    }
    if (!m_destination) {
        dcLogger::Print(dcGetLogger(), "No destination available");
        m_destination = std::make_unique<dcVurnDropPoint>();
    }
    if (type) {
        m_passenger = std::make_unique<dcVurnPed>(type);
        m_passenger->AssignFare(start.position, start.rotation, m_destination.get(), timeLeft,
                                static_cast<float>(cashTarget));
    } else {
        dcLogger::Print(dcGetLogger(), "No pedestrian type for the special passenger");
    }

    state = kChooseCar;
    m_end.Reset();
    m_choice.Build(*this, dcVurnAllowedCarTypes(LevelText(kCarTypes)), spawns);
    briefingShown = 1;
    if (m_choice.Count() == 0) {
        dcLogger::Print(dcGetLogger(), "No player car types: the level fails");
        state = kFailure;
    }
}

void dcVurnSpecialGame::OnUserInput(void* payload)
{
    if (state == kChooseCar) {
        if (m_choice.Step(*this)) {
            state = kPlaying;
            briefingShown = 0;
        }
        return;
    }
    if (state != kPlaying)
        return;
    dcVurnBaseGame::OnUserInput(payload);
    dcVurn_S* cab = GetCab();
    dcVurnSpawn pose;
    // With no road the cab stays where it is.
    if (cab && !cab->IsInWater() && KeyAction.WasPressed() && dcVurnNearestRoadPose(localPlayer->GetPosition(), pose))
        cab->Place(pose.position, pose.rotation);
}

void dcVurnSpecialGame::OnUpdate(float* dt)
{
    dcVurnBaseGame::OnUpdate(dt);
    const float step = dt ? *dt : 0.0f;
    switch (state) {
    case kPlaying: {
        const float before = timeLeft;
        timeLeft -= step;
        dcVurnClockWarning(before, timeLeft);
        dcVurn_S* cab = GetCab();
        m_end.Reset();
        // The fare paid in the last moment of the clock still wins.
        if (!cab || cab->health == 0.0f)
            state = kFailure;
        else if (cab->cash >= cashTarget)
            state = kSuccess;
        else if (timeLeft <= 0.0f)
            state = kFailure;
        break;
    }
    case kSuccess:
    case kFailure:
        m_end.Step(step, state == kSuccess, GetCab());
        break;
    default:
        break;
    }
}

void dcVurnSpecialGame::OnRender(void* params)
{
    const auto* render = static_cast<const dcRenderParams*>(params);
    if (!render)
        return;
    if (state == kChooseCar) {
        if (render->pass == kHudPass) {
            std::vector<dcHudItem> items;
            m_choice.BuildTexts(items);
            dcVurnDrawItems(items);
        }
        DrawBriefing(render);
        return;
    }
    dcVurn_S* cab = GetCab();
    auto* driver = cab ? dynamic_cast<dcVurnDriver*>(cab->driver) : nullptr;
    if (driver && !driver->hudShown)
        return;
    DrawDashboard(render);
    if (m_passenger && render->camera) {
        // To the destination while it rides, else to the passenger itself.
        const dcVector3 goal = m_passenger->IsRiding() && m_passenger->GetDestination()
                                   ? m_passenger->GetDestination()->GetPosition()
                                   : m_passenger->GetPosition();
        const dcVector3 d = dcVec3Normalize(goal - render->camera->GetPosition());
        dcPlaceGuideArrow(GetGuideArrow(), d.x, d.y, d.z, render->camera, render->pass);
    }
    if (state == kSuccess || state == kFailure)
        m_end.Draw(render, state == kSuccess);
}
