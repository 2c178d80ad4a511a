#pragma once
// The network directory the programs are given, derived from the one chosen or typed.

#include <string>

#include "system_services.h"

namespace pelimar {

// A network directory made absolute, in universal (UNC) form where the platform knows one.
std::string DeriveNetDir(const std::string& directory, SystemServices& system);

}  // namespace pelimar
