// Writes that Windows refuses: a read-only file, a file another program holds open, a folder
// closed to writing. The project must keep every byte, no temporary file may remain, and the
// run must name the failed step.

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "golden.h"
#include "native_system.h"
#include "project_folder.h"
#include "win32_handle.h"
#include "win32_test_support.h"

namespace pelimar {
namespace {

using namespace testing;

constexpr const char* kHoldFile = "PELIMAR_HOLD_FILE";
constexpr const char* kHoldEvents = "PELIMAR_HOLD_EVENTS";

bool SetReadOnly(const fs::path& file, Undo& undo) {
    if (!SetFileAttributesA(file.string().c_str(), FILE_ATTRIBUTE_READONLY)) return false;
    undo.Add([file] { SetFileAttributesA(file.string().c_str(), FILE_ATTRIBUTE_NORMAL); });
    return true;
}

// Opens `file` as another program would, sharing only `share`, until the undo closes it.
bool HoldOpen(const fs::path& file, DWORD share, Undo& undo) {
    auto handle = std::make_shared<FileHandle>(CreateFileA(file.string().c_str(), GENERIC_READ | GENERIC_WRITE, share,
                                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle->Valid()) return false;
    undo.Add([handle] { handle->Close(); });
    return true;
}

// An event or process handle, closed by scope.
struct Owned {
    explicit Owned(HANDLE h) : handle(h) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (handle) CloseHandle(handle);
    }
    HANDLE handle;
};

// A second process (this test program, running only HoldOpen.DISABLED_UntilReleased) opens
// `file` without sharing and keeps it open until the undo releases it.
bool HoldOpenInAnotherProcess(const fs::path& file, Undo& undo) {
    const std::string events = "pelimar-hold-" + std::to_string(GetCurrentProcessId());
    auto ready = std::make_shared<Owned>(CreateEventA(nullptr, TRUE, FALSE, (events + "-ready").c_str()));
    auto release = std::make_shared<Owned>(CreateEventA(nullptr, TRUE, FALSE, (events + "-release").c_str()));
    if (!ready->handle || !release->handle) return false;
    SetEnvironmentVariableA(kHoldFile, file.string().c_str());
    SetEnvironmentVariableA(kHoldEvents, events.c_str());
    const HANDLE started = StartThisProgramRunning("HoldOpen.DISABLED_UntilReleased");
    SetEnvironmentVariableA(kHoldFile, nullptr);
    SetEnvironmentVariableA(kHoldEvents, nullptr);
    if (!started) return false;
    auto child = std::make_shared<Owned>(started);
    undo.Add([child, release] {
        SetEvent(release->handle);
        if (WaitForSingleObject(child->handle, 30000) != WAIT_OBJECT_0) TerminateProcess(child->handle, 1);
    });
    const HANDLE waits[] = {ready->handle, child->handle};
    return WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
}

// The Linux name of a path, when running under Wine.
std::optional<std::string> UnixPath(const fs::path& path) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const auto found = kernel ? GetProcAddress(kernel, "wine_get_unix_file_name") : nullptr;
    if (!found) return std::nullopt;
    char* name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(found))(path.wstring().c_str());
    if (!name) return std::nullopt;
    std::string unixPath = name;
    HeapFree(GetProcessHeap(), 0, name);
    return unixPath;
}

// Runs a Linux shell command from under Wine and says whether it succeeded. Wine starts Linux
// programs without a handle to wait on, so the shell leaves its exit code in a file.
bool RunLinux(const std::string& command, const fs::path& scratch) {
    const std::optional<std::string> mark = UnixPath(scratch);
    if (!mark) return false;
    std::string line = "/bin/sh -c \"" + command + "; echo $? > '" + *mark + "'\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int i = 0; i < 300 && Slurp(scratch).empty(); ++i) Sleep(50);
    const std::string code = Slurp(scratch);
    DeleteFileA(scratch.string().c_str());
    return code == "0\n";
}

// Under Wine the folder is a Linux directory, and the immutable flag closes it even to root.
bool MakeFolderImmutable(const fs::path& folder, Undo& undo) {
    const std::optional<std::string> path = UnixPath(folder);
    const fs::path scratch = folder.parent_path() / (folder.filename().string() + ".done");
    if (!path || !RunLinux("chattr +i '" + *path + "'", scratch)) return false;
    undo.Add([path, scratch] { RunLinux("chattr -i '" + *path + "'", scratch); });
    return true;
}

struct Fault {
    const char* name;
    std::function<bool(const fs::path& folder, Undo& undo)> setUp;
    RunOutcome outcome;
    const char* message;
    std::vector<std::string> names;
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

void OldUpdateProgram(const fs::path& folder) { Spill(folder / "Update.dpr", kOldUpdate); }

const Fault kFaults[] = {
    {"ProjectReadOnly", [](const fs::path& folder, Undo& undo) { return SetReadOnly(folder / "Sales.dpr", undo); },
     RunOutcome::ModifyFailed, "Could not modify Sales.dpr", {"Sales.dpr", "Update.dpr", "Update.res"}},
    {"ProjectOpenWithoutSharing",
     [](const fs::path& folder, Undo& undo) { return HoldOpen(folder / "Sales.dpr", 0, undo); },
     RunOutcome::ModifyFailed, "Could not modify Sales.dpr", {"Sales.dpr", "Update.dpr", "Update.res"}},
    {"ProjectOpenSharingOnlyReading",
     [](const fs::path& folder, Undo& undo) { return HoldOpen(folder / "Sales.dpr", FILE_SHARE_READ, undo); },
     RunOutcome::ModifyFailed, "Could not modify Sales.dpr", {"Sales.dpr", "Update.dpr", "Update.res"}},
    {"ProjectHeldByAnotherProcess",
     [](const fs::path& folder, Undo& undo) { return HoldOpenInAnotherProcess(folder / "Sales.dpr", undo); },
     RunOutcome::ModifyFailed, "Could not modify Sales.dpr", {"Sales.dpr", "Update.dpr", "Update.res"}},
    {"UpdateProgramReadOnly",
     [](const fs::path& folder, Undo& undo) {
         OldUpdateProgram(folder);
         return SetReadOnly(folder / "Update.dpr", undo);
     },
     RunOutcome::CreateFailed, "Could not create Update", {"Sales.dpr", "Update.dpr"}},
    {"UpdateProgramOpenWithoutSharing",
     [](const fs::path& folder, Undo& undo) {
         OldUpdateProgram(folder);
         return HoldOpen(folder / "Update.dpr", 0, undo);
     },
     RunOutcome::CreateFailed, "Could not create Update", {"Sales.dpr", "Update.dpr"}},
    {"FolderImmutable", MakeFolderImmutable, RunOutcome::CreateFailed, "Could not create Update", {"Sales.dpr"}},
};

class WriteFault : public ::testing::TestWithParam<Fault> {};

TEST_P(WriteFault, ProjectKeepsEveryByteAndNoTemporaryFileRemains) {
    const Fault& fault = GetParam();
    const std::string source = ReadGolden("usual/Sales.dpr");
    TempFolder folder;
    Spill(folder / "Sales.dpr", source);
    JobRun run{};
    {
        Undo undo;
        if (!fault.setUp(folder.Path(), undo)) GTEST_SKIP() << "cannot set the fault up on this machine";
        Win32System system;
        run = RunJob(system, folder / "Sales.dpr");
    }
    ExpectFaultLeftNoTrace(folder, run, source, fault.outcome, fault.message, fault.names);
}

INSTANTIATE_TEST_SUITE_P(Win32, WriteFault, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& row) { return std::string(row.param.name); });

// The second process of ProjectHeldByAnotherProcess; does nothing when run on its own.
TEST(HoldOpen, DISABLED_UntilReleased) {
    const char* file = std::getenv(kHoldFile);
    const char* events = std::getenv(kHoldEvents);
    if (!file || !events) GTEST_SKIP() << "run by ProjectHeldByAnotherProcess only";
    const FileHandle held(CreateFileA(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.Valid());
    const Owned ready(OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string(events) + "-ready").c_str()));
    const Owned release(OpenEventA(SYNCHRONIZE, FALSE, (std::string(events) + "-release").c_str()));
    ASSERT_TRUE(ready.handle && release.handle);
    SetEvent(ready.handle);
    WaitForSingleObject(release.handle, 60000);
}

}  // namespace
}  // namespace pelimar
