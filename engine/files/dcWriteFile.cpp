#include "engine/files/dcWriteFile.h"

#include "engine/core/dcLogger.h"
#include "os/osFiles.h"
#include "os/osReplaceFile.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// A saved file is gathered in memory; more than this is no file of ours.
constexpr size_t kMaxBytes = size_t(1) << 30;

bool FolderExists(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    return std::filesystem::is_directory(folder.empty() ? std::filesystem::path(".") : folder, ec);
}

} // namespace

dcWriteFile::dcWriteFile(const dcString& name, Mode mode)
    : m_name(name), m_mode(mode), m_path(osResolvePath(name.c_str()))
{
    if (m_mode == Stream) {
        m_file = std::fopen(m_path.c_str(), "wb");
        m_open = m_file != nullptr;
    } else {
        m_open = FolderExists(m_path);
    }
}

dcWriteFile::~dcWriteFile()
{
    // A file that could not be made was already reported through IsOpen by
    // the writer that asked; one that could is put in place now.
    if (m_mode == Replace && !m_open && !m_closed)
        return;
    Close();
}

bool dcWriteFile::Close()
{
    if (m_closed)
        return m_saved;
    m_closed = true;
    if (m_mode == Stream) {
        m_saved = m_file && std::fclose(m_file) == 0;
        m_file = nullptr;
        m_open = false;
        return m_saved;
    }
    std::string why;
    if (!m_open)
        why = "its folder does not exist";
    else if (!osReplaceFile(m_path, m_bytes.data(), m_bytes.size(), why))
        m_open = false;
    m_saved = why.empty();
    if (!m_saved)
        dcLogger::Error(dcGetLogger(), "dcWriteFile: %s was not saved (%s); the old file is kept", m_name.c_str(),
                        why.c_str());
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_open = false;
    return m_saved;
}

void dcWriteFile::Discard()
{
    if (m_mode == Stream || m_closed)
        return;
    m_closed = true;
    m_open = false;
    m_bytes.clear();
}

int32_t dcWriteFile::GetPos()
{
    if (m_mode == Stream) {
        if (!m_file)
            return 0;
        long pos = std::ftell(m_file);
        return pos < 0 ? 0 : static_cast<int32_t>(pos);
    }
    return m_open ? static_cast<int32_t>(m_pos) : 0;
}

void dcWriteFile::SetPos(int32_t position)
{
    if (m_mode == Stream) {
        if (m_file)
            std::fseek(m_file, static_cast<long>(position), SEEK_SET);
        return;
    }
    // As on disk: a position before the start is refused, one past the end
    // leaves zeros between once something is written there.
    if (m_open && position >= 0)
        m_pos = static_cast<size_t>(position);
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
    if (!m_open || count <= 0)
        return;
    if (m_mode == Stream) {
        std::fwrite(buffer, 1, count, m_file);
        return;
    }
    const size_t end = m_pos + static_cast<size_t>(count);
    if (end > kMaxBytes) {
        dcLogger::Error(dcGetLogger(), "dcWriteFile: %s grows past %zu bytes; it is not saved", m_name.c_str(),
                        kMaxBytes);
        Discard();
        return;
    }
    if (end > m_bytes.size())
        m_bytes.resize(end, 0);
    std::memcpy(m_bytes.data() + m_pos, buffer, static_cast<size_t>(count));
    m_pos = end;
}

void dcWriteFile::Flush()
{
    if (m_mode == Stream && m_file)
        std::fflush(m_file);
}
