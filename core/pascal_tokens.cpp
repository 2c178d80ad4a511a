/*
 * Turns source lines into tokens on demand, one a call, and between calls keeps only a line, an
 * offset and the kind of comment left open. Next and NextWord share one Read loop, instantiated
 * twice so that the words-only choice is settled at compile time. A token's text is a view into
 * its line, so nothing is copied, and IsWord and IsSymbol compare that view in place.
 */
#include "pascal_tokens.h"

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

// Without the cast, bytes above 127 would become negative indexes where char is signed.
bool IsWordCharacter(char c) { return kWordCharacter[static_cast<unsigned char>(c)]; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Only the token's letters are folded, so a capital in `lowerWord` would never match.
bool IsWord(const PascalToken& token, std::string_view lowerWord) {
    if (token.kind != TokenKind::Word || token.text.size() != lowerWord.size()) return false;
    for (std::size_t i = 0; i < lowerWord.size(); ++i)
        if (AsciiLower(token.text[i]) != lowerWord[i]) return false;
    return true;
}

bool IsSymbol(const PascalToken& token, char symbol) {
    return token.kind == TokenKind::Symbol && token.text.size() == 1 && token.text[0] == symbol;
}

std::optional<PascalToken> PascalTokenReader::Next() { return Read<false>(0, 0); }
std::optional<PascalToken> PascalTokenReader::NextWord(std::size_t shortest, std::size_t longest) {
    return Read<true>(shortest, longest);
}

// Works on a local copy of the position: the bytes read are chars, which may alias the members,
// and would force every step of a loop through memory. A comment is skipped where it opens;
// only one left open at a line's end is carried to the next line.
template <bool wordsOnly>
std::optional<PascalToken> PascalTokenReader::Read(std::size_t shortest, std::size_t longest) {
    std::size_t at = at_;
    // The offset restarts at 0 on each new line, whether the last one was used up or lay wholly
    // inside an open comment.
    for (; line_ < lines_.size(); ++line_, at = 0) {
        const std::string_view text = lines_[line_];
        const char* const data = text.data();
        const std::size_t size = text.size();
        if (comment_ == Comment::Brace) {
            // The size test keeps memchr away from an empty line, whose data may be null.
            const void* close = size > at ? std::memchr(data + at, '}', size - at) : nullptr;
            if (close == nullptr) continue;
            at = static_cast<std::size_t>(static_cast<const char*>(close) - data) + 1;
            comment_ = Comment::None;
        } else if (comment_ == Comment::ParenStar) {
            const std::size_t close = text.find("*)", at);
            if (close == std::string_view::npos) continue;
            at = close + 2;
            comment_ = Comment::None;
        }
        for (;;) {
            while (at < size && static_cast<unsigned char>(data[at]) <= ' ') ++at;
            if (at >= size) break;
            const std::size_t start = at++;
            const char c = data[start];
            if (IsWordCharacter(c) && !IsDigit(c)) {
                // Steps four characters at a time, then singly; the bound keeps all four reads
                // inside the line.
                while (at + 4 <= size && IsWordCharacter(data[at]) && IsWordCharacter(data[at + 1]) &&
                       IsWordCharacter(data[at + 2]) && IsWordCharacter(data[at + 3]))
                    at += 4;
                while (at < size && IsWordCharacter(data[at])) ++at;
                // The offset is already past the word, so the search simply resumes: asked for 3
                // to 5 characters, it passes over writeln and returns begin.
                if (wordsOnly && (at - start < shortest || at - start > longest)) continue;
                at_ = at;
                return PascalToken{TokenKind::Word, text.substr(start, at - start), line_};
            }
            const char after = at < size ? data[at] : '\0';
            if (c == '{') {
                const void* close = std::memchr(data + at, '}', size - at);
                if (close == nullptr) {
                    comment_ = Comment::Brace;
                    break;
                }
                at = static_cast<std::size_t>(static_cast<const char*>(close) - data) + 1;
                continue;
            }
            if (c == '(' && after == '*') {
                // The search starts behind the star, so that (*) opens a comment instead of
                // closing itself.
                const std::size_t close = text.find("*)", at + 1);
                if (close == std::string_view::npos) {
                    comment_ = Comment::ParenStar;
                    break;
                }
                at = close + 2;
                continue;
            }
            if (c == '/' && after == '/') break;
            TokenKind kind = TokenKind::Symbol;
            if (c == '\'') {
                kind = TokenKind::String;
                for (;;) {
                    // A doubled apostrophe continues the literal: in 'it''s' the quote at offset 3
                    // is followed by another, so reading resumes at 5 and ends behind the quote at
                    // 6.
                    const void* quote = at < size ? std::memchr(data + at, '\'', size - at) : nullptr;
                    if (quote == nullptr) {
                        at = size;
                        break;
                    }
                    at = static_cast<std::size_t>(static_cast<const char*>(quote) - data) + 1;
                    if (at >= size || data[at] != '\'') break;
                    ++at;
                }
            } else if (IsDigit(c) || ((c == '$' || c == '%' || c == '#' || c == '&') && IsWordCharacter(after))) {
                // The & stays in the text, so &begin has six characters and cannot match begin,
                // while &17 is a number.
                kind = c == '&' && !IsDigit(after) ? TokenKind::Word : TokenKind::Number;
                while (at < size && IsWordCharacter(data[at])) ++at;
            }
            // Tested only after the whole token is consumed, so a begin inside a string literal is
            // never taken for a word.
            if (wordsOnly && (kind != TokenKind::Word || at - start < shortest || at - start > longest)) continue;
            at_ = at;
            return PascalToken{kind, text.substr(start, at - start), line_};
        }
    }
    // The line index now equals the number of lines, so further calls return nothing as well.
    at_ = 0;
    return std::nullopt;
}

}  // namespace pelimar
