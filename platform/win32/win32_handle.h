#pragma once
// Owning wrappers for Win32 handles: closed by scope, movable, never copied.

#include <windows.h>
#include <winnetwk.h>

#include <utility>

namespace pelimar {

template <typename Traits>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, Traits::Invalid())) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.handle_, Traits::Invalid()));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Reset(Traits::Invalid()); }

    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != Traits::Invalid(); }

    // Closes now and says whether that worked: a write may only fail when its file is closed.
    bool Close() { return Reset(Traits::Invalid()); }

private:
    bool Reset(HANDLE handle) {
        const bool closed = !Valid() || Traits::Close(handle_);
        handle_ = handle;
        return closed;
    }

    HANDLE handle_ = Traits::Invalid();
};

// CreateFile's failure value is INVALID_HANDLE_VALUE, not null.
struct FileHandleTraits {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static bool Close(HANDLE handle) { return CloseHandle(handle) != FALSE; }
};

struct NetEnumHandleTraits {
    static HANDLE Invalid() { return nullptr; }
    static bool Close(HANDLE handle) { return WNetCloseEnum(handle) == NO_ERROR; }
};

using FileHandle = UniqueHandle<FileHandleTraits>;
using NetEnumHandle = UniqueHandle<NetEnumHandleTraits>;

}  // namespace pelimar
