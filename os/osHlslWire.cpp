/*
 * Encodes compile requests and results as bytes, decodes them again, and carries them as framed
 * messages over a stream socket. Fields have no tags, only their position, so each Put function
 * and its Get counterpart must change together. The reader treats its input as unproven: ranges,
 * lengths and counts are tested before use, and a failure is remembered, so a decoder can read
 * several fields and test Ok() once. On the socket a message is an eight-byte header, kind and
 * length, followed by the payload; receiving takes a deadline and the clock it is measured on.
 */
#include "os/osHlslWire.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Nesting of arrays and structures in a constant table, and all
// descriptions of one table together.
constexpr int32_t kMaxConstantDepth = 6;
constexpr int32_t kMaxConstantNodes = 1 << 16;
// Bytes of the smallest encoded constant, attribute and varying: a count
// that claims more than the remaining bytes could hold is a lie.
constexpr size_t kMinConstantBytes = 4 + 8 * 4 + 1 + 4 + 4;
// An empty string still costs its four length bytes, so the minimum here is 20 bytes; a constant
// needs 45. These must never exceed what the writer can produce, or valid tables are refused.
constexpr size_t kMinAttributeBytes = 4 + 4 * 4;
constexpr size_t kMinVaryingBytes = 4 + 2 * 4;
// Register and sampler numbers beyond any profile's files.
constexpr int32_t kMaxRegister = 4096;

// Guards the resize that follows a count read from the input. Dividing avoids the overflow that
// count * minBytes could have: with 90 bytes left and a minimum of 45, a count of 2 passes and 3
// fails.
bool CountFits(osHlslReader& r, uint32_t count, size_t minBytes)
{
    if (count > r.Remaining() / minBytes) {
        r.Fail();
        return false;
    }
    return true;
}

// Writes a constant before its children, elements first and then members, each list led by its
// count. GetConstant relies on exactly this order.
void PutConstant(osHlslWriter& w, const osHlslConstant& c)
{
    w.Str(c.name);
    w.I32(static_cast<int32_t>(c.registerSet));
    w.I32(c.registerIndex);
    w.I32(c.registerCount);
    w.I32(static_cast<int32_t>(c.klass));
    w.I32(c.type);
    w.I32(c.rows);
    w.I32(c.columns);
    w.I32(c.elements);
    w.U8(c.explicitRegister ? 1 : 0);
    w.U32(static_cast<uint32_t>(c.elementList.size()));
    for (const osHlslConstant& e : c.elementList)
        PutConstant(w, e);
    w.U32(static_cast<uint32_t>(c.members.size()));
    for (const osHlslConstant& m : c.members)
        PutConstant(w, m);
}

bool GetConstants(osHlslReader& r, std::vector<osHlslConstant>& list, int32_t depth, int32_t& budget);

bool GetConstant(osHlslReader& r, osHlslConstant& c, int32_t depth, int32_t& budget)
{
    // The top level has depth 0, so depth 6 is still accepted and 7 fails, which bounds the
    // recursion. The budget is shared by reference across the whole tree, so wide tables run out
    // as well as deep ones.
    if (depth > kMaxConstantDepth || --budget < 0) {
        r.Fail();
        return false;
    }
    r.Str(c.name, osHlslWireMaxName);
    // The range is tested before the cast, against the enumerator taken as the highest; one added
    // beyond it would be refused until this bound is raised.
    c.registerSet = static_cast<osHlslRegisterSet>(r.I32In(0, static_cast<int32_t>(osHlslRegisterSet::Int)));
    c.registerIndex = r.I32In(0, kMaxRegister);
    c.registerCount = r.I32In(0, kMaxRegister);
    c.klass = static_cast<osHlslClass>(r.I32In(0, static_cast<int32_t>(osHlslClass::Struct)));
    c.type = r.I32In(0, 255);
    c.rows = r.I32In(0, 64);
    c.columns = r.I32In(0, 64);
    c.elements = r.I32In(0, kMaxConstantNodes);
    c.explicitRegister = r.Bool();
    return r.Ok() && GetConstants(r, c.elementList, depth + 1, budget) &&
           GetConstants(r, c.members, depth + 1, budget);
}

bool GetConstants(osHlslReader& r, std::vector<osHlslConstant>& list, int32_t depth, int32_t& budget)
{
    const uint32_t count = r.U32();
    if (!r.Ok() || !CountFits(r, count, kMinConstantBytes))
        return false;
    // The count is already limited by the bytes left, so a few damaged bytes cannot demand a huge
    // allocation.
    list.resize(count);
    for (osHlslConstant& c : list) {
        if (!GetConstant(r, c, depth, budget))
            return false;
    }
    return true;
}

} // namespace

// ------------------------------------------------------------------ bytes

void osHlslWriter::U8(uint8_t v)
{
    bytes.push_back(static_cast<char>(v));
}

void osHlslWriter::U32(uint32_t v)
{
    // Least significant byte first, whatever the host's order: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void osHlslWriter::U64(uint64_t v)
{
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
}

void osHlslWriter::Str(const std::string& s)
{
    // The length comes first and there is no terminator, so text with zero bytes in it survives.
    U32(static_cast<uint32_t>(s.size()));
    bytes += s;
}

bool osHlslReader::Take(void* out, size_t n)
{
    if (!m_ok || n > m_left) {
        Fail();
        // Clears the output so that U8 and U32 return zero after a failure, not uninitialized
        // bytes.
        std::memset(out, 0, n);
        return false;
    }
    std::memcpy(out, m_p, n);
    m_p += n;
    m_left -= n;
    return true;
}

uint8_t osHlslReader::U8()
{
    uint8_t v = 0;
    Take(&v, 1);
    return v;
}

uint32_t osHlslReader::U32()
{
    uint8_t b[4];
    Take(b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

uint64_t osHlslReader::U64()
{
    // The low half needs its own statement: the operands of | have no fixed order of evaluation,
    // and two reads in one expression could swap the halves.
    const uint64_t low = U32();
    return low | static_cast<uint64_t>(U32()) << 32;
}

bool osHlslReader::Str(std::string& out, uint32_t max)
{
    out.clear();
    const uint32_t n = U32();
    // Checked against both the field's limit and the bytes left before anything is copied; on
    // failure the string stays empty.
    if (!m_ok || n > max || n > m_left) {
        Fail();
        return false;
    }
    out.assign(reinterpret_cast<const char*>(m_p), n);
    m_p += n;
    m_left -= n;
    return true;
}

int32_t osHlslReader::I32In(int32_t lo, int32_t hi)
{
    const int32_t v = I32();
    if (v < lo || v > hi) {
        Fail();
        // Even a failed read gives a value within the range, so callers may cast it to an enum
        // before they test Ok().
        return lo;
    }
    return v;
}

bool osHlslReader::Bool()
{
    const uint8_t v = U8();
    if (v > 1)
        Fail();
    return v == 1;
}

// ------------------------------------------------------------ structures

void osHlslPutSource(osHlslWriter& w, const osHlslSource& src)
{
    w.Str(src.text);
    w.Str(src.name);
    w.Str(src.entryPoint);
    w.Str(src.profile);
    w.Str(src.epilogue);
    w.Str(src.vertexHook);
    w.Str(src.pixelHook);
}

// Does not check for leftover bytes; a caller that needs the payload used up must test Done()
// itself.
bool osHlslGetSource(osHlslReader& r, osHlslSource& src)
{
    r.Str(src.text, osHlslWireMaxText);
    r.Str(src.name, osHlslWireMaxName);
    r.Str(src.entryPoint, osHlslWireMaxName);
    r.Str(src.profile, osHlslWireMaxName);
    r.Str(src.epilogue, osHlslWireMaxText);
    r.Str(src.vertexHook, osHlslWireMaxName);
    r.Str(src.pixelHook, osHlslWireMaxName);
    return r.Ok();
}

void osHlslPutResult(osHlslWriter& w, bool ok, const osHlslResult& result)
{
    w.U8(ok ? 1 : 0);
    w.I32(static_cast<int32_t>(result.stage));
    w.Str(result.log);
    // A rejected compile ends after the log; osHlslGetResult stops at the same point.
    if (!ok)
        return;
    w.Str(result.glsl);
    w.U32(static_cast<uint32_t>(result.constants.size()));
    for (const osHlslConstant& c : result.constants)
        PutConstant(w, c);
    w.U32(static_cast<uint32_t>(result.attributes.size()));
    for (const osHlslAttribute& a : result.attributes) {
        w.Str(a.semantic);
        w.I32(a.usage);
        w.I32(a.usageIndex);
        w.I32(a.location);
        w.I32(a.components);
    }
    w.U32(static_cast<uint32_t>(result.varyings.size()));
    for (const osHlslVarying& v : result.varyings) {
        w.Str(v.semantic);
        w.I32(v.location);
        w.I32(v.components);
    }
    w.I32(result.colorOutputs);
    w.U8(result.writesDepth ? 1 : 0);
    w.U8(result.writesPointSize ? 1 : 0);
    w.I32(result.registersUsed);
}

bool osHlslGetResult(osHlslReader& r, bool& ok, osHlslResult& result)
{
    result = osHlslResult();
    ok = r.Bool();
    result.stage = static_cast<osHlslStage>(r.I32In(0, static_cast<int32_t>(osHlslStage::Pixel)));
    r.Str(result.log, osHlslWireMaxText);
    // The return value tells whether the bytes were sound, `ok` whether the compile succeeded. A
    // well-formed rejection therefore returns true with `ok` false.
    if (!r.Ok() || !ok)
        return r.Ok();
    r.Str(result.glsl, osHlslWireMaxText);
    // One budget serves the whole table, nested constants included.
    int32_t budget = kMaxConstantNodes;
    if (!r.Ok() || !GetConstants(r, result.constants, 0, budget))
        return false;

    const uint32_t attributes = r.U32();
    if (!r.Ok() || !CountFits(r, attributes, kMinAttributeBytes))
        return false;
    result.attributes.resize(attributes);
    for (osHlslAttribute& a : result.attributes) {
        r.Str(a.semantic, osHlslWireMaxName);
        a.usage = r.I32In(0, 255);
        a.usageIndex = r.I32In(0, 255);
        a.location = r.I32In(-1, 255);
        a.components = r.I32In(0, 4);
    }
    const uint32_t varyings = r.U32();
    if (!r.Ok() || !CountFits(r, varyings, kMinVaryingBytes))
        return false;
    result.varyings.resize(varyings);
    for (osHlslVarying& v : result.varyings) {
        r.Str(v.semantic, osHlslWireMaxName);
        v.location = r.I32In(-1, osHlslVaryingCount - 1);
        v.components = r.I32In(0, 4);
    }
    result.colorOutputs = r.I32In(0, 255);
    result.writesDepth = r.Bool();
    result.writesPointSize = r.Bool();
    result.registersUsed = r.I32In(0, kMaxRegister);
    return r.Ok();
}

// -------------------------------------------------------------- messages

int64_t osHlslNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

bool SendAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE would by
        // default end the process. A send may take only part of the bytes, hence the loop.
        const ssize_t sent = send(fd, p, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        p += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

// Reads up to `n` bytes into `out` (appending), waiting until the deadline.
osHlslReceive ReceiveSome(int fd, int64_t deadlineNs, const std::function<int64_t()>& now, std::string& out, size_t n)
{
    for (;;) {
        int timeoutMs = -1;
        // A negative deadline waits without limit.
        if (deadlineNs >= 0) {
            const int64_t left = deadlineNs - now();
            if (left <= 0)
                return osHlslReceive::TimedOut;
            // Rounded up so the last fraction of a millisecond does not become a zero timeout and
            // a busy loop: 2,500,000 ns left gives 3 ms. `now` may count processor time, which can
            // lag behind poll's timeout, so only the check above declares a time-out.
            timeoutMs = static_cast<int>(left / 1000000 + 1);
        }
        pollfd p = {fd, POLLIN, 0};
        const int ready = poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return osHlslReceive::Closed;
        if (ready == 0)
            continue; // the deadline check above decides
        char buffer[64 * 1024];
        // Never asks for more than `n`, so bytes of the next message stay in the socket.
        const ssize_t got = recv(fd, buffer, n < sizeof(buffer) ? n : sizeof(buffer), 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return osHlslReceive::Closed;
        out.append(buffer, static_cast<size_t>(got));
        return osHlslReceive::Ok;
    }
}

// The deadline is absolute and covers all the pieces together, so a peer that trickles bytes
// cannot extend it. With `n` of 0 it returns Ok without touching the socket.
osHlslReceive ReceiveExactly(int fd, int64_t deadlineNs, const std::function<int64_t()>& now, std::string& out,
                             size_t n)
{
    out.clear();
    while (out.size() < n) {
        const osHlslReceive status = ReceiveSome(fd, deadlineNs, now, out, n - out.size());
        if (status != osHlslReceive::Ok)
            return status;
    }
    return osHlslReceive::Ok;
}

} // namespace

bool osHlslSendMessage(int fd, osHlslMessage kind, const std::string& payload)
{
    // Refused before the first byte goes out, so the stream stays in step. A failure further down
    // may leave half a message behind, after which the connection cannot be reused.
    if (payload.size() > osHlslWireMaxMessage)
        return false;
    osHlslWriter header;
    header.U32(static_cast<uint32_t>(kind));
    header.U32(static_cast<uint32_t>(payload.size()));
    return SendAll(fd, header.bytes.data(), header.bytes.size()) && SendAll(fd, payload.data(), payload.size());
}

osHlslReceive osHlslReceiveMessage(int fd, int64_t deadlineNs, osHlslMessage& kind, std::string& payload,
                                   const std::function<int64_t()>& now)
{
    payload.clear();
    std::string header;
    osHlslReceive status = ReceiveExactly(fd, deadlineNs, now, header, 8);
    if (status != osHlslReceive::Ok)
        return status;
    osHlslReader r(header);
    const uint32_t k = r.U32();
    const uint32_t length = r.U32();
    // Returns with the payload unread, so the stream is out of step after Damaged;
    // osHlslRunCompiler then drops the compiler process. `kind` is set only once the header has
    // passed.
    if (k < static_cast<uint32_t>(osHlslMessage::Compile) || k > static_cast<uint32_t>(osHlslMessage::Result) ||
        length > osHlslWireMaxMessage)
        return osHlslReceive::Damaged;
    kind = static_cast<osHlslMessage>(k);
    // The buffer grows as the bytes arrive, never by the announced length.
    return ReceiveExactly(fd, deadlineNs, now, payload, length);
}
