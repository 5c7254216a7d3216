/*
 * Drives a logger through two in-memory outputs and checks which lines reach each of them at a
 * given level. The fixture attaches both before a test body runs, so a test sets a level, logs
 * through the static calls and compares the recorded lines. Later tests follow the level as it
 * passes between logger and outputs, and the list of outputs as one is removed or deleted.
 */
#include "engine/core/dcConsole.h"
#include "engine/core/dcLogger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what reaches it.
class MemoryConsole : public dcConsole {
public:
    void Write(const dcString& text) override { lines.emplace_back(text.c_str(), text.Length()); }
    std::vector<std::string> lines;
};

struct LoggerFixture : ::testing::Test {
    dcLogger log;
    MemoryConsole* screen = new MemoryConsole;
    MemoryConsole* file = new MemoryConsole;

    void SetUp() override
    {
        log.AddConsole(screen);
        log.AddConsole(file);
    }
};

TEST_F(LoggerFixture, WarningLevelDecidesWhatIsWritten)
{
    log.SetWarningLevel(1);
    dcLogger::Info(&log, "info %d", 3);
    dcLogger::Warning(&log, "warn");
    dcLogger::Error(&log, "error %s", "x");
    dcLogger::Print(&log, "always");
    // Level 1 passes Error but holds back Info and Warning, while Print ignores the level.
    EXPECT_EQ(screen->lines, (std::vector<std::string>{"error x", "always"}));
    EXPECT_EQ(file->lines, screen->lines);

    log.SetWarningLevel(3);
    dcLogger::Info(&log, "info");
    EXPECT_EQ(screen->lines.back(), "info");
    EXPECT_EQ(file->lines.back(), "info");

    log.SetWarningLevel(0);
    screen->lines.clear();
    dcLogger::Error(&log, "error");
    dcLogger::Print(&log, "zero");
    EXPECT_EQ(screen->lines, (std::vector<std::string>{"zero"}));
}

TEST_F(LoggerFixture, OutputsTakeAndDriveTheLevel)
{
    log.SetWarningLevel(2);
    auto* late = new MemoryConsole;
    log.AddConsole(late);
    EXPECT_EQ(late->GetLevel(), 2);

    // One output asking for more raises the logger's level, and only that
    // output gets the extra lines.
    late->SetLevel(3);
    EXPECT_EQ(log.GetWarningLevel(), 3);
    dcLogger::Info(&log, "detail");
    EXPECT_EQ(late->lines, (std::vector<std::string>{"detail"}));
    EXPECT_TRUE(screen->lines.empty());

    EXPECT_TRUE(log.RemoveConsole(late));
    EXPECT_EQ(late->GetLogger(), nullptr);
    EXPECT_FALSE(log.RemoveConsole(late));
    EXPECT_EQ(log.ConsoleCount(), 2);
    late->SetLevel(0); // detached: no longer drives the logger
    EXPECT_EQ(log.GetWarningLevel(), 3);
    // Removal alone left the level at 3. Recomputing looks at the attached outputs, both set to 2
    // earlier, so it falls to 2.
    log.RecomputeLevel();
    EXPECT_EQ(log.GetWarningLevel(), 2);
    delete late;
}

TEST_F(LoggerFixture, DeletingAnAttachedOutputDetachesIt)
{
    log.SetWarningLevel(1);
    delete screen;
    EXPECT_EQ(log.ConsoleCount(), 1);
    // This write would go through a dangling pointer if the deleted output had stayed in the list.
    dcLogger::Error(&log, "still %s", "fine");
    EXPECT_EQ(file->lines, (std::vector<std::string>{"still fine"}));
}

TEST(Logger, FreshLoggerAndGlobal)
{
    dcLogger log;
    EXPECT_EQ(log.GetWarningLevel(), 0);
    EXPECT_EQ(dcGetLogger(), dcGetLogger());
    dcConsole* c = new MemoryConsole;
    EXPECT_TRUE(dcString::EqualsChars(c->GetName(), "dcEngine default console"));
    delete c;
}

} // namespace
