#include "game/vehicles/dcDriver.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/sound/dcSoundVoice.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCharacter.h"
#include "game/layer/dcEntityCamera.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldMessages.h"

#include <cstring>

DC_DEFINE_ENTITY(dcDriver, dcEntity)

namespace {

// The music heard from the parked car: full up to the near distance,
// silent from the far one.
constexpr float kMusicNear = 100.0f;
constexpr float kMusicFar = 1000.0f;
// How far beside the car the figure gets out.
constexpr float kLeaveDistance = 15.0f;

dcCar* FindCar(dcScene* scene, int32_t id)
{
    return id != 0 && scene ? dynamic_cast<dcCar*>(scene->Find(id)) : nullptr;
}

} // namespace

dcDriver::dcDriver()
{
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
}

dcDriver::~dcDriver()
{
    // Neither the player's car nor the one it took last keeps pointing here.
    for (dcCar* car : {GetCar(), FindCar(LookupScene(), m_carId)})
        if (car && car->driver == this)
            car->driver = nullptr;
}

dcScene* dcDriver::LookupScene() const
{
    if (GetScene())
        return GetScene();
    dcGameLayer* layer = dcGameLayer::Get();
    return layer ? layer->GetScene() : nullptr;
}

dcCar* dcDriver::GetCar() const
{
    dcPlayer* player = GetPlayer();
    return player ? dynamic_cast<dcCar*>(player->GetCar()) : nullptr;
}

dcPlayer* dcDriver::GetPlayer() const
{
    if (m_playerId == 0)
        return m_player;
    dcScene* scene = LookupScene();
    return scene ? dynamic_cast<dcPlayer*>(scene->Find(m_playerId)) : nullptr;
}

void dcDriver::LetGo(dcCar& car)
{
    const bool mine = car.driver == this;
    if (mine)
        car.driver = nullptr;
    // A simulating car goes on replaying the last record it was sent, so it
    // is told that every key this driver held is up before its controls are
    // cleared; the next car starts from no keys.
    const dcCarInputRecord released{};
    const bool held = std::memcmp(&m_lastInput, &released, sizeof(released)) != 0;
    m_lastInput = released;
    if (mine && held)
        car.HandleMessage(dcMsgCarInput, &m_lastInput, sizeof(m_lastInput), 0);
    car.ClearControls();
}

void dcDriver::Take(dcCar& car)
{
    // A car taken last and left some other way (the player's car id changed)
    // stops pointing here.
    if (dcCar* last = FindCar(LookupScene(), m_carId); last && last != &car && last->driver == this)
        last->driver = nullptr;
    m_carId = car.GetInstanceId();
    car.driver = this;
}

void dcDriver::AssignCar(dcCar* car)
{
    if (dcCar* old = GetCar(); old && old != car)
        LetGo(*old);
    if (dcPlayer* player = GetPlayer())
        player->SetCarId(car ? car->GetInstanceId() : 0);
    if (car)
        Take(*car);
    else
        m_carId = 0;
}

void dcDriver::OnCarHit(dcCar&) {}

void dcDriver::OnCarDestroyed(dcCar&) {}

void dcDriver::Attach(dcPlayer* player, dcEntityCamera* camera)
{
    dcScene* scene = LookupScene();
    dcCar* car = player ? FindCar(scene, player->GetCarId()) : nullptr;
    if (!car || !camera) {
        dcLogger::Error(dcGetLogger(), "dcDriver: attached without a %s", car ? "camera" : "car");
        return;
    }
    m_player = player;
    m_playerId = player->GetInstanceId();
    m_camera = camera;
    Take(*car);
    car->player = player;
    player->inCar = 1;
    // The camera follows the player, which answers for its car or its
    // figure; a player outside any scene has no id, so then the car.
    camera->followId = player->GetInstanceId() ? player->GetInstanceId() : player->GetCarId();
    if (camera->mode != dcEntityCamera::kFreeMode)
        camera->mode = 0;
}

dcVector3 dcDriver::GetCarPosition() const
{
    if (dcCar* car = GetCar())
        return car->GetPosition();
    dcLogger::Error(dcGetLogger(), "dcDriver: no car to take the position of");
    return {0.0f, 0.0f, 0.0f};
}

dcQuaternion dcDriver::GetCarRotation() const
{
    if (dcCar* car = GetCar())
        return car->GetRotation();
    dcLogger::Error(dcGetLogger(), "dcDriver: no car to take the rotation of");
    return dcQuaternionIdentity;
}

void dcDriver::PlaceCar(const dcVector3& position, const dcQuaternion& orientation)
{
    if (dcCar* car = GetCar())
        car->Spawn(position, orientation, {0.0f, 0.0f, 0.0f});
}

dcCharacter* dcDriver::GetCharacter() const
{
    dcPlayer* player = GetPlayer();
    return player ? dynamic_cast<dcCharacter*>(player->GetCharacter()) : nullptr;
}

bool dcDriver::SendInput(const dcCarInputRecord& record)
{
    if (std::memcmp(&record, &m_lastInput, sizeof(record)) == 0)
        return false;
    m_lastInput = record;
    if (dcCar* car = GetCar())
        car->HandleMessage(dcMsgCarInput, &m_lastInput, sizeof(m_lastInput), 0);
    return true;
}

void dcDriver::DestroyBoundPlayer()
{
    // The player goes with its driver, and its car with it.
    if (m_playerId == 0)
        return;
    dcScene* scene = LookupScene();
    if (dcEntity* player = scene ? scene->Find(m_playerId) : nullptr)
        player->Destroy();
}

void dcDriver::EnterCar()
{
    dcPlayer* player = GetPlayer();
    if (!player || player->inCar)
        return;
    if (dcSoundVoice* music = dcCurrentMusic()) {
        music->Disable3D();
        music->SetVolume(1.0f);
    }
    if (dcCharacter* figure = GetCharacter())
        figure->RemoveFromScene();
    player->inCar = 1;
}

void dcDriver::LeaveCar(const dcVector3& position, const dcQuaternion& orientation, bool silent)
{
    dcPlayer* player = GetPlayer();
    if (!player || !player->inCar)
        return;
    // The music goes on playing from the parked car.
    if (dcSoundVoice* music = dcCurrentMusic()) {
        music->Enable3D();
        music->SetVolume(0.5f);
        music->SetRange(kMusicNear, kMusicFar);
        music->Set3DPosition(GetCarPosition());
    }
    if (dcCharacter* figure = GetCharacter()) {
        figure->PlaceAt(position, orientation, silent);
        figure->camera = m_camera;
    }
    player->inCar = 0;
}

void dcDriver::LeaveCarBeside()
{
    if (!GetCar()) {
        dcLogger::Error(dcGetLogger(), "dcDriver: no car to get out of");
        return;
    }
    const dcMatrix car = dcQuatToMatrix(GetCarRotation());
    const dcVector3 forward = {car(2, 0), car(2, 1), car(2, 2)};
    // The right row is up x forward, so it is level however the car lies.
    dcMatrix beside = dcMatrixIdentity;
    dcMatrixLookDirection(beside, forward);
    const dcVector3 right = {beside(0, 0), beside(0, 1), beside(0, 2)};
    LeaveCar(GetCarPosition() + right * kLeaveDistance, dcQuatFromMatrix(beside), false);
}
