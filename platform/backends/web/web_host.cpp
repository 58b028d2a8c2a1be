// What the browser's C library lacks or does otherwise. The host's sleep: The C library's would
// spin the processor and hold the page still; this one hands the browser its turn for the time
// asked (the PC's short waits between two pictures), so keys, pictures and sound go on meanwhile.
#include <emscripten.h>
#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <string>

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

// An anonymous file (the hand-over between two programs of one PC): a file of the page's own
// file tree that has no name once it is open.
extern "C" int memfd_create(const char*, unsigned) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string path = "/tmp/anonymous-" + std::to_string(++counter);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0) continue;
        ::unlink(path.c_str());
        return fd;
    }
    errno = EMFILE;
    return -1;
}
