#include "game/vehicles/dcDriver.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsBody.h"
#include "game/vehicles/dcCar.h"
#include "game/world/dcEntityCamera.h"
#include "game/world/dcGameLayer.h"
#include "game/world/dcNodeGraph.h"
#include "game/world/dcPlayer.h"
#include "game/world/dcWorldMessages.h"

#include <cstring>

DC_DEFINE_ENTITY(dcDriver, dcEntity)

dcDriver::dcDriver()
{
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
}

dcDriver::~dcDriver()
{
    if (dcCar* car = GetCar(); car && car->driver == this)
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
    dcScene* scene = LookupScene();
    return m_carId != 0 && scene ? dynamic_cast<dcCar*>(scene->Find(m_carId)) : nullptr;
}

dcPlayer* dcDriver::GetPlayer() const
{
    if (m_playerId == 0)
        return m_player;
    dcScene* scene = LookupScene();
    return scene ? dynamic_cast<dcPlayer*>(scene->Find(m_playerId)) : nullptr;
}

void dcDriver::AssignCar(dcCar* car)
{
    if (dcCar* old = GetCar(); old && old->driver == this)
        old->driver = nullptr;
    m_carId = car ? car->GetInstanceId() : 0;
    if (dcPlayer* player = GetPlayer())
        player->SetCarId(m_carId);
    if (car)
        car->driver = this;
}

void dcDriver::Attach(dcPlayer* player, dcEntityCamera* camera)
{
    dcScene* scene = LookupScene();
    dcCar* car = player && scene ? dynamic_cast<dcCar*>(scene->Find(player->GetCarId())) : nullptr;
    if (!car || !camera) {
        dcLogger::Error(dcGetLogger(), "dcDriver: attached without a %s", car ? "camera" : "car");
        return;
    }
    m_player = player;
    m_playerId = player->GetInstanceId();
    m_camera = camera;
    AssignCar(car);
    car->player = player;
    player->inCar = 1;
    // The camera follows the car the player sits in.
    camera->followId = player->GetCarId();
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
    player->inCar = 1;
}

void dcDriver::LeaveCar()
{
    dcPlayer* player = GetPlayer();
    if (!player || !player->inCar)
        return;
    player->inCar = 0;
}


DC_DEFINE_ENTITY(dcAIDriver, dcDriver)

dcAIDriver::dcAIDriver()
{
    DC_MESSAGE(dcMsgSceneDel, OnSceneDel);
}

dcAIDriver::~dcAIDriver()
{
    DestroyPlayer();
}

void dcAIDriver::AssignCar(dcCar* car)
{
    dcScene* scene = LookupScene();
    if (car && m_madePlayer == 0 && scene) {
        auto* player = new dcPlayer;
        if (scene->Add(player)) {
            m_madePlayer = player->GetInstanceId();
            m_player = player;
            m_playerId = m_madePlayer;
        } else {
            delete player;
        }
    }
    dcDriver::AssignCar(car);
}

void dcAIDriver::OnSceneDel(void*)
{
    DestroyPlayer();
}

void dcAIDriver::DestroyPlayer()
{
    const int32_t id = m_madePlayer;
    m_madePlayer = 0;
    if (id == 0)
        return;
    dcScene* scene = LookupScene();
    if (dcEntity* player = scene ? scene->Find(id) : nullptr) {
        // The script's car outlives the driver: the player lets it go first.
        if (auto* made = dynamic_cast<dcPlayer*>(player))
            made->SetCarId(0);
        player->Destroy();
    }
    if (m_playerId == id) {
        m_playerId = 0;
        m_player = nullptr;
    }
}

void dcAIDriver::StartAtNearestNode()
{
    dcCar* car = GetCar();
    dcNodeGraph& roads = dcGetRoadGraph();
    currentNode = -1;
    targetNode = -1;
    if (!car)
        return;
    dcVector3 at;
    currentNode = roads.FindNearestNode(car->GetPosition(at), false, false);
    dcGraphNode* node = roads.Node(currentNode);
    dcGraphNode* next = node ? node->RandomNeighbour(nullptr, false, true) : nullptr;
    targetNode = next ? static_cast<int32_t>(next - roads.Nodes().data()) : -1;
}

void dcAIDriver::PlaceAt(const dcVector3& position, const dcQuaternion& orientation)
{
    StartAtNearestNode();
    dcCar* car = GetCar();
    if (!car)
        return;
    car->MoveTo(position + dcVector3{0.0f, 10.0f, 0.0f});
    if (dcPhysicsBody* chassis = car->GetChassis())
        chassis->SetQuaternion(orientation);
}
