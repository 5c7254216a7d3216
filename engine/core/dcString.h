// Reference-counted string handle used for every name, path, log line and
// command word. Copies share one record; the last release frees it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

class dcString {
public:
    // The shared record: count of handles, length, storage size, then the
    // bytes and one terminating NUL the length does not count.
    struct Record {
        int32_t refs;
        int32_t length;
        int32_t capacity;
        char chars[1];
    };

    dcString() = default;
    dcString(const dcString& other) : m_rec(other.m_rec) { AddRef(); }
    dcString(dcString&& other) noexcept : m_rec(other.m_rec) { other.m_rec = nullptr; }
    dcString& operator=(const dcString& other) { Assign(other); return *this; }
    dcString& operator=(dcString&& other) noexcept;
    ~dcString() { Release(); }

    static dcString FromChars(const char* text);
    static dcString FromBytes(const void* bytes, int32_t length);
    static dcString MakeEmpty();

    dcString Copy() const { return *this; }
    // A record of its own with the same bytes, so that changing it in place
    // leaves every other handle alone.
    dcString Clone() const { return FromBytes(c_str(), Length()); }
    // Shares the source's record; assigning a string to itself changes nothing.
    void Assign(const dcString& source);
    // Drops this handle's share; the record is freed when none is left.
    void Release();

    int32_t Length() const { return m_rec ? m_rec->length : 0; }
    bool IsEmpty() const { return Length() == 0; }
    // Always a valid NUL-terminated pointer, also for a released handle.
    const char* c_str() const { return m_rec ? m_rec->chars : ""; }
    // Writable characters of the record; shared with every copy.
    char* Data() { return m_rec ? m_rec->chars : nullptr; }
    char operator[](int32_t i) const { return m_rec->chars[i]; }
    int32_t RefCount() const { return m_rec ? m_rec->refs : 0; }
    bool SharesRecordWith(const dcString& other) const { return m_rec == other.m_rec; }

    // Sets the length to n bytes (growing the storage), keeping the bytes
    // that fit and terminating the text; new bytes are zero. A shared record
    // is copied first: the other handles keep the text they had.
    void Resize(int32_t n);

    static bool Equals(const dcString& a, const dcString& b);
    static bool NotEquals(const dcString& a, const dcString& b) { return !Equals(a, b); }
    static bool EqualsChars(const dcString& a, const char* b);
    static bool NotEqualsChars(const dcString& a, const char* b) { return !EqualsChars(a, b); }
    static bool StartsWith(const dcString& a, const dcString& b);
    static bool EndsWith(const dcString& a, const dcString& b);
    static bool Less(const dcString& a, const dcString& b);

    // Forward searches answer "not found" with the length, backward ones with -1.
    int32_t FindChar(char c, int32_t n = 1) const;
    int32_t FindCharReverse(char c, int32_t n = 1) const;
    int32_t Find(const dcString& sub, int32_t n = 1) const;
    int32_t FindReverse(const dcString& sub, int32_t n = 1) const;

    dcString Substring(int32_t offset, int32_t length) const;
    dcString Mid(int32_t offset) const;
    dcString TrimLeft() const;
    dcString TrimRight() const;
    dcString Trim() const;

    // In place: every handle sharing the record sees the change.
    void ToUpper();
    int32_t ToInt(int32_t offset = 0) const;
    float ToFloat(int32_t offset = 0) const;

    bool operator==(const dcString& o) const { return Equals(*this, o); }
    bool operator==(const char* o) const { return EqualsChars(*this, o); }

private:
    void AddRef() { if (m_rec) ++m_rec->refs; }
    static Record* NewRecord(int32_t length);
    static void FreeRecord(Record* rec);

    Record* m_rec = nullptr;
};

// Orders maps keyed by dcString (command maps, the package's name index).
struct dcStringLess {
    bool operator()(const dcString& a, const dcString& b) const { return dcString::Less(a, b); }
};

// printf-style formatting through the one shared 1,024-byte buffer; a longer
// text is cut to fit.
dcString dcFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
dcString dcFormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Size of the shared formatting buffer, terminator included.
constexpr int32_t dcFormatBufferSize = 1024;
