#pragma once
#include "win32_system.h"

namespace pelimar {
using NativeSystem = Win32System;
}
