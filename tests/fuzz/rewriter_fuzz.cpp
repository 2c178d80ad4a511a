// libFuzzer target for the project rewriter: any bytes are the project source; the last four
// bytes of the input also pick the job fields and the time stamp, so a mutation varies both.
// They are read against "d.\r\n", so a source that ends the usual way gets the usual fields.
//
// For every input it checks what must hold whatever the source looks like: a rewrite succeeds
// exactly when the source can be handled, and a refusal gives the reason of the first rule the
// source breaks; a failed step leaves the file byte-identical; a successful one equals the
// insertions made one by one into the list of lines, the check after the main block's begin
// found by this file's own reading of the Pascal, the uses entry naming only the units the
// clause lacks, so that the rewritten clause names no unit twice. Rewriting the result again
// changes nothing but the time stamp.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_system.h"
#include "project_rewriter.h"

namespace {

using pelimar::JobFields;
using pelimar::testing::FakeSystem;
using pelimar::testing::Launch;
using Lines = std::vector<std::string>;

// The abort is what libFuzzer takes for a crash: it reports the input and saves it, so a broken
// invariant can be replayed from that one file.
[[noreturn]] void Broken(const char* what, int line) {
    std::fprintf(stderr, "rewriter_fuzz.cpp:%d: invariant broken: %s\n", line, what);
    std::abort();
}
// Unlike assert this stays in force when NDEBUG is defined. Both arms are void, so it can stand
// wherever an expression statement can, and the condition's own text becomes the message.
#define CHECK(condition) ((condition) ? void() : Broken(#condition, __LINE__))

constexpr std::string_view kBom = "\xEF\xBB\xBF";
const std::string kProjectDir = "C:\\Work\\Sales\\";
const std::string kProjectFile = "Sales.dpr";

// Field values that have found faults in generators like this one: quotes, markers, anchor
// texts, empty and long values; and odd ones the core must refuse (line breaks, NULs).
template <std::size_t N, std::size_t M>
struct Choices {
    std::array<std::string, N> usual;
    std::array<std::string, M> odd;
};
// The length given with the literal keeps the characters behind the embedded NUL; built from the
// bare literal, the string would end ahead of it and no longer be an odd value. The other NUL
// values in these tables need their length for the same reason.
const Choices<8, 4> kNetDirs = {
    {"\\\\server\\share\\sales\\", "\\\\srv\\O'Brien\\apps\\", "Z:\\", "", "\\\\s\\{*}\\",
     "\\\\s\\(* Lines beginning\\", std::string(300, 'n') + "\\", "\\\\s\\begin\\"},
    {"\\\\s\\a\r\nb\\", std::string("\\\\s\\x\0y\\", 9), "\r", "\n"}};
const Choices<8, 3> kExeNames = {{"Sales.exe", "It's.exe", "", "a b.exe", "begin", "uses", "''", "{$R *.RES}"},
                                 {"x\ry.exe", std::string("\0", 1), "a\n"}};
const Choices<8, 3> kUpdateNames = {{"Update", "Up'd", "", "{*}", "{$R *.RES}", "x'", "Upd 2", "(* Lines beginning"},
                                    {"U\n", "\r\n", std::string("\0", 1)}};
// Several of these touch the header line itself: a stamp with "*)" closes the header's Pascal
// comment early, so the rest of that line is read as code. CheckUsesClause leaves such stamps out.
const Choices<8, 4> kStamps = {{"15.12.2026 10:30:00", "12/15/26", "", "1.1.2026 *)", "{*}",
                                "15.12.2026 10:30:00 (* Lines beginning", "16.12.2026 11:00:00", "begin"},
                               {"a\r\nb", std::string("\0", 1), "\r", "\n"}};

// Stamps for the second and third rewrite of one input. This one is also among the usual stamps,
// so the first two rewrites may carry the same header; the third's is different from both of the
// usual dates.
const std::string kLaterStamp = "16.12.2026 11:00:00";
const std::string kLatestStamp = "17.12.2026";

// A value picked by one selector byte: mostly a usual one, one time in eight an odd one, and
// with the high bit set a slice of the input itself, so the fuzzer can put any bytes in a field.
template <std::size_t N, std::size_t M>
std::string Pick(const Choices<N, M>& choices, unsigned char selector, std::string_view input) {
    // An empty input has nothing to slice, so its selector goes on to the tables even with the
    // high bit set.
    if ((selector & 0x80) != 0 && !input.empty()) {
        // The multiplication spreads neighbouring selectors over the input. Selector 0x85 is 133:
        // with 100 bytes of input the slice starts at 133 * 7919 % 100 = 27 and is 133 % 16 = 5
        // bytes long. A slice is 0 to 15 bytes, cut short by the end of the input.
        const std::size_t start = (selector * 7919u) % input.size();
        return std::string(input.substr(start, selector % 16u));
    }
    // Bits 3 to 5 all set is one selector in eight. 0x39 is 57, which picks odd[1] of four values
    // or odd[0] of three. For other selectors the low three bits pick among the eight usual
    // values, so selector 0 gives the first of them.
    if ((selector & 0x38) == 0x38) return choices.odd[selector % M];
    return choices.usual[selector % N];
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Reading rules, written out here rather than borrowed from the code under test.
Lines SplitAnyEnds(std::string_view text) {
    // CR, LF and CR LF each end one line. "a\r\n\rb" gives "a", "" and "b". A text that ends with
    // a line break gets no empty line after it, and a last line without a break is still a line.
    Lines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // Without this step a CR LF pair would give an extra empty line between two lines, and
        // every line number behind it would be off.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

bool Marked(std::string_view line) {
    // Blanks and tabs ahead of the marker are allowed, so a line that was indented later still
    // counts as marked. A blank line has no first character and is not marked.
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line.substr(first, 3) == "{*}";
}

// The set is built with its length of 3, as otherwise it would end at its NUL and a value holding
// a NUL would pass for one line.
bool OneLine(std::string_view value) { return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

// Doubles apostrophes so that the value can stand in a Pascal literal: O'Brien becomes O''Brien.
// The surrounding apostrophes are not added; they are part of the golden line.
std::string Quoted(std::string_view value) {
    std::string out;
    for (char c : value) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

// The stamp goes in as it is, unescaped. WithStamp finds the header again by building this same
// text, so both depend on this exact wording.
std::string Header(const std::string& stamp) { return "(* Lines beginning with {*} were inserted by Pelimar " + stamp + " *)"; }

// The usual project's golden rewrite: the variable lines and the check, with its values, are
// taken from it rather than typed here once more.
struct GoldenInsertion {
    // Marked lines ahead of the golden file's "begin" go here, those behind it go to `check`.
    Lines variables;
    Lines check;  // the usual values, to be replaced
};
const GoldenInsertion& Golden() {
    static const GoldenInsertion golden = [] {
        // Read in binary so that no line end is translated. If the file cannot be opened the text
        // is empty, both lists stay empty and the count below aborts the first time the lines are
        // needed.
        std::ifstream in(std::string(PELIMAR_GOLDEN_DIR) + "/usual/Sales.expected.dpr", std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        GoldenInsertion g;
        bool afterBegin = false;
        for (const std::string& line : SplitAnyEnds(all.str())) {
            // Compares the whole line, so an inserted "begin", which has {*} ahead of it, does not
            // move the boundary.
            if (line == "begin") afterBegin = true;
            // The uses entry is left out because Expect builds it itself, depending on which units
            // the clause lacks.
            if (!line.starts_with("{*}") || line.starts_with("{*} Windows")) continue;
            (afterBegin ? g.check : g.variables).push_back(line);
        }
        // A changed golden file stops the fuzzer here, rather than making every later comparison
        // fail for a reason that is hard to see.
        CHECK(g.variables.size() == 4 && g.check.size() == 20);
        return g;
    }();
    return golden;
}

// A golden line with the usual values replaced by `f`'s, each quoted as in a literal.
std::string Filled(const std::string& line, const JobFields& f) {
    // The pairs are replaced in one pass from left to right, and replaced text is not searched
    // again. Done one pair after another, a server folder that holds "Update" would have that part
    // replaced by the update name too.
    const std::pair<std::string, std::string> values[] = {
        {"\\\\server\\share\\sales\\", Quoted(f.NetDir)}, {"Sales.exe", Quoted(f.ExeName)}, {"Update", Quoted(f.UpdateName)}};
    std::string out;
    std::size_t at = 0;
    for (;;) {
        std::size_t first = std::string::npos;
        const std::pair<std::string, std::string>* which = nullptr;
        for (const auto& value : values) {
            const std::size_t found = line.find(value.first, at);
            // npos is the largest value, so a pair that is not found cannot win the comparison.
            // With two hits at the same place the earlier pair is kept.
            if (found < first) first = found, which = &value;
        }
        if (which == nullptr) return out + line.substr(at);
        out += line.substr(at, first - at) + which->second;
        // Goes on behind the replaced usual value, none of which is empty, so each round moves
        // forward and the loop ends at the first round without a hit.
        at = first + which->first.size();
    }
}

Lines Check(const JobFields& f) {
    Lines lines;
    for (const std::string& line : Golden().check) lines.push_back(Filled(line, f));
    return lines;
}

Lines Where(const Lines& lines, bool marked) {
    Lines kept;
    for (const std::string& line : lines)
        if (Marked(line) == marked) kept.push_back(line);
    return kept;
}

struct Source {
    bool bom = false;
    // `lines` numbers the file as it was given and `kept` numbers what remains of it. Without a
    // header the two are the same, marked lines included.
    Lines lines;          // as read
    Lines kept;           // what survives the strip of an earlier insertion
    bool hasHeader = false;  // some line is the header
    std::size_t orphan = kNone;  // no header: the first line only a run writes
};

std::string Trimmed(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// The whole line, blanks aside, is the header comment.
bool IsHeader(const std::string& line) {
    const std::string t = Trimmed(line);
    const std::string open = "(* Lines beginning with {*} were inserted by ";
    // The opening text ends with a blank that may also serve as the blank of the closing " *)".
    // Hence 2 and not 3: a header with nothing after "by" still counts. The name that stands after
    // "by" is not looked at.
    return t.size() >= open.size() + 2 && t.starts_with(open) && t.ends_with(" *)");
}

Source Read(std::string_view text) {
    Source s;
    s.bom = text.starts_with(kBom);
    if (s.bom) text.remove_prefix(kBom.size());
    s.lines = SplitAnyEnds(text);
    s.kept = s.lines;
    // The first header decides. It begins with "(*" and so is not a marked line itself, which is
    // why it is erased on its own before the marked lines go, both those above it and those below.
    // A second header line stays as ordinary text.
    for (std::size_t i = 0; i < s.kept.size(); ++i) {
        if (!IsHeader(s.kept[i])) continue;
        s.hasHeader = true;
        s.kept.erase(s.kept.begin() + static_cast<std::ptrdiff_t>(i));
        s.kept = Where(s.kept, false);
        break;
    }
    // Looked for just when there is no header, since with one the marked lines have been stripped
    // as an earlier run's. The loop stops at the first hit, the line that the refusal names.
    for (std::size_t i = 0; !s.hasHeader && i < s.lines.size() && s.orphan == kNone; ++i) {
        const std::string t = Trimmed(s.lines[i]);
        // On a blank line the search gives npos; the minimum turns that into the line's length, so
        // substr returns an empty text instead of throwing.
        const std::string lead = s.lines[i].substr(std::min(s.lines[i].size(), s.lines[i].find_first_not_of(" \t")));
        if (t == "{*}VAR" || lead.starts_with("{*}  IF FileAge('")) s.orphan = i;
    }
    return s;
}

// Pascal as the rewriter must read it, written out over the whole text at once (the core reads
// line by line): `{ }`, `(* *)` and `//` comments, string literals that end with their line or,
// opened by an odd run of three or more apostrophes ending a line, at the first later line that
// begins with that run after blanks; words in any letter case, `&word` never a reserved word;
// conditional regions counted where their directive opens.
struct Token {
    char kind;         // 'w' word (in lower case), 's' symbol, 'o' anything else
    std::string text;  // words and symbols
    std::size_t line;
    unsigned depth;
    bool startsLine = false;  // only blanks and tabs ahead of it on its line
    bool dotAhead = false;    // a word with a `.` (not `..`) ahead of it on its line, blanks aside
};

// A directive: which, where (before the token of index `before`), regions around it.
struct Directive {
    // "h" and "x" are the long-string and extended-syntax switches, whether set by letter or by
    // their long names.
    std::string kind;  // "open", "else", "close", "include", "console", "extension", "h", "x", "deprecated"
    std::size_t line;
    // As this counts tokens, a directive behind the last token has the number of tokens here.
    std::size_t before;
    unsigned depth;
    // For "h" and "x": the switch is turned on. For "deprecated": the warning is set to anything
    // but an error. Other kinds leave it false.
    bool on = false;
    // Filled for "extension" alone, in the source's letter case, because the refusal quotes it.
    std::string argument;
};

struct Reading {
    std::vector<Token> tokens;
    std::vector<Directive> directives;
    std::vector<bool> open;        // per line and one past the last: begins inside a comment or string
    std::vector<unsigned> depth;   // ... and the conditional regions open there
};

bool WordChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 count as letters, so a name with accented or UTF-8 characters stays one
    // word. The cast matters where char is signed: there these bytes would be negative.
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u >= 0x80;
}
bool Digit(char c) { return c >= '0' && c <= '9'; }

std::string Lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Reading Tokens(const Lines& lines) {
    std::string text;
    // Every line, the last one too, gets a '\n'. The scans below rely on it: a search for the end
    // of a line has a hit, and a run of apostrophes or word characters stops before the text does.
    for (const std::string& line : lines) (text += line) += '\n';
    Reading r;
    // One entry more than there are lines, so that "does the line after this one begin inside a
    // comment" can be asked of the last line as well.
    r.open.assign(lines.size() + 1, false);
    r.depth.assign(lines.size() + 1, 0);
    std::size_t line = 0;
    unsigned depth = 0;
    std::size_t i = 0;
    std::size_t lineStart = 0;
    // Compares the line's first character that is no blank with the current place. A token behind
    // a comment on the same line therefore does not start its line.
    const auto startsLine = [&] { return text.find_first_not_of(" \t", lineStart) >= i; };
    // Passes to `to`; a line that starts before `to` inside what is passed begins inside it,
    // and so does every line when it never ends.
    const auto skipTo = [&](std::size_t to, bool inside) {
        // The text ends with a line break, so a comment or string that is closed ends before
        // text.size(). Reaching the size means that nothing closed it.
        const bool unended = inside && to == text.size();
        for (; i < to; ++i) {
            if (text[i] != '\n') continue;
            ++line;
            lineStart = i + 1;
            r.open[line] = inside && (i + 1 < to || unended);
            r.depth[line] = depth;
        }
    };
    // `from` is the place behind the "$". The directive is read here without moving `i`; the
    // caller then passes the whole comment with skipTo.
    const auto directive = [&](std::size_t from) {
        std::string name;
        while (from < text.size() && std::isalpha(static_cast<unsigned char>(text[from]))) name += text[from++];
        name = Lowered(name);
        const auto note = [&](const char* kind, bool on = false, std::string argument = "") {
            // The number of tokens so far is the index the next token will get, which is how Walk
            // later puts directives and tokens back in order.
            r.directives.push_back({kind, line, r.tokens.size(), depth, on, std::move(argument)});
        };
        const char after = from < text.size() ? text[from] : '\0';
        if (name == "ifdef" || name == "ifndef" || name == "if" || name == "ifopt") {
            // Noted before the depth goes up, so an "open" carries the depth outside its region,
            // while "else" and "close" carry the depth inside. An {$ENDIF} with no region open is
            // passed over, so the depth does not run below zero.
            note("open");
            ++depth;
        } else if ((name == "endif" || name == "ifend") && depth > 0) {
            note("close");
            --depth;
        } else if ((name == "else" || name == "elseif") && depth > 0) {
            note("else");
        } else if (name.empty() || name.size() > 16) {
        } else if (name.size() == 1 && (after == '+' || after == '-' || Digit(after))) {
            // Each item a letter and +, - or digits: {$A8,H-}.
            for (std::size_t at = from - 1; at + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[at])) &&
                                            (text[at + 1] == '+' || text[at + 1] == '-' || Digit(text[at + 1]));) {
                // On {$A8,H-}: "A" is followed by a digit and notes nothing, its digits are
                // passed, the comma leads on to "H", and "-" notes "h" as off. The "}" behind it
                // is no comma and ends the list.
                const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
                if (letter == 'h' || letter == 'x') note(letter == 'h' ? "h" : "x", text[at + 1] == '+');
                at += 2;
                if (Digit(text[at - 1]))
                    while (at < text.size() && Digit(text[at])) ++at;
                if (at >= text.size() || text[at] != ',') break;
                ++at;
                while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
            }
        } else if (after == ' ' || after == '\t') {
            std::size_t at = from;
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
            std::string argument;
            while (at < text.size() && (WordChar(text[at]) || text[at] == '.')) argument += text[at++];
            const std::string lower = Lowered(argument);
            // {$I+} and {$I-} have their sign right behind the letter and were taken as a switch
            // above; with a blank behind it the same letter names a file. A quoted file name
            // leaves `argument` empty but is noted all the same.
            if (name == "i" || name == "include") note("include");
            if (name == "apptype" && lower == "console") note("console");
            if (name == "warn" && lower == "symbol_deprecated") {
                while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
                std::string state;
                while (at < text.size() && (WordChar(text[at]) || text[at] == '.')) state += text[at++];
                // A {$WARN} that names the warning but no state is passed over, so the state from
                // before it stays in effect.
                if (!state.empty()) note("deprecated", Lowered(state) != "error");
            }
            if (name == "e" || name == "extension") note("extension", false, argument);
            if ((name == "longstrings" || name == "extendedsyntax") && (lower == "on" || lower == "off"))
                note(name == "longstrings" ? "h" : "x", lower == "on");
        }
    };
    while (i < text.size()) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (static_cast<unsigned char>(c) <= ' ') {
            // Blanks, line breaks and other control characters go one by one through skipTo, the
            // one place that counts lines and records how they begin.
            skipTo(i + 1, false);
        } else if (c == '{') {
            if (next == '$') directive(i + 2);
            // Comments do not nest: the first "}" ends this one, whatever stands in between. The
            // directive was read first, so a line that begins later in the same comment is
            // recorded with the depth that the directive leaves.
            const std::size_t close = text.find('}', i + 1);
            skipTo(close == std::string::npos ? text.size() : close + 1, true);
        } else if (c == '(' && next == '*') {
            if (i + 2 < text.size() && text[i + 2] == '$') directive(i + 3);
            // The search starts behind the star, so "(*)" does not close itself.
            const std::size_t close = text.find("*)", i + 2);
            skipTo(close == std::string::npos ? text.size() : close + 2, true);
        } else if (c == '/' && next == '/') {
            // Stops at the line break and leaves it to the next round, which counts the line.
            i = text.find('\n', i);
        } else if (c == '\'') {
            std::size_t run = 0;
            while (text[i + run] == '\'') ++run;
            // The string is one token on the line where it opens, even when it runs over several
            // lines, and its text is not kept because no rule asks for it.
            r.tokens.push_back({'o', "", line, depth, startsLine()});
            // Three apostrophes that end a line open a long string. Two are an empty literal, and
            // a run with anything behind it on the line, blanks included, is read as an ordinary
            // literal.
            if (run >= 3 && run % 2 == 1 && text[i + run] == '\n') {
                // Each later line: its blanks, then exactly the run closes the string.
                std::size_t to = text.size();
                // Goes from line start to line start. When no line closes the string, the search
                // runs to the end of the text and `to` keeps its first value, which skipTo takes
                // as unended.
                for (std::size_t start = i + run + 1; start < text.size(); start = text.find('\n', start) + 1) {
                    std::size_t at = start;
                    while (text[at] == ' ' || text[at] == '\t') ++at;
                    std::size_t closing = 0;
                    while (text[at + closing] == '\'') ++closing;
                    // The run must have the same length: in a string opened by five apostrophes, a
                    // line that begins with three is content.
                    if (closing == run) {
                        to = at + run;
                        break;
                    }
                }
                skipTo(to, true);
                continue;
            }
            std::size_t j = i + 1;
            // In 'It''s' the doubled apostrophe is passed as a pair and the next single one ends
            // the literal. A literal without one ends with its line; the break itself is left for
            // the next round.
            while (text[j] != '\n') {
                if (text[j] == '\'' && text[j + 1] == '\'') {
                    j += 2;
                } else if (text[j++] == '\'') {
                    break;
                }
            }
            i = j;
        } else if ((WordChar(c) && !Digit(c)) || (c == '&' && WordChar(next) && !Digit(next))) {
            std::size_t j = i + 1;
            while (WordChar(text[j])) ++j;
            // A leading "&" stays in the text, so &begin becomes the word "&begin" and matches
            // none of the reserved words.
            r.tokens.push_back({'w', Lowered(text.substr(i, j - i)), line, depth, startsLine()});
            std::size_t b = i;
            while (b > 0 && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
            // Form1.Fn sets this, also with blanks around the dot, because `b` has been moved back
            // over them. In 1..Fn the second dot makes it a range, and Fn counts as a name of its
            // own.
            r.tokens.back().dotAhead = b > 0 && text[b - 1] == '.' && !(b > 1 && text[b - 2] == '.');
            i = j;
        } else if (Digit(c) || ((c == '$' || c == '%' || c == '#' || c == '&') && WordChar(next))) {
            std::size_t j = i + 1;
            while (WordChar(text[j])) ++j;
            // Numbers and character codes take along the word characters behind them, so the
            // letters of $FF or 1e5 do not turn up as words.
            r.tokens.push_back({'o', "", line, depth, startsLine()});
            i = j;
        } else {
            r.tokens.push_back({'s', std::string(1, c), line, depth, startsLine()});
            ++i;
        }
    }
    return r;
}

bool IsWordToken(const Token& t, const char* word) { return t.kind == 'w' && t.text == word; }
// The words that end a uses clause which lacks its ";". Without them the reading would run on
// through the program and take its words for units.
bool IsBlockWord(const Token& t) {
    return IsWordToken(t, "begin") || IsWordToken(t, "end") || IsWordToken(t, "case") || IsWordToken(t, "try") ||
           IsWordToken(t, "asm") || IsWordToken(t, "uses");
}

// The clause the first word `uses` opens, up to its `;` or the first word of a block.
struct Unit {
    // In lower case and without the blanks around its dots: "Vcl . Forms" is "vcl.forms".
    std::string name;
    std::size_t line;
    unsigned depth;
    bool startsLine;
};
struct Clause {
    bool found = false;
    std::size_t line = 0;
    unsigned depth = 0;
    std::size_t end = kNone;  // the line of its `;`
    std::vector<Unit> units;
    bool include = false;     // an include directive inside it
    std::size_t next = 0;     // the token the reading goes on with
};
// Reads the clause opened by the token at `u`. The result's `next` tells Walk where to go on, so
// that the tokens of the clause are not read a second time.
Clause UsesClauseAt(const Reading& r, std::size_t u) {
    const std::vector<Token>& t = r.tokens;
    Clause clause;
    clause.found = true;
    clause.line = t[u].line;
    clause.depth = t[u].depth;
    std::size_t i = u + 1;
    for (; i < t.size();) {
        if (IsBlockWord(t[i])) break;
        // A name alternates words and dots, so even offsets must be words and odd ones dots. For
        // `Main in 'Main.pas',` the name stops after "main", and the loop further down passes "in"
        // and the string up to the comma.
        std::string name;
        std::size_t j = i;
        for (; j < t.size() && t[j].kind == ((j - i) % 2 == 0 ? 'w' : 's') && ((j - i) % 2 == 0 || t[j].text == ".") && !IsBlockWord(t[j]);
             ++j)
            name += t[j].text;
        // A dotted name broken off after its dot ("SysUtils." at the end) names no unit.
        if (!name.empty() && name.back() != '.') clause.units.push_back({name, t[i].line, t[i].depth, t[i].startsLine});
        while (i < t.size() && !(t[i].kind == 's' && (t[i].text == "," || t[i].text == ";")) && !IsBlockWord(t[i])) ++i;
        // Leaves `end` at kNone: the clause has no ";" of its own. The units read so far still
        // count.
        if (i == t.size() || IsBlockWord(t[i])) break;
        if (t[i].text == ";") {
            clause.end = t[i].line;
            break;
        }
        ++i;
    }
    // What was read: up to the `;`, or ahead of the word that ended it.
    const std::size_t last = clause.end != kNone ? i : i - 1;
    // A directive carries the index of the token behind it. One right after "uses" has u + 1 and
    // one right ahead of the ";" has its index, so both are inside; one behind the ";" has an
    // index greater than `last`.
    for (const Directive& d : r.directives) clause.include |= d.kind == "include" && d.before > u && d.before <= last;
    // Behind the ";", or at the block word itself, which Walk must still read because it opens or
    // closes something.
    clause.next = clause.end != kNone ? i + 1 : i;
    return clause;
}

// Everything the rewrite needs from the whole text, read from the start: the uses clause, the
// main block (the begin the first `end .` outside a region closes), whether the resource line
// stands where a global declaration may begin, and the names of the inserted lines the program
// declares at its own level or inline in its main block. Blocks, routine headers waiting for
// their bodies and type declarations are kept on one list; where every branch of a region
// leaves it the same, the first branch counts.
const char* const kInsertedNames[] = {"fn", "tsi", "tpi", "fileage", "paramstr", "extractfilepath", "copyfile",
                                      "fillchar", "sizeof", "createprocess", "messagebeep", "application", "tstartupinfo",
                                      "tprocessinformation", "detached_process"};
// Row by row the same names as kInsertedNames, in the spelling that refusals use. InsertedName
// gives one index for both, so the two tables must be changed together, along with the 15 in its
// loop.
const char* const kSpelt[] = {"Fn", "TSI", "TPI", "FileAge", "ParamStr", "ExtractFilePath", "CopyFile", "FillChar", "SizeOf",
                              "CreateProcess", "MessageBeep", "Application", "TStartupInfo", "TProcessInformation",
                              "DETACHED_PROCESS"};
int InsertedName(const Token& t) {
    for (int i = 0; i < 15; ++i)
        if (t.kind == 'w' && t.text == kInsertedNames[i]) return i;
    return -1;
}
bool Any(const Token& t, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return IsWordToken(t, w); });
}
// The words that Walk stops at outside global declarations. A word added to one of Walk's branches
// must be added here too, or the search would pass over it.
bool Searched(const Token& t) {
    return Any(t, {"begin", "end", "try", "asm", "case", "uses", "procedure", "function", "constructor", "destructor", "forward",
                   "external", "record", "object", "class", "interface", "dispinterface", "of", "var", "threadvar", "const",
                   "resourcestring", "type", "label", "exports"}) ||
           InsertedName(t) >= 0;
}
bool Sym(const Token& t, const char* c) { return t.kind == 's' && t.text == c; }

struct Entry {
    std::size_t index;  // the token that opened it
    char what;          // 'b' begin, 'B' a routine's begin, 'o' try case, 'a' asm, 'h' header, 't' type
};
struct Stack {
    std::vector<Entry> entries;
    // Kept so that two branches of a region can be compared even when one has more ends than there
    // are open entries.
    std::size_t under = 0;  // ends that found nothing open
    std::optional<Entry> Pop() {
        if (entries.empty()) {
            ++under;
            return std::nullopt;
        }
        const Entry e = entries.back();
        entries.pop_back();
        return e;
    }
};

struct Walked {
    Clause clause;
    const char* refusal = nullptr;
    // This and `depth` are filled when `refusal` is null; Expect looks at the refusal first.
    std::size_t line = 0;  // the main begin
    unsigned depth = 0;
    std::size_t endLine = 0;
    bool resourcesGlobal = false;
    std::vector<std::pair<std::string, std::size_t>> declared;
    std::vector<std::pair<std::string, std::size_t>> used;  // the inserted variables used in statements, undeclared
};

// One pass over the tokens with a list of what is open. It stops at the first "end." outside a
// region, and the entry that this end closes is the main begin. `resources` is the index of the
// resource line, or kNone when there is none or nobody asks.
Walked Walk(const Reading& r, std::size_t resources) {
    const std::vector<Token>& t = r.tokens;
    Walked w;
    Stack st;
    struct Frame {
        // `start` is the list as it was where the region opened; `ends` has the list as each
        // finished branch left it.
        Stack start;
        std::vector<Stack> ends;
    };
    std::vector<Frame> frames;
    // The section that global declarations stand in: 'v' variables, 'c' constants, 't' types, 'o'
    // labels and exports, 0 none. It has a meaning only while nothing is open.
    char section = 0;
    // What the latest "end" closed. When the loop stops at the final one, this is the main begin,
    // if the program is well formed.
    std::optional<Entry> closed;
    bool finalFound = false;
    bool endInRegion = false;
    // Inline declarations are set aside, because whether their block is the main one is known only
    // once the final "end." has been found.
    std::vector<std::pair<std::pair<std::string, std::size_t>, std::size_t>> inlines;  // name, line; outermost begin index
    bool resourcesDone = resources == kNone;
    std::size_t nextDirective = 0;
    const auto top = [&](char what) { return !st.entries.empty() && st.entries.back().what == what; };
    // What a branch did to the list: how many entries it took off and which ones it added. From
    // one open begin, a branch with "end; begin" gives 1 and a new begin: the kinds are the same,
    // but the index shows that it is another entry.
    const auto effect = [](const Stack& from, const Stack& to) {
        std::size_t common = 0;
        while (common < from.entries.size() && common < to.entries.size() &&
               from.entries[common].index == to.entries[common].index)
            ++common;
        std::string kinds;
        for (std::size_t i = common; i < to.entries.size(); ++i) kinds += to.entries[i].what;
        return std::make_pair(from.entries.size() - common + (to.under - from.under),
                              std::vector<Entry>(to.entries.begin() + static_cast<std::ptrdiff_t>(common), to.entries.end()));
    };
    // Applies the directives that stand ahead of token `k`, so it must run before that token
    // changes the list.
    const auto catchUp = [&](std::size_t k) {
        for (; nextDirective < r.directives.size() && r.directives[nextDirective].before <= k; ++nextDirective) {
            const std::string& kind = r.directives[nextDirective].kind;
            if (kind == "open") frames.push_back({st, {}});
            // Every branch starts from the list as it was ahead of the region, not from what the
            // branch before it left.
            if (kind == "else" && !frames.empty()) {
                frames.back().ends.push_back(st);
                st = frames.back().start;
            }
            if (kind == "close" && !frames.empty()) {
                Frame frame = frames.back();
                frames.pop_back();
                // A region without an {$ELSE} has one branch, and the list stays as that branch
                // left it.
                if (frame.ends.empty()) continue;
                frame.ends.push_back(st);
                st = frame.start;
                const auto first = effect(frame.start, frame.ends[0]);
                bool same = true;
                for (const Stack& e : frame.ends) {
                    const auto other = effect(frame.start, e);
                    bool kindsSame = other.first == first.first && other.second.size() == first.second.size();
                    // 'b' and 'o' count as the same, since a begin and a try or case are closed by
                    // the same kind of "end". All other kinds must match exactly.
                    for (std::size_t i = 0; kindsSame && i < first.second.size(); ++i)
                        kindsSame = other.second[i].what == first.second[i].what ||
                                    (std::string_view("bo").find(other.second[i].what) != std::string_view::npos &&
                                     std::string_view("bo").find(first.second[i].what) != std::string_view::npos);
                    same = same && kindsSame;
                }
                // With `same` set the loop stops after the first branch: a "begin" in both
                // {$IFDEF} and {$ELSE} leaves one begin open, not two. Otherwise the effects are
                // applied one after another, as if the branches followed each other in the text.
                for (const Stack& e : frame.ends) {
                    const auto [pops, pushed] = effect(frame.start, e);
                    for (std::size_t i = 0; i < pops; ++i) st.Pop();
                    st.entries.insert(st.entries.end(), pushed.begin(), pushed.end());
                    if (same) break;
                }
            }
        }
        // The first token read on a later line settles this: the list is then as the resource line
        // found it. Tokens passed over by the search do not change the list, so it does not matter
        // that they are not looked at.
        if (!resourcesDone && t[k].line > resources) {
            resourcesDone = true;
            w.resourcesGlobal = st.entries.empty();
        }
    };
    std::vector<std::string> routine;  // the names the routine being read declares
    const auto declare = [&](const Token& name) { w.declared.push_back({kSpelt[InsertedName(name)], name.line}); };
    // Opens a begin or asm block. A begin takes the place of the header waiting for its body and
    // becomes 'B', so a 'b' at the bottom of the list is a block that belongs to no routine. The
    // names of the last routine are dropped there, as they are not visible in it.
    const auto openBlock = [&](std::size_t k, char what) {
        if (st.entries.empty()) {
            section = 0;
            if (what == 'b') routine.clear();
        }
        if (top('h')) {
            st.Pop();
            if (what == 'b') what = 'B';
        }
        st.entries.push_back({k, what});
    };
    // Past the parentheses opened at k: the index of the token after the matching one, or the end.
    const auto pastParentheses = [&](std::size_t k) {
        for (int depth = 1; depth > 0;) {
            // Parentheses that are not closed give the end of the tokens, which the callers take
            // as the end of the reading.
            if (++k >= t.size()) return t.size();
            if (Sym(t[k], "(")) ++depth;
            if (Sym(t[k], ")")) --depth;
        }
        return k + 1;
    };
    // A global var, const or type section is read token by token.
    const auto declaring = [&] { return st.entries.empty() && (section == 'v' || section == 'c' || section == 't'); };
    // Moves to the next word that matters, or not at all inside a global declaration. It asks
    // `declaring`, so a caller must have set the section and the list of open entries before
    // calling it.
    const auto search = [&](std::size_t k) {
        while (k < t.size() && !Searched(t[k]) && !declaring()) ++k;
        return k;
    };
    // Where the reading stands within one global declaration. `names` holds up to the ":" or "=";
    // from there to the ";" the type or value is read, and a fresh Decl starts the next
    // declaration.
    struct Decl {
        bool names = true;
        // Names seen but not yet known to be declared: in "Fn, X: string;" Fn waits here until the
        // ":" comes.
        std::vector<std::size_t> pending;
        std::size_t brackets = 0;
        bool enumeration = false, first = false, afterOf = false, afterEquals = false;
        std::string opener, previous;
    } d;
    // Of the fifteen names, these three are the ones whose bare use in statements is recorded, and
    // the ones that a routine's own parameters and locals are searched for.
    const auto owned = [](const Token& x) { return x.kind == 'w' && (x.text == "fn" || x.text == "tsi" || x.text == "tpi"); };
    const auto statements = [&] { return top('b') || top('B') || top('o'); };
    // After a peek at k: a word is read again, anything else passed.
    const auto then = [&](std::size_t k) { return k < t.size() && t[k].kind == 'w' ? k : search(k + 1); };
    std::size_t k = t.empty() ? 0 : (t[0].kind == 'w' ? 0 : search(1));
    while (k < t.size()) {
        catchUp(k);
        const Token& tok = t[k];
        const bool keyword = Searched(tok) && InsertedName(tok) < 0;
        if (declaring() && d.names && !keyword) {
            if (tok.kind == 'w') {
                if (InsertedName(tok) >= 0) d.pending.push_back(k);
            } else if (Sym(tok, "<") || Sym(tok, "[")) {
                // Passes a type parameter list or an attribute as a whole, so that a name inside
                // it is not taken for the declared one. The loop moves `k` to the closing bracket
                // and counts nested ones.
                const char* close = Sym(tok, "<") ? ">" : "]";
                for (std::size_t open = 1; open > 0 && ++k < t.size();) {
                    if (Sym(t[k], tok.text.c_str())) ++open;
                    if (Sym(t[k], close)) --open;
                }
            } else if (Sym(tok, ":") || Sym(tok, "=")) {
                // The ":" or "=" makes the waiting names declarations. What follows is a type or a
                // value, where the same names are mere uses.
                for (std::size_t n : d.pending) declare(t[n]);
                d = {};
                d.names = false;
                d.first = true;
                d.opener = tok.text;
                d.afterEquals = Sym(tok, "=");
            } else if (!Sym(tok, ",")) {
                // Any other symbol means that the waiting names did not begin a declaration.
                d.pending.clear();
            }
            k = search(k + 1);
            continue;
        }
        if (declaring() && d.names) d.pending.clear();
        if (declaring() && !d.names) {
            // These describe the token before this one. They are copied first because the lines
            // below set the members for the next round.
            const bool first = d.first, afterOf = d.afterOf, afterEquals = d.afterEquals;
            const std::string previous = d.previous;
            d.first = false;
            d.previous = tok.kind == 's' ? tok.text : "";
            d.afterOf = false;
            d.afterEquals = Sym(tok, "=");
            bool reread = false;
            if (tok.kind != 'w') {
                if (Sym(tok, "(") || Sym(tok, "[")) {
                    // "(" right behind the ":" or, in a type section, behind the "=" opens an
                    // enumeration, whose values are global names too. In a constant section "X =
                    // (Fn)" is a value, so there the "=" does not count.
                    if (first && Sym(tok, "(") && d.brackets == 0 && (d.opener == ":" || section == 't')) d.enumeration = true;
                    ++d.brackets;
                } else if ((Sym(tok, ")") || Sym(tok, "]")) && d.brackets > 0) {
                    --d.brackets;
                } else if (Sym(tok, ";") && d.brackets == 0) {
                    // A ";" inside brackets separates parts of a value; just the one outside ends
                    // the declaration.
                    d = {};
                }
            } else if (d.brackets > 0) {
                // In (Fn, B = TSI) Fn follows "(" and is declared, while TSI follows "=" and is a
                // use.
                if (d.enumeration && d.brackets == 1 && (previous == "(" || previous == ",") && InsertedName(tok) >= 0) declare(tok);
            } else if (IsWordToken(tok, "of")) {
                d.afterOf = true;
            } else if (Any(tok, {"record", "object"}) && !(afterOf && IsWordToken(tok, "object"))) {
                // Opening an entry ends `declaring` until the matching "end", so the fields are
                // not read as globals. "of object" belongs to a method pointer type and has no
                // body or "end", hence the look at the word before.
                st.entries.push_back({k, 't'});
            } else if (Any(tok, {"class", "interface", "dispinterface"})) {
                // "class of", "class;" and "class(TBase);" have no body and so no "end". An entry
                // opened for one of them would take the "end" of a later block and spoil the
                // pairing up to the main begin.
                std::size_t n = k + 1;
                if (n >= t.size()) break;
                if (IsWordToken(t[n], "of")) {
                    k = search(n + 1);
                    continue;
                }
                if (Sym(t[n], "(")) {
                    n = pastParentheses(n);
                    if (n >= t.size()) break;
                }
                if (Sym(t[n], ";")) {
                    d = {};
                    k = search(n + 1);
                    continue;
                }
                st.entries.push_back({k, 't'});
                k = then(n);
                continue;
            } else if (Any(tok, {"var", "threadvar", "const", "resourcestring", "type", "label", "exports"})) {
                // In "array of const" and "= type string" the word is part of the type. Anywhere
                // else it begins a new section and is handed to the branches further down.
                reread = !(afterOf || afterEquals);
            } else if (Any(tok, {"begin", "end", "try", "asm", "case", "uses"})) {
                reread = true;
            }
            if (!reread) {
                k = search(k + 1);
                continue;
            }
        }
        if (IsWordToken(tok, "uses")) {
            // The first clause is the one that counts; a later "uses" is passed like any other
            // word.
            if (!w.clause.found) {
                section = 0;
                w.clause = UsesClauseAt(r, k);
                k = w.clause.end != kNone ? search(w.clause.next) : w.clause.next;
                continue;
            }
        } else if (IsWordToken(tok, "begin")) {
            openBlock(k, 'b');
        } else if (IsWordToken(tok, "asm")) {
            openBlock(k, 'a');
        } else if (IsWordToken(tok, "try")) {
            st.entries.push_back({k, 'o'});
        } else if (IsWordToken(tok, "case")) {
            // The variant part of a record has no "end" of its own: the record's closes both.
            if (!top('t')) st.entries.push_back({k, 'o'});
        } else if (IsWordToken(tok, "end")) {
            closed = st.Pop();
            if (k + 1 < t.size() && Sym(t[k + 1], ".")) {
                // Inside a region "end." may not be there in some builds, so the reading goes on
                // for one outside. The flag is kept for the refusal in case none comes.
                if (tok.depth == 0) {
                    finalFound = true;
                    w.endLine = tok.line;
                    break;
                }
                endInRegion = true;
            }
            if (k + 1 < t.size() && !Sym(t[k + 1], ";") && t[k + 1].kind == 'w') {
                k = k + 1;
                continue;
            }
        } else if (Any(tok, {"procedure", "function", "constructor", "destructor"})) {
            const bool global = st.entries.empty();
            // A header counts at the program's own level or directly under another header, as a
            // nested routine. Methods in a type body and procedural types among statements await
            // no body here.
            if (global || top('h')) {
                if (global) {
                    section = 0;
                    routine.clear();
                }
                const std::size_t n = k + 1;
                if (n >= t.size()) break;
                // "procedure (" has no name: it is a type, and its parameters are passed so that
                // they do not count as declarations.
                if (Sym(t[n], "(")) {
                    k = search(pastParentheses(n));
                    continue;
                }
                if (t[n].kind != 'w' || IsWordToken(t[n], "of")) {
                    k = then(n);
                    continue;
                }
                st.entries.push_back({n, 'h'});
                if (global && InsertedName(t[n]) >= 0) {
                    if (n + 1 >= t.size()) break;
                    // In "procedure Fn.Show" the word ahead of the dot names a class, so the
                    // program declares nothing called Fn there.
                    if (!Sym(t[n + 1], ".")) declare(t[n]);
                    k = then(n + 1);
                    continue;
                }
                k = search(n + 1);
                continue;
            }
        } else if (Any(tok, {"forward", "external"})) {
            // Such a header gets no body here. Left open, it would turn the next begin into its
            // own.
            if (top('h')) st.Pop();
        } else if (Any(tok, {"record", "object"})) {
            st.entries.push_back({k, 't'});
        } else if (Any(tok, {"class", "interface", "dispinterface"})) {
            std::size_t n = k + 1;
            if (n >= t.size()) break;
            if (Sym(t[n], ";")) {
                k = search(n + 1);
                continue;
            }
            if (IsWordToken(tok, "class") && IsWordToken(t[n], "of")) {
                k = search(n + 1);
                continue;
            }
            // Here "class" is a prefix of the member behind it. Reading goes on at that member and
            // no entry is opened.
            if (IsWordToken(tok, "class") && Any(t[n], {"procedure", "function", "constructor", "destructor", "var", "threadvar",
                                                         "const", "resourcestring", "type", "label", "exports", "operator",
                                                         "property"})) {
                k = n;
                continue;
            }
            if (Sym(t[n], "(")) {
                n = pastParentheses(n);
                if (n >= t.size()) break;
                if (Sym(t[n], ";")) {
                    k = search(n + 1);
                    continue;
                }
            }
            st.entries.push_back({k, 't'});
            k = then(n);
            continue;
        } else if (IsWordToken(tok, "of")) {
            if (k + 1 >= t.size()) break;
            // "of object" is passed as a pair, so that "object" does not open a type entry that no
            // "end" would close.
            k = IsWordToken(t[k + 1], "object") ? search(k + 2) : then(k + 1);
            continue;
        } else if (Any(tok, {"var", "threadvar", "const", "resourcestring", "type", "label", "exports"})) {
            const char kind = Any(tok, {"var", "threadvar"}) ? 'v' : Any(tok, {"const", "resourcestring"}) ? 'c'
                              : IsWordToken(tok, "type")                                              ? 't'
                                                                                                      : 'o';
            const bool global = st.entries.empty();
            const bool inBlock = !global && !top('h') && !top('t');
            if (global) {
                // Set before the search is called, which then stops at every token instead of
                // looking for the next keyword.
                section = kind;
                d = {};
                k = search(k + 1);
                continue;
            }
            if (inBlock && (kind == 'v' || kind == 'c')) {
                std::size_t n = k + 1;
                // Reads the names of an inline declaration, as in "var Fn, X := 1", up to the
                // first token that is neither a word nor a comma, or to the next keyword.
                for (; n < t.size(); ++n) {
                    if (t[n].kind != 'w') {
                        if (Sym(t[n], ",")) continue;
                        break;
                    }
                    if (InsertedName(t[n]) < 0 && Searched(t[n])) break;
                    if (InsertedName(t[n]) < 0) continue;
                    const Entry& outermost = st.entries.front();
                    // The outermost entry tells where the name lives: a 'b' may turn out to be the
                    // main block, while any other kind gives kNone and is left out at the end.
                    inlines.push_back({{kSpelt[InsertedName(t[n])], t[n].line}, outermost.what == 'b' ? outermost.index : kNone});
                    // From here on a use of the name is the block's own and is not recorded in
                    // `used`.
                    routine.push_back(t[n].text);
                }
                if (n >= t.size()) break;
                k = t[n].kind == 'w' ? n : search(n + 1);
                continue;
            }
        } else if (InsertedName(tok) >= 0) {
            if (st.entries.empty() && section != 0 && section != 'o') {
                if (k + 1 >= t.size()) break;
                if (Sym(t[k + 1], ":") || Sym(t[k + 1], "=") || Sym(t[k + 1], ",")) declare(tok);
                k = then(k + 1);
                continue;
            }
            if (owned(tok) && top('h')) {
                if (k + 1 >= t.size()) break;
                // A name with ":", "=" or "," behind it under an open header is a parameter or a
                // local of that routine. Its statements may use it without meaning a unit's.
                if (Sym(t[k + 1], ":") || Sym(t[k + 1], "=") || Sym(t[k + 1], ",")) routine.push_back(tok.text);
                k = then(k + 1);
                continue;
            }
            if (owned(tok) && statements() && !tok.dotAhead && std::find(routine.begin(), routine.end(), tok.text) == routine.end())
                w.used.push_back({kSpelt[InsertedName(tok)], tok.line});
        }
        k = search(k + 1);
    }
    // No token was read behind the resource line, so the list as it stands at the end is the
    // answer.
    if (!resourcesDone) w.resourcesGlobal = st.entries.empty();
    if (!finalFound) {
        // The first text is completed by Expect, which adds the words about the region to a
        // refusal that ends in "stands".
        w.refusal = endInRegion ? "the final \"end.\" stands" : "no final \"end.\"";
        return w;
    }
    // 'B' is accepted too: a header left waiting ahead of the main block turns its begin into one.
    if (!closed || (closed->what != 'b' && closed->what != 'B')) {
        w.refusal = "no \"begin\" pairs with the final \"end.\"";
        return w;
    }
    w.line = t[closed->index].line;
    w.depth = t[closed->index].depth;
    // Names declared in other blocks do not clash with the inserted lines. Blocks are matched by
    // the line of their begin, as Expect wants that word alone on its line anyway.
    for (const auto& [name, outermost] : inlines)
        if (outermost != kNone && t[outermost].line == w.line) w.declared.push_back(name);
    return w;
}

const char* const kInRegion = " inside {$IFDEF} ... {$ENDIF}: only some builds would be wired";

// Gives "" for a unit that the rewrite has no interest in. Expect also uses that as a test, so a
// name added here becomes one that must not stand inside a region.
std::string Spelt(const std::string& name) {
    const std::pair<const char*, const char*> names[] = {
        {"forms", "Forms"},       {"vcl.forms", "Vcl.Forms"},         {"svcmgr", "SvcMgr"},
        {"vcl.svcmgr", "Vcl.SvcMgr"}, {"fmx.forms", "FMX.Forms"},     {"qforms", "QForms"},
        {"windows", "Windows"},   {"winapi.windows", "Winapi.Windows"}, {"sysutils", "SysUtils"},
        {"system.sysutils", "System.SysUtils"}};
    for (const auto& [lower, spelt] : names)
        if (name == lower) return spelt;
    return "";
}
// A unit as the line it starts on spells it, or in lower case when not found there.
std::string SpeltAsWritten(const Lines& lines, const Unit& unit) {
    const std::size_t at = Lowered(lines[unit.line]).find(unit.name);
    return at == std::string::npos ? unit.name : lines[unit.line].substr(at, unit.name.size());
}
// In lower case, as they are compared with Unit names. Expect also takes any unit whose name
// begins with "edialog" as one of these.
const char* const kFirstUnits[] = {"fastmm4",        "fastmm5",        "sharemem",        "simplesharemem",
                                   "madexcept",      "madlinkdisasm",  "madlisthardware", "madlistprocesses",
                                   "madlistmodules", "exceptionlog",   "exceptionlog7",   "ememleaks",
                                   "eresleaks",      "edebugexports",  "edebugjcl",       "efixsafecallexception",
                                   "emapwin32",      "eappvcl"};
bool IsFramework(const std::string& name) {
    return name == "forms" || name == "vcl.forms" || name == "svcmgr" || name == "vcl.svcmgr" || name == "fmx.forms" ||
           name == "qforms";
}

// What the rewrite must give: the refusal of the first rule the source breaks, or the text.
struct Expected {
    std::string reason;
    std::optional<std::string> text;
};
// The order of the checks is part of the result: a source that breaks two rules must get the
// reason of the first, and Rewrite compares the reasons word for word. Moving a check changes what
// is expected.
Expected Expect(std::string_view text, const Source& s, const JobFields& f, const std::string& stamp) {
    if (text.find('\0') != std::string_view::npos) return {"the file holds a NUL byte (not 8-bit text)", {}};
    if (!OneLine(f.NetDir) || !OneLine(f.ExeName) || !OneLine(f.UpdateName)) return {"a name holds a line break or a NUL byte", {}};
    if (!OneLine(stamp)) return {"the time stamp holds a line break or a NUL byte", {}};
    // A file with nothing but a byte-order mark ends here too, since Read has taken the mark off.
    if (s.lines.empty()) return {"the file is empty", {}};

    if (s.orphan != kNone)
        return {"line " + std::to_string(s.orphan + 1) +
                    " was inserted by Pelimar, but its header line \"(* Lines beginning with {*} ... *)\" is missing: delete every "
                    "line that begins with {*}, then run again",
                {}};
    if (!s.hasHeader)
        for (std::size_t i = 0; i < s.lines.size(); ++i)
            if (Marked(s.lines[i]))
                return {"line " + std::to_string(i + 1) +
                            " begins with {*}, which marks the lines Pelimar inserts: a later run or a removal would delete it; "
                            "begin it otherwise",
                        {}};
    const Reading r = Tokens(s.kept);
    if (!r.tokens.empty()) {
        if (IsWordToken(r.tokens[0], "library")) return {"a library, not a program", {}};
        if (IsWordToken(r.tokens[0], "package")) return {"a package, not a program", {}};
        if (IsWordToken(r.tokens[0], "unit")) return {"a unit, not a program", {}};
    }
    // The line neither begins nor ends inside a comment or a string, so a line put ahead of it or
    // behind it is read as code.
    const auto alone = [&](std::size_t line) { return !r.open[line] && !r.open[line + 1]; };
    const auto tokensOn = [&](std::size_t line) {
        return static_cast<std::size_t>(std::count_if(r.tokens.begin(), r.tokens.end(), [&](const Token& t) { return t.line == line; }));
    };
    // The first resource line: {$R *.RES} or {$RESOURCE *.RES}, blanks inside, comments after it.
    const auto resourceLine = [&](const std::string& line) {
        // On "  {$RESOURCE *.RES }" `at` goes from 2 to 5 and, past "esource", to 12. The name
        // starts at 13, and the "}" is found at 19, behind one blank. The name must not start at
        // `at` itself, so "{$R*.RES}" is not taken.
        const std::string lower = Lowered(line);
        std::size_t at = lower.find_first_not_of(" \t");
        if (at == std::string::npos || lower.compare(at, 3, "{$r") != 0) return false;
        at += 3;
        if (lower.compare(at, 7, "esource") == 0) at += 7;
        const std::size_t name = lower.find_first_not_of(" \t", at);
        if (name == at || name == std::string::npos || lower.compare(name, 5, "*.res") != 0) return false;
        const std::size_t close = lower.find_first_not_of(" \t", name + 5);
        return close != std::string::npos && lower[close] == '}';
    };
    // Equal to the number of kept lines when there is no such line; Walk is then given kNone.
    std::size_t resources = 0;
    while (resources < s.kept.size() && !(resourceLine(s.kept[resources]) && alone(resources) && tokensOn(resources) == 0)) ++resources;
    const Walked main = Walk(r, resources == s.kept.size() ? kNone : resources);
    const Clause& clause = main.clause;
    if (!clause.found) return {"no line \"uses\"", {}};
    for (const Unit& unit : clause.units)
        if (unit.name == "svcmgr" || unit.name == "vcl.svcmgr")
            return {Spelt(unit.name) + " in the uses clause: a service application, which must not stop to ask", {}};
    // An entry that ends in a dot stands for a prefix with something behind it:
    // "dunitx.testframework" matches, "dunitx" does not. The others must match in full.
    for (const Unit& unit : clause.units)
        for (const char* runner : {"testframework", "guitestrunner", "texttestrunner", "dunittestrunner", "dunitx.", "testinsight."})
            if (std::string_view(runner).ends_with('.') ? unit.name.size() > std::strlen(runner) && unit.name.starts_with(runner)
                                                        : unit.name == runner)
                return {SpeltAsWritten(s.kept, unit) + " in the uses clause: a test runner, which must not stop to ask", {}};
    // The last framework unit named in the clause decides which kind of application this is.
    const Unit* framework = nullptr;
    for (const Unit& unit : clause.units)
        if (IsFramework(unit.name)) framework = &unit;
    if (framework == nullptr) return {"no Forms in the uses clause: a console or test-runner program, not a VCL application", {}};
    if (framework->name == "fmx.forms") return {"FMX.Forms in the uses clause: a FireMonkey application, not a VCL one", {}};
    if (framework->name == "qforms") return {"QForms in the uses clause: a CLX application, not a VCL one", {}};
    if (clause.depth > 0) return {std::string("the uses clause stands") + kInRegion, {}};
    for (const Unit& unit : clause.units)
        if (unit.depth > 0 && !Spelt(unit.name).empty()) return {Spelt(unit.name) + " is named" + kInRegion, {}};
    if (clause.include) return {"an {$I} include inside the uses clause: the included text may name Windows or SysUtils", {}};
    int windows = 0;
    int sysUtils = 0;
    for (const Unit& unit : clause.units) {
        // Adds 1 for a match. The plain and the scoped name are the same unit, so either one
        // spares the entry.
        windows += unit.name == "windows" || unit.name == "winapi.windows";
        sysUtils += unit.name == "sysutils" || unit.name == "system.sysutils";
    }
    const bool needsEntry = windows == 0 || sysUtils == 0;
    // A layout such as "uses Forms;" on one line is refused just when an entry has to go in. With
    // both units named already the clause is not touched, and its layout does not matter.
    if (needsEntry && (!alone(clause.line) || tokensOn(clause.line) != 1)) return {"no line \"uses\"", {}};
    if (main.refusal != nullptr)
        return {std::string(main.refusal) + (std::string_view(main.refusal).ends_with("stands") ? kInRegion : ""), {}};
    if (main.depth > 0) return {std::string("the main \"begin\" stands") + kInRegion, {}};
    // The check goes in directly behind this line, so the line must hold the "begin" alone, and
    // neither it nor the next may begin inside a region.
    if (!alone(main.line) || r.depth[main.line] != 0 || r.depth[main.line + 1] != 0 || tokensOn(main.line) != 1)
        return {"no main \"begin\" alone on its line", {}};
    for (const Directive& d : r.directives) {
        // What stands behind the final "end." is not part of the program. The directives are in
        // the order of the text, so the loop can stop at the first one past it.
        if (d.line > main.endLine) break;
        if (d.kind == "console" && d.depth == 0) return {"{$APPTYPE CONSOLE}: a console program, which the check's message boxes would hold up", {}};
        if (d.kind == "extension" && Lowered(d.argument) != "exe")
            return {"{$E " + d.argument + "}: the program is written as \"." + d.argument + "\", and the check looks for \".exe\"", {}};
    }
    if (!main.declared.empty())
        return {"line " + std::to_string(main.declared[0].second + 1) + " declares " + main.declared[0].first +
                    ", a name the inserted lines declare or use: rename it",
                {}};

    // Where each insertion lands: ahead of a kept line (or past the last).
    std::size_t entryBefore = kNone;
    // Finds a unit in every case: the framework rules above leave Forms or Vcl.Forms as the one
    // named last. The inserted units go ahead of the first of these six.
    const auto first = std::find_if(clause.units.begin(), clause.units.end(), [](const Unit& u) {
        return u.name == "forms" || u.name == "vcl.forms" || u.name == "windows" || u.name == "winapi.windows" || u.name == "sysutils" ||
               u.name == "system.sysutils";
    });
    // Ahead of the unit's own line if it starts one. If a comment stands before it there, the
    // entry can still go right behind the "uses" line, but just when the unit is the clause's
    // first. Otherwise the place stays kNone, which is refused below.
    if (first->startsLine && !r.open[first->line] && r.depth[first->line] == 0)
        entryBefore = first->line;
    else if (first == clause.units.begin() && !r.open[clause.line + 1] && r.depth[clause.line + 1] == 0)
        entryBefore = clause.line + 1;
    const auto firstFrom = std::find_if(r.tokens.begin(), r.tokens.end(), [&](const Token& t) { return t.line >= resources + 2; });
    const bool opensDeclaration =
        firstFrom != r.tokens.end() &&
        (firstFrom->line == main.line ||
         Any(*firstFrom, {"var", "const", "type", "label", "resourcestring", "threadvar", "procedure", "function", "constructor",
                          "destructor", "exports"}));
    const bool pastResources = resources != s.kept.size() && main.resourcesGlobal && resources + 2 <= main.line &&
                               s.kept[resources + 1].find_first_not_of(" \t") == std::string::npos && clause.end != kNone &&
                               resources > clause.end && r.depth[resources] == 0 && r.depth[resources + 1] == 0 &&
                               r.depth[resources + 2] == 0 && opensDeclaration;
    const std::size_t variablesBefore = pastResources ? resources + 2 : main.line;
    std::string useRefusal;
    // Statements above the inserted variables do not see them and keep their meaning, so just a
    // use at or below that place counts. The text is made here but returned later, behind the
    // refusals about the uses entry.
    for (const auto& [name, line] : main.used)
        if (line >= variablesBefore && useRefusal.empty())
            useRefusal = "line " + std::to_string(line + 1) + " uses " + name + ", which the program does not declare: a unit's " + name +
                         " today, the inserted lines' own once wired: rename it";
    // What a switch leaves in effect ahead of a line: 'y' on, 'n' off, 'm' off in some builds.
    const auto switchAhead = [&](const char* kind, std::size_t line) {
        char state = 'y';
        for (const Directive& d : r.directives) {
            if (d.line >= line) break;
            if (d.kind != kind) continue;
            // Outside a region a directive settles the state. Inside one it can only raise a
            // doubt: from 'y', an {$X-} in an {$IFDEF} gives 'm', and an {$X+} changes nothing. A
            // later directive outside a region clears the doubt.
            if (d.depth == 0) state = d.on ? 'y' : 'n';
            else if (state == 'y' ? !d.on : d.on) state = 'm';
        }
        return state;
    };
    bool scoped = false;
    // The inserted units follow the style of the clause: with Vcl.Forms in it they are written as
    // Winapi.Windows and System.SysUtils.
    for (const Unit& unit : clause.units) scoped |= unit.name == "vcl.forms";

    // The list of lines, each kept one tagged with its index, edited one insertion after another.
    std::vector<std::pair<std::string, std::size_t>> list;
    for (std::size_t i = 0; i < s.kept.size(); ++i) list.emplace_back(s.kept[i], i);
    const auto insert = [&](std::size_t at, const Lines& lines) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(at + i), {lines[i], kNone});
    };
    // Finds a kept line by its tag, so the places worked out above stay valid however many lines
    // have gone in ahead of them.
    const auto position = [&](std::size_t keptIndex) {
        std::size_t at = 0;
        while (at < list.size() && list[at].second != keptIndex) ++at;
        return at;
    };
    insert(0, {Header(stamp)});
    std::string entry = "{*} ";
    if (windows == 0) entry += scoped ? "Winapi.Windows," : "Windows,";
    if (sysUtils == 0) entry += scoped ? "System.SysUtils," : "SysUtils,";
    // The bare marker is 4 characters long, so a longer entry names at least one unit. For a
    // missing place `position` stops at the header, which has the tag kNone too; the refusal that
    // follows drops the list.
    if (entry.size() > 4) insert(position(entryBefore), {entry});
    if (entry.size() > 4 && entryBefore == kNone) {
        const std::string unit = Spelt(first->name);
        return {unit + " does not begin its line in the uses clause, so the units named ahead of it could not be kept ahead of the "
                       "inserted units: begin a line with " + unit,
                {}};
    }
    if (entry.size() > 4)
        for (const Unit& unit : clause.units) {
            const bool mustBeFirst = std::string_view(unit.name).starts_with("edialog") ||
                                     std::count(std::begin(kFirstUnits), std::end(kFirstUnits), unit.name) > 0;
            // Units on lines ahead of the entry keep their place before the inserted ones. From
            // the entry's line on, they would be initialised after them.
            if (!mustBeFirst || unit.line < entryBefore) continue;
            const std::string name = SpeltAsWritten(s.kept, unit);
            return {name + " must initialise first, but it is named after " + Spelt(first->name) +
                        ", ahead of which the inserted units go: name " + name + " ahead of " + Spelt(first->name),
                    {}};
        }
    if (!useRefusal.empty()) return {useRefusal, {}};
    // Asked for the line behind the begin, so that a switch on the begin's own line counts as
    // well. The long-string switch further down is asked for where the variables go, which may be
    // far above.
    if (const char x = switchAhead("x", main.line + 1); x != 'y')
        return {x == 'n' ? "{$X-} is in effect where the check goes: its calls need extended syntax"
                         : "{$X-} is set inside {$IFDEF} ... {$ENDIF} ahead of where the check goes: in some builds its calls need "
                           "extended syntax",
                {}};
    if (const char d = switchAhead("deprecated", main.line + 1); d != 'y')
        return {d == 'n' ? "{$WARN SYMBOL_DEPRECATED ERROR} is in effect where the check goes: its FileAge(string), deprecated in "
                           "later Delphi versions, would not compile"
                         : "{$WARN SYMBOL_DEPRECATED ERROR} is set inside {$IFDEF} ... {$ENDIF} ahead of where the check goes: in "
                           "some builds its FileAge(string), deprecated in later Delphi versions, would not compile",
                {}};
    if (const char h = switchAhead("h", variablesBefore); h != 'y')
        return {h == 'n' ? "{$H-} is in effect where the variables go: Fn would be a short string"
                         : "{$H-} is set inside {$IFDEF} ... {$ENDIF} ahead of where the variables go: in some builds Fn would be a "
                           "short string",
                {}};
    insert(position(variablesBefore), Golden().variables);
    // One behind the begin, found by its tag after the variables have moved it down.
    insert(position(main.line) + 1, Check(f));

    std::string out = s.bom ? std::string(kBom) : std::string();
    // Whatever line ends the source had, the result has CR LF throughout, and its last line gets
    // one too.
    for (const auto& line : list) (out += line.first) += "\r\n";
    return {"", out};
}

// The output's reading of its own uses clause: a unit the source named at most once is named
// once. Not checked for a time stamp that closes the header's comment.
void CheckUsesClause(const Source& s, const std::string& out, const std::string& stamp) {
    // kNone stands for no resource line, as just the clause of this walk is used.
    const Clause before = Walk(Tokens(s.kept), kNone).clause;
    const auto count = [](const Clause& clause, const char* plain, const char* scoped) {
        return std::count_if(clause.units.begin(), clause.units.end(),
                             [&](const Unit& u) { return u.name == plain || u.name == scoped; });
    };
    // A source that already names a unit twice is rewritten as it is, so the count after it would
    // not be one.
    if (count(before, "windows", "winapi.windows") > 1 || count(before, "sysutils", "system.sysutils") > 1 ||
        stamp.find("*)") != std::string::npos)
        return;
    std::string_view body = out;
    if (s.bom) body.remove_prefix(kBom.size());
    const Clause after = Walk(Tokens(SplitAnyEnds(body)), kNone).clause;
    // Exactly one of each: none would mean a missing entry, two a unit that the rewritten clause
    // names twice.
    CHECK(count(after, "windows", "winapi.windows") == 1 && count(after, "sysutils", "system.sysutils") == 1);
}

// One rewrite, in memory and through ModifyProject on a fake disk, with every check applied.
std::optional<std::string> Rewrite(const std::string& text, const Source& s, const JobFields& f, const std::string& stamp) {
    // The text in memory is compared before the disk is used, so a failure here points at the
    // rewriter and one further down at ModifyProject.
    const pelimar::RewriteResult result = pelimar::RewriteProject(text, f, stamp);
    const Expected expected = Expect(text, s, f, stamp);
    CHECK(result.text == expected.text);
    CHECK(result.reason == expected.reason);

    // ModifyProject writes the values in UTF-8 into a source that begins with a byte-order mark.
    // The rewrite it must match is run again only when that changes a value: the same arguments
    // give the same result.
    FakeSystem disk;
    JobFields written = f;
    if (s.bom) {
        written.NetDir = disk.AnsiToUtf8(f.NetDir);
        written.ExeName = disk.AnsiToUtf8(f.ExeName);
        written.UpdateName = disk.AnsiToUtf8(f.UpdateName);
    }
    const bool same = written.NetDir == f.NetDir && written.ExeName == f.ExeName && written.UpdateName == f.UpdateName;
    const pelimar::RewriteResult onDisk = same ? result : pelimar::RewriteProject(text, written, stamp);
    const std::string path = f.ProjectDir + f.ProjectFile;
    disk.files[path] = text;
    disk.timeStamp = stamp;
    const pelimar::StepResult step = pelimar::ModifyProject(f, true, disk);
    CHECK(step.ok == onDisk.text.has_value());
    // The fake disk held this one file, so a second one would be something the step had left
    // behind.
    CHECK(disk.files.size() == 1);
    if (!step.ok) {
        CHECK(step.reason == onDisk.reason);
        CHECK(disk.files[path] == text);
        // A refused rewrite must not start the compiler on the unchanged project.
        CHECK(disk.launches.empty());
    } else {
        CHECK(disk.files[path] == *onDisk.text);
        // The extra parentheses are for the preprocessor: braces do not shield a comma, so without
        // them the macro would be given two arguments.
        CHECK(disk.launches == (std::vector<Launch>{{f.ProjectDir + f.ProjectFile, "/Q"}}));
    }
    if (result.text) CheckUsesClause(s, *result.text, stamp);
    return result.text;
}

std::string WithStamp(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.starts_with(kBom) ? kBom.size() : 0;
    // Also proves that the header is the first line, directly behind a byte-order mark if there is
    // one. The replacement then touches nothing but that line.
    CHECK(text.compare(at, Header(from).size(), Header(from)) == 0);
    return std::string(text).replace(at, Header(from).size(), Header(to));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built with its length, so NUL bytes of the input get into the text and reach the rule that
    // refuses them.
    const std::string text(reinterpret_cast<const char*>(data), size);
    static constexpr std::string_view kUsualEnd = "d.\r\n";
    auto selector = [&](std::size_t back) {
        const auto usual = static_cast<unsigned char>(kUsualEnd[kUsualEnd.size() - 1 - back]);
        // A text ending in "d.\r\n" gives 0 for all four bytes and so the first usual value of
        // each field. With "d.\n" the second byte from the end is "." against a CR, 0x2E ^ 0x0D =
        // 0x23, which picks usual[3]. For inputs too short to have the byte, `back` itself is the
        // selector.
        return static_cast<unsigned char>(size > back ? data[size - 1 - back] ^ usual : back);
    };

    JobFields f;
    f.ProjectDir = kProjectDir;
    f.ProjectFile = kProjectFile;
    f.NetDir = Pick(kNetDirs, selector(0), text);
    f.ExeName = Pick(kExeNames, selector(1), text);
    f.UpdateName = Pick(kUpdateNames, selector(2), text);
    const std::string stamp = Pick(kStamps, selector(3), text);

    const Source s = Read(text);
    const std::optional<std::string> first = Rewrite(text, s, f, stamp);
    // A refusal has been checked in full by Rewrite, and there is no result to run again.
    if (!first) return 0;
    const bool clean = !s.hasHeader && std::none_of(s.lines.begin(), s.lines.end(), [](const std::string& line) { return Marked(line); });

    const std::optional<std::string> second = Rewrite(*first, Read(*first), f, kLaterStamp);
    // Only stray marker lines that the first run kept and the second strips can change the source.
    if (clean) CHECK(second && *second == WithStamp(*first, stamp, kLaterStamp));
    // Reached without a result just for a source that was not clean, as the check above demands
    // one of a clean source.
    if (!second) return 0;
    const std::optional<std::string> third = Rewrite(*second, Read(*second), f, kLatestStamp);
    // No exception for marker lines here: from the second result on, another run may change the
    // header's stamp and nothing else, whatever the source was.
    CHECK(third && *third == WithStamp(*second, kLaterStamp, kLatestStamp));
    return 0;
}
