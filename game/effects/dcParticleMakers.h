// The shared particle makers the game layer makes once: fire, two smokes,
// three kinds of sparks and blood. Each is a block of shader variables under
// the world's; the smokes are entities of the game scene too. As yet they
// keep what they were made with.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/render/ShaderVarBlock.h"

#include <cstdint>

// What a maker was asked to emit: the particles themselves are not made
// yet, so a maker counts the requests and keeps the last one.
struct dcParticleRequest {
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcVector3 velocity = {0.0f, 0.0f, 0.0f};
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t shader = 0;
};

struct dcParticleTally {
    void Emit(const dcParticleRequest& request);

    int32_t count = 0;
    // Requests by shader index 0 and 1, and black ones.
    int32_t byShader[2] = {0, 0};
    int32_t dark = 0;
    dcParticleRequest last;
};

class FireMaker : public ShaderVarBlock {
public:
    FireMaker() = default;

    dcParticleTally emitted;
};

class SmokeMaker : public ShaderVarBlock, public dcEntity {
    DC_DECLARE_ENTITY(SmokeMaker);

public:
    explicit SmokeMaker(const dcString& textureName);

    dcString textureName;
    uint8_t firstFlag = 0;
    // Set on the second smoke maker.
    uint8_t secondFlag = 0;
    dcParticleTally emitted;
};

class SparkMaker : public ShaderVarBlock {
public:
    SparkMaker(const dcString& textureName, int32_t variant) : textureName(textureName), variant(variant) {}

    dcString textureName;
    int32_t variant;
    dcParticleTally emitted;
};

class BloodMaker : public ShaderVarBlock {
public:
    BloodMaker() = default;
};
