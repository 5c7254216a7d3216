/*
 * Checks the reference-counted string handle, the array of such handles and the plain growable
 * array. No test uses a fixture or shared state; the string tests build handles through the three
 * short helpers and compare bytes, lengths and reference counts. The ownership checks depend on
 * exact counts, so a handle added to or dropped from a test changes the numbers expected after it.
 * The string array tests keep one handle outside the array and read its count to see how many
 * slots share the record.
 */
#include "engine/core/dcArray.h"
#include "engine/core/dcString.h"
#include "engine/core/dcStringArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

dcString S(const char* s) { return dcString::FromChars(s); }
// n counts the wanted bytes without the literal's closing NUL, so "a\0b" takes 3.
dcString B(const char* s, int32_t n) { return dcString::FromBytes(s, n); }
// Passing the length keeps bytes after an embedded NUL, which a std::string made from the pointer
// alone would lose.
std::string Str(const dcString& s) { return std::string(s.c_str(), s.Length()); }

TEST(String, CopiesShareOneRecordAndLastReleaseClears)
{
    dcString a = S("Textures");
    EXPECT_EQ(a.RefCount(), 1);
    dcString b = a.Copy();
    EXPECT_TRUE(b.SharesRecordWith(a));
    EXPECT_EQ(a.RefCount(), 2);

    // No copy-on-write: a change through one handle shows through the other.
    b.ToUpper();
    EXPECT_EQ(Str(a), "TEXTURES");

    // A released handle stays usable and reads as the empty string, while the record lives on for
    // a.
    b.Release();
    EXPECT_EQ(b.Length(), 0);
    EXPECT_STREQ(b.c_str(), "");
    EXPECT_EQ(a.RefCount(), 1);
    EXPECT_EQ(Str(a), "TEXTURES");

    a.Assign(a); // self-assignment leaves it alone
    EXPECT_EQ(a.RefCount(), 1);
    EXPECT_EQ(Str(a), "TEXTURES");

    dcString c = S("x");
    c.Assign(a);
    EXPECT_TRUE(c.SharesRecordWith(a));
    // b let go earlier, so the two handles are a and c.
    EXPECT_EQ(a.RefCount(), 2);
}

TEST(String, CloneHasItsOwnRecord)
{
    dcString a = S("Vehicles");
    dcString b = a.Clone();
    EXPECT_FALSE(b.SharesRecordWith(a));
    b.ToUpper();
    EXPECT_EQ(Str(a), "Vehicles");
    EXPECT_EQ(Str(b), "VEHICLES");
    EXPECT_EQ(dcString::MakeEmpty().Clone().Length(), 0);
}

TEST(String, EmptyAndEmbeddedNul)
{
    dcString e = dcString::MakeEmpty();
    EXPECT_EQ(e.Length(), 0);
    EXPECT_STREQ(e.c_str(), "");

    dcString n = B("a\0b", 3);
    EXPECT_EQ(n.Length(), 3);
    // The lengths are 3 and 1; a comparison that stopped at the NUL would call these equal.
    EXPECT_FALSE(dcString::Equals(n, S("a")));
    EXPECT_FALSE(dcString::EqualsChars(n, "a"));
    EXPECT_TRUE(dcString::Equals(n, B("a\0b", 3)));
}

TEST(String, Comparisons)
{
    EXPECT_TRUE(dcString::Less(S("ABC"), S("ABD")));
    EXPECT_TRUE(dcString::Less(S("AB"), S("ABC")));
    EXPECT_FALSE(dcString::Less(S("ABC"), S("AB")));
    EXPECT_FALSE(dcString::Less(S("AB"), S("AB")));
    // Bytes compare unsigned: 0xE9 orders after 'z'.
    EXPECT_TRUE(dcString::Less(S("z"), S("\xE9")));

    EXPECT_TRUE(dcString::StartsWith(S("Textures\\Sky.DCT"), S("Textures\\")));
    EXPECT_TRUE(dcString::StartsWith(S("abc"), S("")));
    EXPECT_FALSE(dcString::StartsWith(S("ab"), S("abc")));
    EXPECT_TRUE(dcString::EndsWith(S("Sky.DCT"), S(".DCT")));
    EXPECT_FALSE(dcString::EndsWith(S("abc"), S("xabc")));
    EXPECT_TRUE(dcString::NotEqualsChars(S("abc"), "abd"));
    EXPECT_TRUE(dcString::EqualsChars(S("abc"), "abc"));
}

TEST(String, Searches)
{
    struct Case {
        const char* text;
        const char* sub;
        // Which occurrence is wanted, counted from 1 at the end where the search starts.
        int32_t n;
        // With too few matches the forward search gives the text's length, the backward one -1:
        // "ABAB" holds only two "AB", so n = 3 gives 4 and -1. Matches may overlap, as "AA" in
        // "AAA" is found at 0 and at 1.
        int32_t forward;
        int32_t backward;
    };
    const Case cases[] = {
        {"ABAB", "AB", 1, 0, 2},
        {"ABAB", "AB", 2, 2, 0},
        {"ABAB", "AB", 3, 4, -1},
        {"ABAB", "BABA", 1, 4, -1}, // a match needs all of its bytes inside
        {"", "A", 1, 0, -1},
        {"AAA", "AA", 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.sub + " n=" + std::to_string(c.n));
        EXPECT_EQ(S(c.text).Find(S(c.sub), c.n), c.forward);
        EXPECT_EQ(S(c.text).FindReverse(S(c.sub), c.n), c.backward);
    }

    // There is no space, so the result is the length, 13.
    EXPECT_EQ(S("PRINTMLPSTACK").FindChar(' ', 1), 13);
    EXPECT_EQ(S("T 0.5").FindChar(' ', 1), 1);
    EXPECT_EQ(S("a\\b\\c").FindChar('\\', 2), 3);
    EXPECT_EQ(S("a\\b\\c").FindCharReverse('\\', 1), 3);
    EXPECT_EQ(S("a\\b\\c").FindCharReverse('\\', 2), 1);
    EXPECT_EQ(S("a\\b\\c").FindCharReverse('\\', 3), -1);
}

TEST(String, DerivedStrings)
{
    // Trimming takes NUL bytes as well as spaces, so nothing is left of these four.
    EXPECT_EQ(Str(B("  \0 ", 4).Trim()), "");
    EXPECT_EQ(Str(S(" a b ").Trim()), "a b");
    EXPECT_EQ(Str(S("\ta ").Trim()), "\ta"); // tabs are not trimmed
    EXPECT_EQ(Str(S("  x").TrimLeft()), "x");
    EXPECT_EQ(Str(B("x \0", 3).TrimRight()), "x");

    dcString src = S("Maps\\Test.DCW");
    EXPECT_EQ(Str(src.Substring(5, 4)), "Test");
    EXPECT_EQ(Str(src.Mid(5)), "Test.DCW");
    EXPECT_EQ(Str(src), "Maps\\Test.DCW");
    // Cutting pieces out leaves no extra handle on the source's record.
    EXPECT_EQ(src.RefCount(), 1);

    dcString up = S("abz AZ 09_\xE9");
    up.ToUpper();
    // Only a to z change; the byte 0xE9 stays as it was.
    EXPECT_EQ(Str(up), "ABZ AZ 09_\xE9");
}

TEST(String, Numbers)
{
    // The argument is the offset to start from. Reading from 1 skips the spaces and stops at the
    // x.
    EXPECT_EQ(S("T  42x").ToInt(1), 42);
    EXPECT_EQ(S("-7").ToInt(0), -7);
    EXPECT_EQ(S("none").ToInt(0), 0);
    EXPECT_FLOAT_EQ(S("T 0.5").ToFloat(2), 0.5f);
    EXPECT_FLOAT_EQ(S("").ToFloat(0), 0.0f);
}

TEST(String, FormatCutsLongTextToTheSharedBuffer)
{
    EXPECT_EQ(Str(dcFormat("Unable to find Car: %s (%d)", "Cab", 3)), "Unable to find Car: Cab (3)");

    std::string big(5000, 'x');
    dcString cut = dcFormat("%s!", big.c_str());
    // The text must be longer than the buffer for this to hold; one byte of it goes to the closing
    // NUL.
    EXPECT_EQ(cut.Length(), dcFormatBufferSize - 1);
    EXPECT_EQ(std::string(cut.c_str(), 3), "xxx");

    // The next format is intact after a cut one.
    EXPECT_EQ(Str(dcFormat("%d", 12)), "12");
}

TEST(String, ResizeKeepsBytesAndGrows)
{
    dcString s = S("abc");
    s.Resize(100);
    EXPECT_EQ(s.Length(), 100);
    EXPECT_EQ(std::string(s.c_str(), 3), "abc");
    EXPECT_EQ(s[99], '\0');
    s.Resize(2);
    EXPECT_EQ(Str(s), "ab");

    // A shared record is not moved under the other handles.
    dcString a = S("shared");
    dcString b = a.Copy();
    // b moves to a record of its own, so a's count drops from 2 to 1.
    b.Resize(300);
    EXPECT_EQ(Str(a), "shared");
    EXPECT_EQ(a.RefCount(), 1);
    EXPECT_EQ(b.Length(), 300);
    EXPECT_EQ(std::string(b.c_str(), 6), "shared");
}

TEST(StringArray, CopySharesEveryRecordAndClearReleases)
{
    dcStringArray a;
    EXPECT_EQ(a.Count(), 0);
    dcString x = S("Misc\\English.DCL");
    for (int i = 0; i < 20; ++i)
        a.Add(i == 0 ? x : dcFormat("file%d", i));
    // One handle is x and the other is slot 0; the temporary made by the conditional is already
    // gone.
    EXPECT_EQ(x.RefCount(), 2);

    dcStringArray b;
    b.CopyFrom(a);
    ASSERT_EQ(b.Count(), 20);
    EXPECT_TRUE(b[0].SharesRecordWith(x));
    // Now x, a[0] and b[0]; clearing a takes this back to 2.
    EXPECT_EQ(x.RefCount(), 3);
    EXPECT_EQ(Str(b[19]), "file19");

    a.Clear();
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(x.RefCount(), 2);
    EXPECT_EQ(Str(b[0]), "Misc\\English.DCL");

    dcStringArray empty, c;
    c.CopyFrom(empty);
    EXPECT_EQ(c.Count(), 0);
    // Copying an empty array allocates no block.
    EXPECT_EQ(c.begin(), nullptr);

    // Copying an array onto itself keeps it.
    b.CopyFrom(b);
    ASSERT_EQ(b.Count(), 20);
    // Still x and b[0]; emptying the target before reading the source would leave 1.
    EXPECT_EQ(x.RefCount(), 2);
}

// Appending one of the array's own elements while the block has to grow:
// the element must be read before the old block goes.
TEST(StringArray, AddingItsOwnElementAcrossGrowth)
{
    dcStringArray a;
    dcString x = S("Audio\\Hit_Wood1.WAV");
    a.Add(x);
    while (a.Count() < 64) {
        SCOPED_TRACE(a.Count());
        a.Add(a[0]);
        ASSERT_TRUE(a[a.Count() - 1].SharesRecordWith(x));
    }
    // 64 slots plus x itself.
    EXPECT_EQ(x.RefCount(), 65);
    a.Clear();
    EXPECT_EQ(x.RefCount(), 1);
}

TEST(Array, AddingItsOwnElementAcrossGrowth)
{
    const int64_t marks[] = {0x1122334455667788, -2, 0x0102030405060708};
    for (int64_t mark : marks) {
        dcArray<int64_t> a;
        a.Add(mark);
        // Keep other blocks around so a grown block cannot simply extend in place.
        std::vector<dcArray<int64_t>> neighbours;
        while (a.Count() < 256) {
            neighbours.emplace_back().Add(mark);
            a.Add(a[0]);
            ASSERT_EQ(a[a.Count() - 1], mark) << "count " << a.Count();
        }
    }
}

// Room made ahead keeps what is there, and the adds it covers find the
// same block; a smaller request changes nothing.
TEST(Array, ReserveKeepsTheElementsAndTheBlock)
{
    dcArray<int32_t> a;
    a.Reserve(0);
    EXPECT_EQ(a.Count(), 0);
    for (int32_t i = 0; i < 5; ++i)
        a.Add(i);
    // Called with five elements present, so they have to survive the move. The 100 must cover the
    // total, those five included.
    a.Reserve(100);
    // Taken after Reserve, which may itself replace the block.
    const int32_t* block = a.Data();
    for (int32_t i = 5; i < 100; ++i)
        a.Add(i);
    EXPECT_EQ(a.Data(), block);
    a.Reserve(3);
    ASSERT_EQ(a.Count(), 100);
    for (int32_t i = 0; i < 100; ++i)
        EXPECT_EQ(a[i], i);
    // The 101st element exceeds the reserved room, so growth must still work from here.
    a.Add(100);
    EXPECT_EQ(a[100], 100);
}

} // namespace
