// Files read on a worker thread while the main thread reads too: the package
// and the mount list answer two threads at once, a file read ahead arrives
// whole with the lines its worker logged, and a memory file filled in steps,
// here or on a worker, holds what each step asked for.
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/files/dcReadAhead.h"
#include "tools/fixtures/ByteWriter.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/WorkDir.h"
#include "tools/fixtures/ZipWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
// Apart from the folder's other files, which share a unit of the build.
namespace readahead {

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

// Bytes that deflate to something worth inflating: no two runs alike.
std::string Noise(size_t n, uint32_t seed)
{
    std::string s(n, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        s[i] = static_cast<char>('a' + (x >> 27) % 8);
    }
    return s;
}

std::string Held(dcFile& f)
{
    std::string s(static_cast<size_t>(f.size > 0 ? f.size : 0), '\0');
    const int32_t got = f.Read(s.data(), static_cast<int32_t>(s.size()));
    s.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return s;
}

struct ReadAhead : ::testing::Test {
    fixtures::WorkDir dir;
    const std::string first = Noise(1 << 20, 1);
    const std::string second = Noise(768 << 10, 2);

    void SetUp() override
    {
        ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Data.DCP", {
                                                                     {"Maps/First.bin", first, true},
                                                                     {"Misc/Second.bin", second, true},
                                                                     {"Misc/Odd.bin", "packed oddly", false, 12},
                                                                 }));
        ASSERT_TRUE(dir.Write("Misc\\Loose.bin", "loose bytes"));
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
    }
    void TearDown() override { dcUnmountAll(); }
};

// Two threads ask for, open and inflate two members of the package over and
// over, both at once: each gets its own member's bytes every time.
TEST_F(ReadAhead, TwoThreadsReadTwoMembersOfThePackageAtOnce)
{
    constexpr int kRounds = 6;
    std::atomic<int> ready{0};
    auto reader = [&](const char* name, const std::string& expected, int& wrong) {
        // Both start together, so the reads overlap.
        ready.fetch_add(1);
        while (ready.load() < 2)
            std::this_thread::yield();
        for (int round = 0; round < kRounds; ++round) {
            const dcString own = dcString::FromChars(name);
            if (!dcFileExists(own)) {
                ++wrong;
                continue;
            }
            std::unique_ptr<dcFile> f(dcOpenFile(own));
            dcMemoryFile held(*f);
            if (held.Failed() || Held(held) != expected)
                ++wrong;
        }
    };
    int wrongFirst = 0;
    int wrongSecond = 0;
    std::thread other([&] { reader("Misc\\Second.bin", second, wrongSecond); });
    reader("Maps\\First.bin", first, wrongFirst);
    other.join();
    EXPECT_EQ(wrongFirst, 0);
    EXPECT_EQ(wrongSecond, 0);
}

// What a read ahead hands over, by what the file systems hold: the bytes of
// a package member or a loose file, nothing for a name none has, and for a
// member that cannot be opened the failed read the loaders refuse, with the
// package's line written when it is taken and not before.
TEST_F(ReadAhead, HandsOverTheFileWholeAndItsLinesWhenTaken)
{
    struct Case {
        const char* name;
        bool exists;
        std::string bytes;
        const char* line;
    };
    const Case cases[] = {
        {"Misc\\Second.bin", true, second, nullptr},
        {"Misc\\Loose.bin", true, "loose bytes", nullptr},
        {"Misc\\Missing.bin", false, "", nullptr},
        {"Misc\\Odd.bin", true, "",
         "dcPackageFileSystem: Misc\\Odd.bin is packed with compression method 12, which cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::LogCapture log;
        dcReadAhead ahead(S(c.name));
        // The worker's end, waited for without taking the file: what it
        // logged must still be held then.
        while (!ahead.IsDone())
            std::this_thread::yield();
        EXPECT_TRUE(log.Lines().empty()) << "the worker wrote to the outputs";
        std::unique_ptr<dcMemoryFile> file = ahead.Take();
        EXPECT_EQ(file == nullptr, !c.exists);
        if (file && c.line) {
            EXPECT_EQ(file->size, -1);
        } else if (file) {
            EXPECT_FALSE(file->Failed());
            EXPECT_EQ(Held(*file), c.bytes);
        }
        EXPECT_EQ(log.Lines().size(), c.line ? 1u : 0u);
        if (c.line) {
            EXPECT_TRUE(log.Contains(c.line));
        }
        EXPECT_EQ(ahead.Take(), nullptr) << "handed over once";
    }
}

// A read ahead given up before it is taken waits for its worker and drops
// what it read, and what it logged.
TEST_F(ReadAhead, OneGivenUpUntakenWritesNothing)
{
    fixtures::LogCapture log;
    for (int i = 0; i < 4; ++i) {
        dcReadAhead odd(S("Misc\\Odd.bin"));
        dcReadAhead big(S("Maps\\First.bin"));
    }
    EXPECT_TRUE(log.Lines().empty());
}

// A memory file filled in steps holds what each step asked for (all there
// is when more was asked), reads from it as from one read whole, and is
// failed only when the stream ends short of what it declared.
TEST_F(ReadAhead, AMemoryFileFilledInStepsHoldsWhatWasAskedFor)
{
    dcMemoryFile steps(std::unique_ptr<dcFile>(dcOpenFile(S("Maps\\First.bin"))));
    EXPECT_TRUE(steps.Filling());
    EXPECT_EQ(steps.size, 0);
    steps.FillTo(10);
    EXPECT_EQ(steps.size, 10);
    steps.FillTo(4);
    EXPECT_EQ(steps.size, 10) << "nothing is given back";
    std::string head(10, '\0');
    EXPECT_EQ(steps.Read(head.data(), 20), 10) << "only what is held is read";
    EXPECT_EQ(head, first.substr(0, 10));
    steps.FillTo(1 << 20);
    EXPECT_EQ(steps.size, 1 << 20);
    steps.FillTo(int64_t{1} << 40);
    EXPECT_FALSE(steps.Filling());
    EXPECT_FALSE(steps.Failed());
    ASSERT_EQ(steps.size, static_cast<int32_t>(first.size()));
    steps.Seek(-steps.Tell());
    EXPECT_EQ(Held(steps), first);

    // A member that declares more than it holds ends the filling short.
    fixtures::ByteWriter member;
    member.Int(7).Text("abc");
    ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Short.DCP", {{"Short.bin", member.Bytes(), false}}));
    const std::string zip = fixtures::ReadWholeFile(dir.Path() + "/Short.DCP");
    ASSERT_TRUE(fixtures::WriteWholeFile(dir.Path() + "/Short.DCP", fixtures::DeclareFirstMemberSize(zip, 1000)));
    dcPackageFileSystem shortPackage(S("Short.DCP"));
    dcMemoryFile cut(std::unique_ptr<dcFile>(shortPackage.Open(S("Short.bin"))));
    cut.FillTo(4);
    EXPECT_FALSE(cut.Failed());
    EXPECT_EQ(cut.ReadInt(), 7);
    cut.FillAll();
    EXPECT_FALSE(cut.Filling());
    EXPECT_TRUE(cut.Failed());
    EXPECT_EQ(cut.size, static_cast<int32_t>(member.Bytes().size()));

    // A name none has stays the empty file it opened as.
    dcMemoryFile none(std::unique_ptr<dcFile>(dcOpenFile(S("Misc\\Missing.bin"))));
    EXPECT_FALSE(none.Filling());
    EXPECT_EQ(none.size, -1);
}

// A memory file whose rest is read on a worker holds at least what each
// FillTo asked for, the whole file in the end, and reads as one read whole;
// a stream that ends short of what it declared leaves it failed, one that
// declares more than a sane size is read here as before, and one given up
// while the worker reads stops it.
TEST_F(ReadAhead, AMemoryFileFilledOnAWorkerHoldsWhatWasAskedFor)
{
    fixtures::ByteWriter member;
    member.Int(7).Text("abc");
    ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Short.DCP", {{"Short.bin", member.Bytes(), false}}));
    const std::string zip = fixtures::ReadWholeFile(dir.Path() + "/Short.DCP");
    ASSERT_TRUE(fixtures::WriteWholeFile(dir.Path() + "/Short.DCP", fixtures::DeclareFirstMemberSize(zip, 1000)));
    ASSERT_TRUE(fixtures::WriteWholeFile(dir.Path() + "/Huge.DCP", fixtures::DeclareFirstMemberSize(zip, 0x7FFFFFF0u)));
    dcPackageFileSystem shortPackage(S("Short.DCP"));
    dcPackageFileSystem hugePackage(S("Huge.DCP"));
    struct Case {
        const char* what;
        std::function<dcFile*()> open;
        std::string bytes;
        bool failed;
    };
    const Case cases[] = {
        {"a package member", [] { return dcOpenFile(S("Maps\\First.bin")); }, first, false},
        {"a loose file", [] { return dcOpenFile(S("Misc\\Loose.bin")); }, "loose bytes", false},
        {"a member cut short", [&] { return shortPackage.Open(S("Short.bin")); }, member.Bytes(), true},
        {"a member declaring gigabytes", [&] { return hugePackage.Open(S("Short.bin")); }, member.Bytes(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dcMemoryFile file{std::unique_ptr<dcFile>(c.open())};
        file.FillTo(4);
        file.FillOnWorker();
        const int64_t asks[] = {4, 100000, 300000, 1 << 20};
        for (const int64_t ask : asks) {
            file.FillTo(ask);
            EXPECT_GE(file.size, std::min<int64_t>(ask, static_cast<int64_t>(c.bytes.size())));
        }
        file.FillAll();
        EXPECT_FALSE(file.Filling());
        EXPECT_EQ(file.Failed(), c.failed);
        EXPECT_EQ(Held(file), c.bytes);
    }
    // Given up at once, and after its first bytes.
    for (const int64_t ask : {0, 1000}) {
        dcMemoryFile file{std::unique_ptr<dcFile>(dcOpenFile(S("Maps\\First.bin")))};
        file.FillOnWorker();
        file.FillTo(ask);
    }
}

} // namespace readahead
} // namespace
