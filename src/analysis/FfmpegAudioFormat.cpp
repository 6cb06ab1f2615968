/*
 * Decodes CAF and MOV-family audio through FFmpeg and presents it as a JUCE reader of float
 * samples. Bytes come from a JUCE stream through two callbacks; a Decoder demuxes and decodes them
 * and converts each frame to planar float, appended to the reader's pending buffer. The reader
 * serves requests from that window, decoding onwards when a request lies past its end and starting
 * again from the beginning when it lies before its start. A Decoder is usable only after open()
 * has succeeded, and it owns the stream for as long as the reader lives.
 */
#include "FfmpegAudioFormat.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace
{
    constexpr int ioBufferBytes = 32768;
    const juce::StringArray acceptedContainers { "caf", "mov" };   // FFmpeg's names; "mov" also reads ".m4a"

    // FFmpeg wants an explicit end code rather than a count of 0, so both an exhausted stream and
    // a negative result from read() are reported as AVERROR_EOF.
    int readPacket (void* opaque, uint8_t* buffer, int size)
    {
        const int got = static_cast<juce::InputStream*> (opaque)->read (buffer, size);
        return got > 0 ? got : AVERROR_EOF;
    }

    // Returns the new absolute position, or -1 on failure. With the stream at 1000, SEEK_CUR and
    // an offset of 24 move it to 1024.
    int64_t seekStream (void* opaque, int64_t offset, int whence)
    {
        auto* stream = static_cast<juce::InputStream*> (opaque);

        // AVSEEK_FORCE is only a hint bit that can be combined with the other values, so it is
        // masked off before comparing.
        switch (whence & ~AVSEEK_FORCE)
        {
            // A size query, answered without moving the stream.
            case AVSEEK_SIZE: return stream->getTotalLength();
            case SEEK_SET:    break;
            case SEEK_CUR:    offset += stream->getPosition(); break;
            case SEEK_END:    offset += stream->getTotalLength(); break;
            default:          return -1;
        }

        return stream->setPosition (offset) ? offset : -1;
    }

    /** One open file: the stream it reads, FFmpeg's demuxer over it, the decoder and the
        converter to planar float. Everything is freed in reverse order. */
    struct Decoder
    {
        // Destroyed after the destructor body has run, so the stream outlives the FFmpeg objects
        // whose callbacks point to it.
        std::unique_ptr<juce::InputStream> input;
        AVIOContext* io = nullptr;
        AVFormatContext* format = nullptr;
        AVCodecContext* codec = nullptr;
        SwrContext* converter = nullptr;
        AVPacket* packet = nullptr;
        AVFrame* frame = nullptr;
        int streamIndex = -1;

        ~Decoder()
        {
            av_frame_free (&frame);
            av_packet_free (&packet);
            swr_free (&converter);
            avcodec_free_context (&codec);
            avformat_close_input (&format);

            // avio_context_free() leaves the buffer alone, so it is freed first. It is taken from
            // the context because FFmpeg may have replaced the one allocated in open().
            if (io != nullptr)
                av_freep (&io->buffer);

            avio_context_free (&io);
        }

        // May stop at any step and leave later members null; the destructor copes with that, so
        // failures simply return false.
        bool open()
        {
            auto* buffer = static_cast<uint8_t*> (av_malloc (ioBufferBytes));
            io = buffer != nullptr ? avio_alloc_context (buffer, ioBufferBytes, 0, input.get(), readPacket, nullptr, seekStream) : nullptr;

            if (io == nullptr)
            {
                av_free (buffer);
                return false;
            }

            format = avformat_alloc_context();

            if (format == nullptr)
                return false;

            format->pb = io;
            // Marks the I/O context as ours, so closing the format does not close it too.
            format->flags |= AVFMT_FLAG_CUSTOM_IO;

            if (avformat_open_input (&format, nullptr, nullptr, nullptr) < 0)
                return false;   // frees the context

            // A demuxer's name can be a comma-separated list of aliases, so one matching token is
            // enough. Checking here rejects other containers before the costlier stream analysis.
            const auto containers = juce::StringArray::fromTokens (format->iformat->name, ",", "");

            if (! std::any_of (containers.begin(), containers.end(), [] (const juce::String& c) { return acceptedContainers.contains (c); }))
                return false;

            if (avformat_find_stream_info (format, nullptr) < 0)
                return false;

            const AVCodec* decoderCodec = nullptr;
            streamIndex = av_find_best_stream (format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoderCodec, 0);

            if (streamIndex < 0 || decoderCodec == nullptr)
                return false;

            codec = avcodec_alloc_context3 (decoderCodec);

            if (codec == nullptr || avcodec_parameters_to_context (codec, format->streams[streamIndex]->codecpar) < 0
                || avcodec_open2 (codec, decoderCodec, nullptr) < 0 || codec->ch_layout.nb_channels <= 0 || codec->sample_rate <= 0)
                return false;

            // Layout and rate are the same on both sides, so only the sample format changes and
            // sample positions stay those of the decoder.
            if (swr_alloc_set_opts2 (&converter, &codec->ch_layout, AV_SAMPLE_FMT_FLTP, codec->sample_rate,
                                     &codec->ch_layout, codec->sample_fmt, codec->sample_rate, 0, nullptr) < 0
                || swr_init (converter) < 0)
                return false;

            packet = av_packet_alloc();
            frame = av_frame_alloc();
            return packet != nullptr && frame != nullptr;
        }

        // Needs a successful open(). The stream's own duration is preferred, the container's is
        // the fallback, and 0 means neither is known; an unknown duration is negative and fails
        // both tests. For example, 2500 ticks of 1/1000 s at 44100 Hz give 110250 samples.
        int64_t lengthInSamples() const
        {
            const auto* stream = format->streams[streamIndex];
            const AVRational perSample { 1, codec->sample_rate };

            if (stream->duration > 0)
                return av_rescale_q (stream->duration, stream->time_base, perSample);

            if (format->duration > 0)
                return av_rescale_q (format->duration, AVRational { 1, AV_TIME_BASE }, perSample);

            return 0;
        }

        // Tries the audio stream first, then the file as a whole. Flushing discards frames of the
        // old position and also ends the drained state, without which the decoder would accept no
        // more packets after reaching the end.
        bool rewind()
        {
            if (av_seek_frame (format, streamIndex, 0, AVSEEK_FLAG_BACKWARD) < 0
                && avformat_seek_file (format, -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
                return false;

            avcodec_flush_buffers (codec);
            swr_init (converter);
            return true;
        }

        /** Decodes the next frame into planar float appended to the buffer; false at the end. */
        bool decodeInto (juce::AudioBuffer<float>& pending, bool& flushed)
        {
            for (;;)
            {
                // Frames are collected before a packet is sent, because one packet may yield
                // several. EAGAIN means the decoder needs input; other errors end decoding just as
                // the end of the stream does.
                if (const int received = avcodec_receive_frame (codec, frame); received == 0)
                {
                    append (pending);
                    av_frame_unref (frame);
                    return true;
                }
                else if (received == AVERROR_EOF || (received != AVERROR (EAGAIN)))
                {
                    return false;
                }

                // Once draining, no further input can come, so a request for more means the end.
                if (flushed)
                    return false;

                if (av_read_frame (format, packet) < 0)
                {
                    flushed = true;
                    // A null packet starts draining, and the loop then collects the frames the
                    // decoder was still holding back.
                    avcodec_send_packet (codec, nullptr);
                    continue;
                }

                if (packet->stream_index == streamIndex)
                    avcodec_send_packet (codec, packet);   // a damaged packet is skipped

                // Packets of other streams are released here too, before the next read reuses the
                // packet.
                av_packet_unref (packet);
            }
        }

        void append (juce::AudioBuffer<float>& pending)
        {
            const int channels = codec->ch_layout.nb_channels;
            // An upper bound on the output. The buffer grows by this much, keeping its contents,
            // and is then trimmed to what was converted: 1000 pending plus a capacity of 1056 with
            // 1024 converted leaves 2024.
            const int capacity = swr_get_out_samples (converter, frame->nb_samples);

            if (capacity <= 0)
                return;

            const int start = pending.getNumSamples();
            pending.setSize (channels, start + capacity, true, false, true);
            std::vector<uint8_t*> outputs (static_cast<size_t> (channels));

            for (int c = 0; c < channels; ++c)
                outputs[size_t (c)] = reinterpret_cast<uint8_t*> (pending.getWritePointer (c, start));

            const int converted = swr_convert (converter, outputs.data(), capacity,
                                               const_cast<const uint8_t**> (frame->extended_data), frame->nb_samples);
            pending.setSize (channels, start + std::max (0, converted), true, false, true);
        }
    };

    class FfmpegReader : public juce::AudioFormatReader
    {
    public:
        // The base class gets a null stream because it would otherwise delete it; the Decoder is
        // the owner.
        explicit FfmpegReader (std::unique_ptr<Decoder> d)
            : juce::AudioFormatReader (nullptr, FfmpegAudioFormat::formatName), decoder (std::move (d))
        {
            sampleRate = decoder->codec->sample_rate;
            numChannels = (unsigned int) decoder->codec->ch_layout.nb_channels;
            bitsPerSample = 32;
            usesFloatingPointData = true;
            lengthInSamples = decoder->lengthInSamples();
            pending.setSize ((int) numChannels, 0);
        }

        bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            // Samples before the window are gone, so a step back beyond it decodes again from the
            // start of the file.
            if (startSampleInFile < pendingStart && ! restart())
                return false;

            // JUCE passes float destinations as int pointers when usesFloatingPointData is set.
            auto* const* destination = reinterpret_cast<float* const*> (destSamples);
            int written = 0;

            while (written < numSamples)
            {
                const auto wanted = startSampleInFile + written;
                const auto pendingEnd = pendingStart + pending.getNumSamples();

                // A long jump forwards also ends up here, decoding and passing over everything in
                // between.
                if (wanted >= pendingEnd)
                {
                    if (! decodeMore())
                        break;
                    continue;
                }

                const int offset = int (wanted - pendingStart);
                const int count = std::min (numSamples - written, pending.getNumSamples() - offset);

                // Destination channels beyond the source's repeat its last channel, so a mono file
                // fills both sides of a stereo buffer. Null destinations are skipped.
                for (int c = 0; c < numDestChannels; ++c)
                    if (destination[c] != nullptr)
                        juce::FloatVectorOperations::copy (destination[c] + startOffsetInDestBuffer + written,
                                                           pending.getReadPointer (std::min (c, (int) numChannels - 1), offset), count);

                written += count;
            }

            // Past the decoded end: silence, as every reader gives beyond its length.
            for (int c = 0; c < numDestChannels; ++c)
                if (destination[c] != nullptr && written < numSamples)
                    juce::FloatVectorOperations::clear (destination[c] + startOffsetInDestBuffer + written, numSamples - written);

            return true;
        }

    private:
        static constexpr int keptSamples = 1 << 16;

        // Called only when the wanted position is at or past the window's end, so trimming cannot
        // lose samples still to be delivered.
        bool decodeMore()
        {
            // Older samples go once the buffer holds more than it needs to serve a block.
            if (pending.getNumSamples() > keptSamples)
            {
                // Keeps the newest 32768 samples so that small steps back need no restart. With
                // 70000 pending, 37232 are dropped and pendingStart advances by the same number,
                // keeping positions in step.
                const int drop = pending.getNumSamples() - keptSamples / 2;
                juce::AudioBuffer<float> kept ((int) numChannels, pending.getNumSamples() - drop);

                for (int c = 0; c < (int) numChannels; ++c)
                    kept.copyFrom (c, 0, pending, c, drop, kept.getNumSamples());

                pending = std::move (kept);
                pendingStart += drop;
            }

            // The end is remembered, so later reads past it do not call the decoder again until
            // restart() clears the flag.
            return ! ended && (decoder->decodeInto (pending, flushed) || (ended = true, false));
        }

        bool restart()
        {
            pending.setSize ((int) numChannels, 0);
            pendingStart = 0;
            flushed = ended = false;
            return decoder->rewind();
        }

        std::unique_ptr<Decoder> decoder;
        juce::AudioBuffer<float> pending;
        // File position of the first sample in pending.
        juce::int64 pendingStart = 0;
        bool flushed = false, ended = false;
    };
}

// The log level set here is global to FFmpeg, so it affects its other uses in the process as well.
FfmpegAudioFormat::FfmpegAudioFormat() : juce::AudioFormat (formatName, juce::StringArray { ".caf", ".m4a" })
{
    // Probing files of other formats and damaged packets are answered by the reader, not on the console.
    av_log_set_level (AV_LOG_FATAL);
}

// On success the returned reader owns the stream. On failure the stream is deleted with the
// decoder, unless the caller asked to keep it.
juce::AudioFormatReader* FfmpegAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    auto decoder = std::make_unique<Decoder>();
    decoder->input.reset (sourceStream);
    // Taken before open(), which moves the stream while probing.
    const auto startPosition = sourceStream->getPosition();

    if (decoder->open())
        return new FfmpegReader (std::move (decoder));

    // The manager tries the next format on the same stream when it is not deleted.
    if (! deleteStreamIfOpeningFails)
    {
        // Gives up ownership before the decoder is destroyed, which would otherwise delete the
        // caller's stream.
        decoder->input.release();
        sourceStream->setPosition (startPosition);
    }

    return nullptr;
}
