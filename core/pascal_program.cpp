#include "pascal_program.h"

#include <string>

#include "pascal_tokens.h"

namespace pelimar {

namespace {

enum class BlockWord { None, Begin, OtherOpener, End };

bool SameLower(std::string_view text, std::string_view lower) {
    for (std::size_t i = 0; i < lower.size(); ++i)
        if ((text[i] | 0x20) != lower[i]) return false;
    return true;
}

// Only words of three to five letters can open or close a block: most words are ruled out by
// their length alone, most of them by the reader.
BlockWord BlockWordOf(std::string_view word) {
    switch (word.size()) {
        case 3:
            if (SameLower(word, "end")) return BlockWord::End;
            return SameLower(word, "try") || SameLower(word, "asm") ? BlockWord::OtherOpener : BlockWord::None;
        case 4:
            return SameLower(word, "case") ? BlockWord::OtherOpener : BlockWord::None;
        case 5:
            return SameLower(word, "begin") ? BlockWord::Begin : BlockWord::None;
        default:
            return BlockWord::None;
    }
}

struct BlockWordAt {
    BlockWord word;
    std::size_t line;
};

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace

MainBegin FindMainBegin(const std::vector<std::string_view>& lines) {
    // Only the words that open or close a block are kept; the walk back runs over them.
    std::vector<BlockWordAt> words;
    PascalTokenReader reader(lines);
    bool finalEnd = false;
    constexpr std::size_t kShortest = 3;
    constexpr std::size_t kLongest = 5;
    std::optional<PascalToken> token = reader.NextWord(kShortest, kLongest);
    while (token) {
        const BlockWord word = BlockWordOf(token->text);
        if (word != BlockWord::None) words.push_back({word, token->line});
        if (word == BlockWord::End) {
            token = reader.Next();
            if (token && IsSymbol(*token, '.')) {
                finalEnd = true;
                break;
            }
            if (token && token->kind == TokenKind::Word) continue;
        }
        token = reader.NextWord(kShortest, kLongest);
    }
    if (!finalEnd) return {MainBegin::Found::NoFinalEnd};

    std::size_t open = 0;
    for (auto it = words.rbegin(); it != words.rend(); ++it) {
        if (it->word == BlockWord::End) {
            ++open;
        } else if (--open == 0) {
            if (it->word == BlockWord::Begin) return {MainBegin::Found::Begin, it->line};
            break;
        }
    }
    return {MainBegin::Found::NoBegin};
}

NamedUnits UnitsNamedInUses(const std::vector<std::string_view>& lines, std::size_t usesLine) {
    NamedUnits named;
    PascalTokenReader reader(lines);
    std::optional<PascalToken> token = reader.Next();
    while (token && token->line < usesLine) token = reader.Next();
    if (!token || token->line != usesLine || !IsWord(*token, "uses")) return named;

    // Each entry starts with a unit name, dotted or not; what follows it (`in '…'`) is skipped.
    std::string name;
    bool naming = true;
    bool afterDot = false;
    const auto endEntry = [&] {
        if (name == "windows" || name == "winapi.windows") named.windows = true;
        if (name == "sysutils" || name == "system.sysutils") named.sysUtils = true;
        name.clear();
        naming = true;
        afterDot = false;
    };
    while ((token = reader.Next())) {
        if (IsSymbol(*token, ';')) break;
        if (IsSymbol(*token, ',')) {
            endEntry();
            continue;
        }
        if (!naming) continue;
        if (token->kind == TokenKind::Word && (name.empty() || afterDot)) {
            name += Lower(token->text);
            afterDot = false;
        } else if (IsSymbol(*token, '.') && !name.empty() && !afterDot) {
            name += '.';
            afterDot = true;
        } else {
            naming = false;
        }
    }
    endEntry();
    return named;
}

}  // namespace pelimar
