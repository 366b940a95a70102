#pragma once
// The process's use of the C library's allocator, set once at start by the program (and by
// anything that measures it, to measure the same thing).

namespace vebix {

// Keeps freed memory for the next allocation instead of handing it back to the system at once,
// and has the allocator's heap taken in huge pages.
//
// A reply allocates and frees a few megabytes of scratch arrays; handed back and taken again,
// each of their pages costs a trap into the kernel on its first touch, which on a virtual
// machine made up a fifth of a reply's time. Memory is still handed back when much of it is
// free. Even memory taken once costs that trap per page of four kilobytes (some fourteen
// microseconds each on the virtual machines measured, against a few for a page of two
// megabytes): the heap is grown in large steps and marked for huge pages, so that the
// megabytes a loaded mind keeps on the heap (word texts, small tables) cost a trap per two
// megabytes. Does nothing where the allocator has no such settings.
void keepFreedMemory();

}  // namespace vebix
