#include "heap.h"

#include <windows.h>

namespace flashhost {

void* heapAllocate(size_t bytes) {
    // Never 0 bytes: every block gets an address of its own.
    return HeapAlloc(GetProcessHeap(), HEAP_GENERATE_EXCEPTIONS, bytes ? bytes : 1);
}

void heapRelease(void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}

}  // namespace flashhost
