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
#include <utility>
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

    // Set field by field: a whole token built and then copied in would be written in small
    // stores and read back in wide loads, which the processor cannot forward, and stall.
    void Set(TokenKind newKind, std::string_view newText, std::size_t newLine, std::uint32_t newDepth) {
        kind = newKind;
        text = newText;
        line = newLine;
        depth = newDepth;
    }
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
    // Those of lines that all follow these.
    void Append(const LineStarts& later);
    bool operator==(const LineStarts&) const = default;

private:
    std::vector<std::size_t> lines_;  // in order
    std::vector<LineStart> starts_;
};

// Whether `token` is the word `lowerWord` in any letter case. `lowerWord` is lower case ASCII.
bool IsWord(const PascalToken& token, std::string_view lowerWord);
bool IsSymbol(const PascalToken& token, char symbol);

// Words a search looks for, in any letter case, each known by its place in the list the set was
// made from. The reader rules most words out by their first letter and length, without measuring
// or comparing them; a word that passes is compared only with the set's words of its first letter.
class WordSet {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Room for the largest set the program reading makes, its 25 reserved words and the 39 names
    // the inserted lines use, and no more: the program file holds each set whole.
    static constexpr std::size_t kCapacity = 64;

    constexpr WordSet() = default;  // matches nothing
    // ASCII letters in any case ('_' too, after the first), at most kCapacity words. Built by the
    // compiler where the list is constant, so that a set needs no guarded static.
    constexpr WordSet(std::initializer_list<std::string_view> words) : WordSet(words.begin(), words.end()) {}
    constexpr WordSet(const std::string_view* first, const std::string_view* last);

    bool MayStartWith(char c) const { return lengths_[Letter(c)] != 0; }
    // False when no word of `size` letters that starts with `first` is in the set.
    constexpr bool MayHold(char first, std::size_t size) const {
        return (lengths_[Letter(first)] >> std::min<std::size_t>(size, 63) & 1) != 0;
    }
    // The word's place in the list, or kNone. Most words are ruled out before they are packed.
    constexpr std::size_t Find(std::string_view word) const { return MayHoldWord(word) ? FindByLetter(word, Packed(word)) : kNone; }
    // The same, with the word's first eight letters packed as HeadOf packs them.
    constexpr std::size_t Find(std::string_view word, std::uint64_t head) const {
        return MayHoldWord(word) ? FindByLetter(word, head) : kNone;
    }
    // A word's head from the eight bytes that start it, read as one little-endian number: those
    // behind a word of fewer than eight letters are dropped. One load instead of a byte loop.
    static constexpr std::uint64_t HeadOf(std::uint64_t eight, std::size_t size) {
        const std::uint64_t cased = eight | 0x2020202020202020u;
        return size >= 8 ? cased : cased & ((std::uint64_t{1} << (8 * size)) - 1);
    }

private:
    struct Entry {
        std::uint64_t head = 0;  // its first eight letters, packed as Packed packs them
        const char* text = nullptr;
        std::uint8_t size = 0;
        std::uint8_t place = 0;  // in the list the set was made from
    };

    // Up to eight bytes, one a byte, byte i at bits 8i, with the bit that tells ASCII letters' cases
    // apart set: the same number for a word in any letter case. A byte other than a letter
    // never packs to a lower case letter, and '_' packs to what no other word byte packs to.
    static constexpr std::uint64_t Packed(std::string_view word) {
        std::uint64_t packed = 0;
        for (std::size_t i = 0; i < word.size() && i < 8; ++i)
            packed |= static_cast<std::uint64_t>(static_cast<unsigned char>(word[i]) | 0x20u) << (8 * i);
        return packed;
    }
    // A letter's lower and upper case share their five low bits.
    static constexpr std::size_t Letter(char c) { return static_cast<unsigned char>(c) & 31u; }
    constexpr bool MayHoldWord(std::string_view word) const { return !word.empty() && MayHold(word[0], word.size()); }

    constexpr std::size_t FindByLetter(std::string_view word, std::uint64_t head) const {
        const std::size_t letter = Letter(word[0]);
        for (std::size_t i = byLetter_[letter]; i < byLetter_[letter + 1]; ++i) {
            const Entry& entry = entries_[i];
            if (entry.size != word.size() || entry.head != head) continue;
            for (std::size_t at = 8; at < word.size(); ++at)
                if ((static_cast<unsigned char>(word[at]) | 0x20u) != (static_cast<unsigned char>(entry.text[at]) | 0x20u)) return kNone;
            return entry.place;
        }
        return kNone;
    }

    // By first letter, in either case: bit n set when a word of n letters starts with it (bit 63
    // for 63 or more). A byte that shares its five low bits with a letter shares its entry, and
    // is then ruled out by the comparison; a small table keeps each set, which the program file
    // holds, small.
    std::array<std::uint64_t, 32> lengths_{};
    // The words by first letter: those of letter l are entries_[byLetter_[l]] up to byLetter_[l + 1].
    std::array<std::uint8_t, 33> byLetter_{};
    std::array<Entry, kCapacity> entries_{};
};

constexpr WordSet::WordSet(const std::string_view* first, const std::string_view* last) {
    const auto count = static_cast<std::size_t>(last - first);
    if (count > kCapacity) throw std::length_error("a word set holds at most kCapacity words");
    // Counted by letter, then placed: entries_ in order of first letter, each letter's in list order.
    for (const std::string_view* word = first; word != last; ++word) {
        if (word->empty() || word->size() > 255) throw std::length_error("a word set's words have 1 to 255 letters");
        ++byLetter_[Letter((*word)[0]) + 1];
    }
    for (std::size_t l = 1; l < byLetter_.size(); ++l) byLetter_[l] = static_cast<std::uint8_t>(byLetter_[l] + byLetter_[l - 1]);
    std::array<std::uint8_t, 33> next = byLetter_;
    for (const std::string_view* word = first; word != last; ++word) {
        const std::size_t place = static_cast<std::size_t>(word - first);
        entries_[next[Letter((*word)[0])]++] = {Packed(*word), word->data(), static_cast<std::uint8_t>(word->size()),
                                                static_cast<std::uint8_t>(place)};
        const std::uint64_t length = std::uint64_t{1} << std::min<std::size_t>(word->size(), 63);
        lengths_[Letter((*word)[0])] |= length;
    }
}

// The bytes of a window of 64 of a line, by class: bit i stands for byte i.
struct WindowMasks {
    std::uint64_t word = 0;     // the byte continues a word
    std::uint64_t digit = 0;    // 0 to 9: a run of word bytes that starts with one is a number
    std::uint64_t special = 0;  // may open a comment, a string, a number or an escaped identifier
};

class PascalTokenReader {
public:
    // The lines must outlive the reader and the tokens it returns. With `starts`, the reader
    // notes what holds at the start of each line it enters, and once it has read everything,
    // what holds at the end: the start of line i + 1 says whether line i left something open.
    explicit PascalTokenReader(const std::vector<std::string_view>& lines, LineStarts* starts = nullptr)
        : lines_(lines), starts_(starts), end_(lines.size()) {}
    // Reads lines `first` up to `end` only, as if the source began at `first` outside every
    // comment, string and region; tokens and notes keep the lines' own numbers.
    PascalTokenReader(const std::vector<std::string_view>& lines, LineStarts* starts, std::size_t first, std::size_t end)
        : lines_(lines), starts_(starts), end_(end), noted_(first), line_(first) {}

    // Notes the directives it passes into `notes`, in the order they stand.
    void NoteDirectivesInto(std::vector<DirectiveNote>* notes) { notes_ = notes; }

    // The next token, or nothing at the end of the source.
    std::optional<PascalToken> Next();
    // The next word of `words`, passing over every other token: quicker where only some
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
        return open_ == Open::None && line_ < end_ && at_ < lines_[line_].size() && lines_[line_][at_] == symbol;
    }
    // The word right behind the reader's position on its line, after blanks, outside any comment:
    // empty when anything else stands there first or the line ends. Nothing is read.
    std::string_view WordAhead() const;
    // Whether the reader's position lies outside every comment, string and region.
    bool OutsideEverything() const { return open_ == Open::None && depth_ == 0; }

private:
    enum class Open : unsigned char { None, Brace, ParenStar, String };
    enum class Passed { Nothing, Over, LineDone };

    template <bool wordsOnly>
    bool Read(const WordSet* words, PascalToken& token, std::size_t& place);
    // NextWord a window of 64 bytes at a time, classified sixteen at once by the processor.
    bool ReadWordInWindows(const WordSet& words, PascalToken& token, std::size_t& place);
    void PassSpecialInWindow(std::string_view text, std::size_t start, std::size_t& at, bool& lineDone);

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
    std::size_t end_;        // the lines read end here
    std::size_t noted_ = 0;  // the lines whose start has been noted
    std::size_t line_ = 0;
    std::size_t at_ = 0;
    Open open_ = Open::None;
    std::size_t stringRun_ = 0;  // the apostrophes that opened a multi-line string
    std::uint32_t depth_ = 0;

    // The window the word search classified last, of line windowLine_ from byte windowAt_ on. A
    // byte's class depends on the line alone, so a search that goes on in the same window (the
    // next word of a line, or the rest behind a string) reuses it.
    static constexpr std::size_t kNoWindow = static_cast<std::size_t>(-1);
    std::size_t windowLine_ = kNoWindow;
    std::size_t windowAt_ = 0;
    WindowMasks window_;
};

}  // namespace pelimar
