#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "posix_system.h"

namespace pelimar {

// Double fork: the compiler runs in its own session as the grandchild, so it is never waited
// for and never becomes our zombie. The middle child is reaped at once.
void PosixSystem::LaunchCompiler(const std::string& source, const std::string& switches) {
    const pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        setsid();
        if (fork() != 0) _exit(0);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            if (devNull > STDERR_FILENO) close(devNull);
        }
        char program[] = "dcc32.exe";
        char* const argv[] = {program, const_cast<char*>(source.c_str()), const_cast<char*>(switches.c_str()), nullptr};
        execvp(program, argv);
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace pelimar
