// The one logger every diagnostic goes through. It fans lines out to its
// console outputs; levels: 0 always, 1 errors, 2 warnings, 3 information.
#pragma once

#include "engine/core/dcArray.h"
#include "engine/core/dcString.h"

#include <cstdarg>
#include <cstdint>
#include <vector>

class dcConsole;

// What callers may do with a logger.
class dcLogInterface {
public:
    virtual ~dcLogInterface() = default;
    virtual void RecomputeLevel() = 0;
    virtual void AddConsole(dcConsole* console) = 0;
    virtual bool RemoveConsole(dcConsole* console) = 0;
    virtual void SetWarningLevel(int32_t level) = 0;
    virtual void PrintV(int32_t level, const char* format, va_list args) = 0;
    virtual void Write(int32_t level, const dcString& text) = 0;
};

class dcLogger : public dcLogInterface {
public:
    dcLogger();
    // Deletes every output still attached.
    ~dcLogger() override;

    // Warning level = the largest level among the outputs, at least 0.
    void RecomputeLevel() override;
    // Appends the output, which then takes the current warning level.
    void AddConsole(dcConsole* console) override;
    // Detaches (does not delete) the first occurrence; false when absent.
    bool RemoveConsole(dcConsole* console) override;
    void SetWarningLevel(int32_t level) override;
    void PrintV(int32_t level, const char* format, va_list args) override
        __attribute__((format(printf, 3, 0)));
    // Writes the text to every output whose level is at least `level`.
    void Write(int32_t level, const dcString& text) override;

    int32_t GetWarningLevel() const { return m_warningLevel; }
    int32_t ConsoleCount() const { return m_outputs.Count(); }

    // Entry points that test the warning level before formatting.
    static void Print(dcLogger* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void Error(dcLogger* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void Warning(dcLogger* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void Info(dcLogger* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    int32_t m_warningLevel = 0;
    dcArray<dcConsole*> m_outputs;
};

// The program-wide logger: made on first use and never destroyed.
dcLogger* dcGetLogger();

// Writes a level-0 line to the program-wide logger; the first argument is
// not used.
void dcPrintLog(dcLogger* ignored, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A line a worker thread logged, kept for the thread that owns the outputs.
struct dcHeldLogLine {
    dcLogger* logger;
    int32_t level;
    dcString text;
};

// While it lives, the lines its thread writes to any logger are kept in the
// list given instead of being written: the outputs (the consoles) belong to
// the main thread, which writes the kept lines later with Replay.
class dcLogHold {
public:
    explicit dcLogHold(std::vector<dcHeldLogLine>& into);
    ~dcLogHold();
    dcLogHold(const dcLogHold&) = delete;
    dcLogHold& operator=(const dcLogHold&) = delete;

    // Writes the kept lines to their loggers in order and empties the list.
    static void Replay(std::vector<dcHeldLogLine>& lines);

private:
    std::vector<dcHeldLogLine>* m_previous;
};
