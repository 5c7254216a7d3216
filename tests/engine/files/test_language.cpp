#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcLanguage.h"
#include "engine/files/dcPackageFileSystem.h"
#include "tools/fixtures/ByteWriter.h"
#include "tools/fixtures/DclWriter.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/WorkDir.h"
#include "tools/fixtures/ZipWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }
std::string Text(const dcString* s) { return s ? std::string(s->c_str(), s->Length()) : "<null>"; }

TEST(Language, TextStep)
{
    dcString one = dcString::FromBytes("\x41", 1);
    dcLanguage::DecodeText(one);
    EXPECT_EQ(one.Length(), 1);
    EXPECT_EQ(one[0], '\0'); // a one-byte text always decodes to nothing

    // The fixture encoder is the exact inverse of the decoder.
    for (const std::string& t : std::vector<std::string>{"Start Game", "ab", "^1Red^7 and more", "\xE9t\xE9", "x"}) {
        SCOPED_TRACE(t);
        std::string stored = fixtures::EncodeDclText(t);
        dcString s = dcString::FromBytes(stored.data(), static_cast<int32_t>(stored.size()));
        dcLanguage::DecodeText(s);
        EXPECT_EQ(std::string(s.c_str()), t);
        EXPECT_EQ(fixtures::DecodeDclText(stored).substr(0, t.size()), t);
    }
}

TEST(Language, LoadsFromThePackage)
{
    fixtures::WorkDir dir;
    ASSERT_TRUE(fixtures::WriteZip(
        dir.Path() + "/Data.DCP",
        {{"Misc/English.DCL",
          fixtures::MakeDcl({{1, "Start Game"}, {2, "  lead stays, trail goes   "}, {1, "second text of key 1"},
                             {3, std::string("cut\0here", 8)}}),
          true},
         {"Misc/Other.DCL", fixtures::MakeDcl({{1, "other"}, {4, "only in other"}}), false}}));
    dcMountFileSystem(new dcDirectoryFileSystem);
    dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));

    fixtures::LogCapture log(3);
    dcLanguageMap keys;
    dcLanguage english(S("Misc\\English.DCL"), &keys);
    EXPECT_EQ(english.GetName().Length(), 0);
    EXPECT_EQ(Text(english.GetText(1)), "Start Game");
    EXPECT_EQ(Text(english.GetText(2)), "  lead stays, trail goes");
    EXPECT_EQ(Text(english.GetText(3)), "cut");

    // A second table fills gaps but never replaces a text.
    dcLanguage other(S("Misc\\Other.DCL"), &keys);
    EXPECT_EQ(Text(english.GetText(1)), "Start Game");
    EXPECT_EQ(Text(english.GetText(4)), "only in other");
    EXPECT_TRUE(log.Lines().empty());

    // A key nobody supplied: the placeholder, warned about once.
    EXPECT_EQ(Text(other.GetText(77)), "Undefined key ^177^7");
    EXPECT_EQ(Text(other.GetText(77)), "Undefined key ^177^7");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"dcEngine: Requested key 77 is not in language"}));

    dcLanguage none(&keys);
    EXPECT_TRUE(dcString::EqualsChars(none.GetName(), "None"));
}

// A table that is no table is rejected whole; a damaged one keeps the
// entries read before the damage, since nothing after it can be placed.
TEST(Language, DamagedTablesKeepTheEntriesBeforeTheDamage)
{
    fixtures::WorkDir dir;
    dcMountFileSystem(new dcDirectoryFileSystem);

    fixtures::ByteWriter hugeCount;
    hugeCount.Text("DC2").Int(0).Int(0).Int(0).Int(0x7FFFFFFF).Int(1).String(fixtures::EncodeDclText("ab"));
    fixtures::ByteWriter longText;
    longText.Text("DC2").Int(0).Int(0).Int(0).Int(2).Int(1).String(fixtures::EncodeDclText("fine"));
    longText.Int(2).Int(1000).Text("short");
    fixtures::ByteWriter negative;
    negative.Text("DC2").Int(0).Int(0).Int(0).Int(1).Int(1).Int(-4);

    // A whole table of three entries, then the same cut at every kind of
    // place within its last entry: in the text, in the length, in the key,
    // and right before it.
    const std::string whole = fixtures::MakeDcl({{1, "Start"}, {2, "Options"}, {3, "Quit"}});
    const size_t lastEntry = whole.size() - 8 - fixtures::EncodeDclText("Quit").size();
    using Keys = std::map<int32_t, std::string>;
    const Keys firstTwo = {{1, "Start"}, {2, "Options"}};

    struct Case {
        const char* file;
        std::string bytes;
        std::string line; // empty: none
        Keys kept;
    };
    const Case cases[] = {
        {"Misc\\Foreign.DCL", "DC3 and so on", "Misc\\Foreign.DCL is NOT a DCL File", {}},
        {"Misc\\Missing.DCL", "", "Misc\\Missing.DCL is NOT a DCL File", {}},
        {"Misc\\Whole.DCL", whole, "", {{1, "Start"}, {2, "Options"}, {3, "Quit"}}},
        {"Misc\\Huge.DCL", hugeCount.Bytes(),
         "Misc\\Huge.DCL is a damaged DCL File (entry 1); keeping the 1 entries before it", {{1, "ab"}}},
        {"Misc\\Long.DCL", longText.Bytes(),
         "Misc\\Long.DCL is a damaged DCL File (entry 1); keeping the 1 entries before it", {{1, "fine"}}},
        {"Misc\\Negative.DCL", negative.Bytes(),
         "Misc\\Negative.DCL is a damaged DCL File (entry 0); keeping the 0 entries before it", {}},
        {"Misc\\CutInText.DCL", whole.substr(0, whole.size() - 1),
         "Misc\\CutInText.DCL is a damaged DCL File (entry 2); keeping the 2 entries before it", firstTwo},
        {"Misc\\CutInLength.DCL", whole.substr(0, lastEntry + 6),
         "Misc\\CutInLength.DCL is a damaged DCL File (entry 2); keeping the 2 entries before it", firstTwo},
        {"Misc\\CutInKey.DCL", whole.substr(0, lastEntry + 2),
         "Misc\\CutInKey.DCL is a damaged DCL File (entry 2); keeping the 2 entries before it", firstTwo},
        {"Misc\\CutBeforeEntry.DCL", whole.substr(0, lastEntry),
         "Misc\\CutBeforeEntry.DCL is a damaged DCL File (entry 2); keeping the 2 entries before it", firstTwo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.bytes.empty()) {
            ASSERT_TRUE(dir.Write(c.file, c.bytes));
        }
        fixtures::LogCapture log(1);
        dcLanguageMap keys;
        dcLanguage table(S(c.file), &keys);
        Keys got;
        for (const auto& [key, text] : keys)
            got[key] = Text(&text);
        EXPECT_EQ(got, c.kept);
        EXPECT_EQ(log.Lines(), c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    }
}

// A package member may declare more bytes than it holds: entries that fit
// the declared size but never arrive are damage, not keys read as zeros;
// the entry that did arrive is kept.
TEST(Language, EntriesBeyondTheBytesAPackageMemberHoldsAreDamage)
{
    fixtures::WorkDir dir;
    fixtures::ByteWriter table;
    table.Text("DC2").Int(0).Int(0).Int(0).Int(1000000).Int(1).String(fixtures::EncodeDclText("fine"));
    ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Data.DCP", {{"Misc/English.DCL", table.Bytes(), false}}));
    const std::string zip = fixtures::ReadWholeFile(dir.Path() + "/Data.DCP");
    ASSERT_TRUE(fixtures::WriteWholeFile(dir.Path() + "/Data.DCP", fixtures::DeclareFirstMemberSize(zip, 0x7FFFFFF0u)));
    dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));

    fixtures::LogCapture log(1);
    dcLanguageMap keys;
    dcLanguage english(S("Misc\\English.DCL"), &keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(Text(&keys.begin()->second), "fine");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "Misc\\English.DCL is a damaged DCL File (entry 1); keeping the 1 entries before it"}));
}

} // namespace
