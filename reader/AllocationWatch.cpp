#include "reader/AllocationWatch.h"

#include <atomic>
#include <cstddef>

#include <cstdint>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define SONGVANE_READER_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SONGVANE_READER_SANITIZED 1
#endif

namespace {

std::atomic<bool> g_failed{false};

} // namespace

namespace reader {

void clearAllocationFailure()
{
    g_failed.store(false);
}

bool allocationFailed()
{
    return g_failed.load();
}

#if !defined(SONGVANE_READER_SANITIZED) && defined(__GLIBC__)

namespace {

// What the reader may have grown by since it last gave its free pages back
// before it does so again: a trim costs milliseconds (the pages given back
// fault in again on the next request), many times a small song's reading.
constexpr std::uint64_t kTrimStepBytes = std::uint64_t(16) << 20;

// The process's resident memory from /proc/self/statm; 0 when it cannot be
// read.
std::uint64_t residentBytes()
{
    const int file = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    char text[128];
    const ssize_t got = ::read(file, text, sizeof text - 1);
    ::close(file);
    if (got <= 0)
        return 0;
    text[got] = '\0';
    char *end = nullptr;
    std::strtoull(text, &end, 10);
    const unsigned long long pages = std::strtoull(end, nullptr, 10);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return std::uint64_t(pages) * std::uint64_t(pageSize > 0 ? pageSize : 4096);
}

// What the reader held when last idle, just given its free pages back.
std::uint64_t g_idleResident = 0;

} // namespace

#endif

void giveBackFreedMemory(bool idle)
{
#if !defined(SONGVANE_READER_SANITIZED) && defined(__GLIBC__)
    const std::uint64_t resident = residentBytes();
    if (resident > 0 && g_idleResident > 0 && resident < g_idleResident + kTrimStepBytes)
        return;
    malloc_trim(0);
    if (idle)
        g_idleResident = residentBytes();
#else
    (void)idle;
#endif
}

} // namespace reader

#if !defined(SONGVANE_READER_SANITIZED) && defined(__GLIBC__)

// The C library's own allocator, which these pass every call on to; only a
// failure is noted. The reader's executable defines them, so every library
// it loads allocates through them.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);

namespace {

void *noted(void *pointer, size_t size)
{
    if (!pointer && size > 0)
        g_failed.store(true, std::memory_order_relaxed);
    return pointer;
}

} // namespace

void *malloc(size_t size)
{
    return noted(__libc_malloc(size), size);
}

void *calloc(size_t count, size_t size)
{
    return noted(__libc_calloc(count, size), count > 0 && size > 0 ? 1 : 0);
}

void *realloc(void *pointer, size_t size)
{
    return noted(__libc_realloc(pointer, size), size);
}

void *memalign(size_t alignment, size_t size)
{
    return noted(__libc_memalign(alignment, size), size);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    return noted(__libc_memalign(alignment, size), size);
}

int posix_memalign(void **result, size_t alignment, size_t size)
{
    // Its argument checks, as the C library makes them.
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
        return 22; // EINVAL
    void *pointer = noted(__libc_memalign(alignment, size), size);
    if (!pointer && size > 0)
        return 12; // ENOMEM
    *result = pointer;
    return 0;
}
}

#endif
