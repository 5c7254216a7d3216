// The rich-text log file ("Console.RTF"): a log output that keeps the file a
// complete RTF document after every line, turning colour codes into colour
// switches.
#pragma once

#include "engine/core/dcConsole.h"
#include "engine/files/dcWriteFile.h"

class dcRTFConsole : public dcConsole {
public:
    explicit dcRTFConsole(const dcString& fileName);

    void Write(const dcString& text) override;

    // The paragraph written for one line, ending the document again.
    static dcString MakeParagraph(const dcString& text);

private:
    dcWriteFile m_file;
};
