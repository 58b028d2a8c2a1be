// The browser's C library has no renameat2: the writer's no-replace rename reports ENOSYS, as
// an old kernel's does, and the writer takes its hard-link way instead. Included before
// platform/host/host_file.cpp by the web build alone.
#pragma once

#include <errno.h>

#define RENAME_NOREPLACE 1

static inline int renameat2(int, const char*, int, const char*, unsigned) {
    errno = ENOSYS;
    return -1;
}
