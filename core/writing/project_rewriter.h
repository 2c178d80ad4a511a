#pragma once
// Rewrites a project's main source: removes what an earlier run inserted, then inserts the
// header, the uses entry, the variable block and the start-up check.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compile_step.h"
#include "job_fields.h"
#include "step_result.h"
#include "system_services.h"

namespace pelimar {

inline constexpr std::string_view kHeaderMark = "(* Lines beginning";
// The header a run writes: this, the time stamp and " *)".
inline constexpr std::string_view kHeaderStart = "(* Lines beginning with {*} were inserted by Pelimar ";
inline constexpr std::string_view kLineMarker = "{*}";

// The file's lines: split at CR LF, lone CR and lone LF; a final line end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text);

// Whether a line is one an earlier run inserted: "{*}" after any blanks or tabs.
bool IsInsertedLine(std::string_view line);

// Whether a line is a run's header: blanks and tabs aside, the whole comment
// "(* Lines beginning with {*} were inserted by … *)".
bool IsHeaderLine(std::string_view line);

// Removes what an earlier run inserted: the header is the first header line; it goes, and so
// does every inserted line. False, with nothing removed, when no line is a header.
bool RemoveEarlierInsertion(std::vector<std::string_view>& lines);

// Why a source without a header cannot be rewritten when it still holds a line only a run
// writes (the variables' "{*}VAR" or the check's first line): a second set would not compile.
// Empty when it holds a header or no such line.
std::string InsertedLinesWithoutHeader(const std::vector<std::string_view>& lines);

// The source without what an earlier run inserted, as pieces to be written one after another:
// each kept line ends CR LF, a leading UTF-8 byte-order mark stays first. Nothing when no line
// holds the header. The pieces are views into `source` and into constant text.
std::optional<std::vector<std::string_view>> WithoutInsertion(std::string_view source);

// Which check the rewriter inserts: the default one, or the safe one (safe_check.h).
enum class CheckKind { Default, Safe };

struct RewriteResult {
    std::optional<std::string> text;  // the rewritten file
    std::string reason;               // no text: why the source cannot be rewritten safely, one line
};

// The rewritten file, or why the source cannot be handled safely (no lines, a NUL byte, not a
// VCL program, a missing anchor or main block, a part only some builds compile, a value that
// cannot be written on one line). Output lines end
// CR LF; a leading UTF-8 byte-order mark stays first. The values are written as they are given.
RewriteResult RewriteProject(std::string_view source, const JobFields& fields, const std::string& timeStamp,
                             CheckKind kind = CheckKind::Default);

struct Rewrite;

// A project source read and checked before anything is written: a run writes the update
// program only once it knows the project can be rewritten too.
class PreparedProject {
public:
    enum class State {
        Unreadable,  // the file could not be read: `reason` holds the name and the system's text
        Refused,     // the source cannot be rewritten safely: `reason` says why
        Ready,       // Pieces() is the rewritten file
    };

    PreparedProject();
    PreparedProject(PreparedProject&&) noexcept;
    PreparedProject& operator=(PreparedProject&&) noexcept;
    ~PreparedProject();

    State state = State::Unreadable;
    std::string reason;
    // The uses clause names the VCL's forms unit by its scoped name (Vcl.Forms): the update
    // program then names its units in scoped form too.
    bool scopedUnits = false;
    // Refused: the source holds inserted lines without their header (InsertedLinesWithoutHeader).
    bool insertedWithoutHeader = false;

    // Ready: the rewritten file as pieces, views into the source read and the inserted texts.
    const std::vector<std::string_view>& Pieces() const;
    // Ready: the source as it was read.
    std::string_view Source() const;

private:
    friend PreparedProject PrepareProject(const JobFields& fields, SystemServices& system, bool asciiNamesOnlyInAnsiSource,
                                          CheckKind kind);
    std::unique_ptr<const FileBytes> bytes_;
    std::unique_ptr<Rewrite> rewrite_;
};

// Reads ProjectDir + ProjectFile and plans its rewrite; nothing is written. A source that
// begins with a UTF-8 byte-order mark gets the values converted to UTF-8. With
// `asciiNamesOnlyInAnsiSource` (where the Windows code page is unknown), any other source is
// refused when a value holds a byte above 127.
PreparedProject PrepareProject(const JobFields& fields, SystemServices& system, bool asciiNamesOnlyInAnsiSource = false,
                               CheckKind kind = CheckKind::Default);

// Replaces the project file with a Ready project's rewrite and, when asked, starts `compiler`
// on its source, ProjectDir + ProjectFile, and with ToItsEnd waits for it. On failure the file
// is as it was and the result says why.
StepResult WriteProject(const PreparedProject& project, const JobFields& fields, bool compile, SystemServices& system,
                        std::string_view compiler = kDefaultCompiler, CompilerWait wait = CompilerWait::None);

// PrepareProject and WriteProject in one: a project that is not Ready fails with its reason.
StepResult ModifyProject(const JobFields& fields, bool compile, SystemServices& system,
                         std::string_view compiler = kDefaultCompiler, CompilerWait wait = CompilerWait::None);

}  // namespace pelimar
