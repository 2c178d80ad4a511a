#pragma once
// What `pelimar-cli --help` prints.

#include <string>

namespace pelimar {

// The usage lines, then what each option does, what each exit code means and one example.
std::string CliHelp();

}  // namespace pelimar
