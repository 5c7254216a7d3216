/*
 * Checks the log console that keeps an RTF file. Caret colour codes must become RTF colour
 * commands, backslashes and braces must be escaped, and the file must be a whole document after
 * each print, which the tests confirm by reading it back while the logger still lives.
 */
#include "engine/core/dcLogger.h"
#include "engine/files/dcRTFConsole.h"
#include "tools/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RTFConsole, ParagraphConversion)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // The colour number is the character code less that of '0': ^9 gives 9 and ^A gives 65 - 48 =
    // 17. An embedded zero byte ends the text.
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
        // Each paragraph carries the brace that closes the document, so appending the next one
        // means writing over the last three bytes.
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
        // The outer group may close only at the third byte from the end, where just the line break
        // follows.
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
    // The header and closing brace are on disk before anything is printed.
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
