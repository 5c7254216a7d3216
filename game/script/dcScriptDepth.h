// The one bound on script nodes handing messages to each other: firings,
// forwarded resets and switches, target queries, volume reports and parent
// queries all nest under it. A script whose nodes hand a message round a
// cycle, or fan out without end, is cut with one log line instead of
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
    // was cut, or they spend the budget of the outermost message, which
    // then is cut with its log line.
    bool HandOn(int32_t count = 1);

    // True while a cut is in effect (until the outermost level ends).
    static bool Cut();

private:
    const char* m_what;
    bool m_entered;
};
