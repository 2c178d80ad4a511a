// Times program starts from outside: starts a program, polls for its top-level window with the
// given caption until that window is visible, then closes it with WM_CLOSE and waits for the
// process to end. Programs given as pairs (exe, caption) are started in turn, round after round,
// so that both meet the same state of the machine. One line per start: "<index> <milliseconds>".
//   start_timer.exe ROUNDS EXE1 CAPTION1 [ARGS1] EXE2 CAPTION2 [ARGS2] ...   (triples)

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Program {
    std::string exe;
    std::string caption;
    std::string arguments;
};

struct Handles {
    PROCESS_INFORMATION info{};
    ~Handles() {
        if (info.hThread != nullptr) CloseHandle(info.hThread);
        if (info.hProcess != nullptr) CloseHandle(info.hProcess);
    }
};

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Milliseconds from CreateProcess to a visible window, or a negative number on failure.
double TimeStart(const Program& program, LARGE_INTEGER frequency) {
    std::string commandLine = '"' + program.exe + '"';
    if (!program.arguments.empty()) commandLine += ' ' + program.arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    Handles process;
    LARGE_INTEGER started;
    QueryPerformanceCounter(&started);
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process.info)) {
        std::fprintf(stderr, "start_timer: cannot start %s (error %lu)\n", program.exe.c_str(), GetLastError());
        return -1;
    }
    HWND window = nullptr;
    LARGE_INTEGER shown{};
    for (int polls = 0; polls < 60000; ++polls) {
        window = FindWindowA(nullptr, program.caption.c_str());
        if (window != nullptr && IsWindowVisible(window)) {
            QueryPerformanceCounter(&shown);
            break;
        }
        window = nullptr;
        if (WaitForSingleObject(process.info.hProcess, 0) == WAIT_OBJECT_0) break;
        Sleep(1);
    }
    if (window == nullptr) {
        DWORD exitCode = 0;
        GetExitCodeProcess(process.info.hProcess, &exitCode);
        std::fprintf(stderr, "start_timer: %s showed no window \"%s\" (exit code %lu)\n", program.exe.c_str(),
                     program.caption.c_str(), exitCode);
        TerminateProcess(process.info.hProcess, 1);
        return -1;
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.info.hProcess, 20000) != WAIT_OBJECT_0) {
        TerminateProcess(process.info.hProcess, 1);
        WaitForSingleObject(process.info.hProcess, 5000);
    }
    return Milliseconds(started, shown, frequency);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || (argc - 2) % 3 != 0) {
        std::fprintf(stderr, "usage: start_timer ROUNDS EXE CAPTION ARGS [EXE CAPTION ARGS]...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    std::vector<Program> programs;
    for (int i = 2; i + 2 < argc; i += 3) programs.push_back({argv[i], argv[i + 1], argv[i + 2]});
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // One start of each first, not counted: it fills the caches both later meet.
    for (const Program& program : programs)
        if (TimeStart(program, frequency) < 0) return 1;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            const double ms = TimeStart(programs[i], frequency);
            if (ms < 0) return 1;
            std::printf("%zu %.1f\n", i, ms);
            std::fflush(stdout);
        }
    }
    return 0;
}
