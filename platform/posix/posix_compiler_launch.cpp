#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "posix_handles.h"
#include "posix_system.h"

namespace pelimar {

// Double fork: the compiler runs in its own session as the grandchild, so it is never waited
// for and never becomes our zombie. The middle child is reaped at once. A close-on-exec pipe
// tells whether the exec happened: it closes silently on success, or carries exec's errno.
bool PosixSystem::LaunchCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                                 std::string& error) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    FileDescriptor reportIn(ends[0]);
    FileDescriptor reportOut(ends[1]);
    const pid_t child = fork();
    if (child < 0) {
        error = std::strerror(errno);
        return false;
    }
    if (child == 0) {
        reportIn.Close();
        setsid();
        if (fork() != 0) _exit(0);
        // Standard input, output and error on /dev/null: a script that reads our output must
        // never wait for the compiler to end.
        FileDescriptor devNull(open("/dev/null", O_RDWR));
        if (devNull.Valid()) {
            dup2(devNull.Get(), STDIN_FILENO);
            dup2(devNull.Get(), STDOUT_FILENO);
            dup2(devNull.Get(), STDERR_FILENO);
            // One that is itself among the three (one of them was closed) stays open as that one;
            // any other is closed here, as exec runs no destructor.
            if (devNull.Get() <= STDERR_FILENO) devNull.Release();
            devNull.Close();
        }
        char* const argv[] = {const_cast<char*>(compiler.c_str()), const_cast<char*>(source.c_str()),
                              const_cast<char*>(switches.c_str()), nullptr};
        execvp(compiler.c_str(), argv);
        const int failure = errno;
        (void)!write(reportOut.Get(), &failure, sizeof failure);
        _exit(127);
    }
    reportOut.Close();
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int failure = 0;
    ssize_t got;
    while ((got = read(reportIn.Get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof failure)) {
        error = std::strerror(failure);
        return false;
    }
    return true;
}

}  // namespace pelimar
