#pragma once
#include "posix_publish_files.h"
#include "posix_system.h"

namespace pelimar {
using NativeSystem = PosixSystem;
using NativePublishFiles = PosixPublishFiles;
}
