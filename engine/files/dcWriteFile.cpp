#include "engine/files/dcWriteFile.h"

#include "os/osFiles.h"

#include <cstring>

dcWriteFile::dcWriteFile(const dcString& name) : m_name(name)
{
    m_file = std::fopen(osResolvePath(name.c_str()).c_str(), "wb");
}

dcWriteFile::~dcWriteFile()
{
    if (m_file)
        std::fclose(m_file);
}

int32_t dcWriteFile::GetPos()
{
    if (!m_file)
        return 0;
    long pos = std::ftell(m_file);
    return pos < 0 ? 0 : static_cast<int32_t>(pos);
}

void dcWriteFile::SetPos(int32_t position)
{
    if (m_file)
        std::fseek(m_file, static_cast<long>(position), SEEK_SET);
}

void dcWriteFile::WriteChar(int32_t value)
{
    auto b = static_cast<uint8_t>(value);
    Write(&b, 1);
}

void dcWriteFile::WriteShort(int32_t value)
{
    auto v = static_cast<int16_t>(value);
    Write(&v, 2);
}

void dcWriteFile::WriteInt(int32_t value)
{
    Write(&value, 4);
}

void dcWriteFile::WriteUInt(uint32_t value)
{
    Write(&value, 4);
}

void dcWriteFile::WriteFloat(float value)
{
    Write(&value, 4);
}

void dcWriteFile::WriteString(const char* text, int32_t length)
{
    if (length == -1)
        length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    // No text has no bytes to write: its count must say so too.
    if (length < 0 || !text)
        length = 0;
    WriteInt(length);
    Write(text, length);
}

void dcWriteFile::Write(const void* buffer, int32_t count)
{
    if (m_file && count > 0)
        std::fwrite(buffer, 1, count, m_file);
}

void dcWriteFile::Flush()
{
    if (m_file)
        std::fflush(m_file);
}
