// Players: the queries they pass to the body they occupy, their position
// and death, the bodies their removal deletes (a shared car once), and their
// listener list.
#include "engine/core/dcScene.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldCar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace {

class Scene : public dcScene {
public:
    uint32_t NextId() override { return m_next++; }

private:
    uint32_t m_next = 1;
};

// A body that answers the queries a player forwards and counts its deletion.
class Body : public dcEntity {
    DC_DECLARE_ENTITY(Body);

public:
    explicit Body(int32_t* deleted = nullptr) : deleted(deleted)
    {
        DC_MESSAGE(dcHashName("dcCamMode"), OnCamMode);
        DC_MESSAGE(dcHashName("dcCamOrientation"), OnCamMode);
    }
    ~Body() override
    {
        if (deleted)
            ++*deleted;
    }
    int32_t* deleted;

private:
    void OnCamMode(int32_t* mode) { *mode += 100; }
};
DC_DEFINE_ENTITY(Body, dcEntity)

// A car as the world knows one: an entity of its own class, placed where
// the test says.
class Car : public dcEntity, public dcWorldCar {
    DC_DECLARE_ENTITY(Car);

public:
    dcEntity* GetEntity() override { return this; }
    dcVector3& GetPosition(dcVector3& out) const override
    {
        out = at;
        return out;
    }
    void MoveTo(const dcVector3& position) override { at = position; }
    dcVector3 GetLinearVelocity() const override { return {}; }
    int32_t& Cash() override { return cash; }
    void FillBoost() override {}
    dcString GetCarTypeName() const override { return {}; }
    dcCameraSlot* GetCameraSlot(int32_t) override { return nullptr; }
    dcVector3 at = {0.0f, 0.0f, 0.0f};
    int32_t cash = 0;
};
DC_DEFINE_ENTITY(Car, dcEntity)

const int32_t kForwarded[] = {dcHashName("dcCamOrientation"), dcHashName("dcOrientation"),
                              dcHashName("dcTargetMessage"),  dcHashName("dcGetGeometry"),
                              dcHashName("dcCamModeOverride"), dcHashName("dcCamMode")};

TEST(Player, WithoutABodyNothingIsForwardedAndThePositionIsTheOrigin)
{
    Scene scene;
    auto* player = new dcPlayer;
    ASSERT_TRUE(scene.Add(player));
    for (int32_t id : kForwarded) {
        int64_t record[16] = {};
        EXPECT_FALSE(player->HandleMessage(id, record, sizeof(record), 0)) << id;
    }
    EXPECT_EQ(player->GetCar(), nullptr);
    const dcVector3 at = player->GetPosition();
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, 0.0f);
    EXPECT_TRUE(player->IsDead());
    scene.DeferDelete(player);
}

TEST(Player, OnFootWithoutAFigureNothingFallsBackToTheCar)
{
    Scene scene;
    auto* car = new Body;
    auto* player = new dcPlayer;
    ASSERT_TRUE(scene.Add(car));
    ASSERT_TRUE(scene.Add(player));
    player->SetCarId(car->GetInstanceId());
    int32_t mode[11] = {3};
    EXPECT_TRUE(player->HandleMessage(dcHashName("dcCamMode"), mode, sizeof(mode), 0));
    EXPECT_EQ(mode[0], 103);
    player->inCar = 0;
    EXPECT_FALSE(player->HandleMessage(dcHashName("dcCamMode"), mode, sizeof(mode), 0));
    EXPECT_EQ(mode[0], 103);
    // The car is no dcCar: the player does not call it one.
    EXPECT_EQ(player->GetCar(), nullptr);
    EXPECT_TRUE(player->OwnsEntity(car));
    EXPECT_FALSE(player->OwnsEntity(player));
    // The player takes its car along when it goes.
    const int32_t carId = car->GetInstanceId();
    player->Destroy();
    scene.FlushDeletions();
    if (dcEntity* left = scene.Find(carId)) {
        left->Destroy();
        scene.FlushDeletions();
    }
}

TEST(Player, RemovingPlayersDeletesASharedCarOnce)
{
    int32_t deleted = 0;
    {
        Scene scene;
        auto* car = new Body(&deleted);
        auto* first = new dcPlayer;
        auto* second = new dcPlayer;
        ASSERT_TRUE(scene.Add(car));
        ASSERT_TRUE(scene.Add(first));
        ASSERT_TRUE(scene.Add(second));
        const int32_t carId = car->GetInstanceId();
        first->SetCarId(carId);
        second->SetCarId(carId);
        first->Destroy();
        second->Destroy();
        scene.FlushDeletions();
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(scene.Find(carId), nullptr);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(Player, AListenerAddedTwiceAndRemovedOnceStaysOnce)
{
    dcPlayer player;
    int32_t id = 7;
    int32_t other = 9;
    player.HandleMessage(dcHashName("dcAddEntityListener"), &id, 4, 0);
    player.HandleMessage(dcHashName("dcAddEntityListener"), &other, 4, 0);
    player.HandleMessage(dcHashName("dcAddEntityListener"), &id, 4, 0);
    player.HandleMessage(dcHashName("dcDelEntityListener"), &id, 4, 0);
    int32_t missing = 42;
    player.HandleMessage(dcHashName("dcDelEntityListener"), &missing, 4, 0);
    ASSERT_EQ(player.GetListeners().size(), 2u);
    EXPECT_EQ(player.GetListeners()[0], 9);
    EXPECT_EQ(player.GetListeners()[1], 7);
}

} // namespace

namespace {

// The player keeps the cast of the entity its car id names: it must follow
// the id to another entity, and an entity of another class made where the
// car was.
TEST(Player, TheCarIsWhatTheIdNamesNowWhateverStoodThereBefore)
{
    Scene scene;
    auto* player = new dcPlayer;
    ASSERT_TRUE(scene.Add(player));
    auto* first = new Car;
    auto* plain = new Body;
    ASSERT_TRUE(scene.Add(first));
    ASSERT_TRUE(scene.Add(plain));
    player->SetCarId(first->GetInstanceId());
    first->at = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(player->GetCar(), static_cast<dcWorldCar*>(first));
    EXPECT_EQ(player->GetPosition().y, 2.0f);
    player->SetCarId(plain->GetInstanceId());
    EXPECT_EQ(player->GetCar(), nullptr) << "the id names no car";
    player->SetCarId(first->GetInstanceId());
    EXPECT_EQ(player->GetCar(), static_cast<dcWorldCar*>(first));

    // In one block of memory, under one id: a car, then a plain body, then
    // a car again.
    alignas(std::max_align_t) unsigned char place[sizeof(Car) > sizeof(Body) ? sizeof(Car) : sizeof(Body)];
    const int32_t id = 500;
    player->SetCarId(id);
    auto* second = new (place) Car;
    ASSERT_TRUE(scene.AddWithId(second, id));
    EXPECT_EQ(player->GetCar(), static_cast<dcWorldCar*>(second));
    scene.Remove(second);
    second->~Car();
    EXPECT_EQ(player->GetCar(), nullptr) << "nothing under the id";
    auto* body = new (place) Body;
    ASSERT_TRUE(scene.AddWithId(body, id));
    ASSERT_EQ(static_cast<void*>(body), static_cast<void*>(second));
    EXPECT_EQ(player->GetCar(), nullptr) << "a body where the car stood is no car";
    scene.Remove(body);
    body->~Body();
    auto* third = new (place) Car;
    ASSERT_TRUE(scene.AddWithId(third, id));
    EXPECT_EQ(player->GetCar(), static_cast<dcWorldCar*>(third));
    scene.Remove(third);
    third->~Car();
    scene.DeferDelete(first);
    scene.DeferDelete(plain);
    scene.DeferDelete(player);
}

} // namespace
