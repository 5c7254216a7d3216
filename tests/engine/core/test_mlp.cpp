/*
 * Checks the default state of an MLP, its table of named commands and the parsing of on/off
 * arguments. Recording commands are registered by pointer and run by name, and their call counts
 * and last arguments show which one was reached. The parser is tested separately, from argument
 * text and current state.
 */
#include "engine/core/MLP.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Recorder : public dcConsoleCommand {
public:
    explicit Recorder(const char* name) : dcConsoleCommand(name) {}
    void Execute(const dcString& argument) override
    {
        ++calls;
        last = std::string(argument.c_str(), argument.Length());
    }
    int calls = 0;
    std::string last;
};

dcString S(const char* s) { return dcString::FromChars(s); }

TEST(MLP, Defaults)
{
    MLP m;
    EXPECT_TRUE(dcString::EqualsChars(m.GetName(), "Unknown MLP"));
    EXPECT_FALSE(m.RefusesInput());
    EXPECT_FALSE(m.KeepsUpdatingWhileStacked());
    EXPECT_EQ(m.time, 0.0f);
    EXPECT_EQ(m.transition, 0.0f);
    // Only the known flag survives; the extra bit 0x80 is masked off.
    m.SetFlags(MLP::RefusesEngineInput | 0x80);
    EXPECT_TRUE(m.RefusesInput());
    EXPECT_EQ(m.GetFlags(), static_cast<uint32_t>(MLP::RefusesEngineInput));
}

TEST(MLP, CommandMap)
{
    MLP m;
    Recorder first("FPS"), second("FPS"), other("POLY");
    m.AddCommand(&first);
    m.AddCommand(&second); // the first of a name stays
    m.AddCommand(&other);

    EXPECT_TRUE(m.ExecuteCommand(S("FPS"), S("1")));
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.last, "1");
    EXPECT_EQ(second.calls, 0);

    // Lookup is exact and byte-wise.
    EXPECT_FALSE(m.ExecuteCommand(S("fps"), S("")));
    EXPECT_FALSE(m.ExecuteCommand(S("NOPE"), S("")));
    EXPECT_EQ(first.calls, 1);

    // One entry is removed although two were added under this name, so the duplicate was dropped
    // on adding and does not take over afterwards.
    EXPECT_EQ(m.RemoveCommand(S("FPS")), 1);
    EXPECT_EQ(m.RemoveCommand(S("FPS")), 0);
    EXPECT_FALSE(m.ExecuteCommand(S("FPS"), S("")));

    // The removed command still exists and serves another MLP.
    MLP n;
    n.AddCommand(&first);
    EXPECT_TRUE(n.ExecuteCommand(S("FPS"), S("0")));
    EXPECT_EQ(first.calls, 2);
}

TEST(MLP, ParseSwitch)
{
    struct Case {
        const char* arg;
        bool current;
        bool result;
    };
    // A lone 0 or 1, leading spaces allowed, sets the state whatever it was. The other texts give
    // the opposite of the current state: "01" is not read as 1, so it turns on into off.
    const Case cases[] = {
        {"", false, true},   {"", true, false},   {"   ", true, false}, {"0", true, false},
        {"0", false, false}, {"1", false, true},  {"1", true, true},    {"2", false, true},
        {"2", true, false},  {"  1", false, true}, {"10", false, true},  {"01", true, false},
        {"ON", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.arg + "' current " + (c.current ? "on" : "off"));
        EXPECT_EQ(dcParseSwitch(S(c.arg), c.current), c.result);
    }
}

} // namespace
