/*
 * Runs free driving as two states. BeginLevel fills the car choice and enters the choosing state;
 * user input then steps the choice until it reports a pick, and only from there on do updates
 * watch the cab's health. The recovery input and the wreck handling are given the same drop
 * height. Drawing follows the state as well: the choice texts first, later the street name and the
 * fade.
 */
#include "game/modes/dcVurnCruisingGame.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/runtime/dcEngine.h"
#include "game/modes/dcVurnDriver.h"
#include "game/modes/dcVurn_S.h"
#include "game/vehicles/dcCarType.h"
#include "game/vehicles/dcDriver.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcKeyBindings.h"

#include <algorithm>

DC_DEFINE_ENTITY(dcVurnCruisingGame, dcVurnBaseGame)

dcVurnCruisingGame::dcVurnCruisingGame()
{
    DC_MESSAGE(dcMsgRender, OnRender);
}

dcVurnCruisingGame::~dcVurnCruisingGame() = default;

void dcVurnCruisingGame::OnLoaded()
{
    dcVurnBaseGame::OnLoaded();
    Begin();
}

void dcVurnCruisingGame::BeginLevel()
{
    state = kChooseCar;
    std::vector<dcCarType*> types;
    for (const auto& type : dcPlayerCarTypes())
        types.push_back(type.get());
    m_choice.Build(*this, types, {});
    if (m_choice.Count() == 0)
        dcLogger::Print(dcGetLogger(), "No player car types: there is no cab to drive");
}

bool dcVurnCruisingGame::DropPose(dcVurnSpawn& pose) const
{
    // Reads localPlayer without a test, so it must be set; OnUpdate comes here only with a cab in
    // hand. On false the pose is not raised and must not be used.
    if (!dcVurnNearestRoadPose(localPlayer->GetPosition(), pose))
        return false;
    pose.position.y += kDropHeight;
    return true;
}

void dcVurnCruisingGame::OnUserInput(void*)
{
    if (state == kChooseCar) {
        if (m_choice.Step(*this))
            state = kDriving;
        // The step that ends the choice stops here too, so recovery input is first read on the
        // next one.
        return;
    }
    dcVurnRecoveryInput(*this, kDropHeight);
}

void dcVurnCruisingGame::OnUpdate(float*)
{
    if (state != kDriving)
        return;
    dcVurn_S* cab = GetCab();
    if (!cab || cab->health != 0.0f)
        return;
    dcVurnSpawn pose;
    if (!DropPose(pose)) {
        // Nowhere to put it: mended where it stands.
        dcLogger::Print(dcGetLogger(), "No road to put the wrecked cab on");
        cab->health = cab->maxHealth;
        return;
    }
    // Without the refill the health test above would hold again on the next update, and the cab
    // would be put back every step.
    cab->health = cab->maxHealth;
    cab->SpawnKeepWeapon(pose.position, pose.rotation, {0.0f, 0.0f, 0.0f});
}

void dcVurnCruisingGame::OnRender(void* params)
{
    const auto* render = static_cast<const dcRenderParams*>(params);
    if (!render || render->pass != kHudPass)
        return;
    std::vector<dcHudItem> items;
    if (state == kChooseCar) {
        m_choice.BuildTexts(items);
        dcVurnDrawItems(items);
        return;
    }
    dcVurn_S* cab = GetCab();
    if (!cab)
        return;
    dcGameLayer* layer = dcGameLayer::Get();
    dcHudItem street;
    street.kind = dcHudItem::kText;
    street.font = layer ? layer->Fonts().Arial(12) : nullptr;
    street.text = dcVurnFitLeftPanel(cab, street.font, cab->streetName, 240.0f);
    street.at = {240.0f, 3.0f};
    items.push_back(street);
    auto* driver = dynamic_cast<dcVurnDriver*>(cab->driver);
    if ((!driver || driver->hudShown) && cab->canalFade != 0.0f) {
        dcHudItem black;
        black.kind = dcHudItem::kRect;
        black.rect = {0.0f, 0.0f, static_cast<float>(dcGetEngine()->ViewportWidth()),
                      static_cast<float>(dcGetEngine()->ViewportHeight())};
        // The fade is the alpha of a black sheet over the whole viewport: 0.25 dims the picture by
        // a quarter, 1 or more hides it.
        black.colour = {0.0f, 0.0f, 0.0f, std::clamp(cab->canalFade, 0.0f, 1.0f)};
        items.push_back(black);
    }
    dcVurnDrawItems(items);
}
