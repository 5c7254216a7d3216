#include "engine/files/dcFile.h"
#include "engine/files/dcWriteFile.h"
#include "os/osReplaceFile.h"
#include "tools/fixtures/ByteWriter.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

TEST(File, NullFileReadsZeros)
{
    dcNullFile f(S("Textures\\Missing.DCT"));
    EXPECT_EQ(f.size, -1);
    EXPECT_EQ(f.ReadInt(), 0);
    EXPECT_EQ(f.ReadFloat(), 0.0f);
    EXPECT_EQ(f.ReadString().Length(), 0);
    EXPECT_EQ(f.Tell(), 0);
    char buf[4] = {1, 2, 3, 4};
    EXPECT_EQ(f.Read(buf, 4), 0);
    EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
    EXPECT_TRUE(dcString::EqualsChars(f.name, "Textures\\Missing.DCT"));
}

TEST(File, DiskFileTypedReadsAndRelativeSeek)
{
    fixtures::TempDir dir;
    fixtures::ByteWriter w;
    w.Text("DC2").Int(4).Short(-2).Float(1.5f).String("ABC").Int(0).Char(0x41);
    std::string path = dir.File("a.bin");
    ASSERT_TRUE(fixtures::WriteWholeFile(path, w.Bytes()));

    dcDiskFile f(S("a.bin"), path.c_str());
    EXPECT_EQ(f.size, static_cast<int32_t>(w.Size()));
    char magic[3];
    EXPECT_EQ(f.ReadBytes(magic, 3), 3);
    EXPECT_EQ(std::string(magic, 3), "DC2");
    EXPECT_EQ(f.ReadInt(), 4);
    EXPECT_EQ(f.ReadShort(), -2);
    EXPECT_EQ(f.ReadFloat(), 1.5f);
    int32_t before = f.Tell();
    dcString abc = f.ReadString();
    EXPECT_EQ(std::string(abc.c_str(), abc.Length()), "ABC");
    EXPECT_EQ(f.Tell(), before + 7);
    EXPECT_EQ(f.ReadString().Length(), 0); // a length of 0 reads only the count
    EXPECT_EQ(f.Tell(), before + 11);
    EXPECT_EQ(f.ReadChar(), 0x41);

    // Seek is relative to where the stream is.
    dcDiskFile g(S("a.bin"), path.c_str());
    g.Seek(8);
    EXPECT_EQ(g.Tell(), 8);
    g.Seek(4);
    EXPECT_EQ(g.Tell(), 12);
    g.Seek(-8);
    EXPECT_EQ(g.Tell(), 4);

    // Past the end, typed readers give zeros.
    g.Seek(1000);
    EXPECT_EQ(g.ReadInt(), 0);
}

TEST(File, StringLengthIsBoundedByTheFile)
{
    fixtures::TempDir dir;
    struct Case {
        int32_t length;
        std::string tail;
    };
    const Case cases[] = {{-5, "abc"}, {1 << 30, "abc"}, {4, "abc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        fixtures::ByteWriter w;
        w.Int(c.length).Text(c.tail);
        std::string path = dir.File("s.bin");
        ASSERT_TRUE(fixtures::WriteWholeFile(path, w.Bytes()));
        dcDiskFile f(S("s.bin"), path.c_str());
        EXPECT_EQ(f.ReadString().Length(), 0);
    }
}

TEST(File, MissingOrUnreadableDiskFile)
{
    fixtures::TempDir dir;
    const std::string empty = dir.File("empty.bin");
    ASSERT_TRUE(fixtures::WriteWholeFile(empty, ""));
    struct Case {
        std::string path;
        int32_t size;
    };
    // A folder is no file: it must not measure as a huge readable one.
    const Case cases[] = {{"/nonexistent/nope", -1}, {dir.Path(), -1}, {empty, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        dcDiskFile f(S("nope"), c.path.c_str());
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(f.Remaining(), 0);
        EXPECT_EQ(f.ReadInt(), 0);
        EXPECT_EQ(f.ReadString().Length(), 0);
    }
}

// A whole file read into memory reads as the stream it came from: typed
// reads, relative seeks that stay inside the bytes, zeros past the end; a
// file that could not be opened stays missing.
TEST(File, MemoryFileReadsAsItsStreamDid)
{
    fixtures::TempDir dir;
    fixtures::ByteWriter w;
    w.Text("DC2").Int(4).Short(-2).Float(1.5f).String("ABC").Int(7).Char(0x41);
    const std::string path = dir.File("a.bin");
    ASSERT_TRUE(fixtures::WriteWholeFile(path, w.Bytes()));

    dcDiskFile disk(S("Maps\\a.bin"), path.c_str());
    dcMemoryFile f(disk);
    EXPECT_TRUE(dcString::EqualsChars(f.name, "Maps\\a.bin"));
    EXPECT_EQ(f.size, static_cast<int32_t>(w.Size()));
    EXPECT_FALSE(f.Failed());
    char magic[3];
    EXPECT_EQ(f.ReadBytes(magic, 3), 3);
    EXPECT_EQ(std::string(magic, 3), "DC2");
    EXPECT_EQ(f.ReadInt(), 4);
    f.Seek(2);
    EXPECT_EQ(f.ReadFloat(), 1.5f);
    const dcString abc = f.ReadString();
    EXPECT_EQ(std::string(abc.c_str(), abc.Length()), "ABC");
    f.Seek(-7);
    EXPECT_EQ(f.ReadInt(), 3);
    f.Seek(3);
    EXPECT_EQ(f.ReadInt(), 7);
    EXPECT_EQ(f.Remaining(), 1);
    EXPECT_EQ(f.ReadChar(), 0x41);
    // Seeks stay inside the bytes; reads past the end give zeros.
    f.Seek(1000);
    EXPECT_EQ(f.Tell(), f.size);
    EXPECT_EQ(f.ReadInt(), 0);
    char four[4] = {1, 2, 3, 4};
    EXPECT_EQ(f.Read(four, 4), 0);
    f.Seek(-1000);
    EXPECT_EQ(f.Tell(), 0);
    EXPECT_EQ(f.ReadBytes(magic, 3), 3);
    EXPECT_EQ(std::string(magic, 3), "DC2");

    for (const std::string& missing : {std::string("/nonexistent/nope"), dir.Path()}) {
        SCOPED_TRACE(missing);
        dcDiskFile none(S("nope"), missing.c_str());
        dcMemoryFile m(none);
        EXPECT_EQ(m.size, -1);
        EXPECT_EQ(m.Remaining(), 0);
        EXPECT_EQ(m.ReadInt(), 0);
    }
}

TEST(WriteFile, TypedWritesAndSkip)
{
    fixtures::TempDir dir;
    std::string path = dir.File("w.bin");
    {
        dcWriteFile w(S(path));
        ASSERT_TRUE(w.IsOpen());
        w.WriteString("abc");
        w.WriteChar(0x141);
        w.WriteShort(-2);
        w.WriteUInt(0xFFFFFFFFu);
        w.WriteFloat(1.0f);
        EXPECT_EQ(w.GetPos(), 18);
        w.Skip(-1);
        EXPECT_EQ(w.GetPos(), 17);
        w.WriteChar(0x7F); // overwrites the last byte written
        w.WriteString("xy", 1);
        w.WriteString(nullptr, 3); // no text: a count of 0, never a read through null
    }
    fixtures::ByteWriter expect;
    expect.Int(3).Text("abc").Char(0x41).Short(-2).UInt(0xFFFFFFFFu).Raw("\0\0\x80\x7F", 4).Int(1).Text("x");
    expect.Int(0);
    EXPECT_EQ(fixtures::ReadWholeFile(path), expect.Bytes());
}

TEST(WriteFile, UncreatableFileDropsWrites)
{
    dcWriteFile w(S("/nonexistent-dir/w.bin"));
    EXPECT_FALSE(w.IsOpen());
    w.WriteInt(5);
    w.Skip(-3);
    w.Flush();
    EXPECT_EQ(w.GetPos(), 0);
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

// The old file stays until Close puts the new one in place whole; nothing
// else is left in the folder.
TEST(WriteFile, OldFileStaysUntilTheNewOneIsWhole)
{
    fixtures::TempDir dir;
    const std::string path = dir.File("Lighting.MCS");
    ASSERT_TRUE(fixtures::WriteWholeFile(path, "the old lighting"));
    dcWriteFile w(S(path));
    ASSERT_TRUE(w.IsOpen());
    w.Write("DC2", 3);
    w.WriteInt(1);
    EXPECT_EQ(fixtures::ReadWholeFile(path), "the old lighting");
    w.SetPos(10);
    w.WriteChar('!');
    EXPECT_EQ(w.GetPos(), 11);
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(fixtures::ReadWholeFile(path), std::string("DC2\x01\0\0\0\0\0\0!", 11)) << "a gap reads zeros";
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"Lighting.MCS"});
    w.WriteInt(5); // after the close: dropped
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(fixtures::ReadWholeFile(path).size(), 11u);

    dcWriteFile dropped(S(path));
    dropped.Write("xyz", 3);
    dropped.Discard();
    EXPECT_FALSE(dropped.Close());
    EXPECT_EQ(fixtures::ReadWholeFile(path).size(), 11u);
}

// A save that fails anywhere (a full disk half way, a read-only folder, the
// flush, the close, the rename) keeps the old file byte for byte, reports
// false and says why in the log; later writes are dropped.
TEST(WriteFile, FailedSaveKeepsTheOldFileAndSaysWhy)
{
    fixtures::TempDir dir;
    const std::string path = dir.File("Config.MCS");
    const std::string old(300, 'o');
    for (osWriteStep step :
         {osWriteStep::Create, osWriteStep::Write, osWriteStep::Sync, osWriteStep::Close, osWriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        ASSERT_TRUE(fixtures::WriteWholeFile(path, old));
        fixtures::LogCapture log(1);
        dcWriteFile w(S(path));
        for (int i = 0; i < 100; ++i)
            w.WriteInt(i);
        osInjectWriteFault({step, step == osWriteStep::Create ? EROFS : ENOSPC, 150});
        EXPECT_FALSE(w.Close());
        osClearWriteFault();
        EXPECT_FALSE(w.IsOpen());
        EXPECT_EQ(fixtures::ReadWholeFile(path), old);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"Config.MCS"});
        ASSERT_EQ(log.Lines().size(), 1u);
        const std::string& line = log.Lines()[0];
        EXPECT_EQ(line.rfind("dcWriteFile: " + path + " was not saved (", 0), 0u) << line;
        EXPECT_NE(line.find(step == osWriteStep::Create ? "Read-only file system" : "No space left on device"),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find("the old file is kept"), std::string::npos) << line;
    }
}

} // namespace
