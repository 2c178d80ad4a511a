#include "pascal_program.h"

#include <algorithm>
#include <optional>

#include "ascii.h"

namespace pelimar {

namespace {

// The words the reading looks for; every other word is passed over.
enum class Word : unsigned char {
    None,
    Begin, End, Try, Asm, Case, Uses,  // open or close a block, or open the uses clause
    Routine,                           // procedure, function, constructor, destructor
    NoBody,                            // forward, external: a routine declared without a body
    Record, Object, Class, Interface,  // may open a type's declaration, closed by end
    Of,                                // `of object` is no object type
    Section,                           // var, const, type, …: `section` says which
    Inserted,                          // one of kInsertedNames: `name` says which
};

// What a declaration section declares, as far as the inserted lines care.
enum class Section : unsigned char { None, Var, Const, Type, Other };

struct Classified {
    Word word = Word::None;
    Section section = Section::None;
    std::string_view name;  // Inserted: as kInsertedNames spells it
};

struct KnownWord {
    std::string_view spelt;  // compared in any letter case
    Word word;
    Section section = Section::None;
};

constexpr std::array<KnownWord, 25 + kInsertedNames.size()> kKnownWords = [] {
    std::array<KnownWord, 25 + kInsertedNames.size()> words{{
        {"begin", Word::Begin}, {"end", Word::End}, {"try", Word::Try}, {"asm", Word::Asm}, {"case", Word::Case},
        {"uses", Word::Uses}, {"procedure", Word::Routine}, {"function", Word::Routine}, {"constructor", Word::Routine},
        {"destructor", Word::Routine}, {"forward", Word::NoBody}, {"external", Word::NoBody}, {"record", Word::Record},
        {"object", Word::Object}, {"class", Word::Class}, {"interface", Word::Interface},
        {"dispinterface", Word::Interface}, {"of", Word::Of}, {"var", Word::Section, Section::Var},
        {"threadvar", Word::Section, Section::Var}, {"const", Word::Section, Section::Const},
        {"resourcestring", Word::Section, Section::Const}, {"type", Word::Section, Section::Type},
        {"label", Word::Section, Section::Other}, {"exports", Word::Section, Section::Other},
    }};
    for (std::size_t i = 0; i < kInsertedNames.size(); ++i) words[25 + i] = {kInsertedNames[i], Word::Inserted};
    return words;
}();

// The search's words in kKnownWords' order, so that a word's place in a set is its place there.
constexpr auto kKnownSpellings = [] {
    std::array<std::string_view, kKnownWords.size()> spellings{};
    for (std::size_t i = 0; i < kKnownWords.size(); ++i) spellings[i] = kKnownWords[i].spelt;
    return spellings;
}();
// The block words, routine keywords and sections; with the names of kInsertedNames only where a
// declaration section of the program's own level is going: anywhere else a name met on its own
// declares nothing, and a main block may name Application on every line. Built by the compiler,
// so that no guarded static is needed.
constexpr WordSet kKeywords(kKnownSpellings.data(), kKnownSpellings.data() + kKnownSpellings.size() - kInsertedNames.size());
constexpr WordSet kDeclaring(kKnownSpellings.data(), kKnownSpellings.data() + kKnownSpellings.size());
// The names the inserted lines declare themselves (DeclaredByInsertion).
constexpr bool OwnName(std::string_view name) { return name == "Fn" || name == "TSI" || name == "TPI" || name.starts_with("Pelimar"); }
constexpr std::size_t kOwnNames = [] {
    std::size_t count = 0;
    for (std::string_view name : kInsertedNames)
        if (OwnName(name)) ++count;
    return count;
}();
// Statements and routine headings: the block words and those names only, as most statements
// name Application or a routine the check calls and those need no look.
constexpr std::size_t kKeywordCount = kKnownSpellings.size() - kInsertedNames.size();
constexpr auto kStatementSpellings = [] {
    std::array<std::string_view, kKeywordCount + kOwnNames> spellings{};
    std::size_t next = 0;
    for (std::size_t i = 0; i < kKeywordCount; ++i) spellings[next++] = kKnownSpellings[i];
    for (std::string_view name : kInsertedNames)
        if (OwnName(name)) spellings[next++] = name;
    return spellings;
}();
constexpr WordSet kStatementWords(kStatementSpellings.data(), kStatementSpellings.data() + kStatementSpellings.size());
// All zero, so not kept in the program file.
constinit WordSet kNoWords;

// The known word at `place` of kKnownWords (WordSet::kNone: no known word).
Classified KnownAt(std::size_t place) {
    if (place == WordSet::kNone) return {};
    const KnownWord& known = kKnownWords[place];
    return {known.word, known.section, known.word == Word::Inserted ? known.spelt : std::string_view()};
}

Classified Known(std::string_view word) { return KnownAt(kDeclaring.Find(word)); }

// Only these end an unclosed uses clause.
bool IsBlockWord(std::string_view word) {
    const Word known = Known(word).word;
    return known == Word::Begin || known == Word::End || known == Word::Try || known == Word::Asm || known == Word::Case ||
           known == Word::Uses;
}

SourceKind KindOf(const std::optional<PascalToken>& first) {
    if (!first) return SourceKind::Program;
    if (IsWord(*first, "library")) return SourceKind::Library;
    if (IsWord(*first, "package")) return SourceKind::Package;
    if (IsWord(*first, "unit")) return SourceKind::Unit;
    return SourceKind::Program;
}

bool OnlyBlanksAhead(std::string_view line, const PascalToken& token) {
    const auto ahead = static_cast<std::size_t>(token.text.data() - line.data());
    return line.substr(0, ahead).find_first_not_of(" \t") == std::string_view::npos;
}

// The clause after its word `uses`, up to its `;`. Each entry starts with a unit name, dotted
// or not; what follows it (`in '…'`) is skipped. A clause left without its `;` ends at the
// first word that opens or closes a block, which is then returned for the caller to read.
std::optional<PascalToken> ReadUsesClause(PascalTokenReader& reader, const std::vector<std::string_view>& lines,
                                          const std::vector<DirectiveNote>& notes, const PascalToken& uses, UsesClause& clause) {
    clause.found = true;
    clause.line = uses.line;
    clause.depth = uses.depth;
    std::size_t lastLine = uses.line;
    std::size_t notesSeen = notes.size();
    UnitName entry{};  // an empty name: the entry has named nothing yet
    bool naming = true;
    bool afterDot = false;
    bool afterIn = false;  // the entry's `in`: its file's name follows
    const auto endEntry = [&] {
        if (!entry.name.empty() && !afterDot) clause.units.push_back(entry);
        entry.name.clear();
        entry.file = {};
        naming = true;
        afterDot = false;
        afterIn = false;
    };
    std::optional<PascalToken> token;
    while ((token = reader.Next())) {
        if (token->kind == TokenKind::Word && IsBlockWord(token->text)) break;
        for (; notesSeen < notes.size(); ++notesSeen) clause.include |= notes[notesSeen].kind == DirectiveNote::Kind::Include;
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
        if (afterIn && token->kind == TokenKind::String && token->text.size() >= 2 && token->text.back() == '\'')
            entry.file = token->text.substr(1, token->text.size() - 2);
        afterIn = !naming ? false : !entry.name.empty() && !afterDot && IsWord(*token, "in");
        if (afterIn) naming = false;
        if (!naming) continue;
        if (token->kind == TokenKind::Word && (entry.name.empty() || afterDot)) {
            if (entry.name.empty()) {
                entry.line = token->line;
                entry.depth = token->depth;
                entry.firstOnLine = firstOnLine;
                entry.startsLine = OnlyBlanksAhead(lines[token->line], *token);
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

// What a block, a routine or a type's declaration opened.
enum class Opened : unsigned char {
    Begin,   // a begin that is no routine's body
    Body,    // a routine's begin
    Other,   // try, case
    Asm,     // asm
    Header,  // a routine's header, waiting for its body
    Type,    // a record, class, object or interface declaration
    Nothing, // (what an end closes when no block is open)
};

struct OpenAt {
    std::size_t line;
    std::uint32_t depth;
    Opened what;
};

// A block of statements that an end closes: begin, try, case. Which of them a branch opens does
// not change how many ends the text after the region needs.
bool IsStatementBlock(Opened what) { return what == Opened::Begin || what == Opened::Other; }

// What one branch of a conditional region did to the blocks open where the region opened: the
// number it closed (the innermost ones, the same blocks in every branch), and those it left open.
struct Branch {
    std::size_t closes = 0;
    std::vector<OpenAt> opens;

    // Alike: as many closed, and as many left open, each of the same kind or both statement blocks.
    bool SameAs(const Branch& other) const {
        return closes == other.closes && opens.size() == other.opens.size() &&
               std::equal(opens.begin(), opens.end(), other.opens.begin(), [](const OpenAt& a, const OpenAt& b) {
                   return a.what == b.what || (IsStatementBlock(a.what) && IsStatementBlock(b.what));
               });
    }
};

// A conditional region being read: each branch is read from the blocks open where the region
// opened, and where every branch did the same, one branch counts.
struct Region {
    std::ptrdiff_t base = 0;       // the open blocks' level where it opened
    std::ptrdiff_t low = 0;        // the lowest level the current branch closed down to
    std::vector<OpenAt> closed;    // what the current branch closed below `base`, innermost first
    std::vector<Branch> branches;  // those read before the current one
    // Where each region around it stood when it opened (its low and how much it had closed),
    // outermost first: a branch taken back is taken back from those too.
    struct Around {
        std::ptrdiff_t low = 0;
        std::size_t closed = 0;
    };
    std::vector<Around> around;
};

}  // namespace

namespace {

// The blocks open at a point of the reading, innermost last: each end closes the innermost one.
// Only these are kept, not every block word of the source, so that a source of many small
// routines needs little memory.
struct Blocks {
    std::vector<OpenAt> open;
    std::optional<OpenAt> closed;  // what the last end closed
    std::optional<OpenAt> finalEnd;
    bool endInRegion = false;
    // The ends that found no block open; they count in a region's branches.
    std::size_t unmatchedEnds = 0;
    std::vector<Region> regions;

    std::ptrdiff_t Level() const { return static_cast<std::ptrdiff_t>(open.size()) - static_cast<std::ptrdiff_t>(unmatchedEnds); }
    bool Top(Opened what) const { return !open.empty() && open.back().what == what; }

    // The innermost block closes: what it was, or Nothing when none was open.
    OpenAt Close() {
        OpenAt closing{0, 0, Opened::Nothing};
        if (open.empty()) {
            ++unmatchedEnds;
        } else {
            closing = open.back();
            open.pop_back();
        }
        const std::ptrdiff_t level = Level();
        for (Region& region : regions) {
            if (level >= region.low) continue;
            region.low = level;
            region.closed.push_back(closing);
        }
        return closing;
    }

    // An end, and whether a "." follows it: true when it ends the program.
    bool End(const OpenAt& end, bool dotAfter) {
        const OpenAt closing = Close();
        closed.reset();
        if (closing.what != Opened::Nothing) closed = closing;
        if (!dotAfter) return false;
        if (end.depth == 0) {
            finalEnd = end;
            return true;
        }
        endInRegion = true;
        return false;
    }

    void OpenRegion() {
        Region region{Level(), Level(), {}, {}, {}};
        for (const Region& outer : regions) region.around.push_back({outer.low, outer.closed.size()});
        regions.push_back(std::move(region));
    }

    void NextBranch() {
        if (regions.empty()) return;
        Region& region = regions.back();
        region.branches.push_back(Current(region));
        Rewind(region);
    }

    // Where every branch closed and opened alike, the first one counts; otherwise
    // each one counts, one after another.
    void CloseRegion() {
        if (regions.empty()) return;
        Region region = std::move(regions.back());
        regions.pop_back();
        if (region.branches.empty()) return;
        region.branches.push_back(Current(region));
        Rewind(region);
        const bool same = std::all_of(region.branches.begin(), region.branches.end(),
                                      [&](const Branch& branch) { return branch.SameAs(region.branches.front()); });
        for (const Branch& branch : region.branches) {
            for (std::size_t i = 0; i < branch.closes; ++i) Close();
            open.insert(open.end(), branch.opens.begin(), branch.opens.end());
            if (same) break;
        }
    }

private:
    Branch Current(const Region& region) const {
        const auto opened = static_cast<std::size_t>(Level() - region.low);
        return {static_cast<std::size_t>(region.base - region.low), std::vector<OpenAt>(open.end() - static_cast<std::ptrdiff_t>(opened), open.end())};
    }

    // Back to the blocks open where the region opened.
    void Rewind(Region& region) {
        open.resize(open.size() - static_cast<std::size_t>(Level() - region.low));
        for (auto it = region.closed.rbegin(); it != region.closed.rend(); ++it) {
            if (it->what == Opened::Nothing) {
                --unmatchedEnds;
            } else {
                open.push_back(*it);
            }
        }
        region.closed.clear();
        region.low = region.base;
        for (std::size_t i = 0; i < region.around.size(); ++i) {
            regions[i].low = region.around[i].low;
            regions[i].closed.resize(region.around[i].closed);
        }
    }
};

// A name of kInsertedNames declared inline in a block: it counts when that block is the main one.
struct InlineName {
    DeclaredName name;
    std::size_t outermost;  // the line of the outermost block around it, when that is no routine's body
};

constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

// The reading of block words and declarations.
class BlockReading {
public:
    BlockReading(PascalTokenReader& reader, const std::vector<std::string_view>& lines, ProgramReading& program)
        : reader_(reader), lines_(lines), program_(program) {}

    Blocks blocks;
    Section section = Section::None;
    std::vector<InlineName> inlineNames;
    // A unit's interface: routines are declared by their headings alone, with no body to wait for.
    bool headingsOnly = false;

    // Reads from `token` (read already when `more`) to the program's final end or the end of
    // the lines; then the rest for what holds where its lines begin. The first uses clause is
    // read into the program's.
    void Read(PascalToken token, bool more);

private:
    enum class Next { Search, Reread, Done };

    // Most tokens follow no new directive, and the resource line is found early: checked here,
    // without a call.
    void CatchUp(std::size_t line) {
        if (notesDone_ != program_.directives.size() || !resourcesDone_) ApplyPassed(line);
    }
    void ApplyPassed(std::size_t line);
    void LookForResources(std::size_t upTo);
    Next Peek(PascalToken& token) { return reader_.Next(token) ? Next::Reread : Next::Done; }
    // After a peek: a word is read again, anything else passed.
    static Next Then(const PascalToken& token) { return token.kind == TokenKind::Word ? Next::Reread : Next::Search; }
    Next SkipParentheses(PascalToken& token);
    void OpenBlock(const PascalToken& token, Opened what);
    Next Routine(PascalToken& token);
    Next TypeDeclaration(PascalToken& token);
    Next Names(PascalToken& token, Section kind);
    Next InsertedName(PascalToken& token, std::string_view name);
    Next NameInBlock(PascalToken& token, std::string_view name);
    Next Declarations(PascalToken& token);
    Next HeadingOnly(PascalToken& token);
    void NoteInclude(const DirectiveNote& note);
    void Declared(std::string_view name, std::size_t line) { program_.declared.push_back({name, line}); }
    // Statements are read: the innermost open block is a begin, try, case or asm.
    bool InStatements() const {
        return !blocks.open.empty() && (blocks.Top(Opened::Begin) || blocks.Top(Opened::Body) || blocks.Top(Opened::Other));
    }

    // A global declaration section read token by token: each declaration's names up to its `:`
    // or `=`, then its type or value up to the `;` outside brackets.
    struct Declaring {
        bool names = true;                  // reading a declaration's names
        std::vector<DeclaredName> pending;  // names of kInsertedNames among them
        std::size_t brackets = 0;           // ( and [ open in the type or value
        bool enumeration = false;           // the type is an enumeration: `(A, B)`
        bool first = false;                 // the type or value's first token comes next
        char opener = 0;                    // ':' or '='
        char previous = 0;                  // the last symbol, or 0 after a word
        bool afterOf = false;               // the last word was `of`
        bool afterEquals = false;           // the last token was `=`
    };
    Declaring declaring_;
    // The names the routine being read declares (parameters, locals), while one is.
    std::vector<std::string_view> routineNames_;

    PascalTokenReader& reader_;
    const std::vector<std::string_view>& lines_;
    ProgramReading& program_;
    std::size_t notesDone_ = 0;
    std::size_t resourcesFrom_ = 0;
    bool resourcesDone_ = false;
};

bool IsResourceDirectiveLine(std::string_view text) {
    std::size_t at = text.find_first_not_of(" \t");
    if (at == std::string_view::npos || text.size() - at < 10 || text[at] != '{' || text[at + 1] != '$' ||
        AsciiLower(text[at + 2]) != 'r')
        return false;
    at += 3;
    if (text.size() - at >= 7 && SameIgnoringAsciiCase(text.substr(at, 7), "esource")) at += 7;
    const std::size_t name = text.find_first_not_of(" \t", at);
    if (name == at || name == std::string_view::npos || text.size() - name < 5 || !SameIgnoringAsciiCase(text.substr(name, 5), "*.res"))
        return false;
    const std::size_t close = text.find_first_not_of(" \t", name + 5);
    if (close == std::string_view::npos || text[close] != '}') return false;
    // The rest: blanks and comments that close on the line.
    const std::vector<std::string_view> rest = {text.substr(close + 1)};
    LineStarts starts;
    PascalTokenReader reader(rest, &starts);
    return !reader.Next() && !starts.At(1).open;
}

void BlockReading::LookForResources(std::size_t upTo) {
    for (; resourcesFrom_ < upTo; ++resourcesFrom_) {
        const std::size_t line = resourcesFrom_;
        if (!IsResourceDirectiveLine(lines_[line]) || !program_.StandsAlone(line)) continue;
        program_.resources = {true, line, blocks.open.empty()};
        resourcesDone_ = true;
        return;
    }
}

// The directives passed before the token on `line`, and the lines ahead of it.
void BlockReading::ApplyPassed(std::size_t line) {
    const std::vector<DirectiveNote>& notes = program_.directives;
    for (; notesDone_ < notes.size(); ++notesDone_) {
        switch (notes[notesDone_].kind) {
            case DirectiveNote::Kind::RegionOpen: blocks.OpenRegion(); break;
            case DirectiveNote::Kind::RegionElse: blocks.NextBranch(); break;
            case DirectiveNote::Kind::RegionClose: blocks.CloseRegion(); break;
            case DirectiveNote::Kind::Include: NoteInclude(notes[notesDone_]); break;
            default: break;
        }
    }
    if (!resourcesDone_) LookForResources(line);
}

BlockReading::Next BlockReading::SkipParentheses(PascalToken& token) {
    for (int depth = 1; depth > 0;) {
        if (Peek(token) == Next::Done) return Next::Done;
        if (IsSymbol(token, '(')) ++depth;
        if (IsSymbol(token, ')')) --depth;
    }
    return Next::Search;
}

void BlockReading::OpenBlock(const PascalToken& token, Opened what) {
    if (blocks.open.empty()) {
        section = Section::None;
        if (what == Opened::Begin) routineNames_.clear();
    }
    if (blocks.Top(Opened::Header)) {
        blocks.Close();
        if (what == Opened::Begin) what = Opened::Body;
    }
    blocks.open.push_back({token.line, token.depth, what});
}

// procedure, function, constructor, destructor: a routine's header where declarations may stand,
// else a method's declaration, an anonymous method or a procedural type.
BlockReading::Next BlockReading::Routine(PascalToken& token) {
    if (headingsOnly) return HeadingOnly(token);
    const bool global = blocks.open.empty();
    if (!global && !blocks.Top(Opened::Header)) return Next::Search;
    if (global) {
        section = Section::None;
        routineNames_.clear();
    }
    // Most headers name the routine on the keyword's line: a name that is no word of the search is
    // left for the search to pass over, unread.
    if (const std::string_view ahead = reader_.WordAhead(); !ahead.empty() && Known(ahead).word == Word::None) {
        blocks.open.push_back({token.line, token.depth, Opened::Header});
        return Next::Search;
    }
    if (Peek(token) == Next::Done) return Next::Done;
    if (IsSymbol(token, '(')) return SkipParentheses(token);  // a procedural type's parameters
    if (token.kind != TokenKind::Word || IsWord(token, "of")) return Then(token);
    const PascalToken name = token;
    blocks.open.push_back({name.line, name.depth, Opened::Header});
    const Classified known = Known(name.text);
    if (!global || known.word != Word::Inserted || reader_.At('.')) return Next::Search;
    if (Peek(token) == Next::Done) return Next::Done;
    if (!IsSymbol(token, '.')) Declared(known.name, name.line);
    return Then(token);
}

// class, interface, dispinterface: a type's declaration unless forward (`class;`, `class(TBase);`),
// a class reference (`class of`) or a member's prefix (`class procedure`).
BlockReading::Next BlockReading::TypeDeclaration(PascalToken& token) {
    const bool isClass = IsWord(token, "class");
    const PascalToken word = token;
    if (Peek(token) == Next::Done) return Next::Done;
    if (IsSymbol(token, ';')) return Next::Search;
    if (isClass && token.kind == TokenKind::Word) {
        const Word next = Known(token.text).word;
        if (IsWord(token, "of")) return Next::Search;
        if (next == Word::Routine || next == Word::Section || IsWord(token, "operator") || IsWord(token, "property"))
            return Next::Reread;
    }
    if (IsSymbol(token, '(')) {
        if (SkipParentheses(token) == Next::Done || Peek(token) == Next::Done) return Next::Done;
        if (IsSymbol(token, ';')) return Next::Search;
    }
    blocks.open.push_back({word.line, word.depth, Opened::Type});
    return Then(token);
}

// The names a declaration section or an inline declaration opens with, up to their `:` or `=`.
BlockReading::Next BlockReading::Names(PascalToken& token, Section kind) {
    const bool global = blocks.open.empty();
    const bool inBlock = !global && !blocks.Top(Opened::Header) && !blocks.Top(Opened::Type);
    if (global) {
        // Read on by Declarations.
        section = kind;
        declaring_ = {};
        return Next::Search;
    }
    if (!inBlock || (kind != Section::Var && kind != Section::Const)) return Next::Search;
    for (;;) {
        if (Peek(token) == Next::Done) return Next::Done;
        if (token.kind != TokenKind::Word) {
            if (IsSymbol(token, ',')) continue;
            return Next::Search;
        }
        const Classified known = Known(token.text);
        if (known.word != Word::Inserted && known.word != Word::None) return Next::Reread;
        if (known.word != Word::Inserted) continue;
        const OpenAt& outermost = blocks.open.front();
        inlineNames.push_back({{known.name, token.line}, outermost.what == Opened::Begin ? outermost.line : kNoLine});
        routineNames_.push_back(known.name);
    }
}

// A name of kInsertedNames met on its own: declared when a declaration section of the program's
// own level is going and a `:`, `=` or `,` follows it.
BlockReading::Next BlockReading::InsertedName(PascalToken& token, std::string_view name) {
    if (!blocks.open.empty()) return NameInBlock(token, name);
    if (section == Section::None || section == Section::Other) return Next::Search;
    const PascalToken found = token;
    if (Peek(token) == Next::Done) return Next::Done;
    if (IsSymbol(token, ':') || IsSymbol(token, '=') || IsSymbol(token, ',')) Declared(name, found.line);
    return Then(token);
}

// Whether a `.` stands right ahead of the token on its line (blanks aside), and no `..`: the name
// is then a member, not a bare identifier.
bool AfterDot(const PascalToken& token, std::string_view line) {
    if (token.text.data() < line.data() || token.text.data() > line.data() + line.size()) return false;
    std::size_t at = static_cast<std::size_t>(token.text.data() - line.data());
    while (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '\t')) --at;
    return at > 0 && line[at - 1] == '.' && !(at > 1 && line[at - 2] == '.');
}

// A name of kInsertedNames inside a block: in a routine's heading or declarations, a parameter or
// local when a `:`, `=` or `,` follows it; in statements, a use unless after a `.` or the routine
// declares it.
BlockReading::Next BlockReading::NameInBlock(PascalToken& token, std::string_view name) {
    if (!DeclaredByInsertion(name)) return Next::Search;
    if (blocks.Top(Opened::Header)) {
        if (Peek(token) == Next::Done) return Next::Done;
        if (IsSymbol(token, ':') || IsSymbol(token, '=') || IsSymbol(token, ',')) routineNames_.push_back(name);
        return Then(token);
    }
    if (!InStatements() || AfterDot(token, lines_[token.line])) return Next::Search;
    if (std::find(routineNames_.begin(), routineNames_.end(), name) == routineNames_.end()) program_.used.push_back({name, token.line});
    return Next::Search;
}

BlockReading::Next BlockReading::Declarations(PascalToken& token) {
    Declaring& d = declaring_;
    for (;;) {
        if (!reader_.Next(token)) return Next::Done;
        CatchUp(token.line);
        const bool word = token.kind == TokenKind::Word;
        const char symbol = token.kind == TokenKind::Symbol ? token.text[0] : 0;
        if (d.names) {
            if (word) {
                const Classified known = Known(token.text);
                if (known.word != Word::None && known.word != Word::Inserted) {
                    d.pending.clear();
                    return Next::Reread;
                }
                if (known.word == Word::Inserted) d.pending.push_back({known.name, token.line});
                continue;
            }
            if (symbol == ',') continue;
            if (symbol == '<' || symbol == '[') {
                // A generic type's parameters, constraints included, or an attribute.
                const char close = symbol == '<' ? '>' : ']';
                for (std::size_t open = 1; open > 0;) {
                    if (!reader_.Next(token)) return Next::Done;
                    if (IsSymbol(token, symbol)) ++open;
                    if (IsSymbol(token, close)) --open;
                }
                continue;
            }
            if (symbol == ':' || symbol == '=') {
                for (const DeclaredName& name : d.pending) Declared(name.name, name.line);
                d = {};
                d.names = false;
                d.first = true;
                d.opener = symbol;
                d.afterEquals = symbol == '=';
                continue;
            }
            d.pending.clear();
            continue;
        }
        const bool first = d.first;
        const char previous = d.previous;
        const bool afterOf = d.afterOf;
        const bool afterEquals = d.afterEquals;
        d.first = false;
        d.previous = symbol;
        d.afterOf = false;
        d.afterEquals = symbol == '=';
        if (!word) {
            if (symbol == '(' || symbol == '[') {
                if (first && symbol == '(' && d.brackets == 0 && (d.opener == ':' || section == Section::Type)) d.enumeration = true;
                ++d.brackets;
            } else if ((symbol == ')' || symbol == ']') && d.brackets > 0) {
                --d.brackets;
            } else if (symbol == ';' && d.brackets == 0) {
                d = {};
            }
            continue;
        }
        if (d.brackets > 0) {
            // An enumeration's members; any other name inside brackets is a value's or a bound's.
            if (d.enumeration && d.brackets == 1 && (previous == '(' || previous == ',')) {
                const Classified known = Known(token.text);
                if (known.word == Word::Inserted) Declared(known.name, token.line);
            }
            continue;
        }
        const Classified known = Known(token.text);
        switch (known.word) {
            case Word::Of: d.afterOf = true; break;
            case Word::Routine: break;  // a procedural type
            case Word::Object:
                if (afterOf) break;  // `of object`
                [[fallthrough]];
            case Word::Record:
                blocks.open.push_back({token.line, token.depth, Opened::Type});
                return Next::Search;
            case Word::Class:
            case Word::Interface: {
                // A type's declaration unless forward (`class;`, `class(TBase);`) or a class
                // reference (`class of`); its first member may follow at once (`class procedure`).
                const PascalToken opening = token;
                if (!reader_.Next(token)) return Next::Done;
                if (IsWord(token, "of")) break;
                if (IsSymbol(token, '(')) {
                    if (SkipParentheses(token) == Next::Done || !reader_.Next(token)) return Next::Done;
                }
                if (IsSymbol(token, ';')) {
                    d = {};
                    break;
                }
                blocks.open.push_back({opening.line, opening.depth, Opened::Type});
                return Then(token);
            }
            case Word::Section:
                if (afterOf || afterEquals) break;  // `array of const`, `= type Integer`
                return Next::Reread;
            case Word::Begin:
            case Word::End:
            case Word::Try:
            case Word::Asm:
            case Word::Case:
            case Word::Uses: return Next::Reread;
            default: break;
        }
    }
}

// A routine's heading in a unit's interface: the routine is declared, and its parameters passed.
BlockReading::Next BlockReading::HeadingOnly(PascalToken& token) {
    if (!blocks.open.empty()) return Next::Search;
    section = Section::None;
    if (Peek(token) == Next::Done) return Next::Done;
    if (token.kind == TokenKind::Word) {
        const Classified known = Known(token.text);
        if (known.word == Word::Inserted) Declared(known.name, token.line);
        if (Peek(token) == Next::Done) return Next::Done;
    }
    if (IsSymbol(token, '(')) return SkipParentheses(token);
    return Then(token);
}

// The file an include directive names: its argument, or the quoted name that stands there.
std::string_view IncludedFile(std::string_view line, std::string_view argument) {
    if (argument.data() < line.data() || argument.data() > line.data() + line.size()) return argument;
    const std::size_t at = static_cast<std::size_t>(argument.data() - line.data());
    if (at < line.size() && line[at] == '\'') {
        const std::size_t close = line.find('\'', at + 1);
        return close == std::string_view::npos ? std::string_view() : line.substr(at + 1, close - at - 1);
    }
    std::size_t end = at;
    while (end < line.size() && line[end] != '}' && line[end] != ' ' && line[end] != '\t' &&
           !(line[end] == '*' && end + 1 < line.size() && line[end + 1] == ')'))
        ++end;
    return line.substr(at, end - at);
}

DeclarationSection Exported(Section section) {
    switch (section) {
        case Section::Var: return DeclarationSection::Var;
        case Section::Const: return DeclarationSection::Const;
        case Section::Type: return DeclarationSection::Type;
        default: return DeclarationSection::None;
    }
}

void BlockReading::NoteInclude(const DirectiveNote& note) {
    if (!blocks.open.empty()) return;
    const std::string_view file = IncludedFile(lines_[note.line], note.argument);
    if (file.empty()) return;
    const bool between = section != Section::Var && section != Section::Const && section != Section::Type ? true : declaring_.names;
    program_.includes.push_back({file, note.line, between ? Exported(section) : DeclarationSection::None});
}

void BlockReading::Read(PascalToken token, bool more) {
    UsesClause& uses = program_.uses;
    // A word the search found is known by its place in the set; a token read otherwise is told
    // apart here.
    std::size_t place = WordSet::kNone;
    while (more) {
        CatchUp(token.line);
        const Classified known = place != WordSet::kNone ? KnownAt(place) : Known(token.text);
        place = WordSet::kNone;
        Next next = Next::Search;
        switch (known.word) {
            case Word::None: break;
            case Word::Uses:
                if (!uses.found) {
                    section = Section::None;
                    if (const std::optional<PascalToken> after = ReadUsesClause(reader_, lines_, program_.directives, token, uses)) {
                        token = *after;
                        continue;
                    }
                }
                break;
            case Word::Begin: OpenBlock(token, Opened::Begin); break;
            case Word::Asm: OpenBlock(token, Opened::Asm); break;
            case Word::Try: blocks.open.push_back({token.line, token.depth, Opened::Other}); break;
            case Word::Case:
                // In a record, the variant part, which the record's end closes.
                if (!blocks.Top(Opened::Type)) blocks.open.push_back({token.line, token.depth, Opened::Other});
                break;
            case Word::End: {
                const OpenAt end{token.line, token.depth, Opened::Other};
                // Most ends are followed by ";" at once: no "." and no word, so the search goes on.
                if (reader_.At(';')) {
                    blocks.End(end, false);
                    break;
                }
                more = reader_.Next(token);
                if (blocks.End(end, more && IsSymbol(token, '.'))) {
                    more = false;
                    continue;
                }
                next = more && token.kind == TokenKind::Word ? Next::Reread : Next::Search;
                break;
            }
            case Word::Routine: next = Routine(token); break;
            case Word::NoBody:
                if (blocks.Top(Opened::Header)) blocks.Close();
                break;
            case Word::Record:
            case Word::Object: blocks.open.push_back({token.line, token.depth, Opened::Type}); break;
            case Word::Class:
            case Word::Interface: next = TypeDeclaration(token); break;
            case Word::Of:
                next = Peek(token);
                if (next == Next::Reread && IsWord(token, "object")) next = Next::Search;
                else if (next == Next::Reread) next = Then(token);
                break;
            case Word::Section: next = Names(token, known.section); break;
            case Word::Inserted: next = InsertedName(token, known.name); break;
        }
        if (next == Next::Done) break;
        if (next == Next::Reread) continue;
        const bool sectionGoing = section == Section::Var || section == Section::Const || section == Section::Type;
        if (blocks.open.empty() && sectionGoing) {
            next = Declarations(token);
            if (next == Next::Done) break;
            if (next == Next::Reread) continue;
        }
        // Statements and routine headings are searched for the inserted names too: a use, or a
        // parameter or local of the routine.
        more = reader_.NextWord(InStatements() || blocks.Top(Opened::Header) ? kStatementWords : kKeywords, token, place);
        // Past the block words, a place in kStatementWords is none of kKnownWords'.
        if (place != WordSet::kNone && place >= kKeywordCount) place = WordSet::kNone;
    }
    while (reader_.NextWord(kNoWords)) {
    }
    if (!blocks.finalEnd) CatchUp(lines_.size());
    if (!resourcesDone_) LookForResources(lines_.size());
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
    if (blocks.closed && (blocks.closed->what == Opened::Begin || blocks.closed->what == Opened::Body)) {
        main.found = MainBlock::Found::Begin;
        main.beginLine = blocks.closed->line;
        main.beginDepth = blocks.closed->depth;
    }
    return main;
}

// The names declared inline in the main block, behind those declared at the program's level.
void AddInlineNames(ProgramReading& program, const std::vector<InlineName>& names) {
    if (program.main.found != MainBlock::Found::Begin) return;
    for (const InlineName& name : names)
        if (name.outermost == program.main.beginLine) program.declared.push_back(name.name);
}

// The first token says what kind of source this is; the block word search starts with it when
// it is a word, else with the next block word. False when the reader has no token at all;
// `more` says whether the search has a token to start with.
bool ReadFirstToken(PascalTokenReader& reader, ProgramReading& program, PascalToken& token, bool& more) {
    const bool any = reader.Next(token);
    program.kind = KindOf(any ? std::optional(token) : std::nullopt);
    more = any && token.kind != TokenKind::Word ? reader.NextWord(kKeywords, token) : any;
    return any;
}

}  // namespace

bool DeclaredByInsertion(std::string_view name) { return OwnName(name); }

std::vector<DeclaredName> ReadIncludedDeclarations(const std::vector<std::string_view>& lines, DeclarationSection section) {
    ProgramReading program;
    PascalTokenReader reader(lines, &program.lineStarts);
    reader.NoteDirectivesInto(&program.directives);
    PascalToken token;
    const bool more = reader.Next(token);
    BlockReading reading(reader, lines, program);
    switch (section) {
        case DeclarationSection::Var: reading.section = Section::Var; break;
        case DeclarationSection::Const: reading.section = Section::Const; break;
        case DeclarationSection::Type: reading.section = Section::Type; break;
        case DeclarationSection::None: break;
    }
    reading.Read(token, more);
    return program.declared;
}

std::vector<DeclaredName> ReadUnitInterface(const std::vector<std::string_view>& lines) {
    // The interface's text: from behind `unit Name …;` and `interface` up to `implementation`.
    std::vector<std::string_view> part;
    {
        PascalTokenReader reader(lines);
        std::optional<PascalToken> token = reader.Next();
        if (!token || !IsWord(*token, "unit")) return {};
        while ((token = reader.Next()) && !IsSymbol(*token, ';')) {
        }
        if (!token || !(token = reader.Next()) || !IsWord(*token, "interface")) return {};
        const PascalToken opening = *token;
        while ((token = reader.Next()) && !IsWord(*token, "implementation")) {
        }
        const std::size_t last = token ? token->line : lines.size() - 1;
        part.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        for (std::size_t i = 0; i < opening.line; ++i) part[i] = {};
        if (token) part[last] = part[last].substr(0, static_cast<std::size_t>(token->text.data() - part[last].data()));
        const std::size_t behind = static_cast<std::size_t>(opening.text.data() + opening.text.size() - lines[opening.line].data());
        if (opening.line == last && token) {
            part[last] = part[last].substr(std::min(behind, part[last].size()));
        } else {
            part[opening.line] = lines[opening.line].substr(behind);
        }
    }
    ProgramReading program;
    PascalTokenReader reader(part, &program.lineStarts);
    reader.NoteDirectivesInto(&program.directives);
    PascalToken token;
    const bool more = reader.Next(token);
    BlockReading reading(reader, part, program);
    reading.headingsOnly = true;
    reading.Read(token, more);
    return program.declared;
}

ProgramReading ReadProgram(const std::vector<std::string_view>& lines) {
    ProgramReading program;
    PascalTokenReader reader(lines, &program.lineStarts);
    reader.NoteDirectivesInto(&program.directives);
    PascalToken token;
    bool more = false;
    ReadFirstToken(reader, program, token, more);
    BlockReading reading(reader, lines, program);
    reading.Read(token, more);
    program.main = MainBlockOf(reading.blocks);
    AddInlineNames(program, reading.inlineNames);
    return program;
}

}  // namespace pelimar
