#include "lock.h"

namespace flashhost {

int64_t steadyMilliseconds() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    // In two parts, so a long uptime does not overflow the product.
    int64_t f = frequency.QuadPart;
    int64_t c = counter.QuadPart;
    return c / f * 1000 + c % f * 1000 / f;
}

}  // namespace flashhost
