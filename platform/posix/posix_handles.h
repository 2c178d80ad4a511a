#pragma once
// Owning wrappers for POSIX handles: closed by scope, movable, never copied.

#include <iconv.h>
#include <locale.h>
#include <unistd.h>

#include <utility>

namespace pelimar {

template <typename Traits>
class UniqueHandle {
public:
    using Value = typename Traits::Value;

    UniqueHandle() = default;
    explicit UniqueHandle(Value handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Reset(Traits::Invalid()); }

    Value Get() const { return handle_; }
    bool Valid() const { return handle_ != Traits::Invalid(); }
    // Gives the handle up without closing it.
    Value Release() { return std::exchange(handle_, Traits::Invalid()); }

    // Closes now and says whether that worked (errno says why not): a write may only fail when
    // its file is closed.
    bool Close() { return Reset(Traits::Invalid()); }

private:
    bool Reset(Value handle) {
        const bool closed = !Valid() || Traits::Close(handle_);
        handle_ = handle;
        return closed;
    }

    Value handle_ = Traits::Invalid();
};

struct FileDescriptorTraits {
    using Value = int;
    static int Invalid() { return -1; }
    static bool Close(int fd) { return close(fd) == 0; }
};

// iconv_open's failure value is (iconv_t)-1, not null.
struct ConverterTraits {
    using Value = iconv_t;
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }
    static bool Close(iconv_t converter) { return iconv_close(converter) == 0; }
};

struct LocaleTraits {
    using Value = locale_t;
    static locale_t Invalid() { return static_cast<locale_t>(0); }
    static bool Close(locale_t locale) {
        freelocale(locale);
        return true;
    }
};

using FileDescriptor = UniqueHandle<FileDescriptorTraits>;
using Converter = UniqueHandle<ConverterTraits>;
using Locale = UniqueHandle<LocaleTraits>;

}  // namespace pelimar
