// Read streams: every file the system reads comes through one of these,
// handed out by the mounted file systems. Opening never fails: a missing file
// reads as zeros with size -1, so loaders test the size.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

class dcFile {
public:
    explicit dcFile(const dcString& name) : name(name) {}
    virtual ~dcFile() = default;
    dcFile(const dcFile&) = delete;
    dcFile& operator=(const dcFile&) = delete;

    virtual int32_t Tell() = 0;
    // Moves the read position by offset bytes from where it is.
    virtual void Seek(int32_t offset) = 0;
    // Copies up to count bytes; returns how many were delivered.
    virtual int32_t Read(void* buffer, int32_t count) = 0;

    // Typed readers, little-endian. Bytes the file does not deliver read as 0.
    int32_t ReadBytes(void* buffer, int32_t count) { return Read(buffer, count); }
    uint8_t ReadChar();
    int16_t ReadShort();
    int32_t ReadInt();
    float ReadFloat();
    // An int32 length then that many bytes. A negative length, or one
    // larger than what remains of the file, gives the empty string.
    dcString ReadString();

    // Bytes between the read position and the end, 0 when there is no content.
    int32_t Remaining();
    // Set when the stream failed to deliver what it holds (a damaged member).
    bool Failed() const { return m_failed; }
    // Set once a typed read or a string asked for bytes past the end: the
    // zeros it gave are no part of the file.
    bool PastEnd() const { return m_pastEnd; }

    dcString name;
    int32_t size = -1;

protected:
    bool m_failed = false;
    bool m_pastEnd = false;

    // Fills the whole buffer: what the stream did not deliver is zeroed.
    void ReadExact(void* buffer, int32_t count);
};

// A file on disk, read through a C stream.
class dcDiskFile : public dcFile {
public:
    // Opens the on-disk `path` for reading and measures it; size stays -1
    // when it cannot be opened. `name` is kept as the caller gave it.
    dcDiskFile(const dcString& name, const char* path);
    // Opens the game path `name`, matched against the disk.
    explicit dcDiskFile(const dcString& name);
    ~dcDiskFile() override;

    int32_t Tell() override;
    void Seek(int32_t offset) override;
    int32_t Read(void* buffer, int32_t count) override;

private:
    FILE* m_file = nullptr;
};

// A whole file held in memory: a loader that reads many small records reads
// it once and then costs no system call per read or skip. Made from another
// stream by reading all it holds; a stream that fails keeps size -1.
class dcMemoryFile : public dcFile {
public:
    explicit dcMemoryFile(dcFile& from);
    // Holds nothing yet: the bytes are read as FillTo asks for them, so a
    // loader can work on a file's first section (on another thread, say)
    // before the rest is read. Keeps the stream until its last byte is in.
    // The size is what is held so far.
    explicit dcMemoryFile(std::unique_ptr<dcFile> from);

    // Stops and waits for a worker that still reads.
    ~dcMemoryFile() override;

    // Reads on until the first `end` bytes are held, or all there are;
    // while a worker reads, waits for it to get that far.
    void FillTo(int64_t end);
    void FillAll() { FillTo(INT64_MAX); }
    // Whether bytes remain to be read from the stream.
    bool Filling() const { return m_source != nullptr; }
    // Reads the rest on a worker thread, so that a loader can work on what
    // is held while the rest comes in (asking FillTo for what it needs).
    // Nothing changes for a stream that declares more than a sane size, or
    // when no thread can be had: FillTo then reads on as before.
    void FillOnWorker();

    int32_t Tell() override { return m_at; }
    // Stays inside the bytes held, as a disk file stays inside the file.
    void Seek(int32_t offset) override;
    int32_t Read(void* buffer, int32_t count) override;
    // The next n bytes copied inline, or false with nothing moved when fewer
    // remain: a loader's tens of thousands of small fields then cost no
    // call through the stream each.
    bool Take(void* out, int32_t n)
    {
        if (n > size - m_at)
            return false;
        std::memcpy(out, m_bytes.get() + m_at, static_cast<size_t>(n));
        m_at += n;
        return true;
    }

private:
    // Reads from the stream until `end` bytes are held or it gives no more.
    void ReadFrom(dcFile& from, int32_t end);
    // Once the stream is done: failed unless it gave all it declared.
    void Finish(dcFile& from);

    // Left unset until read: a world's files are megabytes, and clearing
    // them first cost a pass over every byte.
    std::unique_ptr<char[]> m_bytes;
    int32_t m_at = 0;
    int32_t m_capacity = 0;
    // What the stream declared it holds.
    int32_t m_expected = 0;
    bool m_sourceEnded = false;
    std::unique_ptr<dcFile> m_source;
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};

// A read-only view of bytes held elsewhere, which outlive it: a file read
// once and then parsed many times.
class dcBytesFile : public dcFile {
public:
    dcBytesFile(const dcString& name, const char* bytes, int32_t count) : dcFile(name), m_bytes(bytes)
    {
        size = count < 0 ? 0 : count;
    }

    int32_t Tell() override { return m_at; }
    void Seek(int32_t offset) override;
    int32_t Read(void* buffer, int32_t count) override;

private:
    const char* m_bytes;
    int32_t m_at = 0;
};

// What a name no file system has opens as: zeros, size -1.
class dcNullFile : public dcFile {
public:
    explicit dcNullFile(const dcString& name) : dcFile(name) {}

    int32_t Tell() override { return 0; }
    void Seek(int32_t) override {}
    int32_t Read(void* buffer, int32_t count) override;
};
