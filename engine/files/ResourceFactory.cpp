/*
 * Resolves resource names and picks decoders for four program-wide factories that differ only in
 * the names they log. A caller passes a short name to FindFile and hands the resulting file name
 * to FindDecoder. Folders and decoders are kept per factory, so what is added to one has no effect
 * on the others.
 */
#include "engine/files/ResourceFactory.h"

#include "engine/core/dcLogger.h"
#include "engine/files/dcFileSystem.h"

#include <string>

ResourceFactory::ResourceFactory() : ResourceFactory("ResourceFactory", "Resource") {}

ResourceFactory::ResourceFactory(const char* factoryName, const char* typeName)
    : m_factoryName(dcString::FromChars(factoryName)), m_typeName(dcString::FromChars(typeName))
{
}

// Takes out one entry per call, so a folder added twice stays searched until it is removed twice.
bool ResourceFactory::RemoveFolder(const char* folder)
{
    for (int32_t i = 0; i < m_folders.Count(); ++i) {
        if (dcString::EqualsChars(m_folders[i], folder)) {
            m_folders.RemoveAt(i);
            return true;
        }
    }
    return false;
}

// A name that opens as given comes back in the caller's spelling, but a hit in a folder comes back
// upper-cased: "Horn.WAV" in folder "Sounds" gives "SOUNDS\HORN.WAV".
dcString ResourceFactory::FindFile(const dcString& name, bool warn)
{
    if (dcFileExistsForRead(name))
        return name;
    for (int32_t i = m_folders.Count() - 1; i >= 0; --i) {
        dcString candidate = dcString::FromChars((std::string(m_folders[i].c_str()) + "\\" + name.c_str()).c_str());
        if (dcFileExistsForRead(candidate)) {
            candidate.ToUpper();
            return candidate;
        }
    }
    if (warn) {
        dcLogger::Print(dcGetLogger(), "%s: %s ^1%s^7 not found!", m_factoryName.c_str(), m_typeName.c_str(),
                        name.c_str());
    }
    return dcString::MakeEmpty();
}

ResourceDecoder* ResourceFactory::FindDecoder(const dcString& fileName)
{
    // A factory without decoders gives null silently; only an unmatched ending is logged.
    if (m_decoders.empty())
        return nullptr;
    dcString upper = dcString::FromBytes(fileName.c_str(), fileName.Length());
    upper.ToUpper();
    for (ResourceDecoder* d : m_decoders) {
        for (const dcString& ext : d->Extensions())
            if (dcString::EndsWith(upper, ext))
                return d;
    }
    dcLogger::Print(dcGetLogger(), "%s: %s %s cannot be decoded!", m_factoryName.c_str(), m_typeName.c_str(),
                    fileName.c_str());
    return nullptr;
}

ResourceFactory& dcTextureFactory()
{
    // Made on the first call and never deleted, so the reference stays valid until the program
    // ends.
    static auto* f = new ResourceFactory("TextureFactory", "Texture");
    return *f;
}

ResourceFactory& dcShaderFactory()
{
    static auto* f = new ResourceFactory("ShaderFactory", "Shader");
    return *f;
}

ResourceFactory& dcSoundFactory()
{
    static auto* f = new ResourceFactory("SoundFactory", "Sound");
    return *f;
}

ResourceFactory& dcResourceFactory()
{
    static auto* f = new ResourceFactory();
    return *f;
}
