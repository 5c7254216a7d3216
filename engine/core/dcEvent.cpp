#include "engine/core/dcEvent.h"

dcEvent::dcEvent(bool autoReset)
    : m_event(autoReset)
{
}

void dcEvent::Set()
{
    if (m_open) {
        m_event.Set();
    }
}

void dcEvent::Wait()
{
    // A closed event could never be signalled again: do not hang on it.
    if (m_open) {
        m_event.Wait();
    }
}

bool dcEvent::Wait(uint32_t milliseconds)
{
    return m_open && m_event.Wait(milliseconds);
}

void dcEvent::Close()
{
    m_open = false;
}
