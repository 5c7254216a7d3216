// The six specials a car can carry in its special slot. Brake, Jump and
// Rocket wait for the fire button; Fat, Gravity and Rock run when their
// giver starts them. Each removes itself from its car when its time or
// charges are used up and goes back to its class's free list, from which
// the give functions (dcGiveSpecial.h) take it again.
#pragma once

#include "game/vehicles/dcCarSpecial.h"

#include <cstdint>
#include <deque>
#include <memory>

class dcMesh;
class dcString;

// "dcVurnSpecialGetName": the payload is a dcString* the special writes its
// HUD line into.
extern const int32_t dcMsgSpecialHudText;

// Program-wide: how fat the fare passengers are (0 to 1/3), written only by
// the Fat special.
extern float dcFatScale;

// The common part of the six: the free list of each class and the return to
// it when the car lets go.
class dcVurnSpecial : public dcCarSpecialImpl {
    DC_DECLARE_ENTITY(dcVurnSpecial);

public:
    dcVurnSpecial();
    ~dcVurnSpecial() override;

    // A car: the special's starting values. None: what it changed on the
    // car is restored, it leaves its scene and goes back to its free list.
    void Attach(dcCar* car) override;
    virtual void GetHudText(dcString& out) = 0;

protected:
    // The class's own starting values (both on attach and on detach).
    virtual void Reset() = 0;
    // What it changed on the car, put back (the car still set).
    virtual void Restore() {}
    virtual void ToPool() = 0;
    // The meshes it draws, made for the game it is given in: the device
    // and world of a game go with it, while the free list outlives them, so
    // a special waits there without any and makes them when given again.
    virtual void MakeMeshes() {}
    // The common start: the sound once, elapsed 0, active.
    void CommonStart();
    // Takes itself off its car (also when locked).
    void Leave();

private:
    void OnHudText(dcString** text, int32_t size, int32_t extra);
};

// The free list of one class: taken from the front, given back at the end,
// without bound. The objects live for the program.
template <typename T>
struct dcSpecialPool {
    static std::deque<T*>& Free()
    {
        // Never destroyed: the objects on it live for the program.
        static auto* free = new std::deque<T*>;
        return *free;
    }
    static T* Take()
    {
        std::deque<T*>& free = Free();
        if (free.empty())
            return new T;
        T* special = free.front();
        free.pop_front();
        return special;
    }
    static void Give(T* special)
    {
        for (T* kept : Free())
            if (kept == special)
                return;
        Free().push_back(special);
    }
};

class dcVurnBrake : public dcVurnSpecial {
    DC_DECLARE_ENTITY(dcVurnBrake);

public:
    dcVurnBrake();
    void OnTrigger(bool down, bool pressed) override;
    void Update(float dt) override;
    void Start() override
    {
        elapsed = 0.0f;
        CommonStart();
    }
    void GetHudText(dcString& out) override;

    float elapsed = 0.0f;

protected:
    void Reset() override { active = false; }
    void ToPool() override { dcSpecialPool<dcVurnBrake>::Give(this); }
};

class dcVurnFat : public dcVurnSpecial {
    DC_DECLARE_ENTITY(dcVurnFat);

public:
    dcVurnFat();
    void Update(float dt) override;
    void Start() override
    {
        elapsed = 0.0f;
        CommonStart();
    }
    void GetHudText(dcString& out) override;

    float elapsed = 30.0f;

protected:
    void Reset() override
    {
        active = false;
        elapsed = 30.0f;
    }
    void Restore() override { dcFatScale = 0.0f; }
    void ToPool() override { dcSpecialPool<dcVurnFat>::Give(this); }
};

class dcVurnGravity : public dcVurnSpecial {
    DC_DECLARE_ENTITY(dcVurnGravity);

public:
    dcVurnGravity();
    void Update(float dt) override;
    void Start() override
    {
        elapsed = 0.0f;
        CommonStart();
    }
    void GetHudText(dcString& out) override;

    float elapsed = 0.0f;

protected:
    void Reset() override { active = false; }
    void Restore() override;
    void ToPool() override { dcSpecialPool<dcVurnGravity>::Give(this); }
};

class dcVurnJump : public dcVurnSpecial {
    DC_DECLARE_ENTITY(dcVurnJump);

public:
    dcVurnJump();
    void OnTrigger(bool down, bool pressed) override;
    void Update(float dt) override;
    void Start() override;
    void GetHudText(dcString& out) override;

    float jumpTime = 0.0f;
    int32_t charges = 3;

protected:
    void Reset() override
    {
        active = false;
        jumpTime = 0.0f;
        charges = 3;
    }
    void Restore() override;
    void ToPool() override { dcSpecialPool<dcVurnJump>::Give(this); }
};

class dcVurnRock : public dcVurnSpecial {
    DC_DECLARE_ENTITY(dcVurnRock);

public:
    dcVurnRock();
    ~dcVurnRock() override;
    void Update(float dt) override;
    void Start() override
    {
        elapsed = 0.0f;
        CommonStart();
    }
    virtual void Render(void* payload, int32_t size, int32_t extra);
    void GetHudText(dcString& out) override;

    float elapsed = 30.0f;
    // Shovel draws so far (counted for the tests of what is shown).
    int32_t draws = 0;

protected:
    void Reset() override
    {
        active = false;
        elapsed = 30.0f;
    }
    void Restore() override;
    void MakeMeshes() override;
    // Its mesh goes: it is of the game it was in.
    void ToPool() override;

private:
    // Made when given (or at a draw without one), bound to the game world.
    std::unique_ptr<dcMesh> m_shovel;
};

class dcVurnRocket : public dcVurnSpecial {
    DC_DECLARE_ENTITY(dcVurnRocket);

public:
    dcVurnRocket();
    ~dcVurnRocket() override;
    void OnTrigger(bool down, bool pressed) override;
    void Update(float dt) override;
    // The launch, on every machine the on record reaches.
    void Start() override;
    virtual void Render(void* payload, int32_t size, int32_t extra);
    void GetHudText(dcString& out) override;

    // What the launch hands the rocket projectile: the car's chassis
    // geometry (never hit), launch point and direction, the car's heading
    // and speed, the wobble phase.
    struct Launch {
        class dcPhysicsGeom* owner = nullptr;
        dcVector3 point = {0.0f, 0.0f, 0.0f};
        dcVector3 direction = {0.0f, 0.0f, 0.0f};
        dcVector3 heading = {0.0f, 0.0f, 0.0f};
        float speed = 0.0f;
        float phase = 0.0f;
    };
    // The rocket projectile's launcher; the car weapons install it. Without
    // one the launch is only counted.
    static void (*launchRocket)(const Launch& launch);

    int32_t charges = 10;
    // Rockets this object launched (counted for the tests).
    int32_t launches = 0;
    int32_t draws = 0;
    // Where the last one left and where it went.
    dcVector3 lastLaunchPoint = {0.0f, 0.0f, 0.0f};
    dcVector3 lastLaunchDirection = {0.0f, 0.0f, 0.0f};

protected:
    void Reset() override
    {
        active = false;
        charges = 10;
    }
    void MakeMeshes() override;
    // Its mesh goes: it is of the game it was in.
    void ToPool() override;

private:
    // Made when given (or at a draw without one), bound to the game world.
    std::unique_ptr<dcMesh> m_rocket;
};
