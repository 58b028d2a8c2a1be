// What the browser's C library lacks or does otherwise, at link level. The host's sleep: the
// C library's would spin the processor and hold the page still; this one hands the browser its
// turn for the time asked. The PC's own sleeps go through the page backend (its sleep and
// waitEvents); this is for the headless backend's waits, which sleep through the C library (a
// page run with TAVRO_VIDEO=headless on the real clock, the player's PC before its window).
#include <emscripten.h>
#include <errno.h>
#include <time.h>
#include <unistd.h>

extern "C" int tavro_wait(int ms);
extern "C" int tavro_yield();

extern "C" int nanosleep(const timespec* request, timespec* remaining) {
    if (!request || request->tv_nsec < 0 || request->tv_nsec > 999'999'999 || request->tv_sec < 0) {
        errno = EINVAL;
        return -1;
    }
    const double ms = request->tv_sec * 1000.0 + request->tv_nsec / 1e6;
    // A sleep below a millisecond still gives the browser its turn: it is how long the PC
    // means to be away, not how precisely.
    if (ms < 1)
        tavro_yield();
    else
        tavro_wait(static_cast<int>(ms));
    if (remaining) *remaining = {};
    return 0;
}

// Random bytes for the writer's temporary names, from the browser's random source.
extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (size_t done = 0; done < length;) {
        const size_t part = length - done < 256 ? length - done : 256;
        if (getentropy(bytes + done, part) != 0) return -1;
        done += part;
    }
    return static_cast<ssize_t>(length);
}

// No anonymous files in the browser's C library (it declares memfd_create but has none): the
// hand-over record's file falls back to a named temporary file, unlinked at once.
extern "C" int memfd_create(const char*, unsigned) {
    errno = ENOSYS;
    return -1;
}
