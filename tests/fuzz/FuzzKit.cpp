/*
 * Holds fuzz inputs in a map keyed by normalized path and lets the engine open them through its
 * usual file system interface. Functions that change the map or the fallback run Init first, so
 * targets may call them in any order. Readers that need a real path go through WriteTemp instead,
 * which puts the bytes in a folder created on demand and does not involve the mounted file system.
 */
#include "tests/fuzz/FuzzKit.h"

#include "engine/core/dcConsole.h"
#include "engine/core/dcLogger.h"
#include "engine/files/dcFile.h"
#include "engine/files/dcFileSystem.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace fuzzkit {
namespace {

using Bytes = std::shared_ptr<const std::string>;

// Folds slashes and ASCII letters so that different spellings meet at one map entry:
// "Shaders/Fuzz.dcs" and "SHADERS\Fuzz.DCS" both become "SHADERS\FUZZ.DCS". Other bytes stay as
// they are.
std::string Key(const std::string& gamePath)
{
    std::string k = gamePath;
    for (char& c : k) {
        if (c == '/')
            c = '\\';
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return k;
}

// Reads like a file on disk: the position may pass the end (reads then give
// nothing) but never goes below the start.
class MemoryFile : public dcFile {
public:
    MemoryFile(const dcString& name, Bytes bytes) : dcFile(name), m_bytes(std::move(bytes))
    {
        // Sizes and positions are reported as int32_t, so longer contents are clipped to INT32_MAX
        // and the rest is never read.
        size = m_bytes->size() > INT32_MAX ? INT32_MAX : static_cast<int32_t>(m_bytes->size());
    }

    int32_t Tell() override { return m_pos > INT32_MAX ? INT32_MAX : static_cast<int32_t>(m_pos); }
    void Seek(int32_t offset) override
    {
        // The offset counts from the current position, and the 64-bit sum cannot wrap. A target
        // below zero is ignored, not clamped: at position 10, Seek(-20) leaves 10.
        const int64_t target = m_pos + offset;
        if (target >= 0)
            m_pos = target;
    }
    int32_t Read(void* buffer, int32_t count) override
    {
        if (count <= 0 || m_pos >= size)
            return 0;
        // Gives a short read at the end: with size 10, position 8 and count 4, two bytes are
        // copied and 2 is returned.
        const int64_t n = count < size - m_pos ? count : size - m_pos;
        std::memcpy(buffer, m_bytes->data() + m_pos, static_cast<size_t>(n));
        m_pos += n;
        return static_cast<int32_t>(n);
    }

private:
    // Shared with the map entry, so a file that is still open keeps its bytes after SetFile
    // replaces them or RemoveFile erases them.
    Bytes m_bytes;
    int64_t m_pos = 0;
};

class MemoryFileSystem : public dcFileSystem {
public:
    bool ExistsForRead(const dcString& name) override
    {
        return m_files.count(Key(name.c_str())) != 0 || (behind && behind->ExistsForRead(name));
    }
    bool ExistsForWrite(const dcString&) override { return false; }
    dcFile* Open(const dcString& name) override
    {
        auto it = m_files.find(Key(name.c_str()));
        if (it != m_files.end())
            return new MemoryFile(name, it->second);
        return behind ? behind->Open(name) : nullptr;
    }
    bool Find(dcStringArray& out, const dcString& pattern, bool keepDir, bool sort) override
    {
        // Files held in memory are not listed here; only the file system behind is searched.
        return behind && behind->Find(out, pattern, keepDir, sort);
    }

    std::map<std::string, Bytes> m_files;
    dcFileSystem* behind = nullptr;
};

class QuietConsole : public dcConsole {
public:
    void Write(const dcString& text) override
    {
        uint32_t sum = 0;
        for (int32_t i = 0; i < text.Length(); ++i)
            sum += static_cast<uint8_t>(text.c_str()[i]);
        // The volatile store makes the sum count as used, so the compiler cannot drop the loop
        // that reads the text.
        m_sum = m_sum + sum;
        ++lines;
    }
    int64_t lines = 0;

private:
    volatile uint32_t m_sum = 0;
};

MemoryFileSystem* g_files = nullptr;
QuietConsole* g_console = nullptr;

void RemoveTempFolder()
{
    std::error_code ec;
    // The error_code overload reports failure without throwing, as an exception leaving an exit
    // handler would terminate the process.
    std::filesystem::remove_all(TempFolder(), ec);
}

} // namespace

void Init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        dcUnmountAll();
        g_files = new MemoryFileSystem;
        dcMountFileSystem(g_files);
        g_console = new QuietConsole;
        dcGetLogger()->AddConsole(g_console);
        g_console->SetLevel(3);
    });
}

void SetFile(const std::string& gamePath, const uint8_t* data, size_t size)
{
    Init();
    g_files->m_files[Key(gamePath)] = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
}

void SetFile(const std::string& gamePath, const std::string& bytes)
{
    SetFile(gamePath, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void RemoveFile(const std::string& gamePath)
{
    Init();
    g_files->m_files.erase(Key(gamePath));
}

void SetBehind(dcFileSystem* fs)
{
    Init();
    g_files->behind = fs;
}

const std::string& TempFolder()
{
    // Never destroyed, so the exit handler that removes it can still read it.
    static const std::string* folder = [] {
        // mkdtemp replaces the X's in place, so on success pattern holds the created folder's
        // name; on failure the result is empty, which WriteTemp checks.
        std::string pattern = (std::filesystem::temp_directory_path() / "dcfuzz-XXXXXX").string();
        return new std::string(::mkdtemp(pattern.data()) ? pattern : std::string());
    }();
    static const bool removedAtExit = !folder->empty() && std::atexit(&RemoveTempFolder) == 0;
    (void)removedAtExit;
    return *folder;
}

std::string WriteTemp(const std::string& name, const uint8_t* data, size_t size)
{
    if (TempFolder().empty())
        return std::string();
    std::string path = TempFolder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return std::string();
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose comes first so the file is closed even after a short write; it can also fail itself
    // when flushing buffered bytes.
    return std::fclose(f) == 0 && ok ? path : std::string();
}

int64_t LoggedLines()
{
    return g_console ? g_console->lines : 0;
}

Payload::Payload(const uint8_t* data, size_t size)
{
    // An input of zero or one byte leaves the payload empty.
    if (size > 1)
        m_bytes.assign(data + 1, data + size);
    m_bytes.reserve(m_bytes.size() + 1);
}

} // namespace fuzzkit
