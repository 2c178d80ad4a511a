/*
 * Turns lines of Pascal into tokens in one forward pass, without copying text. Next and NextWord
 * both end in the Read template, which resumes at line_ and at_ and tries each non-word byte with
 * PassComment before it can become a number, string or symbol. What a line leaves open is kept in
 * open_ and stringRun_, and LeaveOpen picks it up when the next line is entered. Directives are
 * met only while passing comments, where they change depth_ and may add notes, so notes and line
 * starts are complete only once a read has returned false.
 */
#include "pascal_tokens.h"

#include <algorithm>
#include <array>
#include <cstring>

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

// The cast matters where char is signed: byte 0xC3 would otherwise be a negative index.
bool IsWordCharacter(char c) { return kWordCharacter[static_cast<unsigned char>(c)]; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where a string literal whose opening apostrophe lies before `at` ends: past its closing
// apostrophe ('' inside it is one apostrophe), or at the end of the line's text.
std::size_t PastLiteral(const char* data, std::size_t size, std::size_t at) {
    // For 'it''s' with `at` at 1, the apostrophe at 3 has a twin at 4, so both are passed; the one
    // at 6 has none, and 7 is returned.
    for (; at < size; ++at) {
        if (data[at] != '\'') continue;
        if (at + 1 >= size || data[at + 1] != '\'') return at + 1;
        ++at;
    }
    return size;
}

}  // namespace

// Only the token's text is lowered. An `&begin` token keeps its '&', so its six characters fail
// the length test against "begin".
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
    // Read<false> neither looks at the set nor writes `place`, so a null set and a throwaway place
    // are enough.
    std::size_t place = WordSet::kNone;
    return Read<false>(nullptr, token, place);
}

std::string_view PascalTokenReader::WordAhead() const {
    if (open_ != Open::None || line_ >= lines_.size()) return {};
    const std::string_view text = lines_[line_];
    std::size_t at = at_;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const std::size_t start = at;
    // A digit here would begin a number, not a word. '&' is no word character either, so `&begin`
    // ahead gives an empty view.
    if (at >= text.size() || !IsWordCharacter(text[at]) || IsDigit(text[at])) return {};
    while (at < text.size() && IsWordCharacter(text[at])) ++at;
    return text.substr(start, at - start);
}

bool PascalTokenReader::NextWord(const WordSet& words, PascalToken& token, std::size_t& place) {
    return Read<true>(&words, token, place);
}

LineStart LineStarts::At(std::size_t line) const {
    // The binary search needs Add to be called with rising line numbers; the reader ensures this
    // through noted_, which lets each line be noted once. A line that is not found began outside
    // everything, which is what a default LineStart says.
    const auto it = std::lower_bound(lines_.begin(), lines_.end(), line);
    if (it == lines_.end() || *it != line) return {};
    return starts_[static_cast<std::size_t>(it - lines_.begin())];
}

void LineStarts::Add(std::size_t line, LineStart start) {
    lines_.push_back(line);
    starts_.push_back(start);
}

// On success `at` stands behind the closing mark and the rest of the line is read as usual. On
// failure open_ stays as it is, so the next line tries again.
bool PascalTokenReader::LeaveOpen(std::string_view text, std::size_t& at) {
    switch (open_) {
        case Open::None:
            return true;
        case Open::Brace: {
            // The size test comes first because an empty line's view may hold a null pointer,
            // which memchr must not be given.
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
            // The two min calls turn npos into the line's end. After an opening run of 3, the line
            // `  ''';` gives first 2 and past 5, so the string closes and reading goes on at `;`.
            // A blank line gives a run of 0, and a run of 5 does not close a run of 3.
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

// Setting bit 0x20 folds upper case onto lower. The neighbours '@' and '[' become '`' and '{',
// just outside the range, and bytes above 127 fall outside it whether char is signed or not.
bool IsAsciiLetter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// What follows a switch's letter: {$H-}, {$X+}, {$A8}.
bool IsSwitchState(char c) { return c == '+' || c == '-' || IsAsciiDigit(c); }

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
    // The limit is the size of `name` below; the longest name compared, "extendedsyntax", has 14
    // letters.
    if (length == 0 || length > 16) return;
    char name[16];
    for (std::size_t i = 0; i < length; ++i) name[i] = AsciiLower(text[at + i]);
    const std::string_view directive(name, length);
    const char after = end < text.size() ? text[end] : '\0';
    if (directive == "if" || directive == "ifdef" || directive == "ifndef" || directive == "ifopt") {
        // Noted before the count rises, while a close is noted before it falls. Two nested regions
        // thus give opens at depth 0 and 1, then closes at 2 and 1.
        Note(DirectiveNote::Kind::RegionOpen, depth_);
        ++depth_;
    } else if ((directive == "endif" || directive == "ifend") && depth_ > 0) {
        Note(DirectiveNote::Kind::RegionClose, depth_);
        // The branch requires depth_ above 0, since a close with nothing open would wrap the
        // unsigned count round to its maximum.
        --depth_;
    } else if ((directive == "else" || directive == "elseif") && depth_ > 0) {
        Note(DirectiveNote::Kind::RegionElse, depth_);
    } else if (notes_ == nullptr) {
        // Regions are counted above for every reader, because tokens carry the depth. What follows
        // only produces notes.
        return;
    } else if (length == 1 && IsSwitchState(after)) {
        // A list of switches, each a letter and `+`, `-` or digits: {$A8,H-,X+}.
        for (std::size_t i = at; i + 1 < text.size() && IsAsciiLetter(text[i]) && IsSwitchState(text[i + 1]);) {
            const char letter = AsciiLower(text[i]);
            if (letter == 'h') Note(DirectiveNote::Kind::LongStrings, depth_, text[i + 1] == '+');
            if (letter == 'x') Note(DirectiveNote::Kind::ExtendedSyntax, depth_, text[i + 1] == '+');
            // Steps over the letter and its state; the loop below then takes the remaining digits
            // of a longer number, as the 6 in {$A16}. In {$A8,H-,X+} this leads to each comma in
            // turn, noting long strings off and extended syntax on.
            i += 2;
            while (i < text.size() && IsAsciiDigit(text[i - 1]) && IsAsciiDigit(text[i])) ++i;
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
        } else if (directive == "warn" && SameIgnoringAsciiCase(argument, "symbol_deprecated")) {
            // `argument` is a view into `text`, so the pointer difference is the offset just
            // behind it, where the search for the state word starts.
            const std::string_view state = DirectiveWord(
                text, PastBlanks(text, static_cast<std::size_t>(argument.data() + argument.size() - text.data())));
            if (!state.empty()) Note(DirectiveNote::Kind::DeprecatedWarning, depth_, !SameIgnoringAsciiCase(state, "error"));
        } else if (directive == "longstrings" || directive == "extendedsyntax") {
            const bool on = SameIgnoringAsciiCase(argument, "on");
            // Any argument other than ON or OFF leaves no note, rather than counting as off.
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
        // The directive is noted before the closing brace is looked for, so one whose comment runs
        // on to later lines still counts, judged by its first line alone.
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
        // The search starts behind the opening star, so that in `(*)` the same star does not also
        // close the comment.
        const std::size_t close = text.find("*)", at + 1);
        if (close == std::string_view::npos) {
            open_ = Open::ParenStar;
            return Passed::LineDone;
        }
        at = close + 2;
        return Passed::Over;
    }
    // A `//` comment ends with its line, so open_ is left alone and the next line starts outside
    // it.
    return c == '/' && next == '/' ? Passed::LineDone : Passed::Nothing;
}

PascalTokenReader::Passed PascalTokenReader::PassString(std::string_view text, std::size_t& at) {
    const std::size_t start = at - 1;
    // At the end of a line, `'''` is a run of 3 and opens a multi-line string, but `''''` is a run
    // of 4 and an ordinary literal. In `'''a'''` the first run stops before the line's end, so
    // PastLiteral reads it as one literal.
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

// A comment is skipped where it opens; only one left open at a line's end is carried to the
// next line.
template <bool wordsOnly>
bool PascalTokenReader::Read(const WordSet* words, PascalToken& token, std::size_t& place) {
    std::size_t at = at_;
    for (; line_ < lines_.size(); ++line_, at = 0) {
        const std::string_view text = lines_[line_];
        // A line is entered again for each token read from it; noted_ keeps its start from being
        // noted twice.
        if (!EnterLine(text, at)) continue;
        const char* const data = text.data();
        const std::size_t size = text.size();
        for (;;) {
            while (at < size && static_cast<unsigned char>(data[at]) <= ' ') ++at;
            if (at >= size) break;
            const std::size_t start = at++;
            const char c = data[start];
            if (IsWordCharacter(c) && !IsDigit(c)) {
                while (at < size && IsWordCharacter(data[at])) ++at;
                // A word outside the set has already been passed by `at`, so the loop simply goes
                // on behind it.
                if (wordsOnly && (place = words->Find(text.substr(start, at - start))) == WordSet::kNone) continue;
                at_ = at;
                token = {TokenKind::Word, text.substr(start, at - start), line_, depth_};
                return true;
            }
            const Passed comment = PassComment(text, c, at);
            // `at` need not be moved to the line's end here, as the outer loop's step sets it to 0
            // for the next line.
            if (comment == Passed::LineDone) break;
            if (comment == Passed::Over) continue;
            const char after = at < size ? data[at] : '\0';
            TokenKind kind = TokenKind::Symbol;
            bool lineDone = false;
            if (c == '\'') {
                kind = TokenKind::String;
                lineDone = PassString(text, at) == Passed::LineDone;
            } else if (IsDigit(c) || ((c == '$' || c == '%' || c == '#' || c == '&') && IsWordCharacter(after))) {
                // `&begin` is a Word with its '&', while `&17`, `$FF` and `#13` are Numbers. A '.'
                // is no word character, so `12.5` comes out as Number, Symbol, Number.
                kind = c == '&' && !IsDigit(after) ? TokenKind::Word : TokenKind::Number;
                while (at < size && IsWordCharacter(data[at])) ++at;
            }
            // The words of a set are letters only: never a string, a number or `&begin`.
            if (wordsOnly) {
                if (lineDone) break;
                continue;
            }
            // For a multi-line string this is the end of its opening line. The next call enters
            // that line at a nonzero `at` with open_ set, and LeaveOpen sends it on to the
            // following line.
            at_ = at;
            token = {kind, text.substr(start, at - start), line_, depth_};
            return true;
        }
    }
    // line_ is now the number of lines, so this notes what is still open at the end of the source.
    // Another call skips the loop and returns false again.
    NoteLineStart();
    at_ = 0;
    return false;
}

}  // namespace pelimar
