#include "pascal_program.h"

#include <optional>

#include "ascii.h"

namespace pelimar {

namespace {

enum class BlockWord : unsigned char { None, Begin, OtherOpener, End, Uses };

// The words that open or close a block, or open the uses clause: the only ones the reader gives
// the search.
BlockWord BlockWordOf(std::string_view word) {
    switch (word.size()) {
        case 3:
            if (SameIgnoringAsciiCase(word, "end")) return BlockWord::End;
            return SameIgnoringAsciiCase(word, "try") || SameIgnoringAsciiCase(word, "asm") ? BlockWord::OtherOpener
                                                                                            : BlockWord::None;
        case 4:
            if (SameIgnoringAsciiCase(word, "uses")) return BlockWord::Uses;
            return SameIgnoringAsciiCase(word, "case") ? BlockWord::OtherOpener : BlockWord::None;
        case 5:
            return SameIgnoringAsciiCase(word, "begin") ? BlockWord::Begin : BlockWord::None;
        default:
            return BlockWord::None;
    }
}

struct BlockWordAt {
    std::size_t line;
    std::uint32_t depth;
    BlockWord word;
};

SourceKind KindOf(const std::optional<PascalToken>& first) {
    if (!first) return SourceKind::Program;
    if (IsWord(*first, "library")) return SourceKind::Library;
    if (IsWord(*first, "package")) return SourceKind::Package;
    if (IsWord(*first, "unit")) return SourceKind::Unit;
    return SourceKind::Program;
}

// The clause after its word `uses`, up to its `;`. Each entry starts with a unit name, dotted
// or not; what follows it (`in '…'`) is skipped. A clause left without its `;` ends at the
// first word that opens or closes a block, which is then returned for the caller to read.
std::optional<PascalToken> ReadUsesClause(PascalTokenReader& reader, const PascalToken& uses, UsesClause& clause) {
    clause.found = true;
    clause.line = uses.line;
    clause.depth = uses.depth;
    std::size_t lastLine = uses.line;
    UnitName entry{};  // an empty name: the entry has named nothing yet
    bool naming = true;
    bool afterDot = false;
    const auto endEntry = [&] {
        if (!entry.name.empty() && !afterDot) clause.units.push_back(entry);
        entry.name.clear();
        naming = true;
        afterDot = false;
    };
    std::optional<PascalToken> token;
    while ((token = reader.Next())) {
        if (token->kind == TokenKind::Word && BlockWordOf(token->text) != BlockWord::None) break;
        const bool firstOnLine = token->line != lastLine;
        lastLine = token->line;
        if (IsSymbol(*token, ';')) {
            clause.closed = true;
            clause.endLine = token->line;
            token.reset();
            break;
        }
        if (IsSymbol(*token, ',')) {
            endEntry();
            continue;
        }
        if (!naming) continue;
        if (token->kind == TokenKind::Word && (entry.name.empty() || afterDot)) {
            if (entry.name.empty()) {
                entry.line = token->line;
                entry.depth = token->depth;
                entry.firstOnLine = firstOnLine;
            }
            entry.name += AsciiLowered(token->text);
            afterDot = false;
        } else if (IsSymbol(*token, '.') && !entry.name.empty() && !afterDot) {
            entry.name += '.';
            afterDot = true;
        } else {
            naming = false;
        }
    }
    endEntry();
    return token;
}

}  // namespace

ProgramReading ReadProgram(const std::vector<std::string_view>& lines) {
    ProgramReading program;
    PascalTokenReader reader(lines, &program.lineStarts);
    const WordSet blockWords = {"begin", "end", "try", "asm", "case", "uses"};

    // The blocks open at the reader's position, innermost last: each end closes the innermost
    // one. Only these are kept, not every block word of the source, so that a source of many
    // small routines needs little memory.
    std::vector<BlockWordAt> open;
    std::optional<BlockWordAt> closed;  // what the last end closed
    // One token, read into in place: a large source has a block word every few bytes.
    PascalToken token;
    bool more = reader.Next(token);
    program.kind = KindOf(more ? std::optional(token) : std::nullopt);
    if (more && token.kind != TokenKind::Word) more = reader.NextWord(blockWords, token);
    bool endInRegion = false;
    std::optional<BlockWordAt> finalEnd;
    while (more) {
        const BlockWord word = BlockWordOf(token.text);
        if (word == BlockWord::Uses && !program.uses.found) {
            if (const std::optional<PascalToken> after = ReadUsesClause(reader, token, program.uses)) {
                token = *after;
                continue;
            }
        } else if (word != BlockWord::None && word != BlockWord::Uses && word != BlockWord::End) {
            open.push_back({token.line, token.depth, word});
        }
        if (word == BlockWord::End) {
            const BlockWordAt end{token.line, token.depth, word};
            closed.reset();
            if (!open.empty()) {
                closed = open.back();
                open.pop_back();
            }
            // Most ends are followed by ";" at once: no "." and no word, so the search goes on.
            if (reader.At(';')) {
                more = reader.NextWord(blockWords, token);
                continue;
            }
            more = reader.Next(token);
            if (more && IsSymbol(token, '.')) {
                if (end.depth == 0) {
                    finalEnd = end;
                    break;
                }
                endInRegion = true;
            }
            if (more && token.kind == TokenKind::Word) continue;
        }
        more = reader.NextWord(blockWords, token);
    }
    // The rest is read for what holds where its lines begin.
    while (reader.NextWord(WordSet())) {
    }

    if (!finalEnd) {
        program.main.found = endInRegion ? MainBlock::Found::FinalEndInRegion : MainBlock::Found::NoFinalEnd;
        return program;
    }
    program.main.found = MainBlock::Found::NoBegin;
    program.main.endLine = finalEnd->line;
    if (closed && closed->word == BlockWord::Begin) {
        program.main.found = MainBlock::Found::Begin;
        program.main.beginLine = closed->line;
        program.main.beginDepth = closed->depth;
    }
    return program;
}

}  // namespace pelimar
