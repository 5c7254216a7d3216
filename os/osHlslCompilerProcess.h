// Runs HLSL compiles in the compiler program, dchlslc: glslang crashes on
// some damaged sources (and a defect in a parser may also hang it), so the
// compiles run in a process whose end cannot take the game along. One
// process serves the run: started at the first compile, it answers one
// compile after another (building glslang's tables once), and is ended and
// started anew after a crash, a time-out, a damaged message or a source it
// rejected, so a later compile never meets a compiler in doubt. Used by
// osCompileHlsl.
//
// The program is started with posix_spawn, which is safe in a program with
// other threads running (no fork handlers, no locks taken in the child
// before exec). The two talk over a socket pair (the program's fd 3); the
// game answers its #include requests through the source's callback and
// waits for the result with a time limit, then kills the program and reaps
// it. All logging is left to the caller, which gets the reason in out.log.
#pragma once

#include "os/osHlsl.h"
#include "os/osHlslCache.h"

#include <cstdint>
#include <string>
#include <vector>

struct osHlslRun {
    bool ok = false;
    // The outcome would repeat for the same input (the compiler answered,
    // or it crashed on the source), so it may be kept in the cache; a time
    // limit passed or a program that could not start is not kept.
    bool repeatable = false;
    // What the compile's #includes read, in request order, each name once.
    std::vector<osHlslIncludeRecord> includes;
};

// Compiles `src` in the kept compiler process (one at a time). `timeoutMs` bounds the time the
// compiler takes (time spent in the include callback is not counted);
// `stallMs` makes the compiler wait that long before it starts (a hook for
// tests of the time limit).
osHlslRun osHlslRunCompiler(const osHlslSource& src, int32_t timeoutMs, int32_t stallMs, osHlslResult& out);

// The compiler program: "dchlslc" beside the running executable, else the
// one the build made. Empty when neither exists.
const std::string& osHlslCompilerPath();

// A hash of the compiler program's bytes, so that a rebuilt or upgraded
// compiler does not take the old one's results from the cache; 0 when it
// cannot be read.
uint64_t osHlslCompilerIdentity();
