// The one way shader files (.DCS) and fixed-function descriptions (.DCLS)
// are read: the whole file through the file systems, one expat parser with
// a start-element handler only (end tags and text are ignored), one parse
// call over the whole buffer. Used by ShaderEffectReader and the
// fixed-function descriptions.
#pragma once

#include "engine/core/dcString.h"

#include <string>

class dcFile;

class ShaderXml {
public:
    // Called for every start tag with the element name and the attribute
    // pairs (name, value, ..., null).
    using StartHandler = void (*)(void* user, const char* element, const char** attributes);

    ShaderXml() = default;
    ~ShaderXml();
    ShaderXml(const ShaderXml&) = delete;
    ShaderXml& operator=(const ShaderXml&) = delete;

    // The steps, in the order the readers take them.
    void Open(const dcString& name);
    void CreateParser();
    void SetUserData(void* user);
    void SetHandler(StartHandler start);
    void ReadFile();
    // False when the parser reports an error; what was handled stays.
    bool Parse();

    // Files larger than this are not read (nothing is parsed).
    static constexpr int32_t MaxFileSize = 16 * 1024 * 1024;

private:
    dcFile* m_file = nullptr;
    void* m_parser = nullptr;
    void* m_user = nullptr;
    StartHandler m_start = nullptr;
    std::string m_bytes;
    bool m_tooLarge = false;
};
