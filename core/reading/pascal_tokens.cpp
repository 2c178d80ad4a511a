#include "pascal_tokens.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "simd.h"
#if defined(PELIMAR_USE_SSE2)
#include <emmintrin.h>
#endif

#include "ascii.h"

namespace pelimar {

namespace {

// Letters, digits and '_' continue a word; bytes above 127 too, so that a word written in a
// national alphabet is one word and never a reserved word.
constexpr std::array<bool, 256> WordCharacters() {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                             (c >= '0' && c <= '9') || c == '_' || c >= 128;
    return table;
}
constexpr std::array<bool, 256> kWordCharacter = WordCharacters();

bool IsWordCharacter(char c) { return kWordCharacter[static_cast<unsigned char>(c)]; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where a string literal whose opening apostrophe lies before `at` ends: past its closing
// apostrophe ('' inside it is one apostrophe), or at the end of the line's text.
std::size_t PastLiteral(const char* data, std::size_t size, std::size_t at) {
    // Most literals are short: a few bytes are looked at before the library's search is called.
    for (const std::size_t near = std::min(size, at + 8); at < near; ++at) {
        if (data[at] != '\'') continue;
        if (at + 1 >= size || data[at + 1] != '\'') return at + 1;
        ++at;
    }
    for (;;) {
        const void* quote = at < size ? std::memchr(data + at, '\'', size - at) : nullptr;
        if (quote == nullptr) return size;
        at = static_cast<std::size_t>(static_cast<const char*>(quote) - data) + 1;
        if (at >= size || data[at] != '\'') return at;
        ++at;
    }
}

}  // namespace

bool IsWord(const PascalToken& token, std::string_view lowerWord) {
    if (token.kind != TokenKind::Word || token.text.size() != lowerWord.size()) return false;
    for (std::size_t i = 0; i < lowerWord.size(); ++i)
        if (AsciiLower(token.text[i]) != lowerWord[i]) return false;
    return true;
}

bool IsSymbol(const PascalToken& token, char symbol) {
    return token.kind == TokenKind::Symbol && token.text.size() == 1 && token.text[0] == symbol;
}

std::optional<PascalToken> PascalTokenReader::Next() {
    PascalToken token;
    return Next(token) ? std::optional(token) : std::nullopt;
}

std::optional<PascalToken> PascalTokenReader::NextWord(const WordSet& words) {
    PascalToken token;
    return NextWord(words, token) ? std::optional(token) : std::nullopt;
}

bool PascalTokenReader::Next(PascalToken& token) {
    std::size_t place = WordSet::kNone;
    return Read<false>(nullptr, token, place);
}

std::string_view PascalTokenReader::WordAhead() const {
    if (open_ != Open::None || line_ >= end_) return {};
    const std::string_view text = lines_[line_];
    std::size_t at = at_;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const std::size_t start = at;
    if (at >= text.size() || !IsWordCharacter(text[at]) || IsDigit(text[at])) return {};
    while (at < text.size() && IsWordCharacter(text[at])) ++at;
    return text.substr(start, at - start);
}

bool PascalTokenReader::NextWord(const WordSet& words, PascalToken& token, std::size_t& place) {
#if defined(PELIMAR_USE_SSE2)
    return ReadWordInWindows(words, token, place);
#else
    return Read<true>(&words, token, place);
#endif
}

LineStart LineStarts::At(std::size_t line) const {
    const auto it = std::lower_bound(lines_.begin(), lines_.end(), line);
    if (it == lines_.end() || *it != line) return {};
    return starts_[static_cast<std::size_t>(it - lines_.begin())];
}

void LineStarts::Add(std::size_t line, LineStart start) {
    lines_.push_back(line);
    starts_.push_back(start);
}

void LineStarts::Append(const LineStarts& later) {
    lines_.insert(lines_.end(), later.lines_.begin(), later.lines_.end());
    starts_.insert(starts_.end(), later.starts_.begin(), later.starts_.end());
}

bool PascalTokenReader::LeaveOpen(std::string_view text, std::size_t& at) {
    switch (open_) {
        case Open::None:
            return true;
        case Open::Brace: {
            const void* close = text.size() > at ? std::memchr(text.data() + at, '}', text.size() - at) : nullptr;
            if (close == nullptr) return false;
            at = static_cast<std::size_t>(static_cast<const char*>(close) - text.data()) + 1;
            break;
        }
        case Open::ParenStar: {
            const std::size_t close = text.find("*)", at);
            if (close == std::string_view::npos) return false;
            at = close + 2;
            break;
        }
        case Open::String: {
            if (at != 0) return false;  // the rest of the line that opened it
            const std::size_t first = std::min(text.find_first_not_of(" \t"), text.size());
            const std::size_t past = std::min(text.find_first_not_of('\'', first), text.size());
            if (past - first != stringRun_) return false;
            at = past;
            break;
        }
    }
    open_ = Open::None;
    return true;
}

namespace {

bool IsAsciiLetter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// The word at `at` of a directive's text (letters, digits, '_' and '.'), up to where it closes.
std::string_view DirectiveWord(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && (IsWordCharacter(text[end]) || text[end] == '.')) ++end;
    return text.substr(at, end - at);
}

std::size_t PastBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at;
}

}  // namespace

void PascalTokenReader::NoteDirective(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && IsAsciiLetter(text[end])) ++end;
    const std::size_t length = end - at;
    if (length == 0 || length > 16) return;
    char name[16];
    for (std::size_t i = 0; i < length; ++i) name[i] = AsciiLower(text[at + i]);
    const std::string_view directive(name, length);
    const char after = end < text.size() ? text[end] : '\0';
    if (directive == "if" || directive == "ifdef" || directive == "ifndef" || directive == "ifopt") {
        Note(DirectiveNote::Kind::RegionOpen, depth_);
        ++depth_;
    } else if ((directive == "endif" || directive == "ifend") && depth_ > 0) {
        Note(DirectiveNote::Kind::RegionClose, depth_);
        --depth_;
    } else if ((directive == "else" || directive == "elseif") && depth_ > 0) {
        Note(DirectiveNote::Kind::RegionElse, depth_);
    } else if (notes_ == nullptr) {
        return;
    } else if (length == 1 && (after == '+' || after == '-')) {
        // A list of switches: {$H-,X+}.
        for (std::size_t i = at; i + 1 < text.size() && IsAsciiLetter(text[i]) && (text[i + 1] == '+' || text[i + 1] == '-');) {
            const char letter = AsciiLower(text[i]);
            if (letter == 'h') Note(DirectiveNote::Kind::LongStrings, depth_, text[i + 1] == '+');
            if (letter == 'x') Note(DirectiveNote::Kind::ExtendedSyntax, depth_, text[i + 1] == '+');
            i += 2;
            if (i >= text.size() || text[i] != ',') break;
            i = PastBlanks(text, i + 1);
        }
    } else if (after == ' ' || after == '\t') {
        const std::string_view argument = DirectiveWord(text, PastBlanks(text, end));
        if (directive == "i" || directive == "include") {
            Note(DirectiveNote::Kind::Include, depth_, false, argument);
        } else if (directive == "apptype") {
            if (SameIgnoringAsciiCase(argument, "console")) Note(DirectiveNote::Kind::ConsoleApp, depth_);
        } else if (directive == "e" || directive == "extension") {
            Note(DirectiveNote::Kind::Extension, depth_, false, argument);
        } else if (directive == "longstrings" || directive == "extendedsyntax") {
            const bool on = SameIgnoringAsciiCase(argument, "on");
            if (on || SameIgnoringAsciiCase(argument, "off"))
                Note(directive == "longstrings" ? DirectiveNote::Kind::LongStrings : DirectiveNote::Kind::ExtendedSyntax, depth_, on);
        }
    }
}

PascalTokenReader::Passed PascalTokenReader::PassComment(std::string_view text, char c, std::size_t& at) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    const char next = at < size ? data[at] : '\0';
    if (c == '{') {
        if (next == '$') NoteDirective(text, at + 1);
        const void* close = std::memchr(data + at, '}', size - at);
        if (close == nullptr) {
            open_ = Open::Brace;
            return Passed::LineDone;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(close) - data) + 1;
        return Passed::Over;
    }
    if (c == '(' && next == '*') {
        if (at + 1 < size && data[at + 1] == '$') NoteDirective(text, at + 2);
        const std::size_t close = text.find("*)", at + 1);
        if (close == std::string_view::npos) {
            open_ = Open::ParenStar;
            return Passed::LineDone;
        }
        at = close + 2;
        return Passed::Over;
    }
    return c == '/' && next == '/' ? Passed::LineDone : Passed::Nothing;
}

PascalTokenReader::Passed PascalTokenReader::PassString(std::string_view text, std::size_t& at) {
    const std::size_t start = at - 1;
    const std::size_t past = std::min(text.find_first_not_of('\'', start), text.size());
    const std::size_t run = past - start;
    if (past == text.size() && run >= 3 && run % 2 == 1) {
        open_ = Open::String;
        stringRun_ = run;
        at = past;
        return Passed::LineDone;
    }
    at = PastLiteral(text.data(), text.size(), at);
    return Passed::Over;
}

// Works on a local copy of the position: the bytes read are chars, which may alias the members,
// and would force every step of a loop through memory. A comment is skipped where it opens;
// only one left open at a line's end is carried to the next line.
template <bool wordsOnly>
bool PascalTokenReader::Read(const WordSet* words, PascalToken& token, std::size_t& place) {
    std::size_t at = at_;
    for (; line_ < end_; ++line_, at = 0) {
        const std::string_view text = lines_[line_];
        if (!EnterLine(text, at)) continue;
        const char* const data = text.data();
        const std::size_t size = text.size();
        for (;;) {
            while (at < size && static_cast<unsigned char>(data[at]) <= ' ') ++at;
            if (at >= size) break;
            const std::size_t start = at++;
            const char c = data[start];
            if (IsWordCharacter(c) && !IsDigit(c)) {
                while (at + 4 <= size && IsWordCharacter(data[at]) && IsWordCharacter(data[at + 1]) &&
                       IsWordCharacter(data[at + 2]) && IsWordCharacter(data[at + 3]))
                    at += 4;
                while (at < size && IsWordCharacter(data[at])) ++at;
                if (wordsOnly && (place = words->Find(text.substr(start, at - start))) == WordSet::kNone) continue;
                at_ = at;
                token.Set(TokenKind::Word, text.substr(start, at - start), line_, depth_);
                return true;
            }
            const Passed comment = PassComment(text, c, at);
            if (comment == Passed::LineDone) break;
            if (comment == Passed::Over) continue;
            const char after = at < size ? data[at] : '\0';
            TokenKind kind = TokenKind::Symbol;
            bool lineDone = false;
            if (c == '\'') {
                kind = TokenKind::String;
                lineDone = PassString(text, at) == Passed::LineDone;
            } else if (IsDigit(c) || ((c == '$' || c == '%' || c == '#' || c == '&') && IsWordCharacter(after))) {
                kind = c == '&' && !IsDigit(after) ? TokenKind::Word : TokenKind::Number;
                while (at < size && IsWordCharacter(data[at])) ++at;
            }
            // The words of a set are letters only: never a string, a number or `&begin`.
            if (wordsOnly) {
                if (lineDone) break;
                continue;
            }
            at_ = at;
            token.Set(kind, text.substr(start, at - start), line_, depth_);
            return true;
        }
    }
    NoteLineStart();
    at_ = 0;
    return false;
}

#if defined(PELIMAR_USE_SSE2)

namespace {

unsigned Mask(__m128i bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }
__m128i Bytes(int c) { return _mm_set1_epi8(static_cast<char>(c)); }
__m128i Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// Classifies the sixteen bytes `v`, with `behind` the byte behind each, into `bits`: the bits from
// `drop` on, placed from bit `place` on.
void AddChunk(WindowMasks& bits, __m128i v, __m128i behind, unsigned drop, std::size_t place) {
    // A range test as one signed comparison: shifted so that the range starts at -128.
    const auto inRange = [](__m128i x, int first, int count) {
        return _mm_cmplt_epi8(_mm_add_epi8(x, Bytes(0x80 - first)), Bytes(-128 + count));
    };
    const auto is = [](__m128i x, char c) { return _mm_cmpeq_epi8(x, Bytes(c)); };
    const auto put = [drop, place](__m128i x) { return static_cast<std::uint64_t>(Mask(x) >> drop) << place; };
    const __m128i letter = inRange(_mm_or_si128(v, Bytes(0x20)), 'a', 26);
    const __m128i digit = inRange(v, '0', 10);
    const __m128i word = _mm_or_si128(_mm_or_si128(letter, digit), _mm_or_si128(is(v, '_'), _mm_cmplt_epi8(v, _mm_setzero_si128())));
    // `{` and `'` open a comment or a string; `(` and `/` only with `*` or `/` behind them. The
    // number prefixes # $ % & count whatever follows them: the special-byte stage tells.
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(is(v, '{'), is(v, '\'')), inRange(v, '#', 4)),
        _mm_or_si128(_mm_and_si128(is(v, '('), is(behind, '*')), _mm_and_si128(is(v, '/'), is(behind, '/'))));
    bits.word |= put(word);
    bits.digit |= put(digit);
    bits.special |= put(special);
}

// The 64 bytes from `at`; those past the end of the line count as blanks. Only bytes of the line
// are read: near its end, the sixteen that end with the line, shifted.
WindowMasks ClassifyWindow(const char* data, std::size_t at, std::size_t size) {
    char padded[16];
    if (size < 16) {  // a short line, read from a copy padded with blanks
        std::memset(padded, ' ', sizeof padded);
        std::memcpy(padded, data, size);
        data = padded;
        size = sizeof padded;
    }
    WindowMasks bits;
    const std::size_t count = at < size ? std::min<std::size_t>(size - at, 64) : 0;
    for (std::size_t place = 0; place < count; place += 16) {
        const bool whole = place + 16 <= count;
        const char* const from = whole ? data + at + place : data + size - 16;
        const __m128i v = Load(from);
        // The bytes behind, read again one further on, or shifted in where the line ends: nothing
        // follows its last byte.
        const __m128i behind = from + 17 <= data + size ? Load(from + 1) : _mm_srli_si128(v, 1);
        AddChunk(bits, v, behind, whole ? 0 : static_cast<unsigned>(place + 16 - count), place);
    }
    return bits;
}

}  // namespace

// The special-byte stage: the byte at `start` is read as Read reads it, and `at` moves behind
// what it opened, where a token may start. An escaped identifier is never a word of a set.
void PascalTokenReader::PassSpecialInWindow(std::string_view text, std::size_t start, std::size_t& at, bool& lineDone) {
    const char c = text[start];
    at = start + 1;
    const Passed comment = PassComment(text, c, at);
    if (comment != Passed::Nothing) {
        lineDone = comment == Passed::LineDone;
        return;
    }
    if (c == '\'') {
        lineDone = PassString(text, at) == Passed::LineDone;
        return;
    }
    const char next = at < text.size() ? text[at] : '\0';
    if ((c == '$' || c == '%' || c == '#' || c == '&') && IsWordCharacter(next))
        while (at < text.size() && IsWordCharacter(text[at])) ++at;
}

// The mask stage finds the words that start in the window ahead of its first special byte; the
// special-byte stage passes that byte's token, and the search goes on behind it. A word that
// runs on past the window is measured in the next one.
bool PascalTokenReader::ReadWordInWindows(const WordSet& set, PascalToken& token, std::size_t& place) {
    std::size_t at = at_;
    // The window in locals, written back when the search stops: the calls made on the way could
    // change members, which would otherwise be read again after each.
    std::size_t windowLine = windowLine_;
    std::size_t windowAt = windowAt_;
    WindowMasks window = window_;
    const auto keepWindow = [&] {
        windowLine_ = windowLine;
        windowAt_ = windowAt;
        window_ = window;
    };
    for (; line_ < end_; ++line_, at = 0) {
        const std::string_view text = lines_[line_];
        if (!EnterLine(text, at)) continue;
        const char* const data = text.data();
        const std::size_t size = text.size();
        bool lineDone = false;
        std::size_t running = kNoWindow;  // where a word that runs into the window started
        std::uint64_t carry = 0;          // 1: a word runs on from the window ahead
        while (!lineDone && (at < size || running != kNoWindow)) {
            if (windowLine != line_ || at < windowAt || at - windowAt >= 64) {
                window = ClassifyWindow(data, at, size);
                windowLine = line_;
                windowAt = at;
            }
            const std::uint64_t notWord = ~window.word;
            const std::uint64_t live = ~std::uint64_t{0} << (at - windowAt);
            const std::uint64_t special = window.special & live;
            const std::uint64_t ahead = special != 0 ? (special & (0 - special)) - 1 : ~std::uint64_t{0};
            // The reader never stops inside a word: one may start right at `at`, unless the word
            // ahead runs on into this window.
            const std::uint64_t fresh = carry != 0 ? 0 : live & (0 - live);
            std::uint64_t candidates = window.word & ~((window.word << 1 | carry) & ~fresh) & ~window.digit & live & ahead;
            // Each word that may be one of the set, from `start` up to `end`: the word that ran into
            // this window, where it ends here, then those that start here.
            std::size_t start = kNoWindow;
            std::size_t end = 0;
            if (running != kNoWindow && notWord != 0) {
                start = std::exchange(running, kNoWindow);
                end = windowAt + static_cast<unsigned>(std::countr_zero(notWord));
            }
            for (;;) {
                if (start != kNoWindow) {
                    const std::string_view word(data + start, end - start);
                    // The head from one load where the line holds eight bytes from the word on
                    // (x86 is little-endian, as HeadOf takes them).
                    std::uint64_t eight = 0;
                    const bool eightHeld = size - start >= 8;
                    if (eightHeld) std::memcpy(&eight, data + start, 8);
                    const std::size_t found = eightHeld ? set.Find(word, WordSet::HeadOf(eight, word.size())) : set.Find(word);
                    if (found != WordSet::kNone) {
                        at_ = end;
                        place = found;
                        token.Set(TokenKind::Word, word, line_, depth_);
                        keepWindow();
                        return true;
                    }
                    start = kNoWindow;
                }
                if (candidates == 0) break;
                const auto first = static_cast<unsigned>(std::countr_zero(candidates));
                candidates &= candidates - 1;
                const std::uint64_t after = notWord & (~std::uint64_t{0} << first);
                if (after == 0) {  // runs on past the window
                    if (set.MayStartWith(data[windowAt + first])) running = windowAt + first;
                    break;
                }
                const auto last = static_cast<unsigned>(std::countr_zero(after));
                if (set.MayHold(data[windowAt + first], last - first)) {
                    start = windowAt + first;
                    end = windowAt + last;
                }
            }
            if (special == 0) {
                carry = window.word >> 63;
                at = windowAt + 64;
                continue;
            }
            carry = 0;
            PassSpecialInWindow(text, windowAt + static_cast<unsigned>(std::countr_zero(special)), at, lineDone);
        }
    }
    NoteLineStart();
    at_ = 0;
    keepWindow();
    return false;
}

#endif

}  // namespace pelimar
