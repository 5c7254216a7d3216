// The live weapon effects still standing in for their real classes (rockets, homing missiles, the flame thrower's flame;
// explosions are dcExplosion): while one runs it is
// on the world's list of things drawn after the particles. Each class keeps
// its objects in a pool of its own: a free list without bound, taken from the
// front and given back at the end. As yet they only count their draws.
#pragma once

#include "game/world/dcWorldRenderable.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class dcWeaponEffect : public dcWorldRenderable {
public:
    ~dcWeaponEffect() override;

    void Render(dcCamera* camera) override;

    // Onto the world's list (when there is a world) and off it again.
    void Start();
    void End();

    bool IsRunning() const { return m_running; }
    int32_t renders = 0;

private:
    bool m_running = false;
};

template <typename T>
class dcPooledEffect : public dcWeaponEffect {
public:
    // From the pool (a new one when it is empty), started.
    static T* Create()
    {
        Pool& pool = ThePool();
        T* effect = nullptr;
        if (!pool.free.empty()) {
            effect = pool.free.front();
            pool.free.pop_front();
        } else {
            pool.all.push_back(std::make_unique<T>());
            effect = pool.all.back().get();
        }
        pool.live.push_back(effect);
        effect->Start();
        return effect;
    }

    // Ends it and gives it back to the pool.
    void Finish()
    {
        Pool& pool = ThePool();
        T* self = static_cast<T*>(this);
        for (auto it = pool.live.begin(); it != pool.live.end(); ++it) {
            if (*it == self) {
                pool.live.erase(it);
                End();
                pool.free.push_back(self);
                return;
            }
        }
    }

    // Every live one back to the pool (the end of a game).
    static void ReleaseAll()
    {
        Pool& pool = ThePool();
        while (!pool.live.empty())
            pool.live.front()->Finish();
    }

    static int32_t LiveCount() { return static_cast<int32_t>(ThePool().live.size()); }
    static int32_t PooledCount() { return static_cast<int32_t>(ThePool().free.size()); }

private:
    struct Pool {
        std::vector<std::unique_ptr<T>> all;
        std::vector<T*> live;
        std::deque<T*> free;
    };

    static Pool& ThePool()
    {
        static Pool pool;
        return pool;
    }
};

class dcRocketProjectile : public dcPooledEffect<dcRocketProjectile> {};
class dcHomingMissile : public dcPooledEffect<dcHomingMissile> {};
class dcFlameThrowerFlame : public dcPooledEffect<dcFlameThrowerFlame> {};
