#include "engine/files/dcLanguage.h"

#include "engine/core/dcLogger.h"
#include "engine/files/dcFileSystem.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

// No text the player reads comes near this; a longer one is damage.
constexpr int32_t kMaxTextBytes = 1 << 20;

// What a key no table supplied reads as.
dcString Placeholder(int32_t key)
{
    return dcFormat("Undefined key ^1%d^7", key);
}

} // namespace

dcLanguage::dcLanguage(dcLanguageMap* keys) : m_keys(keys), m_name(dcString::FromChars("None")) {}

void dcLanguage::DecodeText(dcString& text)
{
    const int32_t n = text.Length();
    if (n == 0)
        return;
    auto* s = reinterpret_cast<uint8_t*>(text.Data());
    uint8_t k = s[n - 1];
    if ((n - 1) % 2 == 0)
        k = static_cast<uint8_t>(255 - k);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t b = s[i];
        if (i % 2 == 0)
            b = static_cast<uint8_t>(255 - b);
        s[i] = static_cast<uint8_t>(b - k);
        k = s[i];
    }
}

dcLanguage::dcLanguage(const dcString& fileName, dcLanguageMap* keys)
    : m_keys(keys), m_name(dcString::MakeEmpty())
{
    std::unique_ptr<dcFile> file(dcOpenFile(fileName));
    dcLogger* log = dcGetLogger();

    static const char kMagic[3] = {'D', 'C', '2'};
    for (char m : kMagic) {
        if (static_cast<char>(file->ReadChar()) != m) {
            dcLogger::Print(log, "%s is NOT a DCL File", fileName.c_str());
            return;
        }
    }
    file->ReadInt();
    file->ReadInt();
    file->ReadInt();
    int32_t count = file->ReadInt();
    if (count <= 0)
        return;

    std::vector<std::pair<int32_t, dcString>> entries;
    // The count is not trusted: the list grows as entries really arrive, and
    // a file cut short keeps the entries read before the cut.
    entries.reserve(count < 4096 ? count : 4096);
    for (int32_t e = 0; e < count; ++e) {
        // Key and length must both really arrive (a package member may
        // declare more bytes than it holds): a missing one would make an
        // entry the file never held.
        int32_t head[2] = {0, 0};
        bool damaged = file->Read(head, sizeof head) != static_cast<int32_t>(sizeof head);
        const int32_t key = head[0];
        const int32_t length = head[1];
        if (!damaged) {
            damaged = length < 0 || length > file->Remaining() || length > kMaxTextBytes;
        }
        dcString text = dcString::MakeEmpty();
        if (!damaged && length > 0) {
            text.Resize(length);
            damaged = file->Read(text.Data(), length) != length;
        }
        if (damaged) {
            // Entries are found only by walking from the first, so nothing
            // after the damage can be placed.
            dcLogger::Print(log, "%s is a damaged DCL File (entry %d); keeping the %d entries before it",
                            fileName.c_str(), e, e);
            break;
        }
        DecodeText(text);
        // Cut at the first zero byte, then drop trailing blanks and zeros.
        text = text.Substring(0, text.FindChar('\0', 1)).TrimRight();
        entries.emplace_back(key, std::move(text));
    }
    for (auto& [key, text] : entries)
        m_keys->emplace(key, std::move(text)); // the first text of a key wins
}

const dcString* dcLanguage::GetText(int32_t key)
{
    auto it = m_keys->find(key);
    if (it != m_keys->end())
        return &it->second;
    dcLogger::Warning(dcGetLogger(), "dcEngine: Requested key %d is not in language", key);
    return &m_keys->emplace(key, Placeholder(key)).first->second;
}

const dcString* dcLanguage::FindText(int32_t key) const
{
    auto it = m_keys->find(key);
    // A key asked for earlier and never supplied holds its placeholder.
    if (it == m_keys->end() || it->second == Placeholder(key))
        return nullptr;
    return &it->second;
}
