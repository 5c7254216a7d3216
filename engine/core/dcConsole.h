// A log output: the graphical console and the rich-text log file derive from
// it. Each output has its own level; the logger writes to it every line whose
// level is at most that.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>

class dcLogger;

class dcConsole {
public:
    dcConsole();
    // Detaches from its logger when still attached.
    virtual ~dcConsole();

    // Stores the level; an attached output makes its logger recompute its own.
    virtual void SetLevel(int32_t level);
    virtual int32_t GetLevel();
    virtual void Write(const dcString& text) = 0;

    dcLogger* GetLogger() const { return m_logger; }
    const dcString& GetName() const { return m_name; }

protected:
    friend class dcLogger;

    int32_t m_level = 0;
    dcLogger* m_logger = nullptr;
    dcString m_name;
};
