#include "game/script/dcScriptDepth.h"

#include "engine/core/dcLogger.h"

namespace {

int32_t g_depth = 0;
int32_t g_handOns = 0;
bool g_cut = false;

} // namespace

dcScriptDepth::dcScriptDepth(const char* what) : m_what(what), m_entered(!g_cut && g_depth < kMaxDepth)
{
    if (m_entered) {
        if (g_depth++ == 0)
            g_handOns = 0;
    } else if (!g_cut) {
        g_cut = true;
        dcLogger::Error(dcGetLogger(), "dcTrigger: %s nests deeper than %d, the rest of it is dropped", what,
                        kMaxDepth);
    }
}

dcScriptDepth::~dcScriptDepth()
{
    if (m_entered && --g_depth == 0)
        g_cut = false;
}

bool dcScriptDepth::Entered() const
{
    return m_entered && !g_cut;
}

bool dcScriptDepth::HandOn(int32_t count)
{
    if (!Entered())
        return false;
    if (count > kMaxHandOns - g_handOns) {
        g_cut = true;
        dcLogger::Error(dcGetLogger(), "dcTrigger: %s hands on more than %d messages, the rest of it is dropped",
                        m_what, kMaxHandOns);
        return false;
    }
    g_handOns += count > 0 ? count : 0;
    return true;
}

bool dcScriptDepth::Cut()
{
    return g_cut;
}
