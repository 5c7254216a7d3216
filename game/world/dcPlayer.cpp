/*
 * Finds a player's car and figure by id in the current game layer's scene, giving null at
 * whichever step fails.
 */
#include "game/world/dcPlayer.h"

#include "engine/core/dcScene.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcWorldCar.h"

namespace {

dcEntity* FindInGameScene(int32_t id)
{
    dcGameLayer* layer = dcGameLayer::Get();
    if (id == 0 || !layer || !layer->GetScene())
        return nullptr;
    return layer->GetScene()->Find(id);
}

} // namespace

DC_DEFINE_ENTITY(dcPlayer, dcEntity)

dcPlayer::~dcPlayer()
{
    // Without this the game mode would go on pointing at a destroyed player.
    if (dcGameMode* game = dcGetGameMode(); game && game->localPlayer == this)
        game->localPlayer = nullptr;
}

dcWorldCar* dcPlayer::GetCar() const
{
    return dynamic_cast<dcWorldCar*>(FindInGameScene(m_carId));
}

dcEntity* dcPlayer::GetCharacter() const
{
    return FindInGameScene(m_characterId);
}
