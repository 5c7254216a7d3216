// The hostile client of the hostile match: a plain socket on a thread of its
// own, and the records it sends the host: every game record short, long and
// with NaN, infinities, 1e30 and ids outside their tables, records only the
// host may send (the traffic's among them), input, pings and canal records,
// floods of load reports, the on/off record of the horns and specials and the
// deathmatch's records. The match says whom they aim at.
#pragma once

#include "engine/net/dcNetHeader.h"
#include "os/osSocket.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace hostile {

// Where the host's and the honest client's load screens take their records.
inline constexpr int32_t kScreenId = 1000;
// The hostile car's last, sound input.
inline constexpr float kHostileThrottle = 0.6f;

// Frames as they go on the wire, one after the other.
class Blob {
public:
    void Frame(int32_t target, int32_t messageId, const void* payload, int32_t size)
    {
        uint8_t header[dcNetHeader::kSize];
        dcNetHeader{target, messageId, size + dcNetHeader::kSize}.Write(header);
        bytes.insert(bytes.end(), header, header + sizeof(header));
        const auto* p = static_cast<const uint8_t*>(payload);
        if (size > 0)
            bytes.insert(bytes.end(), p, p + size);
        ++frames;
    }
    template <typename T> void Record(int32_t target, int32_t messageId, const T& record)
    {
        Frame(target, messageId, &record, static_cast<int32_t>(sizeof(record)));
    }
    // A record of the id with bytes of the size (a pattern, never all zero).
    void Junk(int32_t target, int32_t messageId, int32_t size)
    {
        std::vector<uint8_t> payload(static_cast<size_t>(size));
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<uint8_t>(0xA5 ^ (i * 13));
        Frame(target, messageId, payload.data(), size);
    }

    std::vector<uint8_t> bytes;
    int64_t frames = 0;
};

// The hostile client: a plain socket and a thread that sends what it is
// given as fast as the host takes it, reading (and forgetting) whatever the
// host sends so that the host never takes it for a client that stopped
// reading. It touches nothing of the program but its socket.
class HostilePeer {
public:
    ~HostilePeer() { Stop(); }

    bool Connect(int32_t port)
    {
        m_socket = osOpenTcpSocket();
        osNetAddress address;
        if (m_socket == osInvalidSocket || !osParseAddress("127.0.0.1", port, &address) ||
            !osConnect(m_socket, address))
            return false;
        osSetNonBlocking(m_socket, true);
        m_thread = std::thread([this] { Loop(); });
        return true;
    }
    void Send(Blob blob)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames += blob.frames;
        m_queue.push_back(std::move(blob.bytes));
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket != osInvalidSocket)
            osCloseSocket(m_socket);
        m_socket = osInvalidSocket;
    }
    int64_t Frames() const { return m_frames; }
    int64_t Bytes() const { return m_bytes; }

private:
    void Drain()
    {
        uint8_t scratch[16384];
        for (int32_t i = 0; i < 16; ++i)
            if (osReceive(m_socket, scratch, sizeof(scratch)) <= 0)
                break;
    }
    void Loop()
    {
        bool gone = false;
        while (!m_stop) {
            std::vector<uint8_t> bytes;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_queue.empty()) {
                    bytes = std::move(m_queue.front());
                    m_queue.pop_front();
                }
            }
            size_t at = 0;
            while (!gone && at < bytes.size() && !m_stop) {
                const auto piece = static_cast<int32_t>(std::min<size_t>(bytes.size() - at, 1 << 16));
                const int32_t sent = osSend(m_socket, bytes.data() + at, piece);
                if (sent == osSocketFailed) {
                    gone = true;
                } else if (sent == osSocketWouldBlock) {
                    Drain();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                } else {
                    at += static_cast<size_t>(sent);
                    m_bytes += sent;
                }
            }
            if (bytes.empty() || gone) {
                if (!gone)
                    Drain();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    osSocket m_socket = osInvalidSocket;
    std::thread m_thread;
    std::mutex m_mutex;
    std::deque<std::vector<uint8_t>> m_queue;
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_frames{0};
    std::atomic<int64_t> m_bytes{0};
};

// Whom the records aim at, as the match knows it when it sends them.
struct Aims {
    // The client ids of the hostile and the honest player and the host's own.
    int32_t hostileId = 0;
    int32_t honestId = 0;
    int32_t ownId = 0;
    // The players' cars, which the host game made.
    int32_t hostileCarId = 0;
    int32_t honestCarId = 0;
    int32_t hostCarId = 0;
    // The special of each of those three cars, where it has one.
    std::optional<int32_t> specials[3];
    // The host's traffic manager, once it has one.
    std::optional<int32_t> traffic;
    // Load reports in each flood.
    int32_t floodReports = 1;
};

// While the host waits for the players: load reports of every wrong size,
// value and player, what the host's own screens and cars would send, input
// at every id, then the first flood.
Blob LoadAttack(const Aims& aims);
// In the city: wild and spoilt input at every car, what the host's own
// screens and cars would send, the second flood, the multiplayer game's
// records, then the hostile car's last, sound input.
Blob GameAttack(const Aims& aims);
// The on/off record of the horns and specials and the deathmatch's two
// records, all of which only a host sends: every value at the right
// size and wrong sizes, at every car's horn (the car's id with bit 30
// set) and special, at horns of cars that do not exist, at the cars and
// the game; kills claimed between every pair of cars and for none.
Blob SpecialAttack(const Aims& aims);

} // namespace hostile
