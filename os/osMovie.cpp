/*
 * Decodes an AVI held in memory through FFmpeg, giving packed pixels with due times and
 * interleaved 16-bit stereo sound. Open fills a State whose demuxer pulls bytes through ReadBytes
 * and SeekBytes. NextFrame and DecodeAllAudio both advance the file through FeedPacket, so they
 * share one read position and a packet passed by one is gone for the other. Both decoders also
 * fill the same frame object, which has to be emptied before its next use. Converted sound gathers
 * in State until TakeAudio removes it.
 */
#include "os/osMovie.h"

#include "os/osAvLibrary.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kIoBufferSize = 32768;
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 384000;
// Output channel rows of the mix from a single input channel.
const double kMonoToStereo[2] = {1.0, 1.0};

// Where the demuxer reads: a cursor over the shared bytes.
struct MemoryCursor {
    // Shared ownership keeps the bytes alive for as long as the demuxer may read them.
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    // Stays within 0 and the size of the bytes: reads are clamped and seeks outside are refused.
    int64_t position = 0;
};

// AVIO read callback. With 100,000 bytes and the cursor at 98,304, a request for 32,768 returns
// the 1,696 left, and the next one reports the end.
int ReadBytes(void* opaque, uint8_t* buffer, int size)
{
    auto* cursor = static_cast<MemoryCursor*>(opaque);
    const int64_t total = static_cast<int64_t>(cursor->bytes->size());
    const int64_t n = std::min<int64_t>(size, total - cursor->position);
    // An AVIO read callback must not return 0, so the end needs its own code.
    if (n <= 0)
        return AVERROR_EOF;
    std::memcpy(buffer, cursor->bytes->data() + cursor->position, static_cast<size_t>(n));
    cursor->position += n;
    return static_cast<int>(n);
}

int64_t SeekBytes(void* opaque, int64_t offset, int whence)
{
    auto* cursor = static_cast<MemoryCursor*>(opaque);
    const int64_t total = static_cast<int64_t>(cursor->bytes->size());
    // A question about the length, not a move. It has to be answered before the switch, which
    // would refuse it.
    if (whence & AVSEEK_SIZE)
        return total;
    int64_t target = 0;
    // AVSEEK_FORCE may be mixed into whence as a hint; without the mask no case would match.
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = cursor->position + offset;
        break;
    case SEEK_END:
        target = total + offset;
        break;
    default:
        return -1;
    }
    // A target equal to the total is allowed and makes the next read report the end. A refused
    // seek leaves the cursor where it was.
    if (target < 0 || target > total)
        return -1;
    cursor->position = target;
    return target;
}

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    osAv().av_strerror(code, text, sizeof(text));
    return text;
}

// A decoder for the stream, or null.
AVCodecContext* OpenDecoder(const AVStream* stream)
{
    const AVCodec* codec = osAv().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* context = osAv().avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    // One thread: the intro is small, and a fuzzed file stays deterministic.
    context->thread_count = 1;
    // The stream's parameters have to be in the context before it is opened, as decoders set
    // themselves up from the size, format and extra data.
    if (osAv().avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        osAv().avcodec_open2(context, codec, nullptr) < 0) {
        osAv().avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

} // namespace

// Owns the FFmpeg objects of one movie. It must stay at one address, because the AVIO context
// holds a pointer to its cursor.
struct osMovie::State {
    MemoryCursor cursor;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    int videoIndex = -1;
    // Both indexes are -1 when there is no stream or no decoder for it, which matches no packet.
    int audioIndex = -1;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    // What the resampler was made for.
    AVChannelLayout resamplerLayout = {};
    int resamplerFormat = -1;
    int resamplerRate = 0;
    // Interleaved left/right, so the size is kept a multiple of osMovieChannels.
    std::vector<int16_t> samples;
    // The scaler's output rows.
    std::vector<uint8_t> scaled;
    // Cap on the stereo frames held at once: 44,100 x 600 = 26,460,000, ten minutes of sound.
    // DecodeAllAudio replaces it.
    size_t maxAudioFrames = static_cast<size_t>(osMovieSampleRate) * 600;
    bool keepAudio = true;
    bool endOfFile = false;
    bool videoDrained = false;
    bool videoFlushed = false;
    // Pictures converted so far; it supplies the time of a picture that has no timestamp.
    int64_t framesOut = 0;

    // Also runs for a State given up halfway through Open: the FFmpeg free functions accept null
    // pointers. The format goes before the AVIO context it reads through.
    ~State()
    {
        osAv().sws_freeContext(scaler);
        osAv().swr_free(&resampler);
        osAv().av_channel_layout_uninit(&resamplerLayout);
        osAv().av_frame_free(&frame);
        osAv().av_packet_free(&packet);
        osAv().avcodec_free_context(&video);
        osAv().avcodec_free_context(&audio);
        osAv().avformat_close_input(&format);
        if (io) {
            // The buffer is taken from the context, not remembered from Open, since libavformat
            // may have replaced it. avio_context_free does not free it.
            osAv().av_freep(&io->buffer);
            osAv().avio_context_free(&io);
        }
    }

    // Turns the decoded sound frame in `frame` into our layout.
    void KeepSound()
    {
        // A rate outside what any sound is recorded at is a damaged header.
        if (!keepAudio || frame->nb_samples <= 0 || frame->sample_rate < kMinSampleRate ||
            frame->sample_rate > kMaxSampleRate || frame->ch_layout.nb_channels <= 0)
            return;
        // A resampler is tied to one input format, rate and layout, so it is kept while these
        // match and rebuilt when a frame differs.
        if (!resampler || frame->format != resamplerFormat || frame->sample_rate != resamplerRate ||
            osAv().av_channel_layout_compare(&frame->ch_layout, &resamplerLayout) != 0) {
            osAv().swr_free(&resampler);
            osAv().av_channel_layout_uninit(&resamplerLayout);
            AVChannelLayout in = {};
            // With only a channel count known, the usual layout for that count is assumed, such as
            // stereo for 2.
            if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                osAv().av_channel_layout_default(&in, frame->ch_layout.nb_channels);
            else if (osAv().av_channel_layout_copy(&in, &frame->ch_layout) < 0)
                return;
            AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
            // The mono matrix has to be set between allocation and swr_init, which prepares the
            // mix from it.
            if (osAv().swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, osMovieSampleRate, &in,
                                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                    nullptr) < 0 ||
                // A mono sound plays at its full level on both sides.
                (in.nb_channels == 1 && osAv().swr_set_matrix(resampler, kMonoToStereo, 1) < 0) ||
                osAv().swr_init(resampler) < 0) {
                // Leaves the resampler null, so the next frame tries to build it again.
                osAv().swr_free(&resampler);
                osAv().av_channel_layout_uninit(&in);
                return;
            }
            // Remembers the frame's own layout rather than the assumed one. An unspecified layout
            // never compares equal to a specified one, so storing the latter would rebuild the
            // resampler for every such frame.
            osAv().av_channel_layout_copy(&resamplerLayout, &frame->ch_layout);
            osAv().av_channel_layout_uninit(&in);
            resamplerFormat = frame->format;
            resamplerRate = frame->sample_rate;
        }
        const size_t held = samples.size() / osMovieChannels;
        if (held >= maxAudioFrames)
            return;
        // An upper bound that includes samples held back inside the resampler. The vector grows by
        // this much and is trimmed to the real count afterwards.
        const int room = osAv().swr_get_out_samples(resampler, frame->nb_samples);
        if (room <= 0)
            return;
        samples.resize((held + static_cast<size_t>(room)) * osMovieChannels);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data() + held * osMovieChannels)};
        const int made = osAv().swr_convert(resampler, out, room, const_cast<const uint8_t**>(frame->extended_data),
                                     frame->nb_samples);
        // A failed conversion counts as zero frames. With a cap of 1,000, 900 held and 150 made,
        // 1,000 are kept.
        const size_t kept = std::min(held + static_cast<size_t>(std::max(made, 0)), maxAudioFrames);
        samples.resize(kept * osMovieChannels);
    }

    // Takes every sound frame the decoder has ready.
    void DrainSound()
    {
        // Stops alike on a need for input, the end or an error. Draining after each packet keeps
        // the decoder ready to accept the next one.
        while (osAv().avcodec_receive_frame(audio, frame) == 0) {
            KeepSound();
            osAv().av_frame_unref(frame);
        }
    }

    // Converts the decoded picture in `frame`; false when its size or
    // layout is not one we take.
    bool ConvertPicture(osMovieFrame& out)
    {
        const int w = frame->width;
        const int h = frame->height;
        // The frame's own size is checked, as it can differ from the header's. The limit also
        // keeps the byte counts below small.
        if (w <= 0 || h <= 0 || w > osMovieMaxSide || h > osMovieMaxSide || frame->format < 0)
            return false;
        // Reuses the scaler while size and format match, otherwise frees it and makes another.
        // Input and output sizes are equal, so only the pixel format changes; BGRA bytes read as
        // 0xAARRGGBB on a little-endian machine.
        scaler = osAv().sws_getCachedContext(scaler, w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                                      AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        if (!scaler)
            return false;
        // The scaler writes whole vector blocks: it gets rows with room to
        // spare, and the picture is copied out of them.
        const size_t pitch = (static_cast<size_t>(w) * 4 + 63) & ~static_cast<size_t>(63);
        // A row of 321 pixels takes 1,284 bytes and gets a pitch of 1,344. Aligning the start uses
        // at most 63 of the 128 extra bytes.
        scaled.resize(pitch * static_cast<size_t>(h + 1) + 128);
        // Moves up to the next multiple of 64: an address 16 past one moves by 48. The outer
        // remainder turns 64 into 0 when it is already aligned.
        uint8_t* rows = scaled.data() + ((64 - reinterpret_cast<uintptr_t>(scaled.data()) % 64) % 64);
        uint8_t* planes[4] = {rows, nullptr, nullptr, nullptr};
        int pitches[4] = {static_cast<int>(pitch), 0, 0, 0};
        // The return value is the number of rows written, so anything but h means an incomplete
        // picture.
        if (osAv().sws_scale(scaler, frame->data, frame->linesize, 0, h, planes, pitches) != h)
            return false;
        out.width = w;
        out.height = h;
        out.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(out.pixels.data() + static_cast<size_t>(y) * w, rows + pitch * y,
                        static_cast<size_t>(w) * 4);
        // Movies carry no transparency.
        for (uint32_t& p : out.pixels)
            p |= 0xFF000000u;
        // Timestamps count in units of the stream's time base from its start time: pts 30 at 1/15
        // second, starting at 0, is due at 2.0 seconds.
        const AVStream* stream = format->streams[videoIndex];
        const int64_t pts = frame->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE && stream->time_base.den > 0) {
            out.seconds = static_cast<double>(pts - (stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0)) *
                          av_q2d(stream->time_base);
        } else {
            // Without a timestamp the picture count is divided by the average rate, or by 25 if
            // none is known: after 50 pictures, 2.0 seconds.
            const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : AVRational{25, 1};
            out.seconds = static_cast<double>(framesOut) / av_q2d(rate);
        }
        ++framesOut;
        return true;
    }

    // Feeds the next packet to its decoder; false at the end of the file.
    bool FeedPacket(bool wantVideo)
    {
        if (endOfFile)
            return false;
        const int rc = osAv().av_read_frame(format, packet);
        // A read error ends the file just as its real end does, and endOfFile is never cleared.
        if (rc < 0) {
            endOfFile = true;
            // Flush the sound decoder so its last frames come out.
            if (audio) {
                osAv().avcodec_send_packet(audio, nullptr);
                DrainSound();
            }
            return false;
        }
        if (packet->stream_index == audioIndex && audio && keepAudio) {
            // A damaged packet is refused and skipped; the next may decode.
            osAv().avcodec_send_packet(audio, packet);
            DrainSound();
        } else if (packet->stream_index == videoIndex && video && wantVideo) {
            // No draining is needed here: NextFrame asks for a packet only after the video decoder
            // has reported that it wants input.
            osAv().avcodec_send_packet(video, packet);
        }
        // The packet is reused, so its data is released even when neither decoder wanted it.
        osAv().av_packet_unref(packet);
        return true;
    }
};

osMovie::osMovie(std::unique_ptr<State> state) : m_state(std::move(state)) {}

// Defined here because unique_ptr needs the complete State to delete it.
osMovie::~osMovie() = default;

// The caller owns the returned movie. On failure the unique_ptr releases whatever State already
// holds.
osMovie* osMovie::Open(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string* error)
{
    auto fail = [&](const std::string& why) -> osMovie* {
        if (error)
            *error = why;
        return nullptr;
    };
    if (!bytes || bytes->empty())
        return fail("empty file");
    // Has to come before State is made, since its destructor calls into these libraries.
    if (!osAv().ok)
        return fail("the movie libraries (libavformat, libavcodec, libswscale, libswresample) are missing");
    // The log level is global to the process, not particular to this movie.
    osAv().av_log_set_level(AV_LOG_QUIET);
    auto s = std::make_unique<State>();
    s->cursor.bytes = std::move(bytes);
    // Must come from av_malloc, because libavformat may free or reallocate it.
    auto* buffer = static_cast<uint8_t*>(osAv().av_malloc(kIoBufferSize));
    if (!buffer)
        return fail("out of memory");
    s->io = osAv().avio_alloc_context(buffer, kIoBufferSize, 0, &s->cursor, ReadBytes, nullptr, SeekBytes);
    if (!s->io) {
        // The context takes the buffer over only when its allocation succeeds.
        osAv().av_free(buffer);
        return fail("out of memory");
    }
    s->format = osAv().avformat_alloc_context();
    if (!s->format)
        return fail("out of memory");
    s->format->pb = s->io;
    // Keeps avformat_close_input from closing the AVIO context, which State frees itself.
    s->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Only AVI is asked for: nothing else needs to be guessed at.
    const AVInputFormat* avi = osAv().av_find_input_format("avi");
    int rc = osAv().avformat_open_input(&s->format, nullptr, avi, nullptr);
    if (rc < 0) {
        s->format = nullptr; // freed by the failed open
        return fail("not an AVI file: " + ErrorText(rc));
    }
    // Reads ahead to fill in what the header lacks; packets read here are buffered and still come
    // out of av_read_frame.
    rc = osAv().avformat_find_stream_info(s->format, nullptr);
    if (rc < 0)
        return fail("no streams: " + ErrorText(rc));
    s->videoIndex = osAv().av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    s->audioIndex = osAv().av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s->videoIndex >= 0) {
        const AVCodecParameters* par = s->format->streams[s->videoIndex]->codecpar;
        // An oversized picture stream is never opened, but the movie can still open for its sound.
        if (par->width > 0 && par->height > 0 && par->width <= osMovieMaxSide && par->height <= osMovieMaxSide)
            s->video = OpenDecoder(s->format->streams[s->videoIndex]);
    }
    if (s->audioIndex >= 0)
        s->audio = OpenDecoder(s->format->streams[s->audioIndex]);
    if (!s->video)
        s->videoIndex = -1;
    if (!s->audio)
        s->audioIndex = -1;
    if (!s->video && !s->audio)
        return fail("no picture or sound stream that can be decoded");
    s->packet = osAv().av_packet_alloc();
    s->frame = osAv().av_frame_alloc();
    if (!s->packet || !s->frame)
        return fail("out of memory");
    return new osMovie(std::move(s));
}

bool osMovie::HasVideo() const
{
    return m_state->video != nullptr;
}

bool osMovie::HasAudio() const
{
    return m_state->audio != nullptr;
}

int32_t osMovie::Width() const
{
    return m_state->video ? m_state->video->width : 0;
}

int32_t osMovie::Height() const
{
    return m_state->video ? m_state->video->height : 0;
}

double osMovie::Duration() const
{
    // Counted in microseconds, so 12,500,000 gives 12.5. The value for an unknown length is
    // negative and gives 0.
    const int64_t d = m_state->format->duration;
    return d > 0 ? static_cast<double>(d) / AV_TIME_BASE : 0.0;
}

bool osMovie::NextFrame(osMovieFrame& out)
{
    State& s = *m_state;
    if (!s.video || s.videoDrained)
        return false;
    // Asks the decoder first and feeds a packet only when it wants input, since one packet may
    // yield no picture or several.
    for (;;) {
        const int rc = osAv().avcodec_receive_frame(s.video, s.frame);
        if (rc == 0) {
            const bool ok = s.ConvertPicture(out);
            osAv().av_frame_unref(s.frame);
            if (ok)
                return true;
            continue; // a picture we cannot take is skipped
        }
        // Covers both decoding errors and the end reported after the flush; either one ends the
        // pictures for good.
        if (rc != AVERROR(EAGAIN)) {
            s.videoDrained = true;
            return false;
        }
        if (s.endOfFile) {
            // Once flushed, the decoder gives its held pictures and then
            // reports the end.
            if (s.videoFlushed) {
                s.videoDrained = true;
                return false;
            }
            // A null packet tells the decoder to hand out the pictures it still holds.
            osAv().avcodec_send_packet(s.video, nullptr);
            s.videoFlushed = true;
            continue;
        }
        // The result can be ignored: at the end endOfFile is set and the next turn flushes.
        s.FeedPacket(true);
    }
}

// Picture packets met here are dropped, so NextFrame cannot return to them. The cap includes sound
// still held but not sound already taken.
void osMovie::DecodeAllAudio(size_t maxFrames)
{
    State& s = *m_state;
    s.maxAudioFrames = maxFrames;
    s.keepAudio = true;
    while (s.FeedPacket(false)) {
    }
}

std::vector<int16_t> osMovie::TakeAudio()
{
    std::vector<int16_t> out;
    // The swap leaves the held sound empty, which makes the whole cap available again.
    out.swap(m_state->samples);
    return out;
}

void osMovie::SetKeepAudio(bool keep)
{
    // While this is off, sound packets are passed over undecoded, so turning it on later does not
    // bring them back.
    m_state->keepAudio = keep;
}
