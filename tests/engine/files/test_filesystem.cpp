#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/files/dcWriteFile.h"
#include "tools/fixtures/ByteWriter.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/WorkDir.h"
#include "tools/fixtures/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::ZipMember;

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

std::vector<std::string> Names(const dcStringArray& a)
{
    std::vector<std::string> v;
    for (const dcString& s : a)
        v.emplace_back(s.c_str(), s.Length());
    return v;
}

std::string ReadAll(dcFile* f)
{
    std::string s(f->size > 0 ? f->size : 0, '\0');
    int32_t got = f->Read(s.data(), static_cast<int32_t>(s.size()));
    s.resize(got > 0 ? got : 0);
    return s;
}

std::string Pattern(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>('a' + (i * 7 + i / 13) % 26);
    return s;
}

struct PackageFixture : ::testing::Test {
    fixtures::WorkDir dir;
    const std::string big = Pattern(100000);

    void WritePackage()
    {
        ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Data.DCP",
                                       {
                                           {"Misc/English.DCL", "packaged english", true},
                                           {"Misc/Deutsch.dcl", "packaged deutsch", false},
                                           {"misc/abcd.dcl", "abcd", true},
                                           {"Misc/Sub/", "", false},
                                           {"Audio/Loop.wav", big, true},
                                           {"Audio/Stored.wav", big, false},
                                           {"Models/Box.DCM", "first", true},
                                           {"MODELS/box.dcm", "second", true},
                                           {"Top.txt", "top", false},
                                       }));
    }

    void MountBoth()
    {
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
    }
};

TEST_F(PackageFixture, ListsOpensAndShadows)
{
    WritePackage();
    MountBoth();

    // No loose Misc folder: the package answers, without folders, in order.
    EXPECT_EQ(Names(dcListFiles(S("Misc\\*.DCL"))),
              (std::vector<std::string>{"ABCD.DCL", "DEUTSCH.DCL", "ENGLISH.DCL"}));

    std::unique_ptr<dcFile> f(dcOpenFile(S("Misc\\English.DCL")));
    EXPECT_NE(dynamic_cast<dcPackageFile*>(f.get()), nullptr);
    EXPECT_TRUE(dcString::EqualsChars(f->name, "Misc\\English.DCL"));
    EXPECT_EQ(ReadAll(f.get()), "packaged english");

    // Forward slashes are not package names.
    EXPECT_FALSE(dcFileExists(S("Misc/English.DCL")));
    std::unique_ptr<dcFile> slash(dcOpenFile(S("misc/english.dcl")));
    EXPECT_EQ(slash->size, -1);

    // A folder entry is a key without its trailing backslash; the first of
    // two entries of one name is the one that opens.
    EXPECT_TRUE(dcFileExists(S("misc\\sub")));
    std::unique_ptr<dcFile> box(dcOpenFile(S("Models\\Box.DCM")));
    EXPECT_EQ(ReadAll(box.get()), "first");

    // A loose file of the same name shadows the member, and a loose folder
    // that matches a pattern hides the package's matches.
    ASSERT_TRUE(dir.Write("Misc\\English.DCL", "loose english"));
    std::unique_ptr<dcFile> loose(dcOpenFile(S("Misc\\English.DCL")));
    EXPECT_NE(dynamic_cast<dcDiskFile*>(loose.get()), nullptr);
    EXPECT_EQ(ReadAll(loose.get()), "loose english");
    EXPECT_EQ(Names(dcListFiles(S("Misc\\*.DCL"))), (std::vector<std::string>{"English.DCL"}));

    // Stored and deflated members read back whole, side by side.
    std::unique_ptr<dcFile> a(dcOpenFile(S("Audio\\Loop.wav"))), b(dcOpenFile(S("AUDIO\\STORED.WAV")));
    EXPECT_EQ(a->size, static_cast<int32_t>(big.size()));
    EXPECT_EQ(ReadAll(a.get()), big);
    EXPECT_EQ(ReadAll(b.get()), big);
}

TEST_F(PackageFixture, SeekInAMember)
{
    WritePackage();
    MountBoth();
    for (const char* name : {"Audio\\Loop.wav", "Audio\\Stored.wav"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<dcFile> f(dcOpenFile(S(name)));
        char buf[8];
        f->Seek(50000);
        EXPECT_EQ(f->Tell(), 50000);
        ASSERT_EQ(f->Read(buf, 8), 8);
        EXPECT_EQ(std::string(buf, 8), big.substr(50000, 8));
        f->Seek(-50008); // back to the start, as a looping sound does
        EXPECT_EQ(f->Tell(), 0);
        ASSERT_EQ(f->Read(buf, 8), 8);
        EXPECT_EQ(std::string(buf, 8), big.substr(0, 8));
        f->Seek(1 << 30); // past the end stops at the end
        EXPECT_EQ(f->Tell(), static_cast<int32_t>(big.size()));
        EXPECT_EQ(f->Read(buf, 8), 0);
        EXPECT_FALSE(f->Failed());
    }
}

TEST_F(PackageFixture, DamagedMemberReadsNothingAndFails)
{
    ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Data.DCP", {{"Bad.bin", Pattern(5000), true}}));
    // Overwrite the start of the deflated data (after the 30-byte local
    // header and the 7-byte name) with an invalid block.
    std::string zip = fixtures::ReadWholeFile(dir.Path() + "/Data.DCP");
    for (size_t i = 37; i < 53; ++i)
        zip[i] = '\xFF';
    ASSERT_TRUE(fixtures::WriteWholeFile(dir.Path() + "/Data.DCP", zip));
    MountBoth();

    std::unique_ptr<dcFile> f(dcOpenFile(S("Bad.bin")));
    ASSERT_EQ(f->size, 5000);
    char buf[64] = {1};
    EXPECT_EQ(f->Read(buf, 64), 0);
    EXPECT_TRUE(f->Failed());
    EXPECT_EQ(f->ReadInt(), 0);
}

// Only stored and deflated members can be read; a member packed any other
// way is refused when opened, not handed out as its packed bytes.
TEST_F(PackageFixture, MemberOfAnUnknownCompressionMethodIsRefusedAtOpen)
{
    struct Case {
        const char* name;
        int method; // -1: the writer's own (stored or deflated)
        bool opens;
    };
    const Case cases[] = {
        {"Stored.bin", -1, true}, {"Bzip2.bin", 12, false}, {"Lzma.bin", 14, false},
        {"Implode.bin", 6, false}, {"Deflated.bin", -1, true},
    };
    std::vector<ZipMember> members;
    for (const Case& c : cases)
        members.push_back({c.name, Pattern(300), std::string(c.name) == "Deflated.bin", c.method});
    ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Data.DCP", members));
    MountBoth();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::LogCapture log;
        EXPECT_TRUE(dcFileExistsForRead(S(c.name)));
        std::unique_ptr<dcFile> f(dcOpenFile(S(c.name)));
        if (c.opens) {
            EXPECT_EQ(ReadAll(f.get()), Pattern(300));
            EXPECT_TRUE(log.Lines().empty());
            continue;
        }
        EXPECT_EQ(f->size, -1) << "the null file: no file system could open it";
        EXPECT_EQ(ReadAll(f.get()), "");
        char line[160];
        std::snprintf(line, sizeof(line),
                      "dcPackageFileSystem: %s is packed with compression method %d, which cannot be read", c.name,
                      c.method);
        EXPECT_TRUE(log.Contains(line));
    }
}

TEST_F(PackageFixture, MissingOrForeignPackageMountsEmpty)
{
    dcPackageFileSystem missing(S("Data.DCP"));
    EXPECT_EQ(missing.MemberCount(), 0);
    ASSERT_TRUE(dir.Write("Data.DCP", "this is not a zip archive at all"));
    dcPackageFileSystem foreign(S("Data.DCP"));
    EXPECT_EQ(foreign.MemberCount(), 0);
    EXPECT_EQ(foreign.Open(S("anything")), nullptr);
}

TEST(Package, DeepWorkingDirectoryStillMounts)
{
    fixtures::WorkDir dir;
    std::string deep = dir.Path();
    for (int i = 0; i < 12; ++i)
        deep += "/a_rather_long_folder_name_" + std::to_string(i);
    ASSERT_GT(deep.size(), 300u);
    std::filesystem::create_directories(deep);
    ASSERT_TRUE(fixtures::WriteZip(deep + "/Data.DCP", {{"Misc/English.DCL", "x", true}}));
    std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(deep);
    dcPackageFileSystem fs(S("Data.DCP"));
    std::filesystem::current_path(previous);
    EXPECT_EQ(fs.MemberCount(), 1);
}

TEST(Package, WildcardRule)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*", "ANYTHING", true}, {"A?C.", "ABC.", true}, {"A?C.", "AB.", false},
        {"AB", "ABC", true},     {"ABC.", "ABCD.", false}, {"?", "", true},
        {"A", "", false},        {"", "X", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(dcPackageFileSystem::MatchPart(S(c.pattern), S(c.name)), c.match);
    }

    fixtures::WorkDir dir;
    ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Data.DCP",
                                   {{"Misc/ABCD.DCL", "", true}, {"Misc/ABC.DCL", "", true},
                                    {"Misc/Deeper/ABC.DCL", "", true}, {"NoExt", "", true}}));
    dcPackageFileSystem fs(S("Data.DCP"));
    struct FindCase {
        const char* pattern;
        bool keepDir;
        std::vector<std::string> found;
    };
    const FindCase finds[] = {
        {"Misc\\ABC.DCL", false, {"ABC.DCL"}},
        {"Misc\\ABC", true, {"MISC\\ABC.DCL", "MISC\\ABCD.DCL"}},
        {"Misc\\*.*", false, {"ABC.DCL", "ABCD.DCL"}},
        {"*", false, {"NOEXT"}},
        {"Misc\\*.TXT", false, {}},
    };
    for (const FindCase& c : finds) {
        SCOPED_TRACE(c.pattern);
        dcStringArray out;
        EXPECT_EQ(fs.Find(out, S(c.pattern), c.keepDir, true), !c.found.empty());
        EXPECT_EQ(Names(out), c.found);
    }
}

// A search looks only among the members whose names begin as the pattern
// does: the members just before and after that run, in a deeper folder, or
// in a folder whose name begins the same, are never found.
TEST(Package, FindLooksAtTheRightMembersOnly)
{
    fixtures::WorkDir dir;
    ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Data.DCP",
                                   {{"Audio/Hit1.WAV", "", true},
                                    {"Audio/Hit2.wav", "", true},
                                    {"Audio/HitX.DCL", "", true},
                                    {"Audio/Hi.WAV", "", true},
                                    {"Audio/Hiss.WAV", "", true},
                                    {"Audio/Hj.WAV", "", true},
                                    {"Audio/H.WAV", "", true},
                                    {"Audio/Ambient/Hit3.WAV", "", true},
                                    {"AudioX/Hit4.WAV", "", true},
                                    {"Audi/Hit5.WAV", "", true},
                                    {"Hit6.WAV", "", true}}));
    dcPackageFileSystem fs(S("Data.DCP"));
    struct FindCase {
        const char* pattern;
        bool keepDir;
        std::vector<std::string> found;
    };
    const FindCase finds[] = {
        {"Audio\\Hit*.WAV", false, {"HIT1.WAV", "HIT2.WAV"}},
        {"audio\\hit*.*", true, {"AUDIO\\HIT1.WAV", "AUDIO\\HIT2.WAV", "AUDIO\\HITX.DCL"}},
        {"Audio\\H?*.WAV", false, {"H.WAV", "HI.WAV", "HISS.WAV", "HIT1.WAV", "HIT2.WAV", "HJ.WAV"}},
        {"Audio\\Hi", false, {"HI.WAV", "HISS.WAV", "HIT1.WAV", "HIT2.WAV", "HITX.DCL"}},
        {"Audio\\*.WAV", false, {"H.WAV", "HI.WAV", "HISS.WAV", "HIT1.WAV", "HIT2.WAV", "HJ.WAV"}},
        {"Audio\\Ambient\\Hit*.WAV", false, {"HIT3.WAV"}},
        {"Audio\\Hiz*.WAV", false, {}},
        {"Hit*.WAV", true, {"HIT6.WAV"}},
        {"Audi\\*", false, {"HIT5.WAV"}},
    };
    for (const FindCase& c : finds) {
        SCOPED_TRACE(c.pattern);
        dcStringArray out;
        EXPECT_EQ(fs.Find(out, S(c.pattern), c.keepDir, true), !c.found.empty());
        EXPECT_EQ(Names(out), c.found);
    }
}

TEST(DirectoryFileSystem, CaseInsensitiveDiskAndSortedFind)
{
    fixtures::WorkDir dir;
    ASSERT_TRUE(dir.Write("misc/english.dcl", "e"));
    ASSERT_TRUE(dir.Write("misc/B.dcl", "b"));
    ASSERT_TRUE(dir.Write("misc/a.DCL", "a"));
    ASSERT_TRUE(dir.Write("misc/folder.dcl/inner", "x"));
    dcDirectoryFileSystem fs;

    EXPECT_TRUE(fs.ExistsForRead(S("Misc\\English.DCL")));
    EXPECT_TRUE(fs.ExistsForRead(S("MISC/ENGLISH.DCL")));
    EXPECT_FALSE(fs.ExistsForRead(S("Misc\\folder.dcl"))); // a folder is not a file
    EXPECT_FALSE(fs.ExistsForRead(S("")));
    std::unique_ptr<dcFile> f(fs.Open(S("Misc\\English.DCL")));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f.get()), "e");
    EXPECT_EQ(fs.Open(S("Misc\\Nope.DCL")), nullptr);

    dcStringArray out;
    out.Add(S("ZZZ"));
    ASSERT_TRUE(fs.Find(out, S("Misc\\*.dcl"), true, true));
    // Entries already in the list are sorted with the new ones.
    EXPECT_EQ(Names(out), (std::vector<std::string>{"Misc\\B.dcl", "Misc\\a.DCL", "Misc\\english.dcl",
                                                    "Misc\\folder.dcl", "ZZZ"}));
    dcStringArray none;
    EXPECT_FALSE(fs.Find(none, S("Misc\\*.WAV"), false, true));

    EXPECT_TRUE(fs.ExistsForWrite(S("Misc\\New.DCL")));
    EXPECT_TRUE(fs.ExistsForWrite(S("Misc\\English.DCL")));
    EXPECT_EQ(fixtures::ReadWholeFile(dir.Path() + "/misc/english.dcl"), "e");
}

TEST(DirectoryFileSystem, NamesRespeltOnDiskAreFoundAgain)
{
    dcDirectoryFileSystem fs;
    // Two working directories one after the other, each spelling the folder
    // its own way: what was learnt of the first must not hide the second.
    for (const char* folder : {"misc", "MISC"}) {
        SCOPED_TRACE(folder);
        fixtures::WorkDir dir;
        ASSERT_TRUE(fixtures::WriteWholeFile(dir.Path() + "/" + folder + "/english.dcl", "e"));
        EXPECT_TRUE(fs.ExistsForRead(S("Misc\\English.DCL")));
    }

    // A file replaced by one spelt in another case.
    fixtures::WorkDir dir;
    ASSERT_TRUE(dir.Write("misc/config.mcs", "old"));
    EXPECT_TRUE(fs.ExistsForRead(S("Misc\\Config.MCS")));
    std::filesystem::remove(dir.Path() + "/misc/config.mcs");
    ASSERT_TRUE(fixtures::WriteWholeFile(dir.Path() + "/misc/CONFIG.mcs", "new"));
    std::unique_ptr<dcFile> f(fs.Open(S("Misc\\Config.MCS")));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f.get()), "new");
}

TEST(DirectoryFileSystem, WritesReuseTheExistingName)
{
    fixtures::WorkDir dir;
    ASSERT_TRUE(dir.Write("misc/config.mcs", "old"));
    {
        dcWriteFile w(S("Misc\\Config.MCS"));
        ASSERT_TRUE(w.IsOpen());
        w.Write("new", 3);
    }
    EXPECT_EQ(fixtures::ReadWholeFile(dir.Path() + "/misc/config.mcs"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Misc"));

    // A new file in a new place keeps the name it was given.
    {
        dcWriteFile w(S("Shots\\Shot0001.TGA"));
        EXPECT_FALSE(w.IsOpen()); // the folder does not exist
    }
    {
        dcWriteFile w(S("Misc\\Fresh.TXT"));
        EXPECT_TRUE(w.IsOpen());
    }
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/misc/Fresh.TXT"));
}

TEST(FileSystem, NothingMountedGivesNullFiles)
{
    fixtures::WorkDir dir;
    std::unique_ptr<dcFile> f(dcOpenFile(S("Misc\\English.DCL")));
    EXPECT_NE(dynamic_cast<dcNullFile*>(f.get()), nullptr);
    EXPECT_EQ(f->size, -1);
    EXPECT_EQ(dcListFiles(S("Misc\\*.DCL")).Count(), 0);
}

} // namespace

namespace {

// A member whose archive declares far more bytes than it holds, as a damaged
// package can: a string length that fits the declared size is not allocated
// up front, and the string that cannot be read whole is empty.
TEST_F(PackageFixture, DeclaredSizeIsNotTrustedForAllocation)
{
    fixtures::ByteWriter member;
    member.Int(100000000).Text("abc");
    ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Data.DCP", {{"Big.bin", member.Bytes(), false}}));
    const std::string zip = fixtures::ReadWholeFile(dir.Path() + "/Data.DCP");
    ASSERT_TRUE(fixtures::WriteWholeFile(dir.Path() + "/Data.DCP", fixtures::DeclareFirstMemberSize(zip, 0x7FFFFFF0u)));
    MountBoth();

    std::unique_ptr<dcFile> f(dcOpenFile(S("Big.bin")));
    ASSERT_EQ(f->size, 0x7FFFFFF0);
    EXPECT_EQ(f->ReadString().Length(), 0);
    // Read whole into memory, it holds what the member holds and says the
    // read fell short.
    std::unique_ptr<dcFile> again(dcOpenFile(S("Big.bin")));
    dcMemoryFile held(*again);
    EXPECT_EQ(held.size, static_cast<int32_t>(member.Bytes().size()));
    EXPECT_TRUE(held.Failed());
    EXPECT_EQ(held.ReadInt(), 100000000);
}

// A member read whole into memory in several steps keeps every byte in
// order, and a whole read is no failure.
TEST_F(PackageFixture, AMemberReadWholeIntoMemoryKeepsEveryByte)
{
    std::string big(40 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 2654435761u) >> 13);
    ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Data.DCP", {{"Big.bin", big, true}, {"Small.bin", "xyz", false}}));
    MountBoth();
    for (const char* name : {"Big.bin", "Small.bin"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<dcFile> f(dcOpenFile(S(name)));
        dcMemoryFile held(*f);
        EXPECT_FALSE(held.Failed());
        std::string back(static_cast<size_t>(held.size), '\0');
        EXPECT_EQ(held.Read(back.data(), held.size), held.size);
        EXPECT_EQ(back, std::string(name) == "Big.bin" ? big : "xyz");
    }
}

} // namespace
