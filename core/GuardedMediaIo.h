#pragma once

#include "core/CompressedMovieSignature.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

// The bytes of a file, or of any source read at a position, as libavformat
// gets them: through an AVIOContext of ours that hands on every byte but
// those completing the signature of a compressed movie box
// (CompressedMovieSignature). Every piece handed on is checked together with
// the bytes in front of it: those libavformat got last when it goes on
// reading where it stopped, the source's own after a seek. So no signature
// reaches libavformat whole, however its buffers and seeks cut the file, and
// it never inflates a movie, wherever the box lies. The first such piece is
// refused (it reaches libavformat as a read error, its bytes wiped) and so
// is every read after it: the open fails, or the reading of packets stops.
// A file with no signature reads as it would through libavformat's own
// file access. Plain C++, header only, for the download library too.
namespace media_formats {

class GuardedMediaIo
{
public:
    // Reads up to `size` bytes at `position` into `buffer`: how many it
    // read, 0 at the end, a negative number on failure.
    using ReadAt = std::function<int(std::int64_t position, std::uint8_t *buffer, int size)>;
    // The source's size in bytes, negative when not known.
    using Size = std::function<std::int64_t()>;

    // `interrupt` (its callback may be null) may stop any read; what it
    // points to must outlive the object.
    GuardedMediaIo(ReadAt readAt, Size size, AVIOInterruptCB interrupt = {nullptr, nullptr})
        : m_readAt(std::move(readAt))
        , m_size(std::move(size))
        , m_interrupt(interrupt)
    {
        auto *buffer = static_cast<unsigned char *>(av_malloc(kBufferSize));
        if (!buffer)
            return;
        m_io = avio_alloc_context(buffer, kBufferSize, 0, this, &GuardedMediaIo::read, nullptr,
                                  &GuardedMediaIo::seek);
        if (!m_io)
            av_free(buffer);
    }

    ~GuardedMediaIo()
    {
        if (m_io)
            av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }

    GuardedMediaIo(const GuardedMediaIo &) = delete;
    GuardedMediaIo &operator=(const GuardedMediaIo &) = delete;

    // For AVFormatContext::pb (with AVFMT_FLAG_CUSTOM_IO); null when it
    // could not be made. Lives as long as this object.
    AVIOContext *context() const { return m_io; }

    // Whether a read came upon a compressed movie box and was refused.
    bool refusedCompressedMovie() const { return m_refused; }

    // As libavformat's own file access reads.
    static constexpr int kBufferSize = 32768;

private:
    static constexpr std::size_t kReach = CompressedMovieSignature::kReach;

    static int read(void *opaque, std::uint8_t *buffer, int size)
    {
        auto *self = static_cast<GuardedMediaIo *>(opaque);
        if (self->m_interrupt.callback && self->m_interrupt.callback(self->m_interrupt.opaque))
            return AVERROR_EXIT;
        if (self->m_refused)
            return AVERROR(EPERM);
        if (size <= 0)
            return AVERROR(EINVAL);
        const std::int64_t position = self->m_position;
        const int got = self->m_readAt(position, buffer, size);
        if (got == 0)
            return AVERROR_EOF;
        if (got < 0 || got > size)
            return AVERROR(EIO);

        // What lies in front of the piece: the bytes handed on last, where
        // it follows them; after a seek, the source's own.
        std::uint8_t before[kReach];
        std::size_t beforeSize = 0;
        if (position == self->m_tailEnd) {
            beforeSize = self->m_tailSize;
            if (beforeSize > 0)
                std::memcpy(before, self->m_tail, beforeSize);
        } else {
            beforeSize = position < std::int64_t(kReach) ? std::size_t(position) : kReach;
            if (!self->readWhole(position - std::int64_t(beforeSize), before, beforeSize))
                return AVERROR(EIO);
        }
        if (CompressedMovieSignature::completedBy(before, beforeSize, buffer, std::size_t(got))) {
            self->m_refused = true;
            std::memset(buffer, 0, std::size_t(got));
            return AVERROR(EPERM);
        }

        // The last kReach bytes handed on, from in front of the piece and
        // from the piece.
        const std::size_t fromPiece = std::size_t(got) < kReach ? std::size_t(got) : kReach;
        std::size_t fromBefore = kReach - fromPiece;
        if (fromBefore > beforeSize)
            fromBefore = beforeSize;
        if (fromBefore > 0)
            std::memmove(self->m_tail, before + (beforeSize - fromBefore), fromBefore);
        std::memcpy(self->m_tail + fromBefore, buffer + (got - int(fromPiece)), fromPiece);
        self->m_tailSize = fromBefore + fromPiece;
        self->m_position = position + got;
        self->m_tailEnd = self->m_position;
        return got;
    }

    static std::int64_t seek(void *opaque, std::int64_t offset, int whence)
    {
        auto *self = static_cast<GuardedMediaIo *>(opaque);
        const std::int64_t size = self->m_size ? self->m_size() : -1;
        if (whence & AVSEEK_SIZE)
            return size >= 0 ? size : AVERROR(ENOSYS);
        std::int64_t base = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            base = self->m_position;
            break;
        case SEEK_END:
            if (size < 0)
                return AVERROR(ENOSYS);
            base = size;
            break;
        default:
            return AVERROR(EINVAL);
        }
        std::int64_t target = 0;
        if (__builtin_add_overflow(base, offset, &target) || target < 0)
            return AVERROR(EINVAL);
        self->m_position = target;
        return target;
    }

    bool readWhole(std::int64_t position, std::uint8_t *buffer, std::size_t size) const
    {
        for (std::size_t done = 0; done < size;) {
            const int got = m_readAt(position + std::int64_t(done), buffer + done, int(size - done));
            if (got <= 0 || std::size_t(got) > size - done)
                return false;
            done += std::size_t(got);
        }
        return true;
    }

    ReadAt m_readAt;
    Size m_size;
    AVIOInterruptCB m_interrupt;
    AVIOContext *m_io = nullptr;
    std::int64_t m_position = 0;
    bool m_refused = false;
    // The last bytes handed on (up to kReach), ending at m_tailEnd.
    std::uint8_t m_tail[kReach] = {};
    std::size_t m_tailSize = 0;
    std::int64_t m_tailEnd = 0;
};

} // namespace media_formats
