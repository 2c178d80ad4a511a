#pragma once
#include "posix_system.h"

namespace pelimar {
using NativeSystem = PosixSystem;
}
