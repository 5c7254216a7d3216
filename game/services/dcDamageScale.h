// How much of a blow reaches a target: a table of 3 target kinds by the
// 4 damage classes of "dcDamageMessage" (flame, explosion, bullet, impact),
// every entry 0.125. The cars use row 2.
#pragma once

#include <cstdint>

constexpr int32_t kDamageTargetKinds = 3;
constexpr int32_t kDamageClasses = 4;

// amount x table[targetKind][damageClass]; 0 with a log line for a kind or
// class outside the table.
float dcScaleDamage(float amount, int32_t damageClass, int32_t targetKind);
