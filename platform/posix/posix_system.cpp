/*
 * Each method here fetches one piece of system state and hands it to a free function that does the
 * work: the working directory for full paths, the mount table for universal names, the locale's
 * character set for conversion to UTF-8. Failed conversions are not reported; the caller gets its
 * text back unchanged.
 */
#include "posix_system.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include "posix_handles.h"
#include "posix_publish_files.h"

namespace pelimar {

std::string PosixSystem::FullPath(const std::string& path) {
    std::string cwd(4096, '\0');
    while (getcwd(cwd.data(), cwd.size()) == nullptr) cwd.resize(cwd.size() * 2);
    // The buffer is larger than the path, so it is cut at getcwd's terminating NUL.
    cwd.resize(cwd.find('\0'));
    return FullPathFrom(path, cwd);
}

std::optional<std::string> PosixSystem::UniversalName(const std::string& absolutePath) {
    const std::optional<std::string> mounts = MountInfo();
    return mounts ? UniversalNameFromMounts(absolutePath, *mounts) : std::nullopt;
}

std::string ToUtf8From(const std::string& charset, const std::string& text) {
    if (charset == "UTF-8") return text;
    const Converter converter(iconv_open("UTF-8", charset.c_str()));
    if (!converter.Valid()) return text;
    std::string in = text;
    // A UTF-8 character takes at most four bytes, so three single-byte characters get 12.
    std::string out(text.size() * 4, '\0');
    char* inPointer = in.data();
    std::size_t inLeft = in.size();
    char* outPointer = out.data();
    std::size_t outLeft = out.size();
    const std::size_t converted = iconv(converter.Get(), &inPointer, &inLeft, &outPointer, &outLeft);
    if (converted == static_cast<std::size_t>(-1)) return text;
    // iconv lowers outLeft as it writes: 12 with 7 left keeps 5.
    out.resize(out.size() - outLeft);
    return out;
}

// The user's character set (LC_CTYPE) stands in for Windows' ANSI code page.
std::string PosixSystem::AnsiToUtf8(const std::string& text) {
    const Locale locale(newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0)));
    if (!locale.Valid()) return text;
    return ToUtf8From(nl_langinfo_l(CODESET, locale.Get()), text);
}

}  // namespace pelimar
