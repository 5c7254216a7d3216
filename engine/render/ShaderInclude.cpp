/*
 * Finds shader sources through the shader factory and reads them whole into strings. Open resolves
 * an include name and passes the result to ReadWhole, which can also be called directly with a
 * resolved name.
 */
#include "engine/render/ShaderInclude.h"

#include "engine/files/ResourceFactory.h"
#include "engine/files/dcFileSystem.h"

#include <memory>

namespace {

// Shader sources are small; anything larger is not a source.
constexpr int32_t kMaxSourceSize = 4 * 1024 * 1024;

} // namespace

std::string ShaderInclude::ReadWhole(const dcString& name)
{
    std::unique_ptr<dcFile> file(dcOpenFile(name));
    std::string bytes;
    if (file->size <= 0 || file->size > kMaxSourceSize)
        return bytes;
    bytes.resize(static_cast<size_t>(file->size));
    int32_t got = file->Read(bytes.data(), file->size);
    // A short read keeps only the bytes that arrived, and a failed one leaves the string empty.
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

bool ShaderInclude::Open(const std::string& name, std::string& bytes)
{
    bytes.clear();
    dcString resolved = dcShaderFactory().FindFile(dcString::FromChars(name.c_str()), true);
    if (resolved.IsEmpty() || !dcFileExistsForRead(resolved))
        return false;
    bytes = ReadWhole(resolved);
    return true;
}
