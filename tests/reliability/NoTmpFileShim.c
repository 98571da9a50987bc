/* A preloaded stand-in for a file system without O_TMPFILE: open() and
 * open64() with O_TMPFILE fail with EOPNOTSUPP, as on such a file system;
 * everything else goes to the C library. Used by the export fault tests to
 * run lwhost's named-file path. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>

typedef int (*open_fn)(const char*, int, ...);

static int forward(const char* name, const char* path, int flags, mode_t mode) {
    const open_fn next = (open_fn)dlsym(RTLD_NEXT, name);
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(path, flags, mode);
}

static int refused(int flags) {
    return (flags & O_TMPFILE) == O_TMPFILE;
}

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = (mode_t)va_arg(args, int);
        va_end(args);
    }
    if (refused(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return forward("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = (mode_t)va_arg(args, int);
        va_end(args);
    }
    if (refused(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return forward("open64", path, flags, mode);
}
