/*
 * Fans lines of text out to a list of outputs, each with its own level. A call normally tests the
 * logger's level, formats in PrintV and ends in Write, which hands the text to the outputs or,
 * while the calling thread has a hold, queues it until Replay sends it through Write again. Logger
 * and output point at each other, so attaching, detaching and both destructors must keep the two
 * links in step.
 */
#include "engine/core/dcLogger.h"

#include "engine/core/dcConsole.h"

namespace {

// Where this thread's lines go instead of the outputs; null: written.
thread_local std::vector<dcHeldLogLine>* t_heldLines = nullptr;

} // namespace

dcConsole::dcConsole() : m_name(dcString::FromChars("dcEngine default console")) {}

dcConsole::~dcConsole()
{
    // An output deleted while attached would leave the logger writing to freed memory.
    if (m_logger)
        m_logger->RemoveConsole(this);
}

void dcConsole::SetLevel(int32_t level)
{
    m_level = level;
    if (m_logger)
        m_logger->RecomputeLevel();
}

int32_t dcConsole::GetLevel()
{
    return m_level;
}

dcLogger::dcLogger()
{
    RecomputeLevel();
}

dcLogger::~dcLogger()
{
    for (dcConsole* c : m_outputs) {
        c->m_logger = nullptr; // already leaving: no detaching from inside the loop
        delete c;
    }
    m_outputs.Clear();
}

void dcLogger::RecomputeLevel()
{
    int32_t level = 0;
    for (dcConsole* c : m_outputs) {
        if (c->GetLevel() > level)
            level = c->GetLevel();
    }
    m_warningLevel = level;
}

void dcLogger::AddConsole(dcConsole* console)
{
    if (!console)
        return;
    m_outputs.Add(console);
    console->m_logger = this;
    // The back link is already set, so this also recomputes the logger's level. An output at 3
    // joining a logger at 2 drops to 2.
    console->SetLevel(m_warningLevel);
}

bool dcLogger::RemoveConsole(dcConsole* console)
{
    int32_t i = m_outputs.IndexOf(console);
    if (i < 0)
        return false;
    m_outputs.RemoveAt(i);
    console->m_logger = nullptr;
    return true;
}

void dcLogger::SetWarningLevel(int32_t level)
{
    m_warningLevel = level;
    // Each SetLevel recomputes m_warningLevel on the way: going from 3 and 3 down to 1, it reads 3
    // after the first output and 1 after the last. Without outputs the assigned value stands.
    for (dcConsole* c : m_outputs)
        c->SetLevel(level);
}

void dcLogger::PrintV(int32_t level, const char* format, va_list args)
{
    Write(level, dcFormatV(format, args));
}

void dcLogger::Write(int32_t level, const dcString& text)
{
    if (t_heldLines) {
        // No output's level is looked at here; that test waits for Replay.
        t_heldLines->push_back({this, level, text});
        return;
    }
    // By index, so an output that detaches while writing cannot leave us
    // reading past the array.
    for (int32_t i = 0; i < m_outputs.Count(); ++i) {
        dcConsole* c = m_outputs[i];
        if (c->GetLevel() >= level)
            c->Write(text);
    }
}

#define DC_LOG_ENTRY(name, level, minimum)                     \
    void dcLogger::name(dcLogger* log, const char* format, ...) \
    {                                                          \
        if (!log || log->m_warningLevel < (minimum))           \
            return;                                            \
        va_list args;                                          \
        va_start(args, format);                                \
        log->PrintV(level, format, args);                      \
        va_end(args);                                          \
    }

// INT32_MIN lets Print pass at any warning level, though a null log still drops the line.
DC_LOG_ENTRY(Print, 0, INT32_MIN)
DC_LOG_ENTRY(Error, 1, 0)
DC_LOG_ENTRY(Warning, 2, 1)
DC_LOG_ENTRY(Info, 3, 2)

#undef DC_LOG_ENTRY

dcLogger* dcGetLogger()
{
    static dcLogger* logger = new dcLogger;
    return logger;
}

void dcPrintLog(dcLogger*, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    dcString text = dcFormatV(format, args);
    va_end(args);
    dcGetLogger()->Write(0, text);
}

dcLogHold::dcLogHold(std::vector<dcHeldLogLine>& into) : m_previous(t_heldLines)
{
    // Holds nest, so they must end in reverse order on the thread that made them.
    t_heldLines = &into;
}

dcLogHold::~dcLogHold()
{
    t_heldLines = m_previous;
}

void dcLogHold::Replay(std::vector<dcHeldLogLine>& lines)
{
    std::vector<dcHeldLogLine> taken;
    // Lines logged during the replay may land in the caller's list again; swapping first keeps the
    // loop's own vector unchanged.
    taken.swap(lines);
    for (dcHeldLogLine& line : taken)
        line.logger->Write(line.level, line.text);
}
