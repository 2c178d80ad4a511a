#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "posix_handles.h"
#include "posix_system.h"

namespace pelimar {

namespace {

// Tells the parent whether a child's exec happened: a close-on-exec pipe that closes silently
// when it does, or carries the errno of what failed in the child.
class ExecReport {
public:
    // 0, or why there is no pipe.
    int Open() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return errno;
        in_ = FileDescriptor(ends[0]);
        out_ = FileDescriptor(ends[1]);
        return 0;
    }
    void EnterChild() { in_.Close(); }
    // In the child: sends errno and ends the child.
    [[noreturn]] void Fail() {
        const int failure = errno;
        (void)!write(out_.Get(), &failure, sizeof failure);
        _exit(127);
    }
    // In the parent, once it has forked: 0 when the exec happened, else why not. Waits for one
    // or the other.
    int Outcome() {
        out_.Close();
        int failure = 0;
        ssize_t got;
        while ((got = read(in_.Get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
        }
        return got == static_cast<ssize_t>(sizeof failure) ? failure : 0;
    }

private:
    FileDescriptor in_;
    FileDescriptor out_;
};

int WaitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

CompilerRun Ended(int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {CompilerRun::End::Succeeded, {}};
    if (WIFEXITED(status)) return {CompilerRun::End::Failed, "exited with status " + std::to_string(WEXITSTATUS(status))};
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = strsignal(signal);
        return {CompilerRun::End::Failed,
                "was ended by signal " + std::to_string(signal) + (name != nullptr ? std::string(" (") + name + ")" : "")};
    }
    return {CompilerRun::End::Failed, "ended with wait status " + std::to_string(status)};
}

}  // namespace

// Double fork: the compiler runs in its own session as the grandchild, so it is never waited
// for and never becomes our zombie. The middle child is reaped at once.
bool PosixSystem::LaunchCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                                 std::string& error) {
    ExecReport report;
    if (const int failure = report.Open()) {
        error = std::strerror(failure);
        return false;
    }
    char* const argv[] = {const_cast<char*>(compiler.c_str()), const_cast<char*>(source.c_str()),
                          const_cast<char*>(switches.c_str()), nullptr};
    const pid_t child = fork();
    if (child < 0) {
        error = std::strerror(errno);
        return false;
    }
    if (child == 0) {
        report.EnterChild();
        setsid();
        const pid_t grandchild = fork();
        if (grandchild < 0) report.Fail();
        if (grandchild > 0) _exit(0);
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
        execvp(compiler.c_str(), argv);
        report.Fail();
    }
    WaitFor(child);
    if (const int failure = report.Outcome()) {
        error = std::strerror(failure);
        return false;
    }
    return true;
}

// The compiler is our child in our session: it shares our standard handles, and an interrupt
// at the terminal reaches both of us.
CompilerRun PosixSystem::RunCompiler(const std::string& compiler, const std::string& source, const std::string& switches,
                                     const std::string& folder) {
    std::fflush(nullptr);
    ExecReport report;
    if (const int failure = report.Open()) return {CompilerRun::End::NotStarted, std::strerror(failure)};
    // A path is meant from where we were started, not from the project's folder; a bare name
    // is looked up on PATH either way.
    std::string program = compiler;
    if (program.find('/') != std::string::npos && !program.starts_with('/')) {
        char here[4096];
        if (getcwd(here, sizeof here) == nullptr) return {CompilerRun::End::NotStarted, std::strerror(errno)};
        program = std::string(here) + '/' + program;
    }
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(source.c_str()),
                          const_cast<char*>(switches.c_str()), nullptr};
    const pid_t child = fork();
    if (child < 0) return {CompilerRun::End::NotStarted, std::strerror(errno)};
    if (child == 0) {
        report.EnterChild();
        if (chdir(folder.c_str()) != 0) report.Fail();
        execvp(program.c_str(), argv);
        report.Fail();
    }
    const int failure = report.Outcome();
    const int status = WaitFor(child);
    if (failure != 0) return {CompilerRun::End::NotStarted, std::strerror(failure)};
    return Ended(status);
}

}  // namespace pelimar
