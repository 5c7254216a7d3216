/*
 * Runs a one-job slot on its own thread: Hand fills the slot and sets the event, and Run wakes,
 * passes the loader to the device and marks it ready again. Start and Quit bracket that loop.
 */
#include "engine/sound/dcAudioLoader.h"

#include "engine/sound/DS8Audio.h"

dcAudioLoader::~dcAudioLoader()
{
    Quit();
}

bool dcAudioLoader::Start(float priority)
{
    if (m_thread.Handle() != nullptr) {
        return true;
    }
    m_quit.store(false);
    // Ready before the thread runs: a job handed early waits in the
    // auto-reset event until the thread first waits on it.
    m_ready.store(true, std::memory_order_release);
    if (!m_thread.Start(&dcAudioLoader::ThreadMain, this, priority)) {
        m_ready.store(false);
        return false;
    }
    return true;
}

void dcAudioLoader::Quit()
{
    if (m_thread.Handle() == nullptr) {
        return;
    }
    m_quit.store(true);
    m_ready.store(false);
    m_wake.Set();
    m_thread.Join();
}

void dcAudioLoader::Hand(dcSoundVoice* newVoice, Sound* newSource, dcSoundHandle* newHandle)
{
    voice = newVoice;
    source = newSource;
    handle = newHandle;
    // Cleared before the wake: in the other order a quick job could set the flag first, and this
    // store would then leave an idle loader marked busy.
    m_ready.store(false, std::memory_order_release);
    m_wake.Set();
}

int32_t dcAudioLoader::ThreadMain(dcThreadHandle*, void* parameter)
{
    static_cast<dcAudioLoader*>(parameter)->Run();
    return 0;
}

void dcAudioLoader::Run()
{
    for (;;) {
        m_wake.Wait();
        if (m_quit.load()) {
            return;
        }
        m_device->RunLoaderJob(*this);
        // Quit may come during the job; leaving here skips the ready store below.
        if (m_quit.load()) {
            return;
        }
        m_ready.store(true, std::memory_order_release);
    }
}
