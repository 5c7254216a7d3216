// One TCP connection's framing: the receive buffer that gathers bytes until
// whole frames stand in it, and the bytes a non-blocking send could not take
// yet. dcSocketClient holds one; dcSocketServer holds one per connection.
#pragma once

#include "engine/net/dcNetHeader.h"
#include "os/osSocket.h"

#include <cstdint>
#include <memory>
#include <vector>

// Closes gracefully: ends the sending side (else the receiving one), reads
// and discards what is still waiting, then releases the handle. True when the
// release succeeded.
bool dcCloseSocket(osSocket socket);

// What went over one connection (or several): frames and bytes each way. A
// frame counts as sent once the stream took it (sent or waiting in turn).
struct dcStreamCounters {
    int64_t framesSent = 0;
    int64_t bytesSent = 0;
    int64_t framesReceived = 0;
    int64_t bytesReceived = 0;

    dcStreamCounters& operator+=(const dcStreamCounters& other)
    {
        framesSent += other.framesSent;
        bytesSent += other.bytesSent;
        framesReceived += other.framesReceived;
        bytesReceived += other.bytesReceived;
        return *this;
    }
};

class dcSocketStream {
public:
    // Called for each whole frame; the payload lies in the receive buffer and
    // is valid only during the call.
    using FrameHandler = void (*)(void* context, const dcNetHeader& header, uint8_t* payload, int32_t size);

    enum class PassResult {
        Alive,    // everything waiting was read
        Lost,     // the peer closed or reset the connection
        BadFrame, // a length field outside 12..65,536: the stream cannot be trusted
        Stopped,  // a handler closed or replaced this stream meanwhile
    };

    // Unsent bytes beyond this mean the peer has stopped reading.
    static constexpr int32_t kMaxPending = 1 << 20;
    // Reads and bytes per pass, so a peer that never stops sending cannot
    // hold up a frame: what is left waits in the socket for the next pass
    // (and the peer's sends wait for room). The bytes are far beyond what a
    // game sends a machine in a frame; a flood of small records past them
    // would cost the frame more in handling than in reading.
    static constexpr int32_t kMaxReadsPerPass = 32;
    static constexpr int32_t kMaxBytesPerPass = 256 * 1024;

    dcSocketStream();
    // Closes the socket if one is held.
    ~dcSocketStream();
    dcSocketStream(const dcSocketStream&) = delete;
    dcSocketStream& operator=(const dcSocketStream&) = delete;

    // Takes a connected socket; buffered bytes of an earlier one are dropped
    // and the counters start again.
    void Attach(osSocket socket);
    // dcCloseSocket on the socket, if any; then holds none and no bytes.
    bool Close();
    // Lets go of the socket without closing it.
    osSocket Detach();

    // Reads until nothing waits (at most kMaxReadsPerPass reads and about
    // kMaxBytesPerPass bytes) and hands every whole frame to handler, in
    // order.
    PassResult ReceivePass(FrameHandler handler, void* context);
    // Takes bytes as reads from the socket would bring them, in pieces that
    // fit the receive buffer, and hands every whole frame to handler just as
    // a receive pass does; no socket is needed. For feeding recorded or
    // generated streams to the framing.
    PassResult Deliver(const uint8_t* bytes, int32_t count, FrameHandler handler, void* context);

    // Sends one frame (header and payload in one piece). What the socket does
    // not take now waits for Flush, behind any earlier waiting bytes, so
    // frames are never cut apart. Returns the frame length; osSocketFailed
    // when there is no socket, the record does not fit a frame or the
    // connection is gone; osSocketWouldBlock when the waiting bytes would
    // pass kMaxPending (the peer stopped reading). The frame is then not
    // taken at all.
    int32_t SendFrame(int32_t target, int32_t messageId, const void* payload, int32_t size);
    // Sends waiting bytes; false when the connection is gone.
    bool Flush();

    osSocket Socket() const { return m_socket; }
    bool IsOpen() const { return m_socket != osInvalidSocket; }
    int32_t FillCount() const { return m_fill; }
    int32_t PendingBytes() const { return static_cast<int32_t>(m_pending.size() - m_pendingStart); }
    // Since the socket was attached; kept after it closes.
    const dcStreamCounters& Counters() const { return m_counters; }

private:
    void Reset();
    // Hands out the whole frames at the front of the receive buffer and
    // moves what remains of a frame to the front.
    PassResult TakeFrames(FrameHandler handler, void* context, uint32_t generation);

    osSocket m_socket = osInvalidSocket;
    std::unique_ptr<uint8_t[]> m_buffer;
    int32_t m_fill = 0;
    // Unsent bytes from m_pendingStart on.
    std::vector<uint8_t> m_pending;
    size_t m_pendingStart = 0;
    std::vector<uint8_t> m_frame;
    // A payload that a frame of an odd size left at an odd place of the
    // receive buffer is handed over from here, so that handlers read its
    // floats and ints in place. Made on first need.
    std::unique_ptr<float[]> m_aligned;
    // Changes whenever the socket is attached or closed, so a pass can tell
    // that a handler did either.
    uint32_t m_generation = 0;
    bool m_inPass = false;
    dcStreamCounters m_counters;
};
