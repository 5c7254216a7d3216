/*
 * Zeroes a driver's input record, padding included, and defines its message id.
 */
#include "game/vehicles/dcCarInput.h"

#include "engine/core/dcEntity.h"

#include <cstring>

const int32_t dcMsgCarInput = dcHashName("dcCarInput");

void dcCarInput::Clear(dcCarInput& record)
{
    std::memset(&record, 0, sizeof(record));
}
