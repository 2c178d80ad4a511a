/*
 * Checks the reader that splits Pascal source into words, numbers, strings and symbols, passing
 * over comments while counting the conditional directives among them. Next returns one token after
 * another until the source ends; NextWord skips ahead to the next word of a given set. The tables
 * pin Next's results in a compact text form. The last test then uses Next as the yardstick for
 * NextWord, reading the same lines with two readers and comparing them token by token.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>

#include "pascal_tokens.h"
#include "project_rewriter.h"

namespace pelimar {
namespace {

// Tokens written as "line:kind:text", kind W(ord), N(umber), S(tring) or Y (symbol).
std::vector<std::string> TokensOf(std::string_view source) {
    // The tokens are views into the source, so they are copied into strings before they are
    // returned.
    const std::vector<std::string_view> lines = SplitLines(source);
    PascalTokenReader reader(lines);
    std::vector<std::string> tokens;
    while (const auto token = reader.Next()) {
        const char kind = token->kind == TokenKind::Word     ? 'W'
                          : token->kind == TokenKind::Number ? 'N'
                          : token->kind == TokenKind::String ? 'S'
                                                             : 'Y';
        std::ostringstream text;
        text << token->line << ':' << kind << ':' << token->text;
        tokens.push_back(text.str());
    }
    return tokens;
}

using Tokens = std::vector<std::string>;

TEST(PascalTokens, ReadsWordsNumbersStringsAndSymbols) {
    const struct {
        const char* why;
        std::string_view source;
        Tokens tokens;
    } cases[] = {
        {"statement", "  X := Y.Z + 1;", {"0:W:X", "0:Y::", "0:Y:=", "0:W:Y", "0:Y:.", "0:W:Z", "0:Y:+", "0:N:1", "0:Y:;"}},
        {"end and dot", "end.", {"0:W:end", "0:Y:."}},
        {"line of each token", "begin\r\n\r\n  Run\nend\r.", {"0:W:begin", "2:W:Run", "3:W:end", "4:Y:."}},
        {"tabs and blanks", "\tA\t B ", {"0:W:A", "0:W:B"}},
        {"numbers", "12 $FF %101 #13 1.5 $", {"0:N:12", "0:N:$FF", "0:N:%101", "0:N:#13", "0:N:1", "0:Y:.", "0:N:5", "0:Y:$"}},
        {"escaped identifiers", "&begin &end & x", {"0:W:&begin", "0:W:&end", "0:Y:&", "0:W:x"}},
        {"words in a national alphabet", "caf\xE9 \xE9t\xE9 begin\xE9", {"0:W:caf\xE9", "0:W:\xE9t\xE9", "0:W:begin\xE9"}},
        {"string with doubled apostrophes", "S := 'it''s ''begin''';", {"0:W:S", "0:Y::", "0:Y:=", "0:S:'it''s ''begin'''", "0:Y:;"}},
        {"empty strings and control characters", "''#13'a'", {"0:S:''", "0:N:#13", "0:S:'a'"}},
        {"an unterminated string ends with its line", "'begin end.\r\nend", {"0:S:'begin end.", "1:W:end"}},
        {"a string ending in a doubled apostrophe", "'a''", {"0:S:'a''"}},
        // Short literals are scanned byte by byte, longer ones searched: each side of the switch.
        {"literals around eight bytes long", "'abcdefg' 'abcdefgh' x", {"0:S:'abcdefg'", "0:S:'abcdefgh'", "0:W:x"}},
        {"a doubled apostrophe across the switch", "'abcdef''gh' 'abcdefg''h' y", {"0:S:'abcdef''gh'", "0:S:'abcdefg''h'", "0:W:y"}},
    };
    for (const auto& c : cases) EXPECT_EQ(TokensOf(c.source), c.tokens) << c.why;
}

// A comment ends at the first closer of its own kind, whatever it contains. In "{ (* } a *) { // }
// b" the brace comment ends before a, so the "*)" after it is two symbols, and the second brace
// comment hides the "//". In "(*)" the star belongs to the opener and cannot also close the
// comment. Without a closer, the comment takes the rest of the source.
TEST(PascalTokens, SkipsEveryKindOfComment) {
    const struct {
        const char* why;
        std::string_view source;
        Tokens tokens;
    } cases[] = {
        {"brace comment", "a { begin } b", {"0:W:a", "0:W:b"}},
        {"paren-star comment", "a (* begin *) b", {"0:W:a", "0:W:b"}},
        {"line comment", "a // begin\r\nb", {"0:W:a", "1:W:b"}},
        {"compiler directives", "{$R *.RES} (*$I x.inc*) a", {"0:W:a"}},
        {"comments over lines", "a {\r\nbegin\r\n} b (*\r\nend.\r\n*) c", {"0:W:a", "2:W:b", "4:W:c"}},
        {"kinds do not nest", "{ (* } a *) { // } b", {"0:W:a", "0:Y:*", "0:Y:)", "0:W:b"}},
        {"a brace closes at the first }", "{ { } a }", {"0:W:a", "0:Y:}"}},
        {"(*) opens a comment", "(*) a *) b", {"0:W:b"}},
        {"a lone paren, star and slash are symbols", "( * / )", {"0:Y:(", "0:Y:*", "0:Y:/", "0:Y:)"}},
        {"comment markers in strings", "'{' a '(*' b '//' c", {"0:S:'{'", "0:W:a", "0:S:'(*'", "0:W:b", "0:S:'//'", "0:W:c"}},
        {"unterminated brace runs to the end", "a { b\r\nend.", {"0:W:a"}},
        {"unterminated paren-star runs to the end", "a (* b *\r\n) end.", {"0:W:a"}},
        {"only comments", "{}(**)//", {}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(TokensOf(c.source), c.tokens) << c.why;
}

// An odd run of three or more apostrophes that ends its line opens a multi-line string; a run of
// the same length, first on a later line, closes it. The token's text is the opening run alone and
// its line is the opening line, while reading goes on after the closing run. Otherwise the
// ordinary rules hold: in "''' " the first apostrophe opens, the next two are a doubled one, and
// the literal ends unterminated with its line.
TEST(PascalTokens, MultiLineStringsAreOneToken) {
    const struct {
        const char* why;
        std::string_view source;
        Tokens tokens;
    } cases[] = {
        {"three apostrophes ending the line", "S := '''\r\n  begin end.\r\n  ''';", {"0:W:S", "0:Y::", "0:Y:=", "0:S:'''", "2:Y:;"}},
        {"closed after blanks and tabs", "'''\n \t'''x", {"0:S:'''", "1:W:x"}},
        {"five close only at five", "'''''\n'''\nend\n''''' y", {"0:S:'''''", "3:W:y"}},
        {"a longer run does not close three", "'''\n''''' a\n''' b", {"0:S:'''", "2:W:b"}},
        {"a run not first on its line does not close", "'''\nx '''\n'''c", {"0:S:'''", "2:W:c"}},
        {"an even run is an ordinary literal", "''''\nend", {"0:S:''''", "1:W:end"}},
        {"a lone apostrophe ending the line is an unterminated literal", "const Broken = '\r\nend.",
         {"0:W:const", "0:W:Broken", "0:Y:=", "0:S:'", "1:W:end", "1:Y:."}},
        {"a run followed by a blank is an ordinary literal", "''' \nend", {"0:S:''' ", "1:W:end"}},
        {"three apostrophes inside a literal open nothing", "'a'''\nend", {"0:S:'a'''", "1:W:end"}},
        {"comment markers inside", "'''\n{ (* //\n'''z", {"0:S:'''", "2:W:z"}},
        {"never closed: to the end", "'''\nend.", {"0:S:'''"}},
    };
    for (const auto& c : cases) EXPECT_EQ(TokensOf(c.source), c.tokens) << c.why;
}

// Each word as "text/depth".
std::vector<std::string> WordDepths(std::string_view source) {
    // Only words are listed, as their depth is enough to show where each region opens and closes.
    const std::vector<std::string_view> lines = SplitLines(source);
    PascalTokenReader reader(lines);
    std::vector<std::string> words;
    while (const auto token = reader.Next())
        if (token->kind == TokenKind::Word) words.push_back(std::string(token->text) + "/" + std::to_string(token->depth));
    return words;
}

// Depth rises at each opening directive and falls at ENDIF or IFEND, but not below zero: after a
// stray ENDIF, the next IFDEF still gives depth 1. The directive's whole name must match, so
// {$IFDEFX} opens nothing, and the "$" must follow the comment's opener directly.
TEST(PascalTokens, ConditionalRegionsAreCounted) {
    const struct {
        const char* why;
        std::string_view source;
        std::vector<std::string> words;
    } cases[] = {
        {"IFDEF and ENDIF", "a {$IFDEF X} b {$ENDIF} c", {"a/0", "b/1", "c/0"}},
        {"every opener, any case", "{$ifndef X}a{$IF A}b{$IfOpt D+}c{$IFEND}{$endif}{$ENDIF}d", {"a/1", "b/2", "c/3", "d/0"}},
        {"ELSE and ELSEIF stay inside", "{$IF A} a {$ELSEIF B} b {$ELSE} c {$IFEND} d", {"a/1", "b/1", "c/1", "d/0"}},
        {"the paren-star form", "(*$IFDEF X*) a (*$ENDIF*) b", {"a/1", "b/0"}},
        {"a directive over lines", "{$IFDEF\r\nX} a {$ENDIF\r\n} b", {"a/1", "b/0"}},
        {"other directives open nothing", "{$DEFINE X}{$I a.inc}{$IFDEFX}{$R *.RES} a", {"a/0"}},
        {"a stray ENDIF closes nothing", "{$ENDIF} a {$IFDEF X} b", {"a/0", "b/1"}},
        {"directives in comments and strings are none", "{ {$IFDEF X} } (* {$IFDEF Y} *) // {$IFDEF Z}\r\n'{$IFDEF V}' a",
         {"a/0"}},
        {"inside a multi-line string", "'''\n{$IFDEF X}\n''' a", {"a/0"}},
        {"a blank before $ makes a comment", "{ $IFDEF X} a", {"a/0"}},
    };
    for (const auto& c : cases) EXPECT_EQ(WordDepths(c.source), c.words) << c.why;
}

TEST(PascalTokens, WordsCompareInAnyLetterCase) {
    // Only the first two are the word begin: BEGINS is longer, &begin is an escaped identifier,
    // and the last is a string.
    const std::vector<std::string_view> lines = {"BeGiN begin BEGINS &begin 'begin'"};
    PascalTokenReader reader(lines);
    std::vector<bool> isBegin;
    while (const auto token = reader.Next()) isBegin.push_back(IsWord(*token, "begin"));
    EXPECT_EQ(isBegin, (std::vector<bool>{true, true, false, false, false}));
}

TEST(PascalTokens, NextWordPassesOverEverythingElse) {
    const std::vector<std::string_view> lines = {"a := 'bcd' + 123 + $abc; { cde } ABC // efgh", "def.efgh xy &ab 'ab''c' abcd"};
    // Several of these words also occur where they must not be found: "bcd" in a string, "cde" and
    // "efgh" in comments, "abc" as the digits of $abc. "ab" occurs only as &ab and inside a
    // string, so it is not returned at all.
    const WordSet set = {"abc", "bcd", "cde", "def", "efgh", "ab"};
    PascalTokenReader reader(lines);
    std::vector<std::string_view> words;
    while (const auto token = reader.NextWord(set)) words.push_back(token->text);
    // The words come back as the source spells them, "ABC", although the set has them in lower
    // case.
    EXPECT_EQ(words, (std::vector<std::string_view>{"ABC", "def", "efgh"}));
}

// NextWord, with Next called after every other word as the search for the main block does,
// reads the same tokens as Next alone. Every source is also tried behind prefixes of each length
// up to 70 bytes, so that each part of it falls at every distance from the line's start.
TEST(PascalTokens, NextWordReadsWhatNextReads) {
    const std::string_view sources[] = {
        "begin end. case try asm",
        "Application.ProcessMessages; // step 12345",
        "x:=a12345678901234567890b+end_+_end+endx+(end)+[end]+`end`+^end+@end+~end;",
        "{ begin } end (* try *) case // asm",
        "'it''s' end 'end'' case' asm'try' begin",
        "$end #end %end &end &&try &1end 12end 1.5end $$case",
        "caf\xE9 \xE9nd end\xE9 \x80\x80\x80 end\x7F",
        "(*) end *) try (**) case {} asm / end ( try",
        "end(*x*)case/ /try//asm\r\n$ end %end #end &end ( *end*) (end /end $(*asm*)end",
        "begin {\r\nend.\r\n} case (*\r\nasm\r\n*) try 'open\r\nend",
        "abcdefghijklmno end abcdefghijklmnop case abcdefghijklmnopqrstuvwxyzabcdef try",
        "\tend\x01try\x00case\x1F asm\x7F",
        "end", "en", "begin.",
        "quizEnd Zend zEND @end `end [end {end} ]end",
        "x := '''\r\n end '''\r\n begin\r\n   ''' case; {$IFDEF X} end {$ENDIF} (*$IF A*) try",
        "'''''\r\n'''\r\nend\r\n'''''end asm",
        // Words and tokens of more than 64 bytes.
        "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqr end abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrs try $abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqr case 'abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqr' asm (*abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqr*) begin abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqr",
    };
    // The fills differ in what they build up before the source: blanks, one long word, one long
    // number, symbols or apostrophes.
    const std::string_view prefixes[] = {" ", "x", "_", "1", ".", "'", "$"};
    // The block words, and two long ones.
    static constexpr std::string_view kSet[] = {"begin", "end", "try", "asm", "case", "abcdefghijklmnop", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqr"};
    // Must hold the same words as kSet: this set steers NextWord, while kSet decides which tokens
    // the test expects from it.
    const WordSet set = {"begin", "end", "try", "asm", "case", "abcdefghijklmnop", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqr"};
    for (const std::string_view body : sources) {
        for (const std::string_view fill : prefixes) {
            for (std::size_t length = 0; length <= 70; ++length) {
                std::string source;
                for (std::size_t i = 0; i < length; ++i) source += fill;
                // A prefix that opens a string or a number is closed first.
                if (length > 0) source += fill == "'" ? "' " : " ";
                source += body;
                // The lines are views into source, and both readers below work on them, which is
                // what lets their tokens be compared by address.
                const std::vector<std::string_view> lines = SplitLines(source);
                std::vector<PascalToken> all;
                PascalTokenReader whole(lines);
                while (const auto token = whole.Next()) all.push_back(*token);

                PascalTokenReader words(lines);
                std::size_t at = 0;
                // Compares where the text lies as well as its length, so the same word found at
                // another place does not pass. Two readers that are both at their end also agree.
                const auto same = [](const std::optional<PascalToken>& a, const PascalToken* b) {
                    if (!a || b == nullptr) return !a && b == nullptr;
                    return a->kind == b->kind && a->text.data() == b->text.data() && a->text.size() == b->text.size() &&
                           a->line == b->line;
                };
                // Picks the expected words with IsWord alone, independent of the way NextWord
                // searches.
                const auto inSet = [](const PascalToken& token) {
                    return std::any_of(std::begin(kSet), std::end(kSet), [&](std::string_view w) { return IsWord(token, w); });
                };
                // Every second word found is followed by a call of Next. For "begin end. case try
                // asm" without a prefix, NextWord gives begin; then end, and Next the dot; then
                // case; then try, and Next gives asm; the last NextWord finds nothing. This shows
                // that NextWord leaves the reader directly behind its word.
                for (bool thenNext = false;; thenNext = !thenNext) {
                    while (at < all.size() && !inSet(all[at])) ++at;
                    const auto word = words.NextWord(set);
                    // Stops at the first difference, since after one the two readers are no longer
                    // in step and later comparisons would mean nothing.
                    ASSERT_TRUE(same(word, at < all.size() ? &all[at] : nullptr)) << source;
                    // Reached only when both sides have run out, so nothing is left to compare.
                    if (!word) break;
                    if (!thenNext) {
                        ++at;
                        continue;
                    }
                    const auto next = words.Next();
                    // The token after the word may be of any kind, or missing when the word was
                    // the last one.
                    ASSERT_TRUE(same(next, at + 1 < all.size() ? &all[at + 1] : nullptr)) << source;
                    if (!next) break;
                    // Passes the word and the token Next took. That token may itself be in the
                    // set, as asm is in the example above, and must not be expected again.
                    at += 2;
                }
            }
        }
    }
}

}  // namespace
}  // namespace pelimar
