/*
 * Turns a file's remaining bytes into numbers, strings and arrays. The raw Bytes overload is the
 * one place that reads the stream and lowers m_left, and the other reads end there. Vectors and
 * strings grow a step at a time around it, so a false length costs at most about one step of
 * memory beyond what arrived. m_failed is never cleared, so after a failure later reads consume
 * nothing.
 */
#include "engine/render/dcModelReader.h"

#include <cstring>

namespace {

// What a length may make the reader allocate before its bytes have come.
constexpr int64_t kStepBytes = 1 << 20;

} // namespace

dcModelReader::dcModelReader(dcFile& file) : m_file(file)
{
    m_left = file.size < 0 ? 0 : file.size - file.Tell();
    if (m_left < 0)
        m_left = 0;
}

bool dcModelReader::Bytes(void* dst, int64_t n)
{
    if (m_failed || n < 0 || n > m_left) {
        m_failed = true;
        // A request longer than the file leaves dst untouched, which is why the scalar reads and
        // Floats zero their outputs themselves.
        if (dst && n > 0 && n <= m_left)
            std::memset(dst, 0, static_cast<size_t>(n));
        return false;
    }
    if (n == 0)
        return true;
    // The stream may deliver in pieces (package members); insist on all.
    char* out = static_cast<char*>(dst);
    int64_t done = 0;
    while (done < n) {
        // Read takes an int32 length, so larger requests are split into pieces of at most 1 GiB.
        const int32_t want = static_cast<int32_t>(n - done > 0x40000000 ? 0x40000000 : n - done);
        const int32_t got = m_file.Read(out + done, want);
        if (got <= 0)
            break;
        done += got;
    }
    // Count what really arrived, even on a short read, before deciding whether it was enough.
    m_left -= done;
    if (done < n || m_file.Failed()) {
        std::memset(out + done, 0, static_cast<size_t>(n - done));
        m_failed = true;
        return false;
    }
    return true;
}

template <typename T>
bool dcModelReader::Grow(std::vector<T>& out, int64_t n)
{
    out.clear();
    if (m_failed || n < 0 || n * int64_t(sizeof(T)) > m_left) {
        m_failed = true;
        return false;
    }
    // The step is in elements: for int32 it is 262144, so 600000 ints arrive as 262144, 262144 and
    // 75712.
    constexpr int64_t kStep = kStepBytes / int64_t(sizeof(T));
    for (int64_t have = 0; have < n;) {
        const int64_t step = n - have < kStep ? n - have : kStep;
        out.resize(static_cast<size_t>(have + step));
        if (!Bytes(out.data() + have, step * int64_t(sizeof(T)))) {
            out.clear();
            return false;
        }
        have += step;
    }
    return true;
}

bool dcModelReader::Bytes(std::vector<uint8_t>& out, int64_t n)
{
    return Grow(out, n);
}

bool dcModelReader::Ints(std::vector<int32_t>& out, int64_t n)
{
    return Grow(out, n);
}

bool dcModelReader::Int(int32_t& v)
{
    v = 0;
    if (m_failed || m_left < 4) {
        m_failed = true;
        return false;
    }
    return Bytes(&v, 4);
}

bool dcModelReader::Float(float& v)
{
    v = 0.0f;
    if (m_failed || m_left < 4) {
        m_failed = true;
        return false;
    }
    return Bytes(&v, 4);
}

bool dcModelReader::Byte(uint8_t& v)
{
    v = 0;
    if (m_failed || m_left < 1) {
        m_failed = true;
        return false;
    }
    return Bytes(&v, 1);
}

bool dcModelReader::Floats(float* v, int32_t n)
{
    if (m_failed || n < 0 || int64_t(n) * 4 > m_left) {
        for (int32_t i = 0; i < n; ++i)
            v[i] = 0.0f;
        m_failed = true;
        return false;
    }
    return Bytes(v, int64_t(n) * 4);
}

bool dcModelReader::Skip(int64_t n)
{
    if (m_failed || n < 0 || n > m_left) {
        m_failed = true;
        return false;
    }
    if (n == 0)
        return true;
    // Read rather than seek: every stream kind reads forward, and a short
    // read shows up here instead of later.
    char scratch[4096];
    while (n > 0) {
        const int64_t chunk = n > int64_t(sizeof(scratch)) ? int64_t(sizeof(scratch)) : n;
        if (!Bytes(scratch, chunk))
            return false;
        n -= chunk;
    }
    return true;
}

bool dcModelReader::String(dcString& s)
{
    s = dcString::MakeEmpty();
    int32_t n;
    if (!Int(n))
        return false;
    // Int has already taken the length's four bytes, so n is compared with what follows them.
    if (n < 0 || n > m_left) {
        m_failed = true;
        return false;
    }
    for (int32_t have = 0; have < n;) {
        const int32_t step = n - have < kStepBytes ? n - have : static_cast<int32_t>(kStepBytes);
        s.Resize(have + step);
        if (!Bytes(s.Data() + have, step)) {
            s = dcString::MakeEmpty();
            return false;
        }
        have += step;
    }
    return true;
}

bool dcModelReader::SkipString()
{
    int32_t n;
    if (!Int(n))
        return false;
    return Skip(n);
}

bool dcModelReader::Count(int32_t& n, int64_t minRecordBytes)
{
    if (!Int(n))
        return false;
    // The product is 64-bit, so a large count cannot wrap past the check. With 8-byte records and
    // 100 bytes left, 12 passes (96) and 13 fails (104). A minimum of zero or less turns the fit
    // check off.
    if (n < 0 || (minRecordBytes > 0 && int64_t(n) * minRecordBytes > m_left)) {
        // A caller that loops to n before testing for failure then does nothing.
        n = 0;
        m_failed = true;
        return false;
    }
    return true;
}
