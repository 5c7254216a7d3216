// Write stream: every file the system writes goes straight to disk through
// one of these, never through the mounted file systems. A saved file is
// replaced whole or not at all: the bytes are gathered, then Close writes
// them to a temporary file beside the old one, flushes it to disk and
// renames it over the old file, so a full disk, a read-only folder or a
// kill during the save leaves the old file byte for byte. Only the log,
// which must be readable while the program runs, is streamed as written.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class dcWriteStream {
public:
    virtual ~dcWriteStream() = default;
    virtual int32_t GetPos() = 0;
    virtual void SetPos(int32_t position) = 0;
    virtual void WriteChar(int32_t value) = 0;
    virtual void WriteShort(int32_t value) = 0;
    virtual void WriteInt(int32_t value) = 0;
    virtual void WriteUInt(uint32_t value) = 0;
    virtual void WriteFloat(float value) = 0;
    virtual void WriteString(const char* text, int32_t length = -1) = 0;
    virtual void Write(const void* buffer, int32_t count) = 0;
};

class dcWriteFile : public dcWriteStream {
public:
    enum Mode {
        // Gathered and put in place by Close (or the destructor), whole.
        Replace,
        // Created or emptied at once and written as it goes (the log).
        Stream,
    };

    // The name is matched against the disk like every other path, so no
    // twin differing only in case appears.
    explicit dcWriteFile(const dcString& name, Mode mode = Replace);
    // Closes when Close was not called; its result is then only logged.
    ~dcWriteFile() override;
    dcWriteFile(const dcWriteFile&) = delete;
    dcWriteFile& operator=(const dcWriteFile&) = delete;

    int32_t GetPos() override;
    void SetPos(int32_t position) override;
    void WriteChar(int32_t value) override;
    void WriteShort(int32_t value) override;
    void WriteInt(int32_t value) override;
    void WriteUInt(uint32_t value) override;
    void WriteFloat(float value) override;
    // An int32 byte count, then the bytes; -1 takes the text's own length.
    void WriteString(const char* text, int32_t length = -1) override;
    void Write(const void* buffer, int32_t count) override;

    // Streamed files only: hands what was written to the system.
    void Flush();
    // Moves the position by n bytes from where it is.
    void Skip(int32_t n) { SetPos(GetPos() + n); }

    // Puts the file in place: true when the new file is whole on disk. On
    // any failure the old file stays as it was and a log line says why.
    // Later writes are dropped; a second Close returns the first's result.
    bool Close();
    // Drops what was written: the old file stays.
    void Discard();

    // False when the file cannot be made (its folder is missing) or the
    // save failed.
    bool IsOpen() const { return m_open; }
    const dcString& GetName() const { return m_name; }
    // A replaced file's bytes as Close would put them on disk (empty once
    // closed).
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    // The on-disk path the file goes to.
    const std::string& GetPath() const { return m_path; }

private:
    dcString m_name;
    Mode m_mode;
    // The on-disk path.
    std::string m_path;
    bool m_open = false;
    bool m_closed = false;
    bool m_saved = false;
    // Replace: the file's bytes and the write position.
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
    // Stream: the C stream.
    FILE* m_file = nullptr;
};
