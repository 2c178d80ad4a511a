#pragma once
// The update program's application manifest. Without one, Windows takes a 32-bit program whose
// name holds "update", "setup", "install" or "patch" for an installer and asks for
// administrator rights; a manifest asking for more than the user has fails the same way. The
// program that starts the update program cannot answer that request (CreateProcess fails with
// ERROR_ELEVATION_REQUIRED), so the manifest asks to run as the user who starts it.

#include <optional>
#include <string>
#include <string_view>

namespace pelimar {

// The manifest: ASCII XML without a byte-order mark, asking for asInvoker and naming the
// Windows versions from Vista to 10 (whose entry covers 11), with no side-by-side dependency.
std::string UpdateProgramManifest();

// The update program's resource file: the manifest as the program's manifest resource,
// laid out as windres lays out `1 24 "manifest.xml"`.
std::string UpdateProgramResourceFile();

// The smallest resource file: one empty resource header of 32 bytes, which earlier versions
// wrote beside the update program.
std::string_view EmptyResourceFile();

// What a resource file's program manifest says about the level the program runs at.
struct ManifestFinding {
    enum class Kind {
        AsInvoker,        // the manifest asks for asInvoker
        OtherLevel,       // it asks for another level: `detail`
        NoLevel,          // a manifest that asks for no level
        NoManifest,       // a resource file without a program manifest
        NotXml,           // a manifest that is not well-formed XML
        NotResourceFile,  // the bytes are no 32-bit resource file
    };
    Kind kind = Kind::NoManifest;
    std::string detail;
};

ManifestFinding FindManifestLevel(std::string_view resourceFile);

// What a run does with the resource file beside the update program: write Pelimar's where there
// is none or where an earlier version's empty one lies; keep one that is Pelimar's already, and
// one that is the developer's.
struct ResourceFileChoice {
    bool write = false;
    // A kept file that does not ask for asInvoker: why the update program may not start, and
    // what to do, on one line. Empty otherwise.
    std::string note;
};

// `existing`: the file's bytes when `exists`, or nothing with `readError` saying why they could
// not be read. `resourceName` and `programName` are the file names the note speaks of
// ("Update.res", "Update.exe").
ResourceFileChoice ChooseResourceFile(bool exists, const std::optional<std::string>& existing, const std::string& readError,
                                      const std::string& resourceName, const std::string& programName);

}  // namespace pelimar
