#include "reader/AllocationWatch.h"

#include <atomic>
#include <cstddef>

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
