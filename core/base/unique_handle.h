#pragma once
// An owner for a platform's handle: closed by scope, movable, never copied. `Traits` names the
// handle's type (Value), its invalid value (Invalid()) and how it is closed (Close(), true when
// that worked). Each platform layer defines its traits beside its own headers.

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

    // Closes now and says whether that worked (the system's last error says why not): a write
    // may only fail when its file is closed.
    bool Close() { return Reset(Traits::Invalid()); }

private:
    bool Reset(Value handle) {
        const bool closed = !Valid() || Traits::Close(handle_);
        handle_ = handle;
        return closed;
    }

    Value handle_ = Traits::Invalid();
};

}  // namespace pelimar
