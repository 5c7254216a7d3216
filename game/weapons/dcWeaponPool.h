// The free list of one weapon or projectile class: a growable list without
// bound, taken from the front and given back at the end, so the object
// given back longest ago is reused first; a new object is made when the list
// is empty. The pool owns every object it made; they live until the game
// layer that their devices belong to goes (dcWeaponPools::Shutdown), when
// the free ones are deleted and the rest let go of their devices.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class dcWeaponPools {
public:
    // Called once by each pool when it is first used.
    static void Register(void (*shutdown)());
    // Every pool: free objects deleted, the others' device resources let go.
    static void Shutdown();
};

template <typename T>
class dcWeaponPool {
public:
    // The first free object (the rest move down one place), or a new one.
    static T* Take()
    {
        Pool& pool = The();
        if (!pool.free.empty()) {
            T* object = pool.free.front();
            pool.free.erase(pool.free.begin());
            return object;
        }
        pool.all.push_back(std::make_unique<T>());
        return pool.all.back().get();
    }
    // To the end of the free list (once).
    static void GiveBack(T* object)
    {
        Pool& pool = The();
        if (object && std::find(pool.free.begin(), pool.free.end(), object) == pool.free.end())
            pool.free.push_back(object);
    }
    static const std::vector<T*>& Free() { return The().free; }
    static int32_t Made() { return static_cast<int32_t>(The().all.size()); }

private:
    struct Pool {
        std::vector<std::unique_ptr<T>> all;
        std::vector<T*> free;
    };
    static void Shutdown()
    {
        Pool& pool = The();
        for (auto it = pool.all.begin(); it != pool.all.end();) {
            if (std::find(pool.free.begin(), pool.free.end(), it->get()) != pool.free.end()) {
                it = pool.all.erase(it);
            } else {
                (*it)->ReleaseDeviceResources();
                ++it;
            }
        }
        pool.free.clear();
    }
    static Pool& The()
    {
        // Never destroyed: objects may still be attached at exit.
        static Pool* pool = [] {
            dcWeaponPools::Register(&dcWeaponPool::Shutdown);
            return new Pool;
        }();
        return *pool;
    }
};
