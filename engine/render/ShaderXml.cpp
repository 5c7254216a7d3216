/*
 * Reads a whole shader file into memory and passes its start tags to a caller's function through
 * expat. The user pointer and handler are only stored at first; Parse joins them in a Context that
 * expat hands back to OnStart, which forwards the tag.
 */
#include "engine/render/ShaderXml.h"

#include "engine/core/dcLogger.h"
#include "engine/files/dcFileSystem.h"

#include <expat.h>

namespace {

struct Context {
    void* user;
    ShaderXml::StartHandler start;
};

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto* self = static_cast<Context*>(data);
    if (self->start)
        self->start(self->user, name, attributes);
}

void OnEnd(void*, const XML_Char*) {}

} // namespace

ShaderXml::~ShaderXml()
{
    if (m_parser)
        XML_ParserFree(static_cast<XML_Parser>(m_parser));
    delete m_file;
}

void ShaderXml::Open(const dcString& name)
{
    delete m_file;
    m_file = dcOpenFile(name);
}

void ShaderXml::CreateParser()
{
    if (!m_parser)
        m_parser = XML_ParserCreate(nullptr);
}

void ShaderXml::SetUserData(void* user)
{
    m_user = user;
}

void ShaderXml::SetHandler(StartHandler start)
{
    m_start = start;
    // Installs the callbacks only on an existing parser, so CreateParser has to run before this.
    if (m_parser)
        XML_SetElementHandler(static_cast<XML_Parser>(m_parser), &OnStart, &OnEnd);
}

void ShaderXml::ReadFile()
{
    m_bytes.clear();
    if (!m_file || m_file->size <= 0)
        return;
    if (m_file->size > MaxFileSize) {
        dcLogger::Error(dcGetLogger(), "%s is too large", m_file->name.c_str());
        m_tooLarge = true;
        return;
    }
    m_bytes.resize(static_cast<size_t>(m_file->size));
    int32_t got = m_file->Read(m_bytes.data(), m_file->size);
    // A short read shrinks the buffer to the bytes that arrived, and a failed one empties it, so
    // no zero padding is parsed.
    m_bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
}

bool ShaderXml::Parse()
{
    if (!m_parser || m_tooLarge)
        return false;
    // The context lives on this stack frame, hence the user data is cleared again after the parse.
    Context context = {m_user, m_start};
    XML_SetUserData(static_cast<XML_Parser>(m_parser), &context);
    // The final 1 marks the buffer as the complete document, so an empty buffer or an unclosed
    // element is reported as an error.
    XML_Status status =
        XML_Parse(static_cast<XML_Parser>(m_parser), m_bytes.data(), static_cast<int>(m_bytes.size()), 1);
    XML_SetUserData(static_cast<XML_Parser>(m_parser), nullptr);
    return status == XML_STATUS_OK;
}
