// dchlslc, the HLSL compiler program. The game keeps one for the run
// (osHlslCompilerProcess.cpp) with its socket on fd 3: per compile a Compile
// message in, #include requests out as the source needs them, one Result
// out; the program ends when the game closes the socket. Should glslang
// crash or hang on a damaged source, only this process goes. It writes no
// files and no log; the game does both.
#include "os/hlslc/osHlslCompiler.h"
#include "os/osHlslWire.h"

#include <unistd.h>

#include <ctime>

namespace {

constexpr int kChannel = 3;
// A stall asked for by a test never outlives the game's patience by much.
constexpr uint32_t kMaxStallMs = 10 * 60 * 1000;

int64_t WorkNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Fetches an #include from the game. A game that has gone ends the
// program: nobody waits for its result any more.
bool Include(const std::string& name, std::string& bytes)
{
    osHlslWriter request;
    request.Str(name);
    osHlslMessage kind = osHlslMessage::IncludeReply;
    std::string payload;
    if (!osHlslSendMessage(kChannel, osHlslMessage::Include, request.bytes) ||
        osHlslReceiveMessage(kChannel, -1, kind, payload) != osHlslReceive::Ok || kind != osHlslMessage::IncludeReply)
        _exit(3);
    osHlslReader r(payload);
    const bool found = r.Bool();
    r.Str(bytes, osHlslWireMaxText);
    if (!r.Done())
        _exit(3);
    return found;
}

} // namespace

int main()
{
    for (;;) {
        osHlslMessage kind = osHlslMessage::Result;
        std::string payload;
        const osHlslReceive got = osHlslReceiveMessage(kChannel, -1, kind, payload);
        if (got == osHlslReceive::Closed)
            _exit(0);
        if (got != osHlslReceive::Ok || kind != osHlslMessage::Compile)
            _exit(2);
        osHlslReader r(payload);
        const uint32_t stallMs = r.U32();
        osHlslSource src;
        if (!osHlslGetSource(r, src) || !r.Done())
            _exit(2);
        // The stall works, as a compiler caught in a loop would: the game's
        // limit counts the compiler's processor time.
        if (stallMs > 0) {
            const uint32_t ms = stallMs < kMaxStallMs ? stallMs : kMaxStallMs;
            const int64_t until = WorkNs() + int64_t{ms} * 1000000;
            while (WorkNs() < until) {
            }
        }
        src.include = Include;

        osHlslResult result;
        const bool ok = osCompileHlslInProcess(src, result);
        osHlslWriter reply;
        osHlslPutResult(reply, ok, result);
        if (!osHlslSendMessage(kChannel, osHlslMessage::Result, reply.bytes))
            _exit(3);
    }
}
