#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "posix_system.h"

namespace pelimar {

// Double fork: the compiler runs in its own session as the grandchild, so it is never waited
// for and never becomes our zombie. The middle child is reaped at once. A close-on-exec pipe
// tells whether the exec happened: it closes silently on success, or carries exec's errno.
bool PosixSystem::LaunchCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                                 std::string& error) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        error = std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        close(report[0]);
        setsid();
        if (fork() != 0) _exit(0);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            if (devNull > STDERR_FILENO) close(devNull);
        }
        char* const argv[] = {const_cast<char*>(compiler.c_str()), const_cast<char*>(source.c_str()),
                              const_cast<char*>(switches.c_str()), nullptr};
        execvp(compiler.c_str(), argv);
        const int failure = errno;
        (void)!write(report[1], &failure, sizeof failure);
        _exit(127);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int failure = 0;
    ssize_t got;
    while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        error = std::strerror(failure);
        return false;
    }
    return true;
}

}  // namespace pelimar
