/*
 * Joins both texts into one key, "camera|render" for example, and warns only when the set did not
 * hold it.
 */
#include "game/layer/dcMissingLog.h"

#include "engine/core/dcLogger.h"

bool dcMissingLog::Skip(const char* what, const char* use)
{
    std::string cause = what;
    cause += '|';
    cause += use;
    if (m_said.insert(cause).second)
        dcLogger::Warning(dcGetLogger(), "Game layer: %s missing; %s skipped", what, use);
    return false;
}
