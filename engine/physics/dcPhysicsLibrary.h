// Starts the physics library: once per process, plus its per-thread data on
// each thread that calls it. Every world, geometry and body constructor calls
// it; code that calls the library directly (tests, benchmarks) calls it first.
#pragma once

void dcPhysicsStartLibrary();
// A worker thread that made physics objects lets its per-thread data go
// before it ends.
void dcPhysicsEndThread();
