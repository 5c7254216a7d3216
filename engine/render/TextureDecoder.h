// Texture decoders, the texture factory's decoder list: DCTDecoder reads
// ".DCT" files; CheckerDecoder makes the 64x64 checkerboard that stands in
// for every image that cannot be loaded (never registered: the cache makes
// one when it needs it). Used by Video::GetTexture.
#pragma once

#include "engine/core/dcString.h"
#include "engine/files/ResourceFactory.h"

class Texture;
class Video;

class TextureDecoder : public ResourceDecoder {
public:
    // The new handle, or null when the file cannot be decoded.
    virtual Texture* Decode(const dcString& fileName, Video* video) = 0;
};

class DCTDecoder : public TextureDecoder {
public:
    DCTDecoder() { AddExtension(".DCT"); }
    Texture* Decode(const dcString& fileName, Video* video) override;
};

class CheckerDecoder : public TextureDecoder {
public:
    CheckerDecoder() { AddExtension(""); }
    Texture* Decode(const dcString& fileName, Video* video) override;
};
