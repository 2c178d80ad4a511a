#include "pascal_program.h"

#include <exception>
#include <optional>
#if defined(PELIMAR_READ_IN_PARALLEL)
#include <system_error>
#include <thread>
#endif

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

namespace {

// The blocks open at a point of the reading, innermost last: each end closes the innermost one.
// Only these are kept, not every block word of the source, so that a source of many small
// routines needs little memory.
struct Blocks {
    std::vector<BlockWordAt> open;
    std::optional<BlockWordAt> closed;  // what the last end closed
    std::optional<BlockWordAt> finalEnd;
    bool endInRegion = false;
    // For a stretch read on its own: its ends that found no block open in it, which close those
    // the lines ahead of it left open, and whether the last end was one of them.
    std::size_t endsIntoAhead = 0;
    bool closedAhead = false;

    // An end, and whether a "." follows it: true when it ends the program.
    bool End(const BlockWordAt& end, bool dotAfter) {
        closed.reset();
        closedAhead = open.empty();
        if (closedAhead) {
            ++endsIntoAhead;
        } else {
            closed = open.back();
            open.pop_back();
        }
        if (!dotAfter) return false;
        if (end.depth == 0) {
            finalEnd = end;
            return true;
        }
        endInRegion = true;
        return false;
    }

    // Goes on with the blocks that `later`, a stretch read on its own right behind these lines,
    // met before its final end.
    void Continue(const Blocks& later) {
        std::optional<BlockWordAt> closedInto;
        for (std::size_t i = 0; i < later.endsIntoAhead; ++i) {
            closedInto.reset();
            if (!open.empty()) {
                closedInto = open.back();
                open.pop_back();
            }
        }
        closed = later.closedAhead ? closedInto : later.closed;
        finalEnd = later.finalEnd;
        endInRegion = endInRegion || later.endInRegion;
    }
};

// What the reading of block words met at the end of its lines.
struct StretchEnd {
    bool endAtTheEdge = false;  // an end was the last token: what follows it lies beyond
    bool clauseOpen = false;    // the uses clause was still being read
    bool usesSeen = false;      // a stretch read on its own met the word uses
};

// Reads the block words from the reader's position to the program's final end or the end of
// its lines into `blocks`; `token` is the first token, read already when `more`. The first uses
// clause is read into `uses` unless it was found already; a stretch read on its own (no `uses`)
// only notes that it met the word. Then the rest is read for what holds where its lines begin.
StretchEnd ReadBlockWords(PascalTokenReader& reader, const WordSet& blockWords, PascalToken token, bool more, UsesClause* uses,
                          Blocks& blocks) {
    StretchEnd stretch;
    while (more) {
        const BlockWord word = BlockWordOf(token.text);
        if (word == BlockWord::Uses && uses == nullptr) {
            stretch.usesSeen = true;
        } else if (word == BlockWord::Uses && !uses->found) {
            if (const std::optional<PascalToken> after = ReadUsesClause(reader, token, *uses)) {
                token = *after;
                continue;
            }
            stretch.clauseOpen = !uses->closed;
        } else if (word != BlockWord::None && word != BlockWord::Uses && word != BlockWord::End) {
            blocks.open.push_back({token.line, token.depth, word});
        }
        if (word == BlockWord::End) {
            const BlockWordAt end{token.line, token.depth, word};
            // Most ends are followed by ";" at once: no "." and no word, so the search goes on.
            if (reader.At(';')) {
                blocks.End(end, false);
                more = reader.NextWord(blockWords, token);
                continue;
            }
            more = reader.Next(token);
            stretch.endAtTheEdge = !more;
            if (blocks.End(end, more && IsSymbol(token, '.'))) break;
            if (more && token.kind == TokenKind::Word) continue;
        }
        more = reader.NextWord(blockWords, token);
    }
    while (reader.NextWord(WordSet())) {
    }
    return stretch;
}

// The main block, from what the blocks met.
MainBlock MainBlockOf(const Blocks& blocks) {
    MainBlock main;
    if (!blocks.finalEnd) {
        main.found = blocks.endInRegion ? MainBlock::Found::FinalEndInRegion : MainBlock::Found::NoFinalEnd;
        return main;
    }
    main.found = MainBlock::Found::NoBegin;
    main.endLine = blocks.finalEnd->line;
    if (blocks.closed && blocks.closed->word == BlockWord::Begin) {
        main.found = MainBlock::Found::Begin;
        main.beginLine = blocks.closed->line;
        main.beginDepth = blocks.closed->depth;
    }
    return main;
}

// The block words that open or close a block, or open the uses clause.
WordSet BlockWordSet() { return {"begin", "end", "try", "asm", "case", "uses"}; }

// The first token says what kind of source this is; the block word search starts with it when
// it is a word, else with the next block word. False when the reader has no token at all;
// `more` says whether the search has a token to start with.
bool ReadFirstToken(PascalTokenReader& reader, const WordSet& blockWords, ProgramReading& program, PascalToken& token,
                    bool& more) {
    const bool any = reader.Next(token);
    program.kind = KindOf(any ? std::optional(token) : std::nullopt);
    more = any && token.kind != TokenKind::Word ? reader.NextWord(blockWords, token) : any;
    return any;
}

ProgramReading ReadInOneStretch(const std::vector<std::string_view>& lines) {
    ProgramReading program;
    PascalTokenReader reader(lines, &program.lineStarts);
    const WordSet blockWords = BlockWordSet();
    PascalToken token;
    bool more = false;
    ReadFirstToken(reader, blockWords, program, token, more);
    Blocks blocks;
    ReadBlockWords(reader, blockWords, token, more, &program.uses, blocks);
    program.main = MainBlockOf(blocks);
    return program;
}

// The lines up to `split` are read as usual, and those from it on beside them, as if the source
// began there outside every comment, string and region. Where the first stretch leaves exactly
// that state at the split, between two tokens of the block word search, the second stretch's
// block words are applied to the blocks the first left open: the same reading, done in about
// half the time. Otherwise nothing is returned, and the source is read again in one stretch.
std::optional<ProgramReading> ReadInTwoStretches(const std::vector<std::string_view>& lines, std::size_t split) {
    const WordSet blockWords = BlockWordSet();
    Blocks later;
    StretchEnd second;
    LineStarts laterStarts;
    std::exception_ptr failure;
    // Read into the thread's own memory and handed over at the end: what the two readings
    // change as they go must not share the processor's cache lines.
    const auto readLater = [&] {
        try {
            LineStarts starts;
            Blocks blocks;
            PascalTokenReader reader(lines, &starts, split, lines.size());
            PascalToken token;
            const bool more = reader.NextWord(blockWords, token);
            second = ReadBlockWords(reader, blockWords, token, more, nullptr, blocks);
            later = std::move(blocks);
            laterStarts = std::move(starts);
        } catch (...) {
            failure = std::current_exception();
        }
    };
#if defined(PELIMAR_READ_IN_PARALLEL)
    std::jthread beside;  // joined however this function is left
    try {
        beside = std::jthread(readLater);
    } catch (const std::system_error&) {  // no thread to be had: read it here, first
        readLater();
    }
#else
    readLater();
#endif

    ProgramReading program;
    PascalTokenReader reader(lines, &program.lineStarts, 0, split);
    PascalToken token;
    bool more = false;
    const bool anyToken = ReadFirstToken(reader, blockWords, program, token, more);
    Blocks blocks;
    const StretchEnd first = ReadBlockWords(reader, blockWords, token, more, &program.uses, blocks);
#if defined(PELIMAR_READ_IN_PARALLEL)
    if (beside.joinable()) beside.join();
#endif
    if (failure) std::rethrow_exception(failure);

    if (!anyToken || first.endAtTheEdge || first.clauseOpen || !reader.OutsideEverything() ||
        (!program.uses.found && second.usesSeen))
        return std::nullopt;
    if (!blocks.finalEnd) blocks.Continue(later);
    program.lineStarts.Append(laterStarts);
    program.main = MainBlockOf(blocks);
    return program;
}

// From this many lines on, a source is read in two stretches at once.
constexpr std::size_t kTwoStretchesFrom = 50000;

}  // namespace

ProgramReading ReadProgram(const std::vector<std::string_view>& lines) {
    if (lines.size() >= kTwoStretchesFrom) return ReadProgramSplitAt(lines, lines.size() / 2);
    return ReadInOneStretch(lines);
}

ProgramReading ReadProgramSplitAt(const std::vector<std::string_view>& lines, std::size_t split) {
    if (split == 0 || split >= lines.size()) return ReadInOneStretch(lines);
    if (std::optional<ProgramReading> program = ReadInTwoStretches(lines, split)) return std::move(*program);
    return ReadInOneStretch(lines);
}

}  // namespace pelimar
