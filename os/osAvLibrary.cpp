/*
 * Fills a table of FFmpeg function pointers at run time, so the program needs none of these
 * libraries in order to start. The first call of osAv runs Load, which opens each library by its
 * versioned name and looks up its functions through the handle; later calls return the same table.
 * A missing library or function does not stop the loading: it leaves null pointers and ends in
 * `ok` being false. Callers have to test `ok` before calling through the table.
 */
#include "os/osAvLibrary.h"

#include <dlfcn.h>

#include <string>

namespace {

// The major version comes from the headers this was compiled with, so a major of 58 opens
// "libavutil.so.58". Another major version could lay out the shared structs differently, and calls
// through these pointers would then corrupt memory. Returns null when the library cannot be
// opened.
void* Open(const char* stem, int major)
{
    const std::string name = stem + std::to_string(major);
    // RTLD_NOW resolves all the library's symbols here, so an unresolved function shows up as a
    // failed open and not in the middle of a movie. RTLD_LOCAL keeps its symbols from satisfying
    // lookups by libraries loaded later.
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// F is deduced from the slot, which the header declares with the type of the real function, so the
// cast follows the FFmpeg headers. The name string is not checked by the compiler and must match
// the slot.
template <typename F>
void Bind(void* library, const char* name, F& slot)
{
    // The null test is needed because dlsym takes a null handle on Linux as a search of the
    // default scope, which could find a function from some other loaded copy.
    slot = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

// The handles are deliberately not closed or stored: the pointers in the table are valid only
// while the libraries stay loaded.
osAvLibrary Load()
{
    osAvLibrary t;
    void* avutil = Open("libavutil.so.", LIBAVUTIL_VERSION_MAJOR);
    Bind(avutil, "av_channel_layout_compare", t.av_channel_layout_compare);
    Bind(avutil, "av_channel_layout_copy", t.av_channel_layout_copy);
    Bind(avutil, "av_channel_layout_default", t.av_channel_layout_default);
    Bind(avutil, "av_channel_layout_uninit", t.av_channel_layout_uninit);
    Bind(avutil, "av_frame_alloc", t.av_frame_alloc);
    Bind(avutil, "av_frame_free", t.av_frame_free);
    Bind(avutil, "av_frame_get_buffer", t.av_frame_get_buffer);
    Bind(avutil, "av_frame_unref", t.av_frame_unref);
    Bind(avutil, "av_free", t.av_free);
    Bind(avutil, "av_freep", t.av_freep);
    Bind(avutil, "av_log_set_level", t.av_log_set_level);
    Bind(avutil, "av_malloc", t.av_malloc);
    Bind(avutil, "av_strerror", t.av_strerror);
    void* swresample = Open("libswresample.so.", LIBSWRESAMPLE_VERSION_MAJOR);
    Bind(swresample, "swr_alloc_set_opts2", t.swr_alloc_set_opts2);
    Bind(swresample, "swr_convert", t.swr_convert);
    Bind(swresample, "swr_free", t.swr_free);
    Bind(swresample, "swr_get_out_samples", t.swr_get_out_samples);
    Bind(swresample, "swr_init", t.swr_init);
    Bind(swresample, "swr_set_matrix", t.swr_set_matrix);
    void* swscale = Open("libswscale.so.", LIBSWSCALE_VERSION_MAJOR);
    Bind(swscale, "sws_freeContext", t.sws_freeContext);
    Bind(swscale, "sws_getCachedContext", t.sws_getCachedContext);
    Bind(swscale, "sws_getContext", t.sws_getContext);
    Bind(swscale, "sws_scale", t.sws_scale);
    // The av_packet functions are exported by libavcodec despite the general av_ prefix; looked up
    // through the libavutil handle they would come back null.
    void* avcodec = Open("libavcodec.so.", LIBAVCODEC_VERSION_MAJOR);
    Bind(avcodec, "av_packet_alloc", t.av_packet_alloc);
    Bind(avcodec, "av_packet_free", t.av_packet_free);
    Bind(avcodec, "av_packet_rescale_ts", t.av_packet_rescale_ts);
    Bind(avcodec, "av_packet_unref", t.av_packet_unref);
    Bind(avcodec, "avcodec_alloc_context3", t.avcodec_alloc_context3);
    Bind(avcodec, "avcodec_find_decoder", t.avcodec_find_decoder);
    Bind(avcodec, "avcodec_find_encoder", t.avcodec_find_encoder);
    Bind(avcodec, "avcodec_free_context", t.avcodec_free_context);
    Bind(avcodec, "avcodec_open2", t.avcodec_open2);
    Bind(avcodec, "avcodec_parameters_from_context", t.avcodec_parameters_from_context);
    Bind(avcodec, "avcodec_parameters_to_context", t.avcodec_parameters_to_context);
    Bind(avcodec, "avcodec_receive_frame", t.avcodec_receive_frame);
    Bind(avcodec, "avcodec_receive_packet", t.avcodec_receive_packet);
    Bind(avcodec, "avcodec_send_frame", t.avcodec_send_frame);
    Bind(avcodec, "avcodec_send_packet", t.avcodec_send_packet);
    // Likewise av_read_frame, av_write_trailer and the other av_ functions below belong to
    // libavformat.
    void* avformat = Open("libavformat.so.", LIBAVFORMAT_VERSION_MAJOR);
    Bind(avformat, "av_find_best_stream", t.av_find_best_stream);
    Bind(avformat, "av_find_input_format", t.av_find_input_format);
    Bind(avformat, "av_interleaved_write_frame", t.av_interleaved_write_frame);
    Bind(avformat, "av_read_frame", t.av_read_frame);
    Bind(avformat, "av_write_trailer", t.av_write_trailer);
    Bind(avformat, "avformat_alloc_context", t.avformat_alloc_context);
    Bind(avformat, "avformat_alloc_output_context2", t.avformat_alloc_output_context2);
    Bind(avformat, "avformat_close_input", t.avformat_close_input);
    Bind(avformat, "avformat_find_stream_info", t.avformat_find_stream_info);
    Bind(avformat, "avformat_free_context", t.avformat_free_context);
    Bind(avformat, "avformat_new_stream", t.avformat_new_stream);
    Bind(avformat, "avformat_open_input", t.avformat_open_input);
    Bind(avformat, "avformat_write_header", t.avformat_write_header);
    Bind(avformat, "avio_alloc_context", t.avio_alloc_context);
    Bind(avformat, "avio_context_free", t.avio_context_free);
    Bind(avformat, "avio_flush", t.avio_flush);
    // A new function needs a slot in the struct, a Bind above and a term here; without the term,
    // `ok` could be true while its pointer is null. Pointers that were found keep their values
    // even when `ok` ends up false.
    t.ok = t.av_channel_layout_compare
           && t.av_channel_layout_copy
           && t.av_channel_layout_default
           && t.av_channel_layout_uninit
           && t.av_find_best_stream
           && t.av_find_input_format
           && t.av_frame_alloc
           && t.av_frame_free
           && t.av_frame_get_buffer
           && t.av_frame_unref
           && t.av_free
           && t.av_freep
           && t.av_interleaved_write_frame
           && t.av_log_set_level
           && t.av_malloc
           && t.av_packet_alloc
           && t.av_packet_free
           && t.av_packet_rescale_ts
           && t.av_packet_unref
           && t.av_read_frame
           && t.av_strerror
           && t.av_write_trailer
           && t.avcodec_alloc_context3
           && t.avcodec_find_decoder
           && t.avcodec_find_encoder
           && t.avcodec_free_context
           && t.avcodec_open2
           && t.avcodec_parameters_from_context
           && t.avcodec_parameters_to_context
           && t.avcodec_receive_frame
           && t.avcodec_receive_packet
           && t.avcodec_send_frame
           && t.avcodec_send_packet
           && t.avformat_alloc_context
           && t.avformat_alloc_output_context2
           && t.avformat_close_input
           && t.avformat_find_stream_info
           && t.avformat_free_context
           && t.avformat_new_stream
           && t.avformat_open_input
           && t.avformat_write_header
           && t.avio_alloc_context
           && t.avio_context_free
           && t.avio_flush
           && t.swr_alloc_set_opts2
           && t.swr_convert
           && t.swr_free
           && t.swr_get_out_samples
           && t.swr_init
           && t.swr_set_matrix
           && t.sws_freeContext
           && t.sws_getCachedContext
           && t.sws_getContext
           && t.sws_scale;
    return t;
}

} // namespace

const osAvLibrary& osAv()
{
    // Initialisation of a local static runs once, and other threads arriving meanwhile wait for
    // it. A failed load is kept as well, so installing a library later has no effect until the
    // program restarts.
    static const osAvLibrary library = Load();
    return library;
}
