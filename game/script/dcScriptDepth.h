// The one bound on script nodes handing messages to each other: firings,
// forwarded resets and switches, target queries, volume reports and parent
// queries all nest under it. A script whose nodes hand a message round a
// cycle, or fan out without end, is cut with a log line instead of
// overflowing the stack or running for ever.
#pragma once

#include <cstdint>

class dcScriptDepth {
public:
    // Nesting of hand-ons on the main thread.
    static constexpr int32_t kMaxDepth = 256;
    // Hand-ons set off by one outermost message; far beyond any level's
    // script, well short of a stall.
    static constexpr int32_t kMaxHandOns = 100000;
    // Hand-ons of all outermost messages of one batch (a script load, or a
    // frame), so that many messages that each run away (every root of a
    // dump, every node of a broadcast) cannot add up to a stall either.
    static constexpr int32_t kMaxBatchHandOns = 400000;
    // Cuts logged one by one in a batch; the rest are counted in one line.
    static constexpr int32_t kLoggedCuts = 16;

    // One level of nesting; `what` names the path in the log line
    // ("firing", "a target query", ...).
    explicit dcScriptDepth(const char* what);
    ~dcScriptDepth();
    dcScriptDepth(const dcScriptDepth&) = delete;
    dcScriptDepth& operator=(const dcScriptDepth&) = delete;

    // True while this level may go on: it was entered and nothing under way
    // has been cut. Once a cut happens every level gives up, so a cycle with
    // several targets per node cannot fan out below the cap.
    bool Entered() const;
    // Counts `count` messages about to be handed on (or nodes about to be
    // looked at) from this level; false when they must not be: the chain
    // was cut, or they spend the budget of the outermost message or of the
    // batch, which then is cut.
    bool HandOn(int32_t count = 1);

    // True while a cut is in effect (until the outermost level ends).
    static bool Cut();
    // Starts a batch: the script loader calls it before a dump's nodes run;
    // a new engine frame starts one by itself. Reports the cuts of the last
    // batch that were not logged one by one.
    static void NewBatch();

private:
    enum class Why { Depth, Message, Batch };
    // Cuts everything under way; logs while the batch has logged few cuts.
    void CutHere(Why why);

    const char* m_what;
    bool m_entered;
};
