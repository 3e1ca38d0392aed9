// What the browser's C library lacks of the host calls the platform makes.
#include <cerrno>

// A picture through a pipe is kept in an anonymous file; the page's files are
// all in memory already and no pipe reaches them.
extern "C" int memfd_create(const char*, unsigned) {
    errno = ENOSYS;
    return -1;
}
