// Smaller stand-ins for two parts of libstdc++ that a window program pays for in size (about
// 120 KB together) but has no use for. The linker takes a definition from the program's own objects before it looks in
// the library, so these replace the library's whole archive members.
//
// Written against the libstdc++ of GCC 12 (mingw-w64 GCC 12.2, Debian 12): its names and
// signatures of these internals, and its members vterminate.o and functexcept.o.
// Another release may add a thrower to functexcept.o (the link then fails on a second
// definition) or change a signature (ours is then an unused overload, and the library's member
// comes back unnoticed; the build's map check, runtime_stand_ins/check_map.cmake, stops that).
// Check the list against the new library's bits/functexcept.h and cxxabi.h before raising the
// version below.

#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

#if !defined(__GLIBCXX__) || _GLIBCXX_RELEASE != 12
#error "libstdcxx_stand_ins.cpp replaces internals of libstdc++ 12; check them against this library first"
#endif

// The handler for an exception nothing catches (Guarded catches every one a window procedure
// lets out, so this is the last resort). The library's names the exception on standard error,
// which a window program does not have, and links in the C++ name demangler and a formatted
// output library to do it.
namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx

// The library's error throwers, which its strings, vectors and std::function call. Its own
// throw the standard's logic_error family, whose copy-on-write message strings link in a second
// string implementation. Here an error with a text is a plain std::exception carrying that text,
// which is all that catches it: Guarded, by std::exception, shows what(). All of them are
// defined, so that the library's member holding them is never linked beside these.
namespace {

class LibraryError final : public std::exception {
public:
    explicit LibraryError(const char* what) noexcept : what_(what) {}
    const char* what() const noexcept override { return what_; }

private:
    const char* what_;
};

}  // namespace

namespace std {

[[noreturn]] void __throw_bad_alloc() { throw bad_alloc(); }
[[noreturn]] void __throw_bad_array_new_length() { throw bad_array_new_length(); }
[[noreturn]] void __throw_bad_cast() { throw bad_cast(); }
[[noreturn]] void __throw_bad_typeid() { throw bad_typeid(); }
[[noreturn]] void __throw_bad_exception() { throw bad_exception(); }
[[noreturn]] void __throw_logic_error(const char* what) { throw LibraryError(what); }
[[noreturn]] void __throw_domain_error(const char* what) { throw LibraryError(what); }
[[noreturn]] void __throw_invalid_argument(const char* what) { throw LibraryError(what); }
[[noreturn]] void __throw_length_error(const char* what) { throw LibraryError(what); }
[[noreturn]] void __throw_out_of_range(const char* what) { throw LibraryError(what); }
// The format's values are left out: the text still says which check failed.
[[noreturn]] void __throw_out_of_range_fmt(const char* format, ...) { throw LibraryError(format); }
[[noreturn]] void __throw_runtime_error(const char* what) { throw LibraryError(what); }
[[noreturn]] void __throw_range_error(const char* what) { throw LibraryError(what); }
[[noreturn]] void __throw_overflow_error(const char* what) { throw LibraryError(what); }
[[noreturn]] void __throw_underflow_error(const char* what) { throw LibraryError(what); }

}  // namespace std
