// The shared particle makers the game layer makes once: fire, two smokes,
// three kinds of sparks and blood. Each is a block of shader variables under
// the world's; the smokes are entities of the game scene too. As yet they
// keep what they were made with.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"
#include "engine/render/ShaderVarBlock.h"

#include <cstdint>

class FireMaker : public ShaderVarBlock {
public:
    FireMaker() = default;
};

class SmokeMaker : public ShaderVarBlock, public dcEntity {
    DC_DECLARE_ENTITY(SmokeMaker);

public:
    explicit SmokeMaker(const dcString& textureName);

    dcString textureName;
    uint8_t firstFlag = 0;
    // Set on the second smoke maker.
    uint8_t secondFlag = 0;
};

class SparkMaker : public ShaderVarBlock {
public:
    SparkMaker(const dcString& textureName, int32_t variant) : textureName(textureName), variant(variant) {}

    dcString textureName;
    int32_t variant;
};

class BloodMaker : public ShaderVarBlock {
public:
    BloodMaker() = default;
};
