/*
 * Plays a level with one named passenger: bring this fare to its destination before the clock runs
 * out. BeginLevel reads the level's texts, matches the world's locators by the passenger's name
 * and creates passenger and drop point, both owned here. The shared state then steers input,
 * update and drawing; OnUpdate moves it from kPlaying to kSuccess or kFailure, after which only
 * the end sequence advances. The passenger keeps a plain pointer to the drop point, so that must
 * outlive its use.
 */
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
#include "game/layer/dcGameLayer.h"
#include "game/services/dcKeyBindings.h"
#include "game/world/dcWorld.h"

DC_DEFINE_ENTITY(dcVurnSpecialGame, dcVurnBaseGame)

namespace {

// Positions in the level's texts, as dcVurnLevelText takes them.
constexpr int32_t kTimeLimit = 6;
constexpr int32_t kCashTarget = 7;
constexpr int32_t kPassengerName = 12;

// The text between the first and the second underscore ("" without one),
// and what follows the second (npos when there is none).
std::string Field(const std::string& s, size_t& rest)
{
    // "SPECIALDESTINATION_ANNA_Harbour" gives "ANNA" and a rest of 24, where "Harbour" begins.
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
    timeLeft = dcVurnLevelText(kTimeLimit).ToFloat(0);
    cashTarget = static_cast<int32_t>(dcVurnLevelText(kCashTarget).ToFloat(0));
    const std::string name = dcVurnUpper(dcVurnLevelText(kPassengerName));
    // Names are compared in upper case: "Anna" looks for the type "SP_ANNA".
    dcPedType* type = dcFindPedType(dcString::FromChars(("SP_" + name).c_str()));

    dcVurnSpawn start;
    std::vector<dcVurnSpawn> spawns;
    // The passenger goes first because it points to the destination.
    m_passenger.reset();
    m_destination.reset();
    if (dcGameLayer* layer = dcGameLayer::Get()) {
        for (const dcWorldLocator& l : layer->GetWorld().Locators()) {
            const std::string upper = dcVurnUpper(l.name);
            size_t rest = std::string::npos;
            if (upper.rfind("SPECIALPED", 0) == 0) {
                const size_t cut = upper.find('_');
                // Everything after the first underscore must match here. The passenger stands at a
                // and faces b; of several matches the last one counts.
                if (cut != std::string::npos && upper.substr(cut + 1) == name)
                    start = {l.a, dcVurnFacing(l.b - l.a)};
            } else if (upper.rfind("SPECIALDESTINATION", 0) == 0) {
                if (Field(upper, rest) != name)
                    continue;
                m_destination = std::make_unique<dcVurnDropPoint>();
                m_destination->SetPosition(l.a);
                // The rest was found in the upper-case copy but cuts the original, so the shown
                // name keeps its own case.
                m_destination->SetName(rest == std::string::npos
                                           ? dcString::MakeEmpty()
                                           : l.name.Mid(static_cast<int32_t>(rest)));
            } else if (upper.rfind("SPECIALSPAWN", 0) == 0 && Field(upper, rest) == name) {
                spawns.push_back({l.a, dcVurnFacing(l.b - l.a)});
            }
        }
    }
    // A drop point must exist, as the passenger is given its address below.
    if (!m_destination) {
        dcLogger::Print(dcGetLogger(), "No destination available");
        m_destination = std::make_unique<dcVurnDropPoint>();
    }
    if (type) {
        m_passenger = std::make_unique<dcVurnPed>(type);
        // The fare equals the cash target, so even at mood 0 an arrival pays the whole target.
        m_passenger->AssignFare(start.position, start.rotation, m_destination.get(), timeLeft,
                                static_cast<float>(cashTarget));
    } else {
        dcLogger::Print(dcGetLogger(), "No pedestrian type for the special passenger");
    }

    state = dcVurnOfferCabs(*this, m_choice, m_end, spawns);
}

void dcVurnSpecialGame::OnUserInput(void* payload)
{
    dcVurnTimedInput(*this, state, m_choice, payload);
}

void dcVurnSpecialGame::OnUpdate(float* dt)
{
    dcVurnBaseGame::OnUpdate(dt);
    const float step = dt ? *dt : 0.0f;
    switch (state) {
    case kPlaying: {
        // Null means there is no cab to play with, which loses the level.
        dcVurn_S* cab = dcVurnClockStep(*this, step);
        // The fare paid in the last moment of the clock still wins.
        if (!cab)
            state = kFailure;
        else if (cab->cash >= cashTarget)
            state = kSuccess;
        else if (timeLeft <= 0.0f)
            state = kFailure;
        // Runs once, on the step that decides the level, so the end sequence starts from its
        // beginning.
        if (state != kPlaying)
            m_end.Reset();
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
    // To the destination while the passenger rides, else to the passenger.
    dcVector3 goal = {0.0f, 0.0f, 0.0f};
    // Without a passenger no goal is passed on at all, rather than the zero position.
    if (m_passenger)
        goal = m_passenger->IsRiding() && m_passenger->GetDestination() ? m_passenger->GetDestination()->GetPosition()
                                                                        : m_passenger->GetPosition();
    dcVurnDrawTimedLevel(*this, static_cast<const dcRenderParams*>(params), state, m_choice, m_end,
                         m_passenger ? &goal : nullptr);
}
