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

// Gives the heap's free pages back to the system once the reader holds some
// megabytes more than it did when last idle: a song whose tags or tables
// made the reader take hundreds of megabytes would otherwise leave them
// with the idle reader until it ends (the allocator keeps what was freed
// for its next allocations). Called as a request's answer is ready and
// again once it is sent (`idle`), which sets what the idle reader holds.
// Nothing in a sanitizer's build, whose allocator is its own.
void giveBackFreedMemory(bool idle);

} // namespace reader
