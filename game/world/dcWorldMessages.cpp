#include "game/world/dcWorldMessages.h"

#include "engine/core/dcClassInfo.h"
#include "game/world/dcDamageMessage.h"

const int32_t dcMsgGameReset = dcHashName("dcGameReset");
const int32_t dcMsgDamage = dcHashName("dcDamageMessage");

float dcScaleDamage(float amount, int32_t damageClass, int32_t targetClass)
{
    static const float kFactors[3][4] = {
        {0.125f, 0.125f, 0.125f, 0.125f}, {0.125f, 0.125f, 0.125f, 0.125f}, {0.125f, 0.125f, 0.125f, 0.125f}};
    if (targetClass < 0 || targetClass >= 3 || damageClass < 0 || damageClass >= 4)
        return 0.0f;
    return amount * kFactors[targetClass][damageClass];
}
