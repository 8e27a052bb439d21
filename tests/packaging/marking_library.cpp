// A stand-in librs232.so that leaves a file named LOADED in the current folder when it is loaded.
// The run-path tests put it in the folder the program is started from, where the program must
// never look for its library.
#include <fcntl.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void MarkLoading() {
    const int fd = open("LOADED", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        close(fd);
    }
}

}  // namespace
