/*
 * Moves pedestrians between an idle list and an active list as the players' cars travel, and mans
 * the standing points near the camera. Each Update rebuilds the rings from the cars, takes back
 * those far off and out of view, lets PutOut add one, then runs KeepStanding. m_all owns the
 * pedestrians; the other containers only point at them, so moving one between lists neither makes
 * nor frees it. SortTypesByKind has to run before any standing pedestrian can be made.
 */
#include "game/population/dcPedestrians.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcScene.h"
#include "game/population/dcAmbientPed.h"
#include "game/population/dcPedType.h"
#include "game/layer/dcEntityCamera.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcPedGraph.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldCar.h"
#include "game/world/dcWorldLoadState.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cstdlib>

DC_DEFINE_ENTITY(dcPedestrians, dcEntity)

namespace {

dcScene* GameScene()
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer ? layer->GetScene() : nullptr;
}

} // namespace

// The list is shared by all managers and holds plain pointers; the types themselves belong to the
// table behind dcPedTypes.
std::vector<dcPedType*>& dcPedestrians::ArmedTypes()
{
    static std::vector<dcPedType*> list;
    return list;
}

std::vector<dcPedType*>& dcPedestrians::StandingTypes()
{
    static std::vector<dcPedType*> list;
    return list;
}

std::vector<dcPedType*>& dcPedestrians::PoliceTypes()
{
    static std::vector<dcPedType*> list;
    return list;
}

dcPedestrians::dcPedestrians()
{
    DC_MESSAGE(dcMsgGameReset, Reset);
    DC_MESSAGE(dcMsgUpdate, Update);
    auto& types = dcPedTypes();
    if (types.empty())
        dcLoadPedTypes();
    // Without types the pool stays empty, and PutOut then finds nobody idle and does nothing.
    if (types.empty())
        return;
    std::vector<dcPedType*> ordinary;
    for (auto& t : types)
        if (t->kind & dcPedType::kOrdinary)
            ordinary.push_back(t.get());
    for (int32_t i = 0; i < kPoolSize; ++i) {
        // With no ordinary type the table is dealt out in turn instead: with 3 types, pedestrian 4
        // gets type 1.
        dcPedType* type = ordinary.empty() ? types[static_cast<size_t>(i) % types.size()].get()
                                           : ordinary[static_cast<size_t>(std::rand()) % ordinary.size()];
        auto* ped = new dcAmbientPed(type);
        m_all.push_back(ped);
        m_idle.push_back(ped);
    }
}

dcPedestrians::~dcPedestrians()
{
    for (dcSmartPed* ped : m_all)
        delete ped;
}

void dcPedestrians::SortTypesByKind()
{
    struct Kind {
        std::vector<dcPedType*>& list;
        uint32_t bit;
    } kinds[] = {{ArmedTypes(), dcPedType::kArmed}, {StandingTypes(), dcPedType::kStanding},
                 {PoliceTypes(), dcPedType::kPolice}};
    for (Kind& k : kinds) {
        // A filled list is left as it is, so a second call adds no duplicates.
        if (!k.list.empty())
            continue;
        for (auto& t : dcPedTypes())
            if (t->kind & k.bit)
                k.list.push_back(t.get());
    }
}

dcSmartPed* dcPedestrians::StandingAt(const dcPedSpawnPair* pair) const
{
    auto it = m_standing.find(pair);
    return it == m_standing.end() ? nullptr : it->second;
}

// Erasing keeps the order, so the next active pedestrian slides into this index; Update relies on
// that and does not advance after a call.
void dcPedestrians::TakeBack(size_t index)
{
    dcAmbientPed* ped = m_active[index];
    if (dcScene* scene = ped->GetScene())
        scene->Remove(ped);
    m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(index));
    m_idle.push_back(ped);
}

// Returns the standing and the wandering pedestrians to their pools and frees the points before
// the manager itself goes.
void dcPedestrians::Reset()
{
    for (auto& [pair, ped] : m_standing) {
        if (dcScene* scene = ped->GetScene())
            scene->Remove(ped);
        const_cast<dcPedSpawnPair*>(pair)->inUse = 0;
        m_standingPool.push_back(ped);
    }
    m_standing.clear();
    while (!m_active.empty())
        TakeBack(0);
    Destroy();
}

void dcPedestrians::PutOut()
{
    // At density 0.25 the left side is 48, so one more goes out only while 49 or more are idle,
    // which stops at 16 out. At density 0 it is 64 and nobody goes out.
    if (!((1.0f - density) * kPoolSize < static_cast<float>(m_idle.size())))
        return;
    dcPedGraph& graph = dcGetPedGraph();
    dcPedNode* node = graph.Node(graph.FindSpawnNode(m_rings, false));
    dcScene* scene = GameScene();
    if (!node || m_idle.empty() || !scene)
        return;
    const size_t k = static_cast<size_t>(std::rand()) % m_idle.size();
    dcAmbientPed* ped = m_idle[k];
    ped->fromNode = node;
    // A node without links gives no target, and the walking step in dcSmartPed moves nobody who
    // has no toNode.
    ped->toNode = node->links.empty() ? nullptr : node->links.front();
    ped->lateralOffset = dcRandomFloat(5.0f, 10.0f);
    // Folds the upper end back, so the offset stays from 5 up to but not including 10.
    if (ped->lateralOffset >= 10.0f)
        ped->lateralOffset = 5.0f;
    // On failure the pedestrian has not left the idle list yet, so there is nothing to undo.
    if (!scene->Add(ped))
        return;
    // Set after Add, because the base class's entry into the scene ends in kIdle and would
    // overwrite an earlier walk.
    ped->SetState(dcSmartPed::kWalk);
    m_idle.erase(m_idle.begin() + static_cast<std::ptrdiff_t>(k));
    m_active.push_back(ped);
}

void dcPedestrians::KeepStanding()
{
    dcGameLayer* layer = dcGameLayer::Get();
    dcScene* scene = GameScene();
    if (!layer || !scene)
        return;
    const dcCamera* camera = layer->GetCamera();
    if (!camera)
        camera = layer->GetWorld().GetCamera();
    if (!camera)
        return;
    const dcVector3 c = camera->GetPosition();
    const float reachSq = kStandingReach * kStandingReach;
    for (auto& pairPtr : layer->GetWorld().GetLoadState().hookers) {
        dcPedSpawnPair* pair = pairPtr.get();
        if (pair->levelSet != -1 && pair->levelSet != gameIndex)
            continue;
        if (pair->level != -1 && pair->level != level)
            continue;
        dcSmartPed* ped = StandingAt(pair);
        // One in view or dead keeps its place however far the camera goes.
        if (ped && (ped->IsVisible() || ped->health == 0.0f))
            continue;
        // Measured from the point's first node, not from the pedestrian, and compared as squares:
        // the reach of 2000 becomes 4,000,000.
        const float d = (pair->a.position - c).LengthSq();
        if (ped && d > reachSq) {
            m_standingPool.push_back(ped);
            scene->Remove(ped);
            m_standing.erase(pair);
            pair->inUse = 0;
        } else if (!ped && d < reachSq) {
            auto& types = StandingTypes();
            if (types.empty())
                return;
            // A returned pedestrian is used again with the type it was made with; a new one is
            // made only when the pool is empty.
            if (!m_standingPool.empty()) {
                ped = m_standingPool.front();
                m_standingPool.erase(m_standingPool.begin());
            } else {
                ped = new dcHookerPed(types[static_cast<size_t>(std::rand()) % types.size()]);
                m_all.push_back(ped);
            }
            // Both nodes are set before Add, since the base class's entry into the scene places
            // the pedestrian between them.
            ped->fromNode = &pair->a;
            ped->toNode = &pair->b;
            m_standing[pair] = ped;
            pair->inUse = 1;
            scene->Add(ped);
        }
    }
}

void dcPedestrians::Update(float*)
{
    m_rings.clear();
    dcGameLayer* layer = dcGameLayer::Get();
    if (layer)
        for (dcPlayer* player : layer->Players()) {
            dcWorldCar* car = player ? player->GetCar() : nullptr;
            if (!car)
                continue;
            dcVector3 at;
            car->GetPosition(at);
            dcSpawnRing ring{};
            // The ring leads the car by half its velocity: at a velocity of 400 the centre lies
            // 200 ahead.
            ring.centre = at + car->GetLinearVelocity() * 0.5f;
            ring.outer = kRingOuter * kRingOuter;
            ring.inner = kRingInner * kRingInner;
            m_rings.push_back(ring);
        }

    // Wider than the outer ring by 500, so someone just put out near the ring's edge is not taken
    // back at once.
    const float keepSq = kKeepDistance * kKeepDistance;
    for (size_t i = 0; i < m_active.size();) {
        dcAmbientPed* ped = m_active[i];
        // Their steps follow this one in the broadcast; and this walk reads
        // each one's object, then its box: asked for a few ahead, in turn.
        if (i + 4 < m_active.size())
            m_active[i + 4]->PrefetchSelf();
        if (i + 2 < m_active.size())
            m_active[i + 2]->PrefetchStep();
        ped->PrefetchStep();
        bool near = ped->IsVisible();
        // A pedestrian in view stays: its place is not asked.
        if (!near) {
            // With no rings, as when no player has a car, everybody out of view goes back.
            const dcVector3 foot = ped->GetPosition();
            for (const dcSpawnRing& ring : m_rings)
                near = near || (ring.centre - foot).LengthSq() <= keepSq;
        }
        if (near)
            ++i;
        else
            TakeBack(i);
    }
    // Runs after the take-back, so those just returned can be drawn again in the same step.
    PutOut();
    KeepStanding();
}

void dcStartDemoPedestrians()
{
    dcScene* scene = GameScene();
    if (!scene)
        return;
    auto* peds = new dcPedestrians;
    peds->density = 1.0f;
    peds->SortTypesByKind();
    // If the scene refuses the manager, deleting it also deletes the whole pool it made.
    if (!scene->Add(peds))
        delete peds;
}
