// One file read whole into memory on a worker thread, for a loader that
// needs it later: started early, its reading (and a package member's
// inflating) overlaps the loader's other work. The world load reads its
// visibility cells this way.
#pragma once

#include "engine/core/dcLogger.h"
#include "engine/core/dcString.h"
#include "engine/files/dcFile.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class dcReadAhead {
public:
    // Starts the read of `name` through the mounted file systems; read at
    // once when no thread can be had.
    explicit dcReadAhead(const dcString& name);
    // Waits for the worker: a load cut short drops what it read, and what
    // it logged.
    ~dcReadAhead();
    dcReadAhead(const dcReadAhead&) = delete;
    dcReadAhead& operator=(const dcReadAhead&) = delete;

    // Whether the worker has finished (Take then does not wait).
    bool IsDone() const { return m_done.load(std::memory_order_acquire); }
    // Waits for the worker and hands over the file read whole: null when no
    // file system has the name; a file that could not be read whole is
    // marked failed, as a dcMemoryFile made here would be. The lines the
    // worker logged are written now, on the caller's thread. Null after the
    // first call.
    std::unique_ptr<dcMemoryFile> Take();

private:
    // On the worker: touches nothing but its own name, the mounted file
    // systems and the members below.
    void Read(const std::string& name);

    std::unique_ptr<dcMemoryFile> m_file;
    std::vector<dcHeldLogLine> m_lines;
    std::atomic<bool> m_done{false};
    std::thread m_worker;
};
