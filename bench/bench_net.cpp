// Records per second from a host to one client over loopback, 40-byte
// records, each one frame and one send as the game sends them; the target is
// at least 100,000 per second.
#include "BenchReport.h"

#include "engine/core/dcEntity.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetRecordShape.h"
#include "engine/net/dcServerScene.h"
#include "engine/net/dcSocketClient.h"
#include "engine/net/dcSocketServer.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Counts the records that reach it.
class Counter : public dcEntity {
public:
    dcString GetClassName() const override { return dcString::FromChars("Counter"); }
    int32_t GetClassId() const override { return 1; }
    bool HandlesMessage(int32_t) const override { return true; }
    bool HandleMessage(int32_t, void*, int32_t size, int32_t) override
    {
        // Only records of exactly 40 bytes count. Another size is still reported as handled but
        // leaves the count alone, so the wait in HostToClient sees just the benchmark's own
        // records.
        if (size == 40)
            ++count;
        return true;
    }
    int64_t count = 0;
};

// The benchmark's record, one the host may send to clients: a counter and
// three vectors, so that its check costs what a game record's does.
const dcNetRecordShape kShape = dcNetRecordShape("dcBenchRecord", 40)
                                    .Bytes("counter", 0, 4)
                                    .Position("position", 4)
                                    .Velocity("velocity", 16)
                                    .Spin("spin", 28);
// Must stay below kShape: objects in one source file are initialised in the order they are
// written.
const int32_t kRecord = kShape.Id();

// Carried from HostToClient to AfterRun. They are assigned, not added to, because the library may
// call the benchmark several times; the last call's figures stand.
double g_records = 0.0;
double g_seconds = 0.0;

void HostToClient(benchmark::State& state)
{
    const int32_t batch = static_cast<int32_t>(state.range(0));
    dcClientScene::AcceptRecord(kShape);
    Counter lobby, receiver;
    dcServerScene hostScene;
    dcSocketServer server;
    hostScene.SetTransport(&server);
    hostScene.SetDefaultReceiver(&lobby);
    dcClientScene clientScene;
    dcSocketClient client;
    clientScene.SetTransport(&client);
    if (!server.Start("127.0.0.1", 0, false) || !client.Connect("127.0.0.1", server.GetPort())) {
        state.SkipWithError("no loopback connection");
        return;
    }
    clientScene.Add(&receiver);
    // The client can be connected before the server has taken the connection in, so the server is
    // updated until it shows up, for about a second at most (1,000 rounds of 1 ms).
    for (int i = 0; i < 1000 && server.ConnectionCount() == 0; ++i) {
        server.Update(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (server.ConnectionCount() == 0) {
        state.SkipWithError("connection not accepted");
        return;
    }
    const int32_t clientId = server.ClientIdAt(0);
    // A 4-byte counter and three 12-byte vectors: 4 + 3 x 12 = 40, the size kShape declares.
    uint8_t record[40] = {};

    // Runs on across iterations, as receiver.count does, so the two stay comparable: after the
    // second batch of 1,000 both should stand at 2,000.
    int64_t sent = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int32_t i = 0; i < batch; ++i) {
            record[0] = static_cast<uint8_t>(i);
            server.Send(receiver.GetInstanceId(), kRecord, record, sizeof(record), clientId);
        }
        sent += batch;
        server.Update(0.0f);
        // Host and client are both updated from this thread, and an iteration ends only when its
        // whole batch has arrived, so the time covers delivery and not just sending.
        while (receiver.count < sent) {
            client.Update(0.0f, true);
            if (receiver.count < sent)
                std::this_thread::yield();
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(sent);
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
    g_records = static_cast<double>(sent);
    g_seconds = seconds;
    clientScene.Remove(&receiver);
}
BENCHMARK(HostToClient)->Arg(1000)->UseRealTime();

void AfterRun(const BenchReport&)
{
    // When the run was skipped the seconds are still zero, and the rate prints as 0 instead of
    // dividing by it.
    const double rate = g_seconds > 0 ? g_records / g_seconds : 0.0;
    std::printf("records per second, host to client, 40-byte records: %.0f (target 100000)\n", rate);
}

} // namespace

DC_BENCH_MAIN(AfterRun)
