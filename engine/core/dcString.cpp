/*
 * Each string is a handle to a counted heap record that stores a length, a capacity and the bytes
 * with a closing zero. Assign shares the source's record, and the record is freed when its last
 * handle lets go. Because the length is stored, text may contain zero bytes. Substring and the
 * trim functions copy into fresh records through FromBytes. dcFormatV prints into one static
 * buffer under a lock and copies the text out before unlocking.
 */
#include "engine/core/dcString.h"

#include "engine/core/dcCriticalSection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kMinCapacity = 8;

// Zero bytes count as blank, so padding left by Resize is trimmed too; tabs and line breaks stay.
bool IsTrimmed(char c) { return c == ' ' || c == '\0'; }

} // namespace

// The new record has one reference, owned by the caller. Only the closing zero is written, so the
// caller must fill the bytes before it.
dcString::Record* dcString::NewRecord(int32_t length)
{
    if (length < 0)
        length = 0;
    // Capacity includes the closing zero: length 3 needs 4 and gets 8, length 8 gets 9.
    int32_t capacity = length + 1 < kMinCapacity ? kMinCapacity : length + 1;
    auto* rec = static_cast<Record*>(std::malloc(offsetof(Record, chars) + capacity));
    if (!rec)
        std::abort();
    rec->refs = 1;
    rec->length = length;
    rec->capacity = capacity;
    rec->chars[length] = '\0';
    return rec;
}

void dcString::FreeRecord(Record* rec)
{
    std::free(rec);
}

dcString& dcString::operator=(dcString&& other) noexcept
{
    // Without this test a self-move would release the record and then lose it.
    if (this != &other) {
        Release();
        m_rec = other.m_rec;
        other.m_rec = nullptr;
    }
    return *this;
}

dcString dcString::FromChars(const char* text)
{
    return FromBytes(text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

dcString dcString::FromBytes(const void* bytes, int32_t length)
{
    dcString s;
    s.m_rec = NewRecord(length);
    // A negative length gave an empty record above, and a null pointer is fine as long as length
    // is 0.
    if (length > 0)
        std::memcpy(s.m_rec->chars, bytes, length);
    return s;
}

dcString dcString::MakeEmpty()
{
    dcString s;
    s.m_rec = NewRecord(0);
    return s;
}

void dcString::Assign(const dcString& source)
{
    // Take the new share before dropping the old one, so self-assignment is safe.
    Record* old = m_rec;
    m_rec = source.m_rec;
    AddRef();
    if (old && --old->refs == 0)
        FreeRecord(old);
}

void dcString::Release()
{
    if (!m_rec)
        return;
    if (--m_rec->refs == 0)
        FreeRecord(m_rec);
    m_rec = nullptr;
}

// Bytes up to the smaller of the old and new length survive, and added ones are zero. Shrinking
// keeps the capacity.
void dcString::Resize(int32_t n)
{
    if (n < 0)
        n = 0;
    if (!m_rec) {
        m_rec = NewRecord(n);
        std::memset(m_rec->chars, 0, n);
        return;
    }
    if (m_rec->refs > 1) {
        // Resizing moves and changes the record: give this handle its own,
        // so the other handles keep theirs intact.
        Record* own = NewRecord(n);
        int32_t keep = n < m_rec->length ? n : m_rec->length;
        std::memcpy(own->chars, m_rec->chars, keep);
        std::memset(own->chars + keep, 0, n - keep);
        --m_rec->refs;
        m_rec = own;
        return;
    }
    if (n + 1 > m_rec->capacity) {
        int32_t capacity = m_rec->capacity;
        // Doubling keeps repeated growth cheap: from 8, n = 20 goes to 16, then 32. Above 2^29 it
        // jumps straight to n + 1, since doubling could overflow int32_t.
        while (capacity < n + 1)
            capacity = capacity > (1 << 29) ? n + 1 : capacity * 2;
        // realloc may move the record, which is allowed only because this handle is its sole owner
        // here.
        auto* grown = static_cast<Record*>(std::realloc(m_rec, offsetof(Record, chars) + capacity));
        if (!grown)
            std::abort();
        m_rec = grown;
        m_rec->capacity = capacity;
    }
    // Bytes past the old length may be left over from an earlier, longer text.
    if (n > m_rec->length)
        std::memset(m_rec->chars + m_rec->length, 0, n - m_rec->length);
    m_rec->length = n;
    m_rec->chars[n] = '\0';
}

bool dcString::Equals(const dcString& a, const dcString& b)
{
    // One shared record, or none on both sides, is equal without a comparison.
    if (a.m_rec == b.m_rec)
        return true;
    return a.Length() == b.Length() && std::memcmp(a.c_str(), b.c_str(), a.Length()) == 0;
}

bool dcString::EqualsChars(const dcString& a, const char* b)
{
    size_t n = b ? std::strlen(b) : 0;
    // A null b equals an empty string. Text with an inner zero byte never matches, as strlen stops
    // short of it.
    return static_cast<size_t>(a.Length()) == n && std::memcmp(a.c_str(), b ? b : "", n) == 0;
}

bool dcString::StartsWith(const dcString& a, const dcString& b)
{
    if (a.Length() < b.Length())
        return false;
    return std::memcmp(a.c_str(), b.c_str(), b.Length()) == 0;
}

bool dcString::EndsWith(const dcString& a, const dcString& b)
{
    if (a.Length() < b.Length())
        return false;
    return std::memcmp(a.c_str() + a.Length() - b.Length(), b.c_str(), b.Length()) == 0;
}

bool dcString::Less(const dcString& a, const dcString& b)
{
    int32_t common = a.Length() < b.Length() ? a.Length() : b.Length();
    int c = std::memcmp(a.c_str(), b.c_str(), common); // memcmp compares unsigned bytes
    if (c != 0)
        return c < 0;
    // With an equal common part the shorter sorts first: "ab" before "abc".
    return a.Length() < b.Length();
}

// Finds the n-th match, or the first when n is below 1. In "a.b.c" the second '.' gives 3. A miss
// returns Length(), whereas the reverse searches return -1.
int32_t dcString::FindChar(char c, int32_t n) const
{
    const char* s = c_str();
    for (int32_t i = 0; i < Length(); ++i) {
        if (s[i] == c && --n <= 0)
            return i;
    }
    return Length();
}

int32_t dcString::FindCharReverse(char c, int32_t n) const
{
    const char* s = c_str();
    for (int32_t i = Length() - 1; i >= 0; --i) {
        if (s[i] == c && --n <= 0)
            return i;
    }
    return -1;
}

int32_t dcString::Find(const dcString& sub, int32_t n) const
{
    const int32_t len = Length(), sublen = sub.Length();
    for (int32_t i = 0; i < len; ++i) {
        // The range test must come first to keep memcmp inside the text. Matches may overlap: the
        // second "aa" in "aaa" is at 1.
        if (i + sublen <= len && std::memcmp(c_str() + i, sub.c_str(), sublen) == 0 && --n <= 0)
            return i;
    }
    return len;
}

int32_t dcString::FindReverse(const dcString& sub, int32_t n) const
{
    const int32_t len = Length(), sublen = sub.Length();
    // Counting runs from the end, so n = 1 is the last match.
    for (int32_t i = len - 1; i >= 0; --i) {
        if (i + sublen <= len && std::memcmp(c_str() + i, sub.c_str(), sublen) == 0 && --n <= 0)
            return i;
    }
    return -1;
}

dcString dcString::Substring(int32_t offset, int32_t length) const
{
    // Callers keep the range inside the string; clamp anyway so a slip
    // cannot read outside the record.
    if (offset < 0)
        offset = 0;
    if (offset > Length())
        offset = Length();
    // Offset is already in range, so the remainder cannot be negative; comparing against it avoids
    // overflow in offset + length. With 5 characters, offset 3 and length 10 give 2.
    if (length < 0 || length > Length() - offset)
        length = Length() - offset;
    return FromBytes(c_str() + offset, length);
}

dcString dcString::Mid(int32_t offset) const
{
    return Substring(offset, Length());
}

dcString dcString::TrimLeft() const
{
    int32_t i = 0;
    while (i < Length() && IsTrimmed(c_str()[i]))
        ++i;
    return FromBytes(c_str() + i, Length() - i);
}

dcString dcString::TrimRight() const
{
    int32_t end = Length();
    while (end > 0 && IsTrimmed(c_str()[end - 1]))
        --end;
    return FromBytes(c_str(), end);
}

dcString dcString::Trim() const
{
    return TrimLeft().TrimRight();
}

void dcString::ToUpper()
{
    for (int32_t i = 0; i < Length(); ++i) {
        char& c = m_rec->chars[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
}

int32_t dcString::ToInt(int32_t offset) const
{
    // An offset equal to Length() is allowed: it reads the closing zero and yields 0.
    if (offset < 0 || offset > Length())
        return 0;
    return static_cast<int32_t>(std::atoi(c_str() + offset));
}

float dcString::ToFloat(int32_t offset) const
{
    if (offset < 0 || offset > Length())
        return 0.0f;
    return static_cast<float>(std::atof(c_str() + offset));
}

namespace {

// Built on first use and never destroyed, so that static initialisers and
// destructors may format too.
dcCriticalSection& FormatLock()
{
    static dcCriticalSection* lock = new dcCriticalSection;
    return *lock;
}

// Shared by all formatting calls; touch it only while holding FormatLock.
char g_formatBuffer[dcFormatBufferSize];

} // namespace

dcString dcFormatV(const char* format, va_list args)
{
    dcLockGuard guard(FormatLock());
    int n = std::vsnprintf(g_formatBuffer, sizeof g_formatBuffer, format, args);
    if (n < 0)
        n = 0;
    // vsnprintf returns the full length the text needed, which can exceed what was written.
    if (n > dcFormatBufferSize - 1)
        n = dcFormatBufferSize - 1; // cut to what the buffer holds
    return dcString::FromBytes(g_formatBuffer, n);
}

dcString dcFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    dcString s = dcFormatV(format, args);
    va_end(args);
    return s;
}
