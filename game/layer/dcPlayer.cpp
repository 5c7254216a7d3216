/*
 * Answers for a player through the two bodies it names by id. Most questions resolve an id with
 * Find at the moment they are asked, then read the body or send it a message; the inCar flag
 * decides which body counts. The camera and targeting handlers share one path, Forward, which
 * passes the caller's record on unchanged. Position and death are read the same way, by sending
 * the target query to the body with a local TargetReply.
 */
#include "game/layer/dcPlayer.h"

#include "engine/core/dcScene.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcGameMode.h"
#include "game/world/dcWorldCar.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>

namespace {

// The queries a player passes on, with their record sizes.
const int32_t kCamOrientation = dcHashName("dcCamOrientation");
const int32_t kOrientation = dcHashName("dcOrientation");
const int32_t kTarget = dcHashName("dcTargetMessage");
const int32_t kGeometry = dcHashName("dcGetGeometry");
const int32_t kCamModeOverride = dcHashName("dcCamModeOverride");
const int32_t kCamMode = dcHashName("dcCamMode");
const int32_t kAddListener = dcHashName("dcAddEntityListener");
const int32_t kDelListener = dcHashName("dcDelEntityListener");
// What a body answers to the target query (the script layer's record).
struct TargetReply {
    void* geometry = nullptr;
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    dcVector3 velocity = {0.0f, 0.0f, 0.0f};
    // Starts at 0, so a body that reports the query handled but leaves this unwritten reads as
    // dead in IsDead.
    float health = 0.0f;
    float maxHealth = 0.0f;
};
// Sent with each target query made here, so it has to follow the record's layout; sizeof keeps the
// two in step.
constexpr int32_t kTargetSize = static_cast<int32_t>(sizeof(TargetReply));

} // namespace

DC_DEFINE_ENTITY(dcPlayer, dcEntity)

bool dcClientDrivesCar(int32_t clientId, int32_t carId)
{
    dcGameLayer* layer = dcGameLayer::Get();
    // Zero means no client or no car. Without this test, client 0 would match players whose
    // clientId was never set.
    if (!layer || clientId == 0 || carId == 0)
        return false;
    for (const dcPlayer* player : layer->Players())
        if (player && player->clientId == clientId && player->GetCarId() == carId)
            return true;
    return false;
}

dcPlayer::dcPlayer()
{
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
    DC_MESSAGE(dcMsgSceneAdd, OnSceneAdd);
    DC_MESSAGE(dcMsgSceneDel, OnSceneDel);
    DC_MESSAGE(kCamOrientation, OnCamOrientation);
    DC_MESSAGE(kOrientation, OnOrientation);
    DC_MESSAGE(kTarget, OnTargetMessage);
    DC_MESSAGE(kGeometry, OnGetGeometry);
    DC_MESSAGE(kCamModeOverride, OnCamModeOverride);
    DC_MESSAGE(kCamMode, OnCamMode);
    DC_MESSAGE(kAddListener, OnAddListener);
    DC_MESSAGE(kDelListener, OnDelListener);
}

dcPlayer::~dcPlayer()
{
    // The game mode holds a bare pointer to its local player. It is cleared only if it still names
    // this one, so a successor stays in place.
    if (dcGameMode* game = dcGetGameMode(); game && game->localPlayer == this)
        game->localPlayer = nullptr;
}

dcEntity* dcPlayer::Find(int32_t id) const
{
    if (id == 0)
        return nullptr;
    dcScene* scene = GetScene();
    // A game mode's own player outside any scene looks in the game scene.
    if (!scene) {
        dcGameLayer* layer = dcGameLayer::Get();
        scene = layer ? layer->GetScene() : nullptr;
    }
    return scene ? scene->Find(id) : nullptr;
}

dcWorldCar* dcPlayer::GetCar() const
{
    // The id is looked up anew on each call; only the cast of the entity found goes through the
    // kept result.
    return m_castCar(Find(m_carId));
}

dcEntity* dcPlayer::GetCharacter() const
{
    return Find(m_characterId);
}

dcVector3 dcPlayer::GetPosition() const
{
    // In a car that is gone the answer is the origin; the figure is not tried instead.
    if (inCar) {
        dcVector3 position = dcVector3Zero;
        if (dcWorldCar* car = GetCar())
            car->GetPosition(position);
        return position;
    }
    dcEntity* figure = GetCharacter();
    TargetReply reply;
    if (figure && figure->HandleMessage(kTarget, &reply, kTargetSize, 0))
        return reply.position;
    return dcVector3Zero;
}

bool dcPlayer::IsDead() const
{
    // A missing body counts as dead, but a body that does not answer the target query counts as
    // alive, since nothing says its health is 0.
    dcEntity* body = Occupied();
    if (!body)
        return true;
    TargetReply reply;
    if (!body->HandleMessage(kTarget, &reply, kTargetSize, 0))
        return false;
    return reply.health == 0.0f;
}

bool dcPlayer::OwnsEntity(const dcEntity* entity) const
{
    if (!entity)
        return false;
    const int32_t id = entity->GetInstanceId();
    // Ids are compared without a lookup. The test for 0 stops an entity without an id from
    // matching a player whose car or figure id is also 0.
    return id != 0 && (id == m_characterId || id == m_carId);
}

void dcPlayer::OnGameReset()
{
    // A player that is no scene's is some game mode's member.
    if (GetScene())
        Destroy();
}

void dcPlayer::OnSceneAdd() {}

void dcPlayer::OnSceneDel()
{
    dcScene* scene = GetScene();
    if (!scene)
        return;
    // Each only while still registered: a car two players share goes once.
    for (int32_t id : {m_carId, m_characterId})
        if (id != 0 && scene->Find(id))
            scene->DestroyById(id);
}

dcHandled dcPlayer::Forward(int32_t id, void* payload, int32_t size)
{
    dcEntity* body = Occupied();
    // A player whose own id was set as its body would send the message to itself without end, so
    // that case is refused.
    if (!body || body == this)
        return dcHandled::No;
    return body->HandleMessage(id, payload, size, 0) ? dcHandled::Yes : dcHandled::No;
}

dcHandled dcPlayer::OnCamOrientation(void* payload, int32_t size, int32_t)
{
    return Forward(kCamOrientation, payload, size);
}

dcHandled dcPlayer::OnOrientation(void* payload, int32_t size, int32_t)
{
    return Forward(kOrientation, payload, size);
}

dcHandled dcPlayer::OnTargetMessage(void* payload, int32_t size, int32_t)
{
    return Forward(kTarget, payload, size);
}

dcHandled dcPlayer::OnGetGeometry(void* payload, int32_t size, int32_t)
{
    return Forward(kGeometry, payload, size);
}

dcHandled dcPlayer::OnCamModeOverride(void* payload, int32_t size, int32_t)
{
    return Forward(kCamModeOverride, payload, size);
}

dcHandled dcPlayer::OnCamMode(void* payload, int32_t size, int32_t)
{
    return Forward(kCamMode, payload, size);
}

void dcPlayer::OnAddListener(int32_t* id, int32_t size, int32_t)
{
    // Ids are not checked for duplicates: one added twice is stored twice.
    if (id && size >= 4)
        m_listeners.push_back(*id);
}

void dcPlayer::OnDelListener(int32_t* id, int32_t size, int32_t)
{
    if (!id || size < 4)
        return;
    // Takes out the first match only, so an id added twice needs two removals. An unknown id
    // changes nothing.
    auto it = std::find(m_listeners.begin(), m_listeners.end(), *id);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}
