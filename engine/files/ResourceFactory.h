// Turns a short resource name ("Menu.DCT", "Horn.WAV") into a file name the
// mounted file systems can open, trying the name itself and then the search
// folders, last added first; factories that decode files pick a decoder by
// the file name's ending.
#pragma once

#include "engine/core/dcString.h"
#include "engine/core/dcStringArray.h"

#include <vector>

// Base of the objects in a factory's decoder list; each kind of resource
// derives its own decoder with a Decode of the right type.
class ResourceDecoder {
public:
    virtual ~ResourceDecoder() = default;

    // Upper case with the leading dot: ".WAV".
    void AddExtension(const char* extension) { m_extensions.Add(dcString::FromChars(extension)); }
    const dcStringArray& Extensions() const { return m_extensions; }

private:
    dcStringArray m_extensions;
};

class ResourceFactory {
public:
    ResourceFactory();
    ResourceFactory(const char* factoryName, const char* typeName);

    void AddFolder(const char* folder) { m_folders.Add(dcString::FromChars(folder)); }
    // Removes the first entry equal to the folder; false when there is none.
    bool RemoveFolder(const char* folder);
    // The factory does not own its decoders.
    void AddDecoder(ResourceDecoder* decoder) { m_decoders.push_back(decoder); }

    // The resolved file name, or the empty string (logged when `warn`).
    dcString FindFile(const dcString& name, bool warn);
    // The first decoder whose extension ends the upper-cased name, or null.
    ResourceDecoder* FindDecoder(const dcString& fileName);

    const dcString& GetFactoryName() const { return m_factoryName; }
    const dcString& GetTypeName() const { return m_typeName; }
    const dcStringArray& Folders() const { return m_folders; }

private:
    dcString m_factoryName;
    dcString m_typeName;
    dcStringArray m_folders;
    std::vector<ResourceDecoder*> m_decoders;
};

// The program-wide factories, filled with folders and decoders when the
// engine initialises.
ResourceFactory& dcTextureFactory();
ResourceFactory& dcShaderFactory();
ResourceFactory& dcSoundFactory();
ResourceFactory& dcResourceFactory();
