// One world material's share of a frame: the parts the visible world
// objects queued during the visibility query, and the ranges of the shared
// streamed buffers the world render filled for them. One batch per world
// material, in material order, for the whole program.
#pragma once

#include <cstdint>
#include <vector>

class Shader;
class dcWorldObject;

class dcMaterialBatch {
public:
    // A batch that has taken no part for longer than this applies its
    // shader again before it is used.
    static constexpr float kIdleLimit = 10.0f;

    struct Entry {
        dcWorldObject* object;
        int32_t part;
    };

    // The program's batches; a world load sizes them to its materials.
    static std::vector<dcMaterialBatch>& All();
    // The batch of a material index, null outside the array.
    static dcMaterialBatch* Of(int32_t material);
    // Every batch's idle timer grows by dt (once per update).
    static void AgeAll(float dt);

    // Queues a part for this frame: a batch idle for more than 10 s applies
    // every pass of its shader once instead (and takes nothing this frame,
    // as it does once more while its timer is still 0).
    void AddPart(dcWorldObject* object, int32_t part);

    Shader* shader = nullptr;
    std::vector<Entry> queue;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    float idle = 1.0f;
};
