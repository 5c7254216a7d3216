// The projectiles' and effects' free lists: objects are taken from the front
// and given back at the end, so the one given back longest ago is reused
// first; a new one is made (and kept by its owner list) when none is free.
#pragma once

#include <memory>
#include <vector>

template <typename T>
T* dcTakeFirstFree(std::vector<T*>& free, std::vector<std::unique_ptr<T>>& owned)
{
    if (!free.empty()) {
        T* item = free.front();
        free.erase(free.begin());
        return item;
    }
    owned.push_back(std::make_unique<T>());
    return owned.back().get();
}
