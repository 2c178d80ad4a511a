#pragma once
// Owners for Win32 handles: files, processes, network enumerations.

#include <windows.h>
#include <winnetwk.h>

#include "unique_handle.h"

namespace pelimar {

// CreateFile's failure value is INVALID_HANDLE_VALUE, not null.
struct FileHandleTraits {
    using Value = HANDLE;
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static bool Close(HANDLE handle) { return CloseHandle(handle) != FALSE; }
};

// Processes, threads and handles duplicated: null when there is none.
struct ObjectHandleTraits {
    using Value = HANDLE;
    static HANDLE Invalid() { return nullptr; }
    static bool Close(HANDLE handle) { return CloseHandle(handle) != FALSE; }
};

struct NetEnumHandleTraits {
    using Value = HANDLE;
    static HANDLE Invalid() { return nullptr; }
    static bool Close(HANDLE handle) { return WNetCloseEnum(handle) == NO_ERROR; }
};

using FileHandle = UniqueHandle<FileHandleTraits>;
using ObjectHandle = UniqueHandle<ObjectHandleTraits>;
using NetEnumHandle = UniqueHandle<NetEnumHandleTraits>;

}  // namespace pelimar
