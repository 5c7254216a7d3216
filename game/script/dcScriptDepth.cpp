/*
 * Bounds how far script messages can set off further ones, using guard objects on the stack and
 * counters shared by all of them. A guard's constructor takes a level, and HandOn spends from two
 * budgets, one for the outermost message and one for the batch. Overrunning the depth or either
 * budget sets g_cut, which makes every level under way give up until the outermost guard is
 * destroyed. The counters have no lock, so guards belong on one thread.
 */
#include "game/script/dcScriptDepth.h"

#include "engine/core/dcLogger.h"
#include "engine/runtime/dcEngine.h"

namespace {

int32_t g_depth = 0;
bool g_cut = false;
// Hand-ons of the outermost message under way, and of the batch.
int32_t g_handOns = 0;
int32_t g_batchHandOns = 0;
int32_t g_batchFrame = 0;
int32_t g_batchCuts = 0;

int32_t EngineFrame()
{
    dcEngine* engine = dcGetEngine();
    // Without an engine the frame stays 0, so a batch then starts only when NewBatch is called
    // from outside.
    return engine ? engine->GetFrameCount() : 0;
}

} // namespace

void dcScriptDepth::NewBatch()
{
    if (g_batchCuts > kLoggedCuts)
        dcLogger::Error(dcGetLogger(), "dcTrigger: %d more script messages were cut", g_batchCuts - kLoggedCuts);
    g_batchHandOns = 0;
    g_batchCuts = 0;
    g_batchFrame = EngineFrame();
}

dcScriptDepth::dcScriptDepth(const char* what) : m_what(what), m_entered(!g_cut && g_depth < kMaxDepth)
{
    if (m_entered) {
        if (g_depth++ == 0) {
            g_handOns = 0;
            if (EngineFrame() != g_batchFrame)
                NewBatch();
        }
    } else if (!g_cut) {
        CutHere(Why::Depth);
    }
}

dcScriptDepth::~dcScriptDepth()
{
    // A guard that was refused never raised the depth, so it must not lower it.
    if (m_entered && --g_depth == 0)
        g_cut = false;
}

void dcScriptDepth::CutHere(Why why)
{
    g_cut = true;
    // With 20 cuts in a batch, 16 are logged here and NewBatch reports the other 4.
    if (++g_batchCuts > kLoggedCuts)
        return;
    switch (why) {
    case Why::Depth:
        dcLogger::Error(dcGetLogger(), "dcTrigger: %s nests deeper than %d, the rest of it is dropped", m_what,
                        kMaxDepth);
        break;
    case Why::Message:
        dcLogger::Error(dcGetLogger(), "dcTrigger: %s hands on more than %d messages, the rest of it is dropped",
                        m_what, kMaxHandOns);
        break;
    case Why::Batch:
        dcLogger::Error(dcGetLogger(),
                        "dcTrigger: %s comes after more than %d script messages in this frame, the rest of it is "
                        "dropped",
                        m_what, kMaxBatchHandOns);
        break;
    }
}

bool dcScriptDepth::Entered() const
{
    return m_entered && !g_cut;
}

bool dcScriptDepth::HandOn(int32_t count)
{
    if (!Entered())
        return false;
    if (count < 0)
        count = 0;
    // Compared with what is left instead of adding first, so a huge count cannot overflow: with
    // 99990 spent, 10 more pass and 11 cut the message.
    if (count > kMaxHandOns - g_handOns) {
        CutHere(Why::Message);
        return false;
    }
    if (count > kMaxBatchHandOns - g_batchHandOns) {
        CutHere(Why::Batch);
        return false;
    }
    g_handOns += count;
    g_batchHandOns += count;
    return true;
}

bool dcScriptDepth::Cut()
{
    return g_cut;
}
