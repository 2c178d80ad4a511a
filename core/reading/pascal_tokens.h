#pragma once
// Reads a Pascal source, held as its lines, as tokens. Comments are skipped: `{ … }`,
// `(* … *)` and `// …` (compiler directives are comments too). A string literal ends with its
// line, unless it is a multi-line one: a run of an odd number of apostrophes, three or more,
// that ends its line, closed by the first later line that begins with the same run after
// blanks. Conditional directives ({$IFDEF}, {$IFNDEF}, {$IF}, {$IFOPT} up to {$ENDIF} or
// {$IFEND}, nested) are counted, so that each token knows whether only some builds see it.
// Any bytes are accepted: an unterminated comment or multi-line string runs to the end.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace pelimar {

enum class TokenKind {
    Word,    // an identifier or a reserved word; `&begin` is an identifier, never the word begin
    Number,  // 12, $FF, %101, #13
    String,  // '…' with its apostrophes; '' inside stands for one apostrophe. A multi-line
             // literal is its opening run of apostrophes.
    Symbol,  // any other single character: ; , . ( ) := is two symbols
};

struct PascalToken {
    TokenKind kind = TokenKind::Symbol;
    std::string_view text;   // a view into the line it was read from
    std::size_t line = 0;    // index of that line
    std::uint32_t depth = 0;  // conditional regions around it: 0 when every build sees it
};

// A compiler directive the reading keeps: those that open, divide and close conditional regions,
// and those that change what the rewriter may insert.
struct DirectiveNote {
    enum class Kind : unsigned char {
        RegionOpen,         // {$IF…}, {$IFDEF…}, {$IFNDEF…}, {$IFOPT…}
        RegionElse,         // {$ELSE}, {$ELSEIF…} inside a region
        RegionClose,        // {$ENDIF}, {$IFEND} closing a region
        Include,            // {$I name}, {$INCLUDE name}
        ConsoleApp,         // {$APPTYPE CONSOLE}
        Extension,          // {$E ext}, {$EXTENSION ext}: `argument` is the extension
        LongStrings,        // {$H±}, {$LONGSTRINGS ON|OFF}: `on` says which
        ExtendedSyntax,     // {$X±}, {$EXTENDEDSYNTAX ON|OFF}
        DeprecatedWarning,  // {$WARN SYMBOL_DEPRECATED ERROR|ON|OFF|DEFAULT}: `on` false for ERROR
    };
    Kind kind = Kind::RegionOpen;
    bool on = false;
    std::size_t line = 0;
    std::uint32_t depth = 0;      // regions open around it (for RegionOpen, those outside the one it opens)
    std::string_view argument;   // a view into its line
    bool operator==(const DirectiveNote&) const = default;
};

// What holds where a line begins.
struct LineStart {
    bool open = false;       // inside a comment or multi-line string that an earlier line opened
    std::uint32_t depth = 0;  // conditional regions open
    bool operator==(const LineStart&) const = default;
};

// What holds where each line begins. Only the lines that begin inside something are kept, as
// most lines of most sources begin outside everything.
class LineStarts {
public:
    // Line `line` (or the end, at the number of lines) and what holds where it begins.
    LineStart At(std::size_t line) const;
    void Add(std::size_t line, LineStart start);
    bool operator==(const LineStarts&) const = default;

private:
    std::vector<std::size_t> lines_;  // in order
    std::vector<LineStart> starts_;
};

// Whether `token` is the word `lowerWord` in any letter case. `lowerWord` is lower case ASCII.
bool IsWord(const PascalToken& token, std::string_view lowerWord);
bool IsSymbol(const PascalToken& token, char symbol);

// Words a search looks for, in any letter case, each known by its place in the list the set was
// made from. Most words are ruled out by their first letter and length alone.
class WordSet {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Room for the largest set the program reading makes, its 25 reserved words and the 39 names
    // the inserted lines use.
    static constexpr std::size_t kCapacity = 64;

    constexpr WordSet() = default;  // matches nothing
    // ASCII letters in any case ('_' too, after the first), at most kCapacity words. Built by the
    // compiler where the list is constant, so that a set needs no guarded static.
    constexpr WordSet(std::initializer_list<std::string_view> words) : WordSet(words.begin(), words.end()) {}
    constexpr WordSet(const std::string_view* first, const std::string_view* last) {
        if (last - first > static_cast<std::ptrdiff_t>(kCapacity)) throw std::length_error("a word set holds at most kCapacity words");
        for (const std::string_view* word = first; word != last; ++word) {
            if (word->empty()) throw std::length_error("a word set's words have a letter at least");
            words_[size_++] = *word;
            lengths_[Letter((*word)[0])] |= LengthBit(word->size());
        }
    }

    // The word's place in the list, or kNone.
    constexpr std::size_t Find(std::string_view word) const {
        if (word.empty() || (lengths_[Letter(word[0])] & LengthBit(word.size())) == 0) return kNone;
        for (std::size_t i = 0; i < size_; ++i) {
            if (words_[i].size() != word.size()) continue;
            std::size_t at = 0;
            while (at < word.size() && (static_cast<unsigned char>(word[at]) | 0x20u) == (static_cast<unsigned char>(words_[i][at]) | 0x20u)) ++at;
            if (at == word.size()) return i;
        }
        return kNone;
    }

private:
    // A letter's lower and upper case share their five low bits; a byte that shares them with a
    // letter is ruled out by the comparison.
    static constexpr std::size_t Letter(char c) { return static_cast<unsigned char>(c) & 31u; }
    static constexpr std::uint64_t LengthBit(std::size_t size) { return std::uint64_t{1} << std::min<std::size_t>(size, 63); }

    // By first letter: bit n set when a word of n letters starts with it (bit 63 for 63 or more).
    std::array<std::uint64_t, 32> lengths_{};
    std::array<std::string_view, kCapacity> words_{};
    std::size_t size_ = 0;
};

class PascalTokenReader {
public:
    // The lines must outlive the reader and the tokens it returns. With `starts`, the reader
    // notes what holds at the start of each line it enters, and once it has read everything,
    // what holds at the end: the start of line i + 1 says whether line i left something open.
    explicit PascalTokenReader(const std::vector<std::string_view>& lines, LineStarts* starts = nullptr)
        : lines_(lines), starts_(starts) {}
    // Reads from line `first` on, as if the source began there outside every comment, string and
    // region; tokens keep the lines' own numbers.
    PascalTokenReader(const std::vector<std::string_view>& lines, std::size_t first) : lines_(lines), starts_(nullptr), line_(first) {}

    // Notes the directives it passes into `notes`, in the order they stand.
    void NoteDirectivesInto(std::vector<DirectiveNote>* notes) { notes_ = notes; }

    // The next token, or nothing at the end of the source.
    std::optional<PascalToken> Next();
    // The next word of `words`, passing over every other token: for searches where only some
    // reserved words matter. `&begin` is never one of them.
    std::optional<PascalToken> NextWord(const WordSet& words);
    // The same, into `token`: false at the end. A loop over a large source reads faster this
    // way, with no token copied on each step.
    bool Next(PascalToken& token);
    bool NextWord(const WordSet& words, PascalToken& token) {
        std::size_t place = WordSet::kNone;
        return NextWord(words, token, place);
    }
    // The same, with the word's place in the list the set was made from: the caller need not
    // tell the word apart again.
    bool NextWord(const WordSet& words, PascalToken& token, std::size_t& place);
    // Whether the byte right at the reader's position is `symbol`, outside any comment or string:
    // the next token is then that symbol, found without reading it.
    bool At(char symbol) const {
        return open_ == Open::None && line_ < lines_.size() && at_ < lines_[line_].size() && lines_[line_][at_] == symbol;
    }
    // The word right behind the reader's position on its line, after blanks, outside any comment:
    // empty when anything else stands there first or the line ends. Nothing is read.
    std::string_view WordAhead() const;

private:
    enum class Open : unsigned char { None, Brace, ParenStar, String };
    enum class Passed { Nothing, Over, LineDone };

    template <bool wordsOnly>
    bool Read(const WordSet* words, PascalToken& token, std::size_t& place);

    void NoteLineStart() {
        if (starts_ == nullptr || line_ < noted_) return;
        noted_ = line_ + 1;
        if (open_ != Open::None || depth_ != 0) starts_->Add(line_, {open_ != Open::None, depth_});
    }
    // Passes over the rest of a comment or string an earlier line left open: false when it runs
    // past this line too.
    bool LeaveOpen(std::string_view text, std::size_t& at);
    // Enters line line_ at `at`: notes what holds where it begins and passes what an earlier line
    // left open. False when nothing of the line is left to read.
    bool EnterLine(std::string_view text, std::size_t& at) {
        NoteLineStart();
        return open_ == Open::None || LeaveOpen(text, at);
    }
    // At a byte `c` that may open a comment, `at` just behind it: Over when a comment was passed
    // (`at` behind it), LineDone when the rest of the line is comment, Nothing when none opens.
    Passed PassComment(std::string_view text, char c, std::size_t& at);
    // At an apostrophe, `at` just behind it: passes the literal, Over, or opens a multi-line
    // one, LineDone.
    Passed PassString(std::string_view text, std::size_t& at);
    // A directive's name starts at `at`: counts the regions it opens and closes, and notes it.
    void NoteDirective(std::string_view text, std::size_t at);
    void Note(DirectiveNote::Kind kind, std::uint32_t depth, bool on = false, std::string_view argument = {}) {
        if (notes_ != nullptr) notes_->push_back({kind, on, line_, depth, argument});
    }

    const std::vector<std::string_view>& lines_;
    LineStarts* starts_;
    std::vector<DirectiveNote>* notes_ = nullptr;
    std::size_t noted_ = 0;  // the lines whose start has been noted
    std::size_t line_ = 0;
    std::size_t at_ = 0;
    Open open_ = Open::None;
    std::size_t stringRun_ = 0;  // the apostrophes that opened a multi-line string
    std::uint32_t depth_ = 0;
};

}  // namespace pelimar
