#pragma once
#include "win32_publish_files.h"
#include "win32_system.h"

namespace pelimar {
using NativeSystem = Win32ConsoleSystem;
using NativePublishFiles = Win32PublishFiles;
}
