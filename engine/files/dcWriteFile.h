// Write stream: every file the system writes goes straight to disk through
// one of these, never through the mounted file systems. A file that cannot be
// created takes the writes and drops them.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>
#include <cstdio>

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
    // Creates or empties the file, its name matched against the disk like
    // every other path, so no twin differing only in case appears.
    explicit dcWriteFile(const dcString& name);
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

    void Flush();
    // Moves the position by n bytes from where it is.
    void Skip(int32_t n) { SetPos(GetPos() + n); }

    bool IsOpen() const { return m_file != nullptr; }
    const dcString& GetName() const { return m_name; }

private:
    FILE* m_file = nullptr;
    dcString m_name;
};
