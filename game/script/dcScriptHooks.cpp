/*
 * Holds the one hook table the script nodes share, and logs a missing hook only the first time its
 * node and hook pair comes up.
 */
#include "game/script/dcScriptHooks.h"

#include "engine/core/dcLogger.h"

#include <set>
#include <string>

dcScriptHooks& dcGetScriptHooks()
{
    static dcScriptHooks hooks;
    return hooks;
}

void dcLogMissingHook(const char* node, const char* what)
{
    static std::set<std::string> logged;
    if (logged.insert(std::string(node) + "/" + what).second)
        dcLogger::Error(dcGetLogger(), "%s: no %s in this game; nothing is made", node, what);
}
