/*
 * Reads one file whole on a worker thread and holds back the lines it logs; joining the worker
 * before either is touched lets both pass to the caller without a lock.
 */
#include "engine/files/dcReadAhead.h"

#include "engine/files/dcFileSystem.h"

#include <system_error>

dcReadAhead::dcReadAhead(const dcString& name)
{
    // The worker makes its own handle of the name: a handle's count of
    // shares is not for two threads.
    std::string copy(name.c_str(), static_cast<size_t>(name.Length()));
    try {
        m_worker = std::thread([this, copy] { Read(copy); });
    } catch (const std::system_error&) {
        Read(copy);
    }
}

dcReadAhead::~dcReadAhead()
{
    if (m_worker.joinable())
        m_worker.join();
}

void dcReadAhead::Read(const std::string& name)
{
    {
        dcLogHold hold(m_lines);
        const dcString own = dcString::FromBytes(name.data(), static_cast<int32_t>(name.size()));
        // Asked first because dcOpenFile gives a null file for an unknown name, and Take must
        // return null then.
        if (dcFileExists(own)) {
            const std::unique_ptr<dcFile> opened(dcOpenFile(own));
            m_file = std::make_unique<dcMemoryFile>(*opened);
        }
    }
    m_done.store(true, std::memory_order_release);
}

std::unique_ptr<dcMemoryFile> dcReadAhead::Take()
{
    if (m_worker.joinable())
        m_worker.join();
    dcLogHold::Replay(m_lines);
    return std::move(m_file);
}
