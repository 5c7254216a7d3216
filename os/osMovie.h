// Our movie decoder on FFmpeg: reads an AVI file held in memory and hands out
// its pictures as ARGB frames and its sound as 16-bit stereo PCM at 44,100 Hz.
// The front end's intro player draws the frames and mixes the sound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One decoded picture, top row first.
struct osMovieFrame {
    int32_t width = 0;
    int32_t height = 0;
    // When it is due, from the start of the movie.
    double seconds = 0.0;
    // width x height pixels, 0xAARRGGBB.
    std::vector<uint32_t> pixels;
};

// Largest picture side the decoder accepts; anything above is a damaged header.
constexpr int32_t osMovieMaxSide = 4096;
// The PCM layout of the decoded sound.
constexpr int32_t osMovieSampleRate = 44100;
constexpr int32_t osMovieChannels = 2;

class osMovie {
public:
    // Opens the file's bytes (shared, so the sound and the pictures can be
    // read by two decoders at once). Null with a reason when the bytes are
    // no AVI or hold neither a picture nor a sound stream we can decode.
    static osMovie* Open(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string* error);
    ~osMovie();
    osMovie(const osMovie&) = delete;
    osMovie& operator=(const osMovie&) = delete;

    bool HasVideo() const;
    bool HasAudio() const;
    // The picture size the header gives (frames report their own).
    int32_t Width() const;
    int32_t Height() const;
    // The length the container claims, in seconds (0 when it does not say).
    double Duration() const;

    // Reads on to the next picture; false at the end of the file or where a
    // damage leaves nothing more to read. Sound met on the way is decoded
    // and kept (see TakeAudio) unless SetKeepAudio turned that off.
    bool NextFrame(osMovieFrame& frame);
    // Reads the rest of the file for its sound only, keeping at most
    // `maxFrames` stereo sample frames in all.
    void DecodeAllAudio(size_t maxFrames);
    // The sound decoded so far, interleaved left/right; the movie forgets it.
    std::vector<int16_t> TakeAudio();
    // Whether sound met while reading pictures is kept (on at Open).
    void SetKeepAudio(bool keep);

private:
    struct State;
    explicit osMovie(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};
