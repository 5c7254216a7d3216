// The bytes the game and its HLSL compiler program (dchlslc) exchange over
// their socket, and the encoding of sources and results that the on-disk
// compile cache shares. Readers take bytes from another process or from a
// file, so every length and count is checked against the bytes that remain
// and against the limits below before anything is allocated.
#pragma once

#include "os/osHlsl.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Largest message or cache entry; a source, an include or a GLSL text is
// far smaller.
constexpr uint32_t osHlslWireMaxMessage = 64u << 20;
// Longest text field (source, include, GLSL, log).
constexpr uint32_t osHlslWireMaxText = 16u << 20;
// Longest name field (file, entry point, profile, constant, semantic).
constexpr uint32_t osHlslWireMaxName = 4096;

// Appends little-endian numbers and length-prefixed strings.
class osHlslWriter {
public:
    void U8(uint8_t v);
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v);
    void Str(const std::string& s);

    std::string bytes;
};

// Reads what osHlslWriter wrote. A read past the end or a string over its
// limit fails the reader; later reads return zeros, so a caller checks Ok()
// once after a group of reads.
class osHlslReader {
public:
    osHlslReader(const void* data, size_t size) : m_p(static_cast<const uint8_t*>(data)), m_left(size) {}
    explicit osHlslReader(const std::string& bytes) : osHlslReader(bytes.data(), bytes.size()) {}

    uint8_t U8();
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64();
    bool Str(std::string& out, uint32_t max);
    // An int32 that must lie in [lo, hi]; outside fails the reader.
    int32_t I32In(int32_t lo, int32_t hi);
    // A 0/1 byte.
    bool Bool();

    void Fail() { m_ok = false; m_left = 0; }
    bool Ok() const { return m_ok; }
    size_t Remaining() const { return m_left; }
    // Everything read and nothing left over.
    bool Done() const { return m_ok && m_left == 0; }

private:
    bool Take(void* out, size_t n);

    const uint8_t* m_p;
    size_t m_left;
    bool m_ok = true;
};

// The fields of a source that decide its compile (not the include callback).
void osHlslPutSource(osHlslWriter& w, const osHlslSource& src);
bool osHlslGetSource(osHlslReader& r, osHlslSource& src);

// A compile's outcome: whether it succeeded and the result (on failure only
// the stage and the log are kept).
void osHlslPutResult(osHlslWriter& w, bool ok, const osHlslResult& result);
bool osHlslGetResult(osHlslReader& r, bool& ok, osHlslResult& result);

// Messages on the compiler's socket: {u32 kind, u32 length, payload}.
enum class osHlslMessage : uint32_t {
    Compile = 1,      // game -> compiler: stall (u32 ms of work, a test hook), source
    Include = 2,      // compiler -> game: the name of a file to #include
    IncludeReply = 3, // game -> compiler: found (u8), its bytes
    Result = 4,       // compiler -> game: the outcome
};

enum class osHlslReceive { Ok, Closed, TimedOut, Damaged };

// Nanoseconds on the steady clock, the time base of the deadlines.
int64_t osHlslNowNs();

// Sends one message; false when the peer has gone (never raises SIGPIPE).
bool osHlslSendMessage(int fd, osHlslMessage kind, const std::string& payload);

// Waits for one message until `deadlineNs` on the clock `now` (the steady
// clock unless given; negative: no limit). A clock that runs slower than the
// steady clock (a process's processor time) is looked at again whenever as
// much steady time as was left has passed. Closed when the peer closed
// before a whole message arrived; Damaged for an unknown kind or a length
// over osHlslWireMaxMessage.
osHlslReceive osHlslReceiveMessage(int fd, int64_t deadlineNs, osHlslMessage& kind, std::string& payload,
                                   const std::function<int64_t()>& now = osHlslNowNs);

