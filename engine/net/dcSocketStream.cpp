/*
 * Turns a TCP byte stream into whole frames and back. ReceivePass reads from the socket and
 * Deliver from memory; both fill one fixed buffer, from which TakeFrames hands each complete frame
 * to the handler and keeps the incomplete rest. SendFrame writes directly while nothing waits and
 * otherwise queues in m_pending, which Flush empties in order. Attach, Close and Detach all go
 * through Reset, whose new generation tells a running pass that its buffer is no longer its own.
 */
#include "engine/net/dcSocketStream.h"

#include <cstdint>
#include <cstring>

namespace {

// Bounds the draining of dcCloseSocket: a peer that keeps sending must not
// keep the caller reading.
constexpr int32_t kMaxDrainReads = 64;

} // namespace

bool dcCloseSocket(osSocket socket)
{
    if (socket == osInvalidSocket)
        return false;
    // Ending the send side first lets the peer receive what was sent and then see the end of the
    // stream. Unread input is drained below because closing a TCP socket with input left can reset
    // the connection and lose those last bytes.
    if (!osShutdownSend(socket))
        osShutdownReceive(socket);
    // Never wait here for a peer that is slow to close.
    osSetNonBlocking(socket, true);
    thread_local uint8_t scratch[dcNetHeader::kMaxFrame];
    for (int32_t i = 0; i < kMaxDrainReads; ++i) {
        if (osReceive(socket, scratch, sizeof(scratch)) <= 0)
            break;
    }
    return osCloseSocket(socket);
}

dcSocketStream::dcSocketStream() : m_buffer(new uint8_t[dcNetHeader::kMaxFrame])
{
}

dcSocketStream::~dcSocketStream()
{
    Close();
}

// Leaves the counters alone, so they can still be read after Close; only Attach starts them again.
void dcSocketStream::Reset()
{
    m_fill = 0;
    m_pending.clear();
    m_pendingStart = 0;
    ++m_generation;
}

// Takes ownership of the socket. Attaching the one already held does not close it, but still
// discards buffered and queued bytes.
void dcSocketStream::Attach(osSocket socket)
{
    if (m_socket != osInvalidSocket && m_socket != socket)
        dcCloseSocket(m_socket);
    m_socket = socket;
    Reset();
    m_counters = dcStreamCounters();
}

bool dcSocketStream::Close()
{
    bool closed = false;
    if (m_socket != osInvalidSocket)
        closed = dcCloseSocket(m_socket);
    m_socket = osInvalidSocket;
    Reset();
    return closed;
}

// Hands the open socket to the caller, who must close it; a partly received frame and unsent bytes
// are dropped.
osSocket dcSocketStream::Detach()
{
    osSocket s = m_socket;
    m_socket = osInvalidSocket;
    Reset();
    return s;
}

dcSocketStream::PassResult dcSocketStream::ReceivePass(FrameHandler handler, void* context)
{
    // A handler that pumps its transport again must not re-enter the buffer
    // being walked.
    if (m_inPass || m_socket == osInvalidSocket)
        return PassResult::Alive;
    m_inPass = true;
    const uint32_t generation = m_generation;
    PassResult result = PassResult::Alive;
    int32_t taken = 0;
    // The limits on reads and bytes keep one busy peer from holding up the caller; what is left
    // waits in the system for the next pass.
    for (int32_t reads = 0; reads < kMaxReadsPerPass && taken < kMaxBytesPerPass && result == PassResult::Alive;
         ++reads) {
        // Whole frames are always taken out, and no frame is longer than the
        // buffer, so room is left here.
        int32_t n = osReceive(m_socket, m_buffer.get() + m_fill, dcNetHeader::kMaxFrame - m_fill);
        if (n == osSocketWouldBlock)
            break;
        // 0 is the peer's orderly close. A read with no room would also give 0, which is why the
        // buffer must not be full here.
        if (n <= 0) {
            result = PassResult::Lost;
            break;
        }
        m_fill += n;
        taken += n;
        m_counters.bytesReceived += n;
        result = TakeFrames(handler, context, generation);
    }
    m_inPass = false;
    return result;
}

// Works without an open socket. Input longer than the free room is copied in pieces, with frames
// taken out between them; after a bad frame or a stop the remaining bytes are ignored.
dcSocketStream::PassResult dcSocketStream::Deliver(const uint8_t* bytes, int32_t count, FrameHandler handler,
                                                   void* context)
{
    if (m_inPass || !bytes)
        return PassResult::Alive;
    m_inPass = true;
    const uint32_t generation = m_generation;
    PassResult result = PassResult::Alive;
    while (count > 0 && result == PassResult::Alive) {
        const int32_t room = dcNetHeader::kMaxFrame - m_fill;
        const int32_t n = count < room ? count : room;
        std::memcpy(m_buffer.get() + m_fill, bytes, static_cast<size_t>(n));
        m_fill += n;
        bytes += n;
        count -= n;
        m_counters.bytesReceived += n;
        result = TakeFrames(handler, context, generation);
    }
    m_inPass = false;
    return result;
}

// Walks the buffer with pos and moves the rest to the front once at the end. With 100 bytes of
// 40-byte frames, two are delivered, pos ends at 80 and the last 20 bytes move to the start,
// leaving m_fill at 20.
dcSocketStream::PassResult dcSocketStream::TakeFrames(FrameHandler handler, void* context, uint32_t generation)
{
    uint8_t* buffer = m_buffer.get();
    int32_t pos = 0;
    while (m_fill - pos >= dcNetHeader::kSize) {
        const dcNetHeader header = dcNetHeader::Read(buffer + pos);
        // The length includes the header. It is checked before waiting for the rest, since a wrong
        // value could give a negative payload size or a frame that never completes.
        if (!dcNetHeader::IsValidLength(header.length))
            return PassResult::BadFrame;
        if (m_fill - pos < header.length)
            break;
        uint8_t* payload = buffer + pos + dcNetHeader::kSize;
        const int32_t size = header.length - dcNetHeader::kSize;
        // A frame of odd length shifts the ones after it, so a payload may start where floats
        // cannot be read in place; it is then handed over from an aligned copy.
        if (reinterpret_cast<uintptr_t>(payload) % alignof(float) != 0) {
            if (!m_aligned)
                m_aligned.reset(new float[(dcNetHeader::kMaxPayload + sizeof(float) - 1) / sizeof(float)]);
            std::memcpy(m_aligned.get(), payload, static_cast<size_t>(size));
            payload = reinterpret_cast<uint8_t*>(m_aligned.get());
        }
        // Counted before the call, because a handler that attaches a new socket starts the
        // counters again.
        ++m_counters.framesReceived;
        handler(context, header, payload, size);
        // The handler reset the stream: pos and the old bytes mean nothing now, and moving them
        // would damage the new state.
        if (m_generation != generation)
            return PassResult::Stopped;
        pos += header.length;
    }
    if (pos > 0) {
        std::memmove(buffer, buffer + pos, static_cast<size_t>(m_fill - pos));
        m_fill -= pos;
    }
    return PassResult::Alive;
}

int32_t dcSocketStream::SendFrame(int32_t target, int32_t messageId, const void* payload, int32_t size)
{
    if (m_socket == osInvalidSocket || size < 0 || size > dcNetHeader::kMaxPayload || (size > 0 && !payload))
        return osSocketFailed;
    const int32_t length = size + dcNetHeader::kSize;
    // Earlier bytes go first; try to move them on before queueing behind them.
    if (PendingBytes() > 0 && !Flush())
        return osSocketFailed;
    // Header and payload are joined so that one send carries both; with Nagle's algorithm off, two
    // sends could leave as two packets.
    m_frame.resize(static_cast<size_t>(length));
    dcNetHeader{target, messageId, length}.Write(m_frame.data());
    if (size > 0)
        std::memcpy(m_frame.data() + dcNetHeader::kSize, payload, static_cast<size_t>(size));
    int32_t sent = 0;
    if (PendingBytes() > 0) {
        // Refuses the frame whole, so the queue still ends at a frame boundary.
        if (PendingBytes() + length > kMaxPending)
            return osSocketWouldBlock;
    } else {
        sent = osSend(m_socket, m_frame.data(), length);
        if (sent == osSocketFailed)
            return osSocketFailed;
        if (sent == osSocketWouldBlock)
            sent = 0;
    }
    // If 60 of 100 bytes were sent, the last 40 are queued and Flush continues from there.
    if (sent < length)
        m_pending.insert(m_pending.end(), m_frame.begin() + sent, m_frame.end());
    ++m_counters.framesSent;
    m_counters.bytesSent += length;
    return length;
}

// Returns true even when bytes are still waiting; false means no socket or a failed send.
bool dcSocketStream::Flush()
{
    if (m_socket == osInvalidSocket)
        return false;
    while (PendingBytes() > 0) {
        int32_t sent = osSend(m_socket, m_pending.data() + m_pendingStart, PendingBytes());
        if (sent == osSocketFailed)
            return false;
        if (sent == osSocketWouldBlock || sent == 0)
            break;
        m_pendingStart += static_cast<size_t>(sent);
    }
    if (PendingBytes() == 0) {
        m_pending.clear();
        // Sent bytes are skipped by offset and erased only when they exceed half the queue, which
        // saves moving memory on each partial send. With 1000 queued, an offset of 600 leaves 400
        // at the front, while 400 stays as it is.
        m_pendingStart = 0;
    } else if (m_pendingStart > m_pending.size() / 2) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(m_pendingStart));
        m_pendingStart = 0;
    }
    return true;
}
