#include "engine/files/dcFile.h"

#include "engine/core/dcLogger.h"
#include "os/osFiles.h"

#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

void dcFile::ReadExact(void* buffer, int32_t count)
{
    int32_t got = Read(buffer, count);
    if (got < 0)
        got = 0;
    if (got < count) {
        std::memset(static_cast<char*>(buffer) + got, 0, count - got);
        m_pastEnd = true;
    }
}

uint8_t dcFile::ReadChar()
{
    uint8_t v;
    ReadExact(&v, 1);
    return v;
}

int16_t dcFile::ReadShort()
{
    int16_t v;
    ReadExact(&v, 2);
    return v;
}

int32_t dcFile::ReadInt()
{
    int32_t v;
    ReadExact(&v, 4);
    return v;
}

float dcFile::ReadFloat()
{
    float v;
    ReadExact(&v, 4);
    return v;
}

int32_t dcFile::Remaining()
{
    if (size < 0)
        return 0;
    int32_t left = size - Tell();
    return left > 0 ? left : 0;
}

dcString dcFile::ReadString()
{
    int32_t n = ReadInt();
    dcString s = dcString::MakeEmpty();
    // A length from the file is never trusted beyond what the file still holds.
    if (n > Remaining())
        m_pastEnd = true;
    if (n <= 0 || n > Remaining())
        return s;
    // A package member's size is what its archive declares, so a long text
    // grows as its bytes really arrive; one that stops early is damage.
    constexpr int32_t kStep = 1 << 16;
    for (int32_t have = 0; have < n;) {
        const int32_t step = n - have < kStep ? n - have : kStep;
        s.Resize(have + step);
        if (Read(s.Data() + have, step) != step)
            return dcString::MakeEmpty();
        have += step;
    }
    return s;
}

dcDiskFile::dcDiskFile(const dcString& name, const char* path) : dcFile(name)
{
    m_file = std::fopen(path, "rb");
    if (!m_file)
        return;
    // A folder opens as well but cannot be read (and measures as huge): it
    // is no file, so it keeps size -1 like a missing one.
    if (std::fgetc(m_file) == EOF && std::ferror(m_file)) {
        std::fclose(m_file);
        m_file = nullptr;
        return;
    }
    if (std::fseek(m_file, 0, SEEK_END) == 0) {
        long end = std::ftell(m_file);
        // Our formats use int32 offsets throughout; a larger file is cut there.
        size = end < 0 ? -1 : (end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(end));
    }
    std::fseek(m_file, 0, SEEK_SET);
}

dcDiskFile::dcDiskFile(const dcString& name) : dcDiskFile(name, osResolvePath(name.c_str()).c_str()) {}

dcDiskFile::~dcDiskFile()
{
    if (m_file)
        std::fclose(m_file);
}

int32_t dcDiskFile::Tell()
{
    if (!m_file)
        return 0;
    long pos = std::ftell(m_file);
    return pos < 0 ? 0 : static_cast<int32_t>(pos);
}

void dcDiskFile::Seek(int32_t offset)
{
    if (m_file)
        std::fseek(m_file, offset, SEEK_CUR);
}

int32_t dcDiskFile::Read(void* buffer, int32_t count)
{
    if (!m_file || count <= 0)
        return 0;
    return static_cast<int32_t>(std::fread(buffer, 1, count, m_file));
}

dcMemoryFile::dcMemoryFile(dcFile& from) : dcFile(from.name)
{
    if (from.size < 0)
        return;
    m_expected = from.Remaining();
    size = 0;
    ReadFrom(from, m_expected);
    Finish(from);
}

dcMemoryFile::dcMemoryFile(std::unique_ptr<dcFile> from) : dcFile(from->name)
{
    if (from->size < 0)
        return;
    m_expected = from->Remaining();
    size = 0;
    if (m_expected > 0)
        m_source = std::move(from);
    else
        Finish(*from);
}

// The worker that reads the rest of a memory file's stream into its
// buffer, allocated whole before it starts, and tells how far it has come.
struct dcMemoryFile::Worker {
    std::mutex lock;
    std::condition_variable moved;
    // Under the lock: the bytes in place, whether the worker is done (all
    // read, the stream gave no more, or asked to stop), and the request.
    int32_t filled = 0;
    bool done = false;
    bool stop = false;
    // The lines the stream logged on the worker, written when it is joined.
    std::vector<dcHeldLogLine> lines;
    std::thread thread;

    void Run(dcFile* source, char* bytes, int32_t expected)
    {
        // A step small enough that the loader finds its next section soon.
        constexpr int32_t kStep = 256 << 10;
        dcLogHold hold(lines);
        int32_t at;
        {
            std::lock_guard<std::mutex> g(lock);
            at = filled;
        }
        for (;;) {
            {
                std::lock_guard<std::mutex> g(lock);
                if (stop || at >= expected)
                    break;
            }
            const int32_t read = source->Read(bytes + at, expected - at < kStep ? expected - at : kStep);
            if (read <= 0)
                break;
            at += read;
            std::lock_guard<std::mutex> g(lock);
            filled = at;
            moved.notify_all();
        }
        std::lock_guard<std::mutex> g(lock);
        done = true;
        moved.notify_all();
    }
};

dcMemoryFile::~dcMemoryFile()
{
    if (!m_worker)
        return;
    {
        std::lock_guard<std::mutex> g(m_worker->lock);
        m_worker->stop = true;
    }
    m_worker->thread.join();
}

void dcMemoryFile::FillOnWorker()
{
    // The buffer is made whole at once for the worker, so the declared size
    // is trusted only this far.
    constexpr int32_t kMostOnWorker = 64 << 20;
    if (!m_source || m_worker || m_expected > kMostOnWorker)
        return;
    if (m_capacity < m_expected) {
        std::unique_ptr<char[]> whole(new char[static_cast<size_t>(m_expected)]);
        if (size > 0)
            std::memcpy(whole.get(), m_bytes.get(), static_cast<size_t>(size));
        m_bytes = std::move(whole);
        m_capacity = m_expected;
    }
    auto worker = std::make_unique<Worker>();
    worker->filled = size;
    Worker* w = worker.get();
    try {
        w->thread = std::thread([w, source = m_source.get(), bytes = m_bytes.get(), expected = m_expected] {
            w->Run(source, bytes, expected);
        });
    } catch (const std::system_error&) {
        return;
    }
    m_worker = std::move(worker);
}

void dcMemoryFile::FillTo(int64_t end)
{
    if (!m_source)
        return;
    if (m_worker) {
        // Asked for all: waits for the worker's end, which tells whether the
        // stream gave all it declared.
        const bool all = end >= m_expected;
        const int32_t target = all ? m_expected : static_cast<int32_t>(end);
        bool done;
        {
            std::unique_lock<std::mutex> g(m_worker->lock);
            m_worker->moved.wait(g, [&] { return m_worker->done || (!all && m_worker->filled >= target); });
            size = m_worker->filled;
            done = m_worker->done;
        }
        if (!done)
            return;
        m_worker->thread.join();
        dcLogHold::Replay(m_worker->lines);
        m_worker.reset();
        m_sourceEnded = size != m_expected;
        Finish(*m_source);
        m_source.reset();
        return;
    }
    ReadFrom(*m_source, end < m_expected ? static_cast<int32_t>(end) : m_expected);
    if (size == m_expected || m_sourceEnded) {
        Finish(*m_source);
        m_source.reset();
    }
}

void dcMemoryFile::ReadFrom(dcFile& from, int32_t end)
{
    // The size a package declares is not trusted for the allocation: the
    // bytes are read in steps that grow as they keep coming, so a member
    // that claims gigabytes and holds a few costs what it holds.
    constexpr int32_t kFirstStep = 16 << 20;
    const int32_t n = m_expected;
    while (size < end && !m_sourceEnded) {
        if (size == m_capacity) {
            const int32_t grown =
                m_capacity == 0 ? (n < kFirstStep ? n : kFirstStep) : (m_capacity > n - m_capacity ? n : m_capacity * 2);
            std::unique_ptr<char[]> more(new char[static_cast<size_t>(grown)]);
            if (size > 0)
                std::memcpy(more.get(), m_bytes.get(), static_cast<size_t>(size));
            m_bytes = std::move(more);
            m_capacity = grown;
        }
        const int32_t upTo = end < m_capacity ? end : m_capacity;
        const int32_t read = from.Read(m_bytes.get() + size, upTo - size);
        if (read <= 0) {
            m_sourceEnded = true;
            break;
        }
        size += read;
    }
}

void dcMemoryFile::Finish(dcFile& from)
{
    if (size != m_expected || from.Failed())
        m_failed = true;
}

void dcMemoryFile::Seek(int32_t offset)
{
    const int64_t to = int64_t{m_at} + offset;
    m_at = to < 0 ? 0 : (to > size ? (size < 0 ? 0 : size) : static_cast<int32_t>(to));
}

int32_t dcMemoryFile::Read(void* buffer, int32_t count)
{
    const int32_t left = size - m_at;
    if (count <= 0 || left <= 0)
        return 0;
    const int32_t n = count < left ? count : left;
    std::memcpy(buffer, m_bytes.get() + m_at, static_cast<size_t>(n));
    m_at += n;
    return n;
}

void dcBytesFile::Seek(int32_t offset)
{
    const int64_t to = int64_t{m_at} + offset;
    m_at = to < 0 ? 0 : (to > size ? size : static_cast<int32_t>(to));
}

int32_t dcBytesFile::Read(void* buffer, int32_t count)
{
    const int32_t left = size - m_at;
    if (count <= 0 || left <= 0)
        return 0;
    const int32_t n = count < left ? count : left;
    std::memcpy(buffer, m_bytes + m_at, static_cast<size_t>(n));
    m_at += n;
    return n;
}

int32_t dcNullFile::Read(void* buffer, int32_t count)
{
    if (count > 0)
        std::memset(buffer, 0, count);
    return 0;
}
