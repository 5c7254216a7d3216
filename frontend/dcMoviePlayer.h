// The intro movie's player: start-up opens it on "Intro.AVI" and plays it
// before the main menu. Pictures are drawn through the engine's video
// device, the sound plays as a voice of the engine's audio device; Escape or
// Enter ends it early, the end of the file ends it.
#pragma once

#include "engine/core/dcString.h"
#include "engine/core/dcWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

class Texture;
class dcAudioDevice;
class dcMoviePlayer;
class dcSoundVoice;
class dcSpriteBatch;
class osMovie;
struct osMovieFrame;

// Ends the movie on Escape or Enter; never takes the message from others.
class dcMovieKeyHandler : public dcWindowHandler {
public:
    explicit dcMovieKeyHandler(dcMoviePlayer* player);
    intptr_t Handle(dcWindow* window, int32_t message, uintptr_t wparam, intptr_t lparam) override;

private:
    dcMoviePlayer* m_player;
};

// Longest sound kept from a movie, in sample frames (ten minutes).
constexpr size_t dcMovieMaxSoundFrames = 44100u * 600u;

class dcMoviePlayer {
public:
    dcMoviePlayer();
    ~dcMoviePlayer();
    dcMoviePlayer(const dcMoviePlayer&) = delete;
    dcMoviePlayer& operator=(const dcMoviePlayer&) = delete;

    // Reads the file through the mounted file systems and opens it; when it
    // cannot be read or decoded, `playing` stays 0 and Play returns at once.
    bool Open(const dcString& fileName);
    // Shows the movie in the window until it ends or a key ends it.
    void Play(dcWindow* window);
    // Lets go of the decoder, the picture and the sound.
    void Close();

    // Set by Open; cleared at the end or by Escape or Enter.
    uint8_t playing = 0;
    // 1 when the movie ran to its end, 0 when a key ended it.
    uint8_t completed = 0;

    // Pictures drawn by the last Play (tests and the log).
    int32_t FramesShown() const { return m_framesShown; }
    // The voice of the movie's sound on the engine's audio device, while open.
    dcSoundVoice* Voice() const { return m_voice; }

    // Makes a stopped voice on `device` that plays the movie's sound
    // (16-bit stereo at 44,100 Hz); null without sound.
    static dcSoundVoice* MakeSoundVoice(dcAudioDevice* device, const dcString& name,
                                        std::vector<int16_t> samples);

private:
    void Show(const osMovieFrame& frame);

    std::unique_ptr<osMovie> m_movie;
    std::unique_ptr<dcSpriteBatch> m_sprites;
    Texture* m_texture = nullptr;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
    dcSoundVoice* m_voice = nullptr;
    dcAudioDevice* m_voiceDevice = nullptr;
    int32_t m_framesShown = 0;
    dcString m_name;
};
