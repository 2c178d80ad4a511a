#pragma once
// Reads a Pascal source, held as its lines, as tokens. Comments are skipped: `{ … }`,
// `(* … *)` and `// …` (compiler directives are comments too). Any bytes are accepted: an
// unterminated comment runs to the end of the source, an unterminated string literal to the end
// of its line (a literal never spans lines).

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace pelimar {

enum class TokenKind {
    Word,    // an identifier or a reserved word; `&begin` is an identifier, never the word begin
    Number,  // 12, $FF, %101, #13
    String,  // '…' with its apostrophes; '' inside stands for one apostrophe
    Symbol,  // any other single character: ; , . ( ) := is two symbols
};

struct PascalToken {
    TokenKind kind;
    std::string_view text;  // a view into the line it was read from
    std::size_t line;       // index of that line
};

// Whether `token` is the word `lowerWord` in any letter case. `lowerWord` is lower case ASCII.
bool IsWord(const PascalToken& token, std::string_view lowerWord);
bool IsSymbol(const PascalToken& token, char symbol);

class PascalTokenReader {
public:
    // The lines must outlive the reader and the tokens it returns.
    explicit PascalTokenReader(const std::vector<std::string_view>& lines) : lines_(lines) {}

    // The next token, or nothing at the end of the source.
    std::optional<PascalToken> Next();
    // The next word of `shortest` to `longest` characters, passing over every other token:
    // quicker where only some reserved words matter.
    std::optional<PascalToken> NextWord(std::size_t shortest, std::size_t longest);

private:
    enum class Comment { None, Brace, ParenStar };

    template <bool wordsOnly>
    std::optional<PascalToken> Read(std::size_t shortest, std::size_t longest);
    // NextWord sixteen bytes at a time, where the processor can classify them at once.
    std::optional<PascalToken> ReadWordInChunks(std::size_t shortest, std::size_t longest);
    // Passes over the rest of a comment an earlier line left open: false when it runs past this line too.
    bool LeaveOpenComment(std::string_view text, std::size_t& at);

    const std::vector<std::string_view>& lines_;
    std::size_t line_ = 0;
    std::size_t at_ = 0;
    Comment comment_ = Comment::None;
};

}  // namespace pelimar
