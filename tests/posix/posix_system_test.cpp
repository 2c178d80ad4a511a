#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "posix_system.h"
#include "smb_mounts.h"
#include "temp_folder.h"

namespace pelimar {
namespace {

namespace fs = std::filesystem;

using testing::Slurp;
using testing::Spill;
using testing::TempFolder;

TEST(PosixTimeStamp, LocaleDateThenTimeLeavingOutMidnightOnly) {
    // The time is left out only when hour, minute and second are all zero; one that isn't brings
    // back all three. An unknown locale gives the same form as "C".
    const struct {
        int hour, minute, second;
        const char* locale;
        const char* stamp;
    } cases[] = {
        {9, 5, 7, "C", "12/15/26 09:05:07"},
        {0, 0, 0, "C", "12/15/26"},
        {0, 0, 7, "C", "12/15/26 00:00:07"},
        {0, 5, 0, "C", "12/15/26 00:05:00"},
        {23, 59, 59, "C", "12/15/26 23:59:59"},
        {9, 5, 7, "no_such_locale", "12/15/26 09:05:07"},
    };
    for (const auto& c : cases) {
        struct tm local {};
        // `tm` counts years from 1900 and months from 0, so 126 and 11 are December 2026.
        local.tm_year = 126, local.tm_mon = 11, local.tm_mday = 15;
        local.tm_hour = c.hour, local.tm_min = c.minute, local.tm_sec = c.second;
        EXPECT_EQ(FormatTimeStamp(local, c.locale), c.stamp) << c.hour << ":" << c.minute << ":" << c.second << " " << c.locale;
    }
}

TEST(PosixPaths, FullPathAndUncForms) {
    // A path with slashes is joined to the current directory and tidied: "./a/../b/" loses its
    // "a/.." and keeps its closing slash. Drive and network paths aren't tidied at all, their ".."
    // included, while a leading "//" is turned into the backslash form.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"net", "/home/dev/net"},
        {"./a/../b/", "/home/dev/b/"},
        {"/srv//apps/./sales", "/srv/apps/sales"},
        {"/", "/"},
        {"\\\\server\\share\\apps", "\\\\server\\share\\apps"},
        {"//server/share/apps", "\\\\server\\share\\apps"},
        // Where the users' Windows machines look, kept as given.
        {"X:\\apps\\sales", "X:\\apps\\sales"},
        {"x:\\", "x:\\"},
        {"X:\\a\\..\\b/c", "X:\\a\\..\\b/c"},
        {"\\\\server\\share\\..\\apps\\", "\\\\server\\share\\..\\apps\\"},
        // Not absolute in Windows' sense: a name in the current directory.
        {"X:apps", "/home/dev/X:apps"},
        {"1:\\apps", "/home/dev/1:\\apps"},
    };
    for (const auto& c : cases) EXPECT_EQ(FullPathFrom(c.in, "/home/dev"), c.out) << c.in;
}

TEST(PosixPaths, UniversalNameFromSmbMounts) {
    const std::string& mounts = testing::kSmbMounts;
    // A mount point matches whole folder names only, so "/mnt/network" is not below "/mnt/net".
    // Where one mount lies inside another, the deeper one names the share: "/mnt/net/deep/x"
    // belongs to `\\other\disk`. Paths that aren't local, or lie on a mount of another kind, have
    // no universal name.
    const struct {
        const char* in;
        std::optional<std::string> out;
    } cases[] = {
        {"/mnt/net/apps/sales", "\\\\server\\share\\apps\\sales"},
        {"/mnt/net", "\\\\server\\share"},
        {"/mnt/network", std::nullopt},
        {"/mnt/net/deep/x", "\\\\other\\disk\\x"},
        {"/mnt/bind dir/x", "\\\\srv\\s\\sub\\x"},
        {"/mnt/nfs/x", std::nullopt},
        {"/home/dev", std::nullopt},
        // Mounted over an earlier mount: the later one is what the folder shows.
        {"/mnt/twice/x", "\\\\second\\new\\x"},
        {"X:\\mnt\\net", std::nullopt},
        {"\\\\server\\share", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(UniversalNameFromMounts(c.in, mounts), c.out) << c.in;
}

// The user's character set stands in for Windows' ANSI code page; text it cannot convert stays.
TEST(PosixCharacterSets, ToUtf8FromConvertsOrLeavesTheTextAsItIs) {
    // In CP1252 byte E9 is é and 80 is the euro sign, which become two and three bytes of UTF-8.
    // The same E9 alone is no valid UTF-8 and no ASCII, so there the input comes back unchanged,
    // as it does for a character set that isn't known.
    const struct {
        const char* charset;
        std::string in;
        std::string out;
    } cases[] = {
        {"CP1252", "C:\\Caf\xE9 \x80", "C:\\Caf\xC3\xA9 \xE2\x82\xAC"},
        {"ISO-8859-1", "Caf\xE9", "Caf\xC3\xA9"},
        {"ANSI_X3.4-1968", "plain", "plain"},
        {"UTF-8", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"UTF-8", "Caf\xE9", "Caf\xE9"},
        // Not in the character set: the text stays as it was, whole.
        {"ANSI_X3.4-1968", "Caf\xE9", "Caf\xE9"},
        {"no-such-charset", "Caf\xE9", "Caf\xE9"},
        {"CP1252", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ToUtf8From(c.charset, c.in), c.out) << c.charset << ": " << c.in;
}

// A unit's `in '…'` and an {$I} name are written for Windows: `\` between folders, any letter case.
TEST(PosixPaths, TheProjectsFilesAreFoundAsItsCompilerFindsThem) {
    TempFolder dir;
    std::filesystem::create_directories(dir / "Units/Shared");
    std::ofstream(dir / "Units/Shared/FileOps.pas") << "unit FileOps;";
    std::ofstream(dir / "Globals.inc") << "";
    PosixSystem system;
    const std::string folder = dir / "";
    EXPECT_EQ(system.ProjectFilePath(folder, "units\\SHARED\\fileops.PAS"), dir / "Units/Shared/FileOps.pas");
    // The ".." stays in the result: only separators and letter case are adapted, and the path
    // isn't shortened.
    EXPECT_EQ(system.ProjectFilePath(folder, "Units\\Shared\\..\\Shared\\FileOps.pas"), dir / "Units/Shared/../Shared/FileOps.pas");
    EXPECT_EQ(system.ProjectFilePath(folder, "GLOBALS.INC"), dir / "Globals.inc");
    // With no such folder there are no names to match, so the letter case stays as given and only
    // the separators change.
    EXPECT_EQ(system.ProjectFilePath(folder, "Missing\\units\\x.pas"), dir / "Missing/units/x.pas");
    std::string error;
    EXPECT_TRUE(system.ReadWholeFileBytes(system.ProjectFilePath(folder, "UNITS\\shared\\FILEOPS.pas"), error));
}

TEST(PosixFiles, ReplaceWritesAllAndLeavesNoTemporaryFile) {
    TempFolder dir;
    PosixSystem system;
    std::string error;
    const std::string file = dir / "Sales.dpr";
    ASSERT_TRUE(system.WriteFileAtomically(file, "first", error));
    // The second write replaces a 5-byte file with one of 100,000 bytes, so creating and replacing
    // are both covered.
    ASSERT_TRUE(system.WriteFileAtomically(file, std::string(100000, 'x'), error));
    EXPECT_EQ(system.ReadWholeFile(file, error), std::string(100000, 'x'));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"Sales.dpr"});
}

// Small files are read, large ones mapped: both give every byte, on either side of the size
// where one gives way to the other, and the bytes held stay as read when the file is replaced.
TEST(PosixFiles, WholeFileReadsGiveEveryByte) {
    TempFolder dir;
    PosixSystem system;
    const std::string file = dir / "Sales.dpr";
    // The sizes are empty, one byte, one past 64 KiB, one below and exactly 1 MiB, and 3 MiB plus
    // 4097 bytes, which ends one byte into a 4096-byte page.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65537}, std::size_t{(1 << 20) - 1},
                                   std::size_t{1 << 20}, std::size_t{3 << 20} + 4097}) {
        std::string content(size, '\0');
        // 131 is odd, so the first term runs through all 256 values before it repeats, and `i /
        // 4096` shifts the pattern by one for each further 4 KiB. Byte 0 is 0 and byte 4096 is 1,
        // so a block that is skipped or read twice doesn't match.
        for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131 + i / 4096) % 256);
        std::string error;
        ASSERT_TRUE(system.WriteFileAtomically(file, content, error)) << error;
        EXPECT_EQ(system.ReadWholeFile(file, error), content) << size;
        const std::unique_ptr<const FileBytes> bytes = system.ReadWholeFileBytes(file, error);
        ASSERT_NE(bytes, nullptr) << size << ": " << error;
        EXPECT_TRUE(bytes->View() == content) << size;
        ASSERT_TRUE(system.WriteFileAtomically(file, "replaced", error)) << error;
        // A mapping follows the file it was made from, not the name. Had the write gone into that
        // same file, the view would now show other bytes or reach past its end.
        EXPECT_TRUE(bytes->View() == content) << size;
    }
    // A folder can often be opened like a file and fails only when it is read, so it is tried next
    // to a name that doesn't exist.
    for (const std::string& unreadable : {dir / "missing.dpr", dir.Path()}) {
        std::string error;
        EXPECT_EQ(system.ReadWholeFileBytes(unreadable, error), nullptr) << unreadable;
        EXPECT_FALSE(error.empty()) << unreadable;
    }
}

// Every mode bit stays, the special ones (setuid, setgid, sticky) too.
TEST(PosixFiles, ReplaceKeepsTheFileModeAndRefusesReadOnlyFiles) {
    TempFolder dir;
    PosixSystem system;
    std::string error;
    const fs::path file = dir / "Sales.dpr";
    std::ofstream(file) << "old";
    // Beyond a plain mode these set setuid, setgid and sticky one at a time and then all three.
    // Writing to a file or changing its owner can clear the first two, so they show whether the
    // mode survives the whole replacement.
    for (const mode_t mode : {mode_t{0640}, mode_t{04755}, mode_t{02750}, mode_t{01644}, mode_t{07600}}) {
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        // Checked before the write, so bits dropped by the file system aren't blamed on the
        // replacement.
        ASSERT_EQ(info.st_mode & 07777, mode) << std::oct << mode << ": the file system does not keep it";
        ASSERT_TRUE(system.WriteFileAtomically(file.string(), "new", error)) << error;
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
    }
    chmod(file.c_str(), 0444);
    // Renaming onto a file needs write permission in its folder, not on the file, so the refusal
    // has to come from a look at the file itself. The old content stays and no temporary file is
    // left.
    EXPECT_FALSE(system.WriteFileAtomically(file.string(), "newer", error));
    EXPECT_EQ(Slurp(file), "new");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"Sales.dpr"});
}

// A new file gets what any program's new file gets: 0666 less the umask.
TEST(PosixFiles, NewFileFollowsTheUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{0}}) {
        TempFolder dir;
        PosixSystem system;
        std::string error;
        const fs::path file = dir / "Update.dpr";
        // The umask belongs to the process and is put back before the first assertion, because a
        // failing ASSERT leaves the test at once.
        const mode_t old = umask(mask);
        const bool written = system.WriteFileAtomically(file.string(), "new", error);
        umask(old);
        ASSERT_TRUE(written) << error;
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        // For example, 0666 under a umask of 027 is 0640. Temporary files are commonly made as
        // 0600, which would pass here for 077 only.
        EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask) << std::oct << mask;
    }
}

// Another user's file keeps its owner and group when we may give them back.
TEST(PosixFiles, ReplaceKeepsTheOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
    TempFolder dir;
    PosixSystem system;
    std::string error;
    const fs::path file = dir / "Sales.dpr";
    std::ofstream(file) << "old";
    // `chown` takes plain numbers, so no accounts with these ids need to exist. They differ from
    // each other, so owner and group can't be mixed up unnoticed.
    ASSERT_EQ(chown(file.c_str(), 4321, 8765), 0);
    ASSERT_TRUE(system.WriteFileAtomically(file.string(), "new", error)) << error;
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 8765u);
    EXPECT_EQ(Slurp(file), "new");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"Sales.dpr"});
}

TEST(PosixFiles, ReplacingThroughALinkWritesItsTarget) {
    TempFolder dir;
    PosixSystem system;
    std::string error;
    fs::create_directory(dir / "real");
    std::ofstream(dir / "real/Sales.dpr") << "old";
    // The link's target is relative and counts from the link's own folder, not from the current
    // directory of the process.
    fs::create_symlink("real/Sales.dpr", dir / "Sales.dpr");
    ASSERT_TRUE(system.WriteFileAtomically(dir / "Sales.dpr", "new", error));
    // A rename onto the link's name would put a plain file in its place and leave the target old,
    // so both the link and the target's content are checked.
    EXPECT_TRUE(fs::is_symlink(dir / "Sales.dpr"));
    EXPECT_EQ(Slurp(dir / "real/Sales.dpr"), "new");
}

TEST(PosixFiles, MissingDirectoryOrFileFails) {
    PosixSystem system;
    std::string error;
    EXPECT_FALSE(system.WriteFileAtomically("/nonexistent-dir/x/Update.dpr", "x", error));
    EXPECT_FALSE(system.ReadWholeFile("/nonexistent-dir/x/Sales.dpr", error).has_value());
}

TEST(PosixCompilerLaunch, StartsDetachedWithTwoArgumentsAndLeavesNoChild) {
    TempFolder dir;
    const fs::path record = dir / "args.txt";
    const fs::path stub = dir / "dcc32.exe";
    std::ofstream(stub) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"" << record.string() << ".tmp\"\n"
                        << "ps -o sid= -p $$ | tr -d ' ' >> \"" << record.string() << ".tmp\"\n"
                        << "mv \"" << record.string() << ".tmp\" \"" << record.string() << "\"\n";
    chmod(stub.c_str(), 0755);
    const std::string oldPath = getenv("PATH");
    // The folder goes in front of the old PATH instead of replacing it, because the script itself
    // needs `ps`, `tr` and `mv`.
    setenv("PATH", (dir.Path() + ":" + oldPath).c_str(), 1);
    std::string error;
    EXPECT_TRUE(PosixSystem().LaunchCompiler("dcc32.exe", "/work/My Sales/Sales.exe", "/Q", error)) << error;
    setenv("PATH", oldPath.c_str(), 1);
    // Waits up to 500 times 10 ms, that is 5 seconds, as the launch returns without waiting for
    // the script.
    for (int i = 0; i < 500 && !fs::exists(record); ++i) usleep(10000);
    const std::string got = Slurp(record);
    // The space in the path must not split it: exactly two arguments, each closed by its own `|`.
    EXPECT_TRUE(got.starts_with("/work/My Sales/Sales.exe|/Q|")) << got;
    // What follows the last `|` is the script's session id, compared over as many characters as
    // ours has. A different one means the compiler has left our session.
    EXPECT_NE(got.substr(got.rfind('|') + 1, std::to_string(getsid(0)).size()), std::to_string(getsid(0)));
    // With no child at all `waitpid` gives -1; a child still running would give 0, and one that
    // has ended its process id.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child of ours may be left to reap";
}

TEST(PosixCompilerLaunch, MissingCompilerIsReportedWithTheSystemsReason) {
    const std::string oldPath = getenv("PATH");
    // The only folder searched doesn't exist, so the name can't be found, and the reason has to
    // reach the caller even though the start itself fails.
    setenv("PATH", "/nonexistent", 1);
    std::string error;
    EXPECT_FALSE(PosixSystem().LaunchCompiler("dcc32.exe", "x", "/Q", error));
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

// A compiler started and left to run holds none of our standard handles, each is /dev/null:
// whoever reads our output never waits for it. The stand-in keeps its handles for a minute,
// as a compiler at work does, and the launch returns long before.
TEST(PosixCompilerLaunch, CompilerLeftToRunGetsDevNullForEachStandardHandle) {
    TempFolder dir;
    const fs::path record = dir / "handles.txt";
    // `$$` is the script's own shell even inside `$(…)`, so its handles are read and not the pipe
    // that `readlink` writes to. `exec` keeps the process id and the handles, so the number
    // recorded is that of the sleeping process.
    std::ofstream(dir / "dcc32.exe")
        << "#!/bin/sh\n"
        << "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
        << "printf '%s\\n' $$ \"$in\" \"$out\" \"$err\" > \"" << record.string() << ".tmp\"\n"
        << "mv \"" << record.string() << ".tmp\" \"" << record.string() << "\"\n"
        << "exec sleep 60\n";
    chmod((dir / "dcc32.exe").c_str(), 0755);
    const std::string oldPath = getenv("PATH");
    setenv("PATH", (dir.Path() + ":" + oldPath).c_str(), 1);
    std::string error;
    EXPECT_TRUE(PosixSystem().LaunchCompiler("dcc32.exe", "x", "/Q", error)) << error;
    setenv("PATH", oldPath.c_str(), 1);
    for (int i = 0; i < 500 && !fs::exists(record); ++i) usleep(10000);
    std::istringstream handles(Slurp(record));
    pid_t standIn = 0;
    std::string in, out, err;
    handles >> standIn >> in >> out >> err;
    if (standIn > 0) kill(standIn, SIGKILL);

    EXPECT_EQ(in, "/dev/null");
    EXPECT_EQ(out, "/dev/null");
    EXPECT_EQ(err, "/dev/null");
}

// A shell script at `path`, executable.
void Script(const fs::path& path, const std::string& body) {
    // The parent folders are made as needed, so callers can name a script several folders deep.
    fs::create_directories(path.parent_path());
    Spill(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

// Our standard output goes to a file for as long as this lives, as a build script's log takes it.
class OutputToFile {
public:
    explicit OutputToFile(const fs::path& file) {
        // Text still in the buffer belongs to the old output; without this flush it would end up
        // in the file.
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // From here on descriptor 1 is the file, which child processes inherit too. The spare
        // descriptor is closed, since only the copy is used.
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    ~OutputToFile() {
        // Flushed while descriptor 1 is still the file, so that what was printed during this
        // object's life lands there; only then is the old output put back.
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    // A copy would put back and close the same saved descriptor a second time.
    OutputToFile(const OutputToFile&) = delete;
    OutputToFile& operator=(const OutputToFile&) = delete;

private:
    int saved_ = -1;
};

// The compiler works in the folder it is given, on our standard output, after what we had
// written but not yet flushed, and the call returns once it has ended.
TEST(PosixCompilerRun, RunsInTheFolderOnOurOutputInOrderAndWaitsForTheEnd) {
    TempFolder folder;
    const fs::path dir = folder.Path();
    const fs::path project = dir / "My Sales";
    fs::create_directories(project);
    // `printf` repeats its format for each argument, which shows where one ends and the next
    // begins. The pause before "done" makes a call that returns too early visible, as "ours after"
    // would then come first.
    Script(dir / "bin" / "dcc32.exe", "printf '[%s] ' \"$@\"; echo; pwd; sleep 0.3; echo done\n");
    CompilerRun run;
    {
        // Lives only in this block: leaving it flushes the log and restores our output before the
        // checks read the file and report.
        OutputToFile log(dir / "log.txt");
        // No line end: held in our buffer whether the output is a terminal or a file.
        std::fputs("ours first:", stdout);
        run = PosixSystem().RunCompiler((dir / "bin" / "dcc32.exe").string(), (project / "Sales.dpr").string(), "/Q",
                                        project.string() + "/");
        std::fputs("ours after\n", stdout);
    }
    EXPECT_EQ(run.end, CompilerRun::End::Succeeded) << run.detail;
    // The arguments, the working folder and the order are checked in one text. Our first words
    // come first only if they were flushed before the compiler started.
    EXPECT_EQ(Slurp(dir / "log.txt"),
              "ours first:[" + (project / "Sales.dpr").string() + "] [/Q] \n" + project.string() + "\ndone\nours after\n");
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child of ours may be left to reap";
}

TEST(PosixCompilerRun, SaysHowTheCompilerEndedOrWhyItDidNotStart) {
    TempFolder folder;
    const fs::path dir = folder.Path();
    Script(dir / "exits.sh", "exit 3\n");
    // The shell ends itself by signal, so it has no exit status to report and the signal is named
    // instead.
    Script(dir / "killed.sh", "kill -9 $$\n");
    // Spilled without execute permission, so the file is found but can't be started.
    Spill(dir / "not-executable.sh", "#!/bin/sh\n");
    Script(dir / "bin" / "on-path.sh", "exit 0\n");
    Script(dir / "work" / "tools" / "relative.sh", "exit 0\n");
    // Two scripts share one relative name, with 0 for the one below our directory and 4 for the
    // one below the project's folder, so the result tells which of them ran.
    Script(dir / "work" / "project" / "tools" / "relative.sh", "exit 4\n");
    const struct {
        std::string compiler;
        CompilerRun::End end;
        const char* detail;
    } cases[] = {
        {(dir / "exits.sh").string(), CompilerRun::End::Failed, "exited with status 3"},
        {(dir / "killed.sh").string(), CompilerRun::End::Failed, "was ended by signal 9 (Killed)"},
        {(dir / "missing.sh").string(), CompilerRun::End::NotStarted, "No such file or directory"},
        {(dir / "not-executable.sh").string(), CompilerRun::End::NotStarted, "Permission denied"},
        {"on-path.sh", CompilerRun::End::Succeeded, ""},
        // From where we are, as the user typed it, not from the project's folder.
        {"tools/relative.sh", CompilerRun::End::Succeeded, ""},
    };
    const std::string oldPath = getenv("PATH");
    setenv("PATH", (dir / "bin").string().c_str(), 1);
    const fs::path here = fs::current_path();
    // The relative name in the table counts from here, while the call is told to work in
    // "work/project"; the two differ on purpose.
    fs::current_path(dir / "work");
    for (const auto& c : cases) {
        const CompilerRun run = PosixSystem().RunCompiler(c.compiler, "Sales.dpr", "/Q", (dir / "work" / "project").string());
        EXPECT_EQ(run.end, c.end) << c.compiler;
        EXPECT_EQ(run.detail, c.detail) << c.compiler;
    }
    // Going back comes before the temporary folder is removed, so the process isn't left standing
    // in a deleted directory.
    fs::current_path(here);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
}  // namespace pelimar
