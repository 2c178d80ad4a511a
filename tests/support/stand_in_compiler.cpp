// A compiler for the command-line tests, built for Linux and for Windows. On standard output it
// says how it was started and where, works a while, says it is done and ends with the status
// it is told, one line at a time as a compiler writes them:
//   stand-in: [first argument] [second argument] ...
//   stand-in: in <current folder>
//   stand-in: <source> done
// The source is the first argument's file name without folder or extension (Update, Sales).
// STAND_IN_SLEEP_MS: how long it works, in milliseconds (0 unless given).
// STAND_IN_EXIT_<source>: its exit status for that source (0 unless given).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// Unsigned: a Windows status such as 0xC0000005 fits.
unsigned long Setting(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value == nullptr ? 0 : std::strtoul(value, nullptr, 0);
}

void Say(const std::string& line) {
    std::printf("stand-in: %s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::string arguments;
    for (int i = 1; i < argc; ++i) arguments += std::string(i > 1 ? " [" : "[") + argv[i] + "]";
    Say(arguments);
    Say("in " + std::filesystem::current_path().string());
    std::this_thread::sleep_for(std::chrono::milliseconds(Setting("STAND_IN_SLEEP_MS")));
    const std::string first = argc > 1 ? argv[1] : "";
    const std::string source = std::filesystem::path(first).stem().string();
    Say(source + " done");
    return static_cast<int>(Setting("STAND_IN_EXIT_" + source));
}
