#pragma once

// Whether an allocation of the reader failed: its address space is limited,
// and a song whose headers state gigabytes makes libavformat ask for them.
// Most of its readers then give up on that part of the song and go on, so
// the song would read as if whole; the request that met a failed allocation
// is answered as one the reader could not serve instead. In a sanitizer's
// build (no address-space limit; its allocator replaces this one) nothing
// is watched, and the resident bound of the pool ends such a reader.
namespace reader {

// Clears the mark, before a request.
void clearAllocationFailure();
// Whether an allocation failed since.
bool allocationFailed();

} // namespace reader
