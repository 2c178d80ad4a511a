#include <gtest/gtest.h>

#include <sstream>

#include "pascal_tokens.h"
#include "project_rewriter.h"

namespace pelimar {
namespace {

// Tokens written as "line:kind:text", kind W(ord), N(umber), S(tring) or Y (symbol).
std::vector<std::string> TokensOf(std::string_view source) {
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
    };
    for (const auto& c : cases) EXPECT_EQ(TokensOf(c.source), c.tokens) << c.why;
}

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

TEST(PascalTokens, WordsCompareInAnyLetterCase) {
    const std::vector<std::string_view> lines = {"BeGiN begin BEGINS &begin 'begin'"};
    PascalTokenReader reader(lines);
    std::vector<bool> isBegin;
    while (const auto token = reader.Next()) isBegin.push_back(IsWord(*token, "begin"));
    EXPECT_EQ(isBegin, (std::vector<bool>{true, true, false, false, false}));
}

TEST(PascalTokens, NextWordPassesOverEverythingElse) {
    const std::vector<std::string_view> lines = {"a := 'bcd' + 123 + $abc; { cde } abc", "def.efgh xy &ab 'ab''c'"};
    PascalTokenReader reader(lines);
    std::vector<std::string_view> words;
    while (const auto token = reader.NextWord(3, 4)) words.push_back(token->text);
    EXPECT_EQ(words, (std::vector<std::string_view>{"abc", "def", "efgh", "&ab"}));
}

}  // namespace
}  // namespace pelimar
