#pragma once
// What the default and the safe update program write alike.

#include <span>
#include <string>

namespace pelimar {

// How the update program names its units: as the project does, plain (Forms) or scoped
// (Vcl.Forms, Delphi XE2 and later).
enum class UnitNames { Plain, Scoped };

// The lines both update programs begin with: the "{created … by Pelimar}" line that marks the
// file as written by Pelimar, the program line and the uses clause, then a blank line.
std::string UpdateProgramHead(const std::string& programName, const std::string& timeStamp, UnitNames units);

// `lines`, each ended with the generated line end.
std::string JoinedLines(std::span<const std::string> lines);

}  // namespace pelimar
