/*
 * Scales a blow by a constant table looked up by target kind and damage class, once both indexes
 * pass a range check.
 */
#include "game/services/dcDamageScale.h"

#include "engine/core/dcLogger.h"

namespace {

// Never changes once made.
constexpr float kScale[kDamageTargetKinds][kDamageClasses] = {
    {0.125f, 0.125f, 0.125f, 0.125f},
    {0.125f, 0.125f, 0.125f, 0.125f},
    {0.125f, 0.125f, 0.125f, 0.125f},
};

} // namespace

float dcScaleDamage(float amount, int32_t damageClass, int32_t targetKind)
{
    if (damageClass < 0 || damageClass >= kDamageClasses || targetKind < 0 || targetKind >= kDamageTargetKinds) {
        dcLogger::Warning(dcGetLogger(), "Damage of class %d to target kind %d has no scale; none dealt", damageClass,
                          targetKind);
        return 0.0f;
    }
    // A bullet (class 2) of amount 40 on a car (kind 2) gives 40 x 0.125 = 5.
    return amount * kScale[targetKind][damageClass];
}
