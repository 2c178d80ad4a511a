/*
 * Exercises the Windows file layer on real files: reading whole files, replacing them in one step
 * and telling whether two names mean the same file. Each test sets up a temporary folder with the
 * standard library or direct system calls, makes the call under test, then reads the result back
 * independently of it. After a write the tests compare the folder's names as well as the bytes,
 * because a temporary file left behind would show up there. Two tests change the process's current
 * directory and put it back before they end.
 */
#include "win32_system.h"

#include <sddl.h>

#include <gtest/gtest.h>

#include "win32_handle.h"
#include "win32_test_support.h"

namespace pelimar {
namespace {

using testing::Slurp;
using testing::Spill;
using testing::TempFolder;

// Bytes 0 to 255 in order, then mixed line ends: a zero byte would cut short a C string, and text
// mode would alter the CR and LF pairs.
std::string EveryByte() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes + "\r\nline\n\rend";
}

TEST(ReadWholeFile, GivesEveryByteOrNothing) {
    std::string error;
    TempFolder folder;
    Win32System system;
    const std::string big(3 * 65536 + 17, 'x');  // more than one read
    const struct {
        const char* name;
        std::string content;
    } cases[] = {{"empty", ""}, {"bytes", EveryByte()}, {"big", big}};
    // An empty file must give an empty string, which is not the same as the nullopt expected below
    // for a file that cannot be read.
    for (const auto& c : cases) {
        Spill(folder / c.name, c.content);
        EXPECT_EQ(system.ReadWholeFile(folder / c.name, error), c.content) << c.name;
    }
    EXPECT_EQ(system.ReadWholeFile(folder / "missing", error), std::nullopt);
    // A folder exists but has no content to read, so it must fail like a missing file.
    EXPECT_EQ(system.ReadWholeFile(folder.Path(), error), std::nullopt);
}

TEST(ReadWholeFile, FileHeldWithoutSharingCannotBeRead) {
    std::string error;
    TempFolder folder;
    Spill(folder / "Sales.dpr", "program Sales;");
    // Share mode 0 refuses every other open for reading or writing while `held` lives.
    const FileHandle held(CreateFileA((folder / "Sales.dpr").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.Valid());
    EXPECT_EQ(Win32System().ReadWholeFile(folder / "Sales.dpr", error), std::nullopt);
}

TEST(WriteFileAtomically, WritesExactlyTheContentAndLeavesNoTemporaryFile) {
    std::string error;
    const struct {
        const char* name;
        const char* old;  // nullptr: no file before
        std::string content;
    } cases[] = {
        {"new file", nullptr, "program Update;\r\n"},
        {"every byte", nullptr, EveryByte()},
        {"longer file shortened", "0123456789012345678901234567890123456789", "short"},
        {"emptied", "something", ""},
        {"large", "x", std::string(5 * 1024 * 1024 + 3, 'y')},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        // Without old content the target does not exist yet, so the same call is tested both
        // creating a file and replacing one.
        if (c.old) Spill(folder / "Update.dpr", c.old);
        EXPECT_TRUE(Win32System().WriteFileAtomically(folder / "Update.dpr", c.content, error)) << c.name;
        // Compared inside EXPECT_TRUE so that a mismatch in the large case does not print
        // megabytes of text.
        EXPECT_TRUE(Slurp(folder / "Update.dpr") == c.content) << c.name;
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"Update.dpr"}) << c.name;
    }
}

TEST(WriteFileAtomically, FileInTheCurrentDirectoryByItsBareName) {
    std::string error;
    TempFolder folder;
    char previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof previous, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
    // A bare name has no folder part, so the temporary file's place has to come from the current
    // directory.
    const bool replaced = Win32System().WriteFileAtomically("Update.dpr", "text", error);
    // Restored before the checks: a failed check must not leave later tests in this folder, and
    // Windows cannot remove a folder that is a process's current directory.
    SetCurrentDirectoryA(previous);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(Slurp(folder / "Update.dpr"), "text");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"Update.dpr"});
}

FILETIME CreationTime(const std::string& path) {
    FILETIME created{};
    const FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(file.Valid() && GetFileTime(file.Get(), &created, nullptr, nullptr)) << path;
    return created;
}

// Asks only for the right to write attributes, which is all SetFileTime needs; the content is not
// opened.
bool SetCreationTime(const std::string& path, const FILETIME& created) {
    const FileHandle file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return file.Valid() && SetFileTime(file.Get(), &created, nullptr, nullptr);
}

// The file's access rules in the system's own notation, or "" when they cannot be read.
std::string AccessRules(const std::string& path) {
    DWORD size = 0;
    // The first call is expected to fail; it only fills in the size the descriptor needs. A size
    // still 0 means the rules could not be read.
    GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<char> descriptor(size);
    if (size == 0 || !GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size)) return "";
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &text, nullptr))
        return "";
    std::string rules = text;
    // The system allocated the text, so it is copied into a string first and then freed with
    // LocalFree.
    LocalFree(text);
    return rules;
}

// Replaces the file's access list with the one written in `rules`. False means that either the
// text could not be converted or the system refused to set it.
bool SetAccessRules(const std::string& path, const char* rules) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(rules, SDDL_REVISION_1, &descriptor, nullptr)) return false;
    const bool set = SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    return set;
}

// What the user set on the file stays: its attributes, its creation time and its access rules.
TEST(WriteFileAtomically, ReplacingKeepsWhatTheUserSetOnTheFile) {
    std::string error;
    TempFolder folder;
    const std::string file = folder / "Sales.dpr";
    Spill(file, "old");
    // Hidden is the attribute checked afterwards. Archive is left out of that check, since the
    // system sets it by itself when a file is written.
    const DWORD attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), attributes));
    const FILETIME created{0x5A5A0000u, 0x01C0FFEEu};  // some day in 2001
    ASSERT_TRUE(SetCreationTime(file, created));
    // Wine on Linux answers the time of the last status change: no creation time to keep.
    const bool timeKept = CreationTime(file).dwLowDateTime == created.dwLowDateTime &&
                          CreationTime(file).dwHighDateTime == created.dwHighDateTime;
    // The P protects the list from rules inherited from the folder, so a new file that merely took
    // the folder's rules would not match. Everyone gets full access and the built-in users group
    // read access.
    const bool rulesSet = SetAccessRules(file, "D:P(A;;FA;;;WD)(A;;FR;;;BU)");  // Wine keeps them as mode bits
    // Read back rather than compared with the text above, because the system may store or print
    // the same rules differently.
    const std::string rules = AccessRules(file);

    // The three settings are in place and read back by now; whatever differs after this call was
    // changed by the replacement.
    ASSERT_TRUE(Win32System().WriteFileAtomically(file, "new text", error)) << error;

    EXPECT_EQ(Slurp(file), "new text");
    EXPECT_EQ(GetFileAttributesA(file.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    if (timeKept) {
        const FILETIME after = CreationTime(file);
        EXPECT_EQ(after.dwLowDateTime, created.dwLowDateTime);
        EXPECT_EQ(after.dwHighDateTime, created.dwHighDateTime);
    }
    // Checked only here, so that a system without usable access rules still runs the checks above.
    ASSERT_TRUE(rulesSet && !rules.empty());
    EXPECT_EQ(AccessRules(file), rules);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"Sales.dpr"});
}

// Folders `under` down to a path of `length` characters, or "" when the system refuses one.
std::string FolderOfLength(const std::string& under, std::size_t length) {
    // The first folder must be new: CreateDirectoryA also fails when the folder already exists,
    // and the result is then "".
    if (!CreateDirectoryA(under.c_str(), nullptr)) return "";
    std::string deep = under;
    while (deep.size() < length) {
        // Each step adds a separator and at most 100 letters. From 60 characters towards 253, the
        // first step gives 161, and the second adds a separator and 91 letters to land on 253
        // exactly.
        deep += '\\' + std::string(std::min<std::size_t>(length - deep.size() - 1, 100), 'd');
        if (!CreateDirectoryA(deep.c_str(), nullptr)) return "";
    }
    return deep;
}

// The file's path one character under MAX_PATH, in a folder as long as the system lets one be
// made: Wine takes more than CreateDirectoryA's documented MAX_PATH - 12, Windows does not.
// There is no room for a name longer than the file's own beside it.
TEST(WriteFileAtomically, PathsNearMaxPath) {
    std::string error;
    TempFolder folder;
    std::string deep = FolderOfLength(folder / "a", MAX_PATH - 7);
    // The second try starts from another name because a failed first try may leave some of its
    // folders behind, and an existing "a" would be refused.
    if (deep.empty()) deep = FolderOfLength(folder / "b", MAX_PATH - 13);
    ASSERT_FALSE(deep.empty());
    // What is left after the folder, the separator, ".dpr" and the closing zero: with MAX_PATH at
    // 260, a folder of 253 gives one U and a folder of 247 gives seven. Both make a path of 259.
    const std::string name = std::string(MAX_PATH - 1 - deep.size() - 1 - 4, 'U') + ".dpr";
    const std::string file = deep + "\\" + name;
    ASSERT_EQ(file.size(), static_cast<std::size_t>(MAX_PATH - 1));
    ASSERT_TRUE(Win32System().WriteFileAtomically(file, "first", error)) << error;
    EXPECT_EQ(Slurp(file), "first");
    // The first write created the file; this one has to replace it, which needs room for names
    // beside it as well.
    ASSERT_TRUE(Win32System().WriteFileAtomically(file, "second", error)) << error;
    EXPECT_EQ(Slurp(file), "second");
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((deep + "\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::vector<std::string> names;
    do {
        // The pattern also matches the entries for the folder itself and its parent, which are not
        // files left behind.
        if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..") names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    EXPECT_EQ(names, std::vector<std::string>{name});
}

// Names of ours beside the target are never another file of the user's.
TEST(WriteFileAtomically, FilesNamedLikeOurTemporaryOnesAreLeftAlone) {
    std::string error;
    TempFolder folder;
    Spill(folder / "Sales.dpr", "old");
    std::vector<std::string> names = {"Sales.dpr"};
    // These follow the pattern of the names the writer picks from, a tilde and two hex digits in
    // place of the extension, so it has to step around them.
    for (const char* mark : {"~00", "~01", "~02"}) {
        Spill(folder / (std::string("Sales.") + mark), mark);
        names.push_back(std::string("Sales.") + mark);
    }
    ASSERT_TRUE(Win32System().WriteFileAtomically(folder / "Sales.dpr", "new", error)) << error;
    EXPECT_EQ(Slurp(folder / "Sales.dpr"), "new");
    EXPECT_EQ(Slurp(folder / "Sales.~01"), "~01");
    // Names() returns its list sorted, so the expected one is sorted too.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(folder.Names(), names);
}

// Each of the 256 names ours may take is tried: with all but two taken, the temporary file and
// the replaced one's still find theirs.
TEST(WriteFileAtomically, FindsTheLastFreeNamesBeside) {
    std::string error;
    TempFolder folder;
    Spill(folder / "Sales.dpr", "old");
    constexpr char kHex[] = "0123456789abcdef";
    for (unsigned i = 0; i < 256; ++i) {
        // The high four bits give the first digit and the low four the second: 167 is 10 and 7,
        // hence "~a7".
        const std::string mark = {'~', kHex[i >> 4], kHex[i & 15u]};
        if (mark != "~a7" && mark != "~3c") Spill(folder / ("Sales." + mark), mark);
    }
    ASSERT_TRUE(Win32System().WriteFileAtomically(folder / "Sales.dpr", "new", error)) << error;
    EXPECT_EQ(Slurp(folder / "Sales.dpr"), "new");
    // 254 files took names and Sales.dpr makes 255, so both free names must be free again after
    // the write.
    EXPECT_EQ(folder.Names().size(), 255u);
}

TEST(SameFile, FullNamesCompareWithoutRegardToCase) {
    TempFolder folder("Sales");
    Spill(folder / "Sales.dpr", "program Sales;");
    std::string upper = folder / "Sales.dpr";
    // Only the letters a to z are raised, by the fixed distance of 32 between the cases in ASCII.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
    std::string slashes = folder / "Sales.dpr";
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    // The folder is itself named Sales, which lets the entry with ".." climb out and come back to
    // the same file. The names expected to differ are never created.
    const struct {
        std::string other;
        bool same;
    } cases[] = {
        {folder / "Sales.dpr", true},
        {upper, true},
        {folder / "sales.DPR", true},
        {slashes, true},
        {folder / "..\\Sales\\.\\Sales.dpr", true},
        {"Sales.dpr", true},  // in the current directory
        {folder / "Sales.dp", false},
        {folder / "Sales.dpr.dpr", false},
        {folder / "Update.dpr", false},
    };
    char previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof previous, previous), 0u);
    // Needed for the bare "Sales.dpr" in the list, which names the same file only from inside this
    // folder.
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
    Win32System system;
    for (const auto& c : cases) EXPECT_EQ(system.SameFile(folder / "Sales.dpr", c.other), c.same) << c.other;
    SetCurrentDirectoryA(previous);
}

// Each way the target can refuse: the call fails, the old bytes stay, no temporary file remains.
TEST(WriteFileAtomically, RefusedTargetStaysAsItWas) {
    std::string error;
    const std::string old = "program Sales;\r\nbegin\r\nend.\r\n";
    {
        TempFolder folder;
        Spill(folder / "Sales.dpr", old);
        ASSERT_TRUE(SetFileAttributesA((folder / "Sales.dpr").c_str(), FILE_ATTRIBUTE_READONLY));
        EXPECT_FALSE(Win32System().WriteFileAtomically(folder / "Sales.dpr", "new", error)) << "read-only";
        // The attribute must survive too: a writer that cleared it to get through and then failed
        // would be caught here.
        EXPECT_EQ(GetFileAttributesA((folder / "Sales.dpr").c_str()) & FILE_ATTRIBUTE_READONLY,
                  static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        EXPECT_EQ(Slurp(folder / "Sales.dpr"), old) << "read-only";
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"Sales.dpr"}) << "read-only";
    }
    // From sharing nothing to sharing everything: even a holder that allows reading, writing and
    // deleting must make the write fail.
    for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        TempFolder folder;
        Spill(folder / "Sales.dpr", old);
        {
            // Lives in an inner block so that the file is released before Slurp, which could not
            // open it while it is held without sharing.
            const FileHandle held(CreateFileA((folder / "Sales.dpr").c_str(), GENERIC_READ | GENERIC_WRITE, share,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(held.Valid());
            EXPECT_FALSE(Win32System().WriteFileAtomically(folder / "Sales.dpr", "new", error)) << "held, share " << share;
        }
        EXPECT_EQ(Slurp(folder / "Sales.dpr"), old) << "held, share " << share;
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"Sales.dpr"}) << "held, share " << share;
    }
    {
        // Here the target's own name belongs to a folder, which must not be replaced by a file.
        TempFolder folder("Sales.dpr");
        EXPECT_FALSE(Win32System().WriteFileAtomically(folder.Path(), "new", error)) << "a folder";
    }
    {
        TempFolder folder;
        EXPECT_FALSE(Win32System().WriteFileAtomically(folder / "missing\\Update.dpr", "new", error)) << "no such folder";
        // The missing folder must not be created on the way to failing.
        EXPECT_TRUE(folder.Names().empty());
    }
}

}  // namespace
}  // namespace pelimar
