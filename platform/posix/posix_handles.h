#pragma once
// Owners for POSIX handles: file descriptors, character set converters, locales.

#include <iconv.h>
#include <locale.h>
#include <unistd.h>

#include "unique_handle.h"

namespace pelimar {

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
