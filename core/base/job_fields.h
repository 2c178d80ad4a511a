#pragma once
// The values a job is made of, and the derivations that fill them.

#include <string>
#include <string_view>

#include "system_services.h"

namespace pelimar {

struct JobFields {
    std::string UpdateName;
    std::string ProjectFile;
    std::string ExeName;
    std::string NetDir;
    std::string ProjectDir;
};

inline constexpr std::size_t kMaxUpdateNameLength = 31;

// Fills ProjectDir, ProjectFile and ExeName from a project path. The executable's name is the
// file name cut before its first ".dpr" (any case), plus ".exe".
void DeriveProject(JobFields& fields, std::string_view path, const PathStyle& style);

inline constexpr unsigned char kBackspace = 8;

// Whether a key typed into the update-name box is accepted.
bool IsAcceptedUpdateKey(unsigned char key);

// Whether a name may hold `c`: an accepted key, but not backspace, which edits the box.
bool IsUpdateNameChar(char c);

// The first character of `name` the update-name box would refuse, or npos.
std::size_t FirstRefusedUpdateChar(std::string_view name);

void EnsureTrailing(std::string& path, char separator);

// "C:\a b\x.dpr" with its surrounding double quotes, as a browse box shows it, without them.
std::string WithoutSurroundingQuotes(std::string_view text);

// `text` between double quotes when it holds a blank, as a browse box shows a file name and a
// command line needs one.
std::string QuotedIfBlank(const std::string& text);

// A path as Windows spells an absolute one: a drive letter, ":" and "\", or "\\server\share…".
bool IsWindowsPath(std::string_view path);

}  // namespace pelimar
