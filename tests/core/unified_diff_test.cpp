/*
 * Checks UnifiedDiff's output against a table of expected diffs, and the edit lists of LineEdits
 * against a plain reimplementation. Turns replays an edit list to prove it leads from one text to
 * the other, and CommonLength gives the number of kept lines that a shortest list must reach.
 * Small random texts are held to both; large ones show that the edits stay correct when the
 * shortest list is no longer demanded.
 */
#include <random>

#include <gtest/gtest.h>

#include "project_rewriter.h"
#include "unified_diff.h"

namespace pelimar {
namespace {

// "a" "b" … as lines ending LF.
std::string Text(std::string_view letters, std::string_view end = "\n") {
    // Each letter becomes a line of its own: Text("ab") is "a\nb\n".
    std::string text;
    for (char c : letters) (text += c) += end;
    return text;
}

TEST(UnifiedDiff, HunksCarryThreeLinesOfContextAndMergeWhenTheyTouch) {
    const struct {
        const char* why;
        std::string before, after, diff;
    } cases[] = {
        {"same lines", Text("abc"), Text("abc"), ""},
        {"line-end style alone", Text("abc", "\r\n"), Text("abc", "\n").substr(0, 5), ""},
        {"a line added on top", Text("abcdef"), Text("xabcdef"), "--- a\n+++ b\n@@ -1,3 +1,4 @@\n+x\n a\n b\n c\n"},
        {"a line removed at the end", Text("abcdef"), Text("abcde"), "--- a\n+++ b\n@@ -3,4 +3,3 @@\n c\n d\n e\n-f\n"},
        {"one line changed: counts of one are left out", Text("a"), Text("b"), "--- a\n+++ b\n@@ -1 +1 @@\n-a\n+b\n"},
        {"a new file", "", Text("ab"), "--- a\n+++ b\n@@ -0,0 +1,2 @@\n+a\n+b\n"},
        {"a file emptied", Text("ab"), "", "--- a\n+++ b\n@@ -1,2 +0,0 @@\n-a\n-b\n"},
        {"changes six lines apart share a hunk", Text("0abcdef1"), Text("abcdef"),
         "--- a\n+++ b\n@@ -1,8 +1,6 @@\n-0\n a\n b\n c\n d\n e\n f\n-1\n"},
        {"changes seven lines apart make two hunks", Text("0abcdefg1"), Text("abcdefg"),
         "--- a\n+++ b\n@@ -1,4 +1,3 @@\n-0\n a\n b\n c\n@@ -6,4 +5,3 @@\n e\n f\n g\n-1\n"},
        {"insertion into the middle of a long text", Text("abcdefghijklmnop"), Text("abcdefghXijklmnop"),
         "--- a\n+++ b\n@@ -6,6 +6,7 @@\n f\n g\n h\n+X\n i\n j\n k\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(UnifiedDiff("a", c.before, "b", c.after), c.diff) << c.why;
}

// The longest common subsequence's length, the plain way.
std::size_t CommonLength(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    // best[i][j] is the answer for the first i lines of a and the first j of b. Row and column 0
    // stay zero for the empty prefix, which lets the loops start at 1.
    std::vector<std::vector<std::size_t>> best(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            best[i][j] = a[i - 1] == b[j - 1] ? best[i - 1][j - 1] + 1 : std::max(best[i - 1][j], best[i][j - 1]);
    return best[a.size()][b.size()];
}

// Whether the edits turn `a` into `b`.
bool Turns(const std::vector<LineEdit>& edits, const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    // i and j are the next unused lines of a and b. Keep uses one of each, Remove one of a, Add
    // one of b.
    std::size_t i = 0, j = 0;
    for (LineEdit edit : edits) {
        // The bounds are tested before the lines are read, and || stops at the first failure.
        if (edit == LineEdit::Keep && (i >= a.size() || j >= b.size() || a[i++] != b[j++])) return false;
        if (edit == LineEdit::Remove && i++ >= a.size()) return false;
        if (edit == LineEdit::Add && j++ >= b.size()) return false;
    }
    // Both texts must be used up; otherwise the edits stop short of the end.
    return i == a.size() && j == b.size();
}

// An edit list has a.size() + b.size() - 2 * kept removals and additions, so the most kept lines
// means the fewest edits.
std::size_t Kept(const std::vector<LineEdit>& edits) { return static_cast<std::size_t>(std::count(edits.begin(), edits.end(), LineEdit::Keep)); }

TEST(UnifiedDiff, EditsAreAShortestWayOnRandomTexts) {
    // The fixed seed repeats the same texts in each run, so a reported round can be reproduced.
    std::mt19937 random(7);
    // Five possible lines for up to eleven places make repeats frequent, which gives many
    // competing ways to match them.
    const std::string_view alphabet[] = {"a", "b", "c", "{*} x", ""};
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::string_view> a(random() % 12), b(random() % 12);
        for (auto& line : a) line = alphabet[random() % 5];
        for (auto& line : b) line = alphabet[random() % 5];
        const std::vector<LineEdit> edits = LineEdits(a, b);
        ASSERT_TRUE(Turns(edits, a, b)) << round;
        ASSERT_EQ(Kept(edits), CommonLength(a, b)) << round;
    }
}

// A large text with an insertion is a few edits; one whose middle differs in a hundred
// thousand lines is past the search's budget and still gets a correct diff, anchored on the
// lines the two texts share once.
TEST(UnifiedDiff, LargeTextsGiveCorrectEdits) {
    // The views below point into these strings, so the vector must not grow or go away once they
    // are taken.
    std::vector<std::string> numbered;
    for (int i = 0; i < 200'000; ++i) numbered.push_back("  Step(" + std::to_string(i) + ");");
    std::vector<std::string_view> a(numbered.begin(), numbered.end());
    std::vector<std::string_view> b = a;
    b.insert(b.begin() + 5, "{*} inserted");
    // Index 100,000 is counted after the insertion, so the line lost is Step(99999). Of the
    // 200,000 lines all but that one can be kept.
    b.erase(b.begin() + 100'000);
    const std::vector<LineEdit> few = LineEdits(a, b);
    EXPECT_TRUE(Turns(few, a, b));
    EXPECT_EQ(Kept(few), a.size() - 1);

    std::vector<std::string_view> marked = a;
    // One line repeated 100,000 times offers nothing unique to anchor on inside the block.
    marked.insert(marked.begin() + 10, 100'000, "{*}          FillChar(TSI,SizeOf(TSI),0);");
    std::vector<std::string_view> rewritten = a;
    rewritten.insert(rewritten.begin() + 10, {"{*}        Begin", "{*}          FillChar(TSI,SizeOf(TSI),0);"});
    const std::vector<LineEdit> many = LineEdits(marked, rewritten);
    EXPECT_TRUE(Turns(many, marked, rewritten));
    // All the numbered lines must be kept. The best possible is one more, the shared FillChar
    // line, but the shortest list is not required here.
    EXPECT_GE(Kept(many), a.size());
}

}  // namespace
}  // namespace pelimar
