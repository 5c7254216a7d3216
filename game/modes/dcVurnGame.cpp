/*
 * Runs the timed fare level. BeginLevel reads the level's numbers, makes the fares and drop
 * points, and offers cabs at the matching spawn places. While playing, every update steps the
 * clock, keeps fares placed around the player and then tests for the end; afterwards it only steps
 * the end screen. The state picks the branch, and drawing asks GuideGoal where to lead the player.
 */
#include "game/modes/dcVurnGame.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/runtime/dcEngine.h"
#include "game/modes/dcVurnDropPoint.h"
#include "game/modes/dcVurnPed.h"
#include "game/modes/dcVurn_S.h"
#include "game/population/dcPedType.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcKeyBindings.h"
#include "game/world/dcPedGraph.h"
#include "game/world/dcWorld.h"

#include <cstdlib>

DC_DEFINE_ENTITY(dcVurnGame, dcVurnBaseGame)

namespace {

constexpr int32_t kTimeLimit = 6;
constexpr int32_t kCashTarget = 7;
constexpr int32_t kSpawnNumber = 30;

const std::vector<dcWorldLocator>* Locators()
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer ? &layer->GetWorld().Locators() : nullptr;
}

bool BeginsWith(const std::string& s, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the string
    // is not scanned.
    return s.rfind(prefix, 0) == 0;
}

} // namespace

dcVurnGame::dcVurnGame()
{
    DC_MESSAGE(dcMsgRender, OnRender);
}

dcVurnGame::~dcVurnGame() = default;

void dcVurnGame::OnLoaded()
{
    dcVurnBaseGame::OnLoaded();
    Begin();
}

std::vector<dcPedType*> dcVurnGame::FareTypes()
{
    std::vector<dcPedType*> types;
    // Names are compared in upper case, so "sp_x" is left out just like "SP_X". The pointers are
    // borrowed and the type list keeps the ownership.
    for (const auto& type : dcPedTypes())
        if (!BeginsWith(dcVurnUpper(type->name), "SP"))
            types.push_back(type.get());
    return types;
}

void dcVurnGame::BeginLevel()
{
    timeLeft = dcVurnLevelText(kTimeLimit).ToFloat(0);
    cashTarget = static_cast<int32_t>(dcVurnLevelText(kCashTarget).ToFloat(0));
    const int32_t spawnNumber = dcVurnLevelText(kSpawnNumber).ToInt(0);

    // The ten fares; a city with no type for them has no fares at all.
    m_fares.clear();
    const std::vector<dcPedType*> types = FareTypes();
    if (types.empty()) {
        dcLogger::Print(dcGetLogger(), "No passenger types: the level has no fares");
    } else {
        const int32_t count = static_cast<int32_t>(types.size());
        for (int32_t j = 0; j < kFares; ++j) {
            // The first fares take the types in turn and the rest draw at random. With 4 types,
            // fares 0 to 3 get one each and 4 to 9 draw from all four; with 12 types the last two
            // are not used.
            const int32_t type = j < count ? j : std::rand() % count;
            m_fares.push_back(std::make_unique<dcVurnPed>(types[static_cast<size_t>(type)]));
        }
    }

    // Must come after the old fares are cleared, since a passenger going away still reaches for
    // its destination.
    m_dropPoints.clear();
    std::vector<dcVurnSpawn> spawns;
    if (const std::vector<dcWorldLocator>* locators = Locators()) {
        for (const dcWorldLocator& l : *locators) {
            const std::string upper = dcVurnUpper(l.name);
            if (BeginsWith(upper, "DROPPOINT") && upper.find('_') != std::string::npos) {
                auto point = std::make_unique<dcVurnDropPoint>();
                point->SetPosition(l.a);
                const int32_t blank = l.name.FindChar(' ');
                // The name is what follows the first blank: "DROPPOINT_3 City Hall" becomes "City
                // Hall".
                point->SetName(blank < l.name.Length() ? l.name.Mid(blank).Trim() : dcString::MakeEmpty());
                m_dropPoints.push_back(std::move(point));
            }
        }
        for (const dcWorldLocator& l : *locators) {
            const std::string upper = dcVurnUpper(l.name);
            if (!BeginsWith(upper, "SPAWN_"))
                continue;
            // Skips the six characters of "SPAWN_", which the test above has proved to be there.
            // "SPAWN_3B" gives 3, and a tail without leading digits gives 0.
            const int32_t n = std::atoi(upper.c_str() + 6);
            // A level number of 0 takes every spawn place. The cab faces from the locator's first
            // point towards its second.
            if (n == spawnNumber || spawnNumber == 0)
                spawns.push_back({l.a, dcVurnFacing(l.b - l.a)});
        }
    }
    if (m_dropPoints.empty())
        dcLogger::Print(dcGetLogger(), "No droppoints available");

    state = dcVurnOfferCabs(*this, m_choice, m_end, spawns);
}

void dcVurnGame::OnUserInput(void* payload)
{
    dcVurn_S* cab = dcVurnTimedInput(*this, state, m_choice, payload);
    if (cab && KeyEjectPassenger.WasPressed())
        if (dcVurnPed* rider = cab->GetPassenger())
            rider->LeaveCab(false);
}

void dcVurnGame::OnUpdate(float* dt)
{
    dcVurnBaseGame::OnUpdate(dt);
    const float step = dt ? *dt : 0.0f;
    switch (state) {
    case kPlaying: {
        dcVurn_S* cab = dcVurnClockStep(*this, step);
        // Without a cab the level is lost at once, before the fares or the cash are looked at.
        if (!cab) {
            m_end.Reset();
            state = kFailure;
            return;
        }
        LookAfterFares();
        if (timeLeft <= 0.0f) {
            // The end screen is reset on the step that leaves play, so its first Step on the next
            // update starts afresh.
            m_end.Reset();
            // Reaching the target exactly is enough: 500 of 500 wins.
            state = cab->cash >= cashTarget ? kSuccess : kFailure;
        }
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

void dcVurnGame::LookAfterFares()
{
    const dcVector3 at = localPlayer->GetPosition();
    for (const auto& fare : m_fares) {
        if (fare->IsRiding())
            continue;
        // Membership, not the id: a fare taken out keeps the id it had.
        const dcVector3 d = fare->GetPosition() - at;
        // Distances are squared: the limit is 2000 units and the ring for new places runs from
        // 1500 to 2000. A fare 1800 away (3240000) that is in the scene stays put.
        if (d.LengthSq() <= kFarAway && fare->GetScene())
            continue;
        if (fare->GetScene())
            fare->ReleaseFare();
        dcPedGraph& pavements = dcGetPedGraph();
        dcPedNode* node = pavements.Node(pavements.FindNodeInRing({at, kFarAway, kRingInner}, true));
        // With no pavement node in the ring or no drop point the fare is passed over, and later
        // steps try it again. The test also keeps the remainder below from dividing by zero.
        if (!node || m_dropPoints.empty())
            continue;
        fare->PlaceAsFare(node, m_dropPoints[static_cast<size_t>(std::rand()) % m_dropPoints.size()].get());
    }
}

bool dcVurnGame::GuideGoal(dcVector3& goal) const
{
    dcVurn_S* cab = GetCab();
    if (!cab || !localPlayer)
        return false;
    if (dcVurnPed* rider = cab->GetPassenger()) {
        dcVurnDropPoint* destination = rider->GetDestination();
        // A rider without a destination gives no goal at all; the search for waiting fares is for
        // an empty cab only.
        if (destination)
            goal = destination->GetPosition();
        return destination != nullptr;
    }
    // An empty cab is led to the nearest fare waiting: without it the way
    // to the first fare was a search of the whole city. A passenger just
    // out of the cab or a fare knocked down would hold the way at the cab.
    const dcVector3 at = localPlayer->GetPosition();
    // Squared distances cannot be negative, so -1 marks that no fare has been found yet. On a tie
    // the earlier fare in the list stays.
    float best = -1.0f;
    for (const auto& fare : m_fares) {
        if (!fare->IsWaiting())
            continue;
        const float d = (fare->GetPosition() - at).LengthSq();
        if (best < 0.0f || d < best) {
            best = d;
            goal = fare->GetPosition();
        }
    }
    return best >= 0.0f;
}

void dcVurnGame::OnRender(void* params)
{
    dcVector3 goal = {0.0f, 0.0f, 0.0f};
    const bool guided = GuideGoal(goal);
    // The goal is passed as a pointer to a local, good for this call only; null means there is
    // nowhere to lead.
    dcVurnDrawTimedLevel(*this, static_cast<const dcRenderParams*>(params), state, m_choice, m_end,
                         guided ? &goal : nullptr);
}
