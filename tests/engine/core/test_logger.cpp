#include "engine/core/dcConsole.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcRTFConsole.h"
#include "tools/fixtures/TempDir.h"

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
    log.RecomputeLevel();
    EXPECT_EQ(log.GetWarningLevel(), 2);
    delete late;
}

TEST_F(LoggerFixture, DeletingAnAttachedOutputDetachesIt)
{
    log.SetWarningLevel(1);
    delete screen;
    EXPECT_EQ(log.ConsoleCount(), 1);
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

TEST(RTFConsole, ParagraphConversion)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "\\cf0 plain"},
        {"^1red^7white", "\\cf0 \\cf1 red\\cf7 white"},
        {"a^^b", "\\cf0 a^b"},
        {"end^", "\\cf0 end^"},
        {"c:\\x", "\\cf0 c:\\\\x"},
        {"{brace}", "\\cf0 \\{brace\\}"},
        {"^9", "\\cf0 \\cf9 "},
        {"^A", "\\cf0 \\cf17 "},
        {std::string("ab\0cd", 5), "\\cf0 ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        dcString p = dcRTFConsole::MakeParagraph(dcString::FromBytes(c.in.data(), (int32_t)c.in.size()));
        EXPECT_EQ(std::string(p.c_str(), p.Length()), c.out + "\\par\r\n}\r\n");
    }
}

// Braces outside escapes must balance and the document must be one group.
bool IsBalancedRtf(const std::string& doc)
{
    int depth = 0;
    for (size_t i = 0; i < doc.size(); ++i) {
        if (doc[i] == '\\') {
            ++i; // an escaped byte never opens or closes a group
            continue;
        }
        if (doc[i] == '{')
            ++depth;
        else if (doc[i] == '}' && --depth == 0 && i + 3 != doc.size())
            return false; // the outer group closed before the end
        if (depth < 0)
            return false;
    }
    return depth == 0;
}

TEST(RTFConsole, FileStaysACompleteDocument)
{
    fixtures::TempDir dir;
    std::string path = dir.File("Console.RTF");
    dcLogger log;
    log.AddConsole(new dcRTFConsole(dcString::FromChars(path.c_str())));

    const std::string head =
        "{\\rtf1\r\n{\\colortbl;\\red255\\green0\\blue0;\\red0\\green255\\blue0;\\red255\\green255\\blue0;"
        "\\red0\\green0\\blue255;\\red0\\green255\\blue255;\\red255\\green0\\blue255;\\red0\\green0\\blue0;}\r\n";
    EXPECT_EQ(fixtures::ReadWholeFile(path), head + "}\r\n");

    dcLogger::Print(&log, "^1Undefined key ^7%d", 5);
    dcLogger::Print(&log, "typed {unbalanced and \\ and ^^ and end ^");
    std::string doc = fixtures::ReadWholeFile(path);
    EXPECT_EQ(doc, head + "\\cf0 \\cf1 Undefined key \\cf7 5\\par\r\n" +
                       "\\cf0 typed \\{unbalanced and \\\\ and ^ and end ^\\par\r\n}\r\n");
    EXPECT_TRUE(IsBalancedRtf(doc));
}

TEST(RTFConsole, UnwritableFileIsHarmless)
{
    dcLogger log;
    log.AddConsole(new dcRTFConsole(dcString::FromChars("/nonexistent-dir/x/Console.RTF")));
    dcLogger::Print(&log, "goes nowhere");
    SUCCEED();
}

} // namespace
