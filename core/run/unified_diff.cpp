/*
 * Finds which lines to keep, remove or add to turn one text into another, and prints them as
 * hunks. Lines shared at the start and the end are set aside, and the middle goes to a
 * shortest-edit search with a bounded budget. When that gives up, lines unique in both texts cut
 * the middle into smaller stretches. The stages append to one edit list in text order, which the
 * printing then walks, counting its place in both texts.
 */
#include "unified_diff.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "project_rewriter.h"

namespace pelimar {

namespace {

using Lines = std::vector<std::string_view>;
using Index = std::ptrdiff_t;

struct Span {
    const std::string_view* data;
    Index size;
    const std::string_view& operator[](Index i) const { return data[i]; }
};

// Myers' greedy search, keeping each round's furthest reach to walk back the way it came.
// Its cost grows with the number of edits times the length, so it gives up beyond `maxEdits`.
bool ShortestEdits(Span a, Span b, Index maxEdits, std::vector<LineEdit>& out) {
    const Index limit = std::min(maxEdits, a.size + b.size);
    // Slots stand for diagonals k = x - y, with x lines of a and y lines of b used up. Round 0
    // reads slot k + 1 = 1, hence the room beyond the limit; its zero starts the search at x = 0,
    // y = 0.
    std::vector<Index> reach(static_cast<std::size_t>(2 * limit + 3), 0);
    const auto at = [&](Index k) -> Index& { return reach[static_cast<std::size_t>(k + limit + 1)]; };
    std::vector<std::vector<Index>> rounds;  // rounds[d][k + d]: the furthest x on diagonal k after d edits
    for (Index d = 0; d <= limit; ++d) {
        bool done = false;
        for (Index k = -d; k <= d; k += 2) {
            // Coming from k + 1 adds a line of b, coming from k - 1 removes one of a; the further
            // reach wins and a tie goes to the removal. Round d writes just the diagonals of its
            // own parity, so both neighbours still hold round d - 1.
            Index x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            Index y = x - k;
            while (x < a.size && y < b.size && a[x] == b[y]) ++x, ++y;
            at(k) = x;
            if (x >= a.size && y >= b.size) done = true;
        }
        rounds.emplace_back(reach.begin() + (limit + 1 - d), reach.begin() + (limit + 2 + d));
        if (!done) continue;

        std::vector<LineEdit> backwards;
        Index x = a.size, y = b.size;
        for (Index e = d; e > 0; --e) {
            const std::vector<Index>& before = rounds[static_cast<std::size_t>(e - 1)];
            const auto reached = [&](Index k) { return before[static_cast<std::size_t>(k + e - 1)]; };
            const Index k = x - y;
            // Must repeat the forward choice, tie included, or the walk leaves the path that was
            // found. For a = A B and b = B, one edit ends at x = 2, y = 1: k = 1 = e means a
            // removal, B is kept, and the reversed list reads Remove, Keep.
            const bool added = k == -e || (k != e && reached(k - 1) < reached(k + 1));
            const Index fromK = added ? k + 1 : k - 1;
            const Index fromX = reached(fromK);
            const Index fromY = fromX - fromK;
            const Index snakeX = added ? fromX : fromX + 1;
            for (; x > snakeX; --x, --y) backwards.push_back(LineEdit::Keep);
            backwards.push_back(added ? LineEdit::Add : LineEdit::Remove);
            x = fromX;
            y = fromY;
        }
        for (; x > 0; --x) backwards.push_back(LineEdit::Keep);
        // Nothing is appended before the search succeeds, so after false the caller can fill `out`
        // another way.
        out.insert(out.end(), backwards.rbegin(), backwards.rend());
        return true;
    }
    return false;
}

// The work a search may spend: a few hundred edits on a large file, more on a small one.
Index EditBudget(Span a, Span b) { return std::clamp<Index>(40'000'000 / (a.size + b.size + 1), 200, 1000); }

void EditsOrAll(Span a, Span b, std::vector<LineEdit>& out) {
    // The budget is 1000 edits up to about 40,000 lines in both spans together, and 200 from about
    // 200,000. Beyond it all of a goes and all of b comes: a correct script, though it may be a
    // long one.
    if (ShortestEdits(a, b, EditBudget(a, b), out)) return;
    out.insert(out.end(), static_cast<std::size_t>(a.size), LineEdit::Remove);
    out.insert(out.end(), static_cast<std::size_t>(b.size), LineEdit::Add);
}

// Texts too different for the search: lines that occur once in each text and keep their
// order are kept, and the stretches between them are searched one by one.
void AnchoredEdits(Span a, Span b, std::vector<LineEdit>& out) {
    struct Count {
        int inA = 0, inB = 0;
        Index atA = 0, atB = 0;
    };
    std::unordered_map<std::string_view, Count> counts;
    for (Index i = 0; i < a.size; ++i) {
        Count& c = counts[a[i]];
        ++c.inA;
        c.atA = i;
    }
    for (Index i = 0; i < b.size; ++i) {
        const auto found = counts.find(b[i]);
        if (found == counts.end()) continue;
        ++found->second.inB;
        found->second.atB = i;
    }
    std::vector<std::pair<Index, Index>> unique;
    for (const auto& [line, c] : counts)
        if (c.inA == 1 && c.inB == 1) unique.emplace_back(c.atA, c.atB);
    std::sort(unique.begin(), unique.end());
    // The longest run of them rising in both texts (patience sorting).
    std::vector<std::size_t> tops, previous(unique.size());
    // `tops[p]` is the entry with the lowest place in b that ends a rising run of p + 1 entries;
    // `previous` links it to the entry before. Places 2, 0, 1 in b make tops 0, then 1, then 1 and
    // 2; walking back from entry 2 keeps the places 0 and 1.
    for (std::size_t i = 0; i < unique.size(); ++i) {
        const auto pile = std::lower_bound(tops.begin(), tops.end(), unique[i].second,
                                           [&](std::size_t t, Index atB) { return unique[t].second < atB; });
        previous[i] = pile == tops.begin() ? SIZE_MAX : *(pile - 1);
        if (pile == tops.end()) tops.push_back(i);
        else *pile = i;
    }
    std::vector<std::pair<Index, Index>> anchors;
    for (std::size_t i = tops.empty() ? SIZE_MAX : tops.back(); i != SIZE_MAX; i = previous[i]) anchors.push_back(unique[i]);
    std::reverse(anchors.begin(), anchors.end());
    // An end mark, so that the stretch after the last anchor is searched too; it stands for no
    // line and gets no Keep below. With no unique lines it is the sole entry, and the whole span
    // goes to EditsOrAll.
    anchors.emplace_back(a.size, b.size);

    Index fromA = 0, fromB = 0;
    for (const auto& [atA, atB] : anchors) {
        EditsOrAll({a.data + fromA, atA - fromA}, {b.data + fromB, atB - fromB}, out);
        if (atA < a.size) out.push_back(LineEdit::Keep);
        fromA = atA + 1;
        fromB = atB + 1;
    }
}

// `start` counts the lines before the hunk: Range(4, 3) gives "5,3" and Range(4, 1) gives "5".
// With no lines on that side the line before is named, so Range(4, 0) gives "4,0".
std::string Range(std::size_t start, std::size_t count) {
    if (count == 1) return std::to_string(start + 1);
    return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
}

}  // namespace

std::vector<LineEdit> LineEdits(const Lines& a, const Lines& b) {
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    // Stops short of the head, so that no line is counted twice: for x against x x the head takes
    // one line and the tail none.
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;

    std::vector<LineEdit> edits(head, LineEdit::Keep);
    const Span midA{a.data() + head, static_cast<Index>(a.size() - head - tail)};
    const Span midB{b.data() + head, static_cast<Index>(b.size() - head - tail)};
    if (!ShortestEdits(midA, midB, EditBudget(midA, midB), edits)) AnchoredEdits(midA, midB, edits);
    edits.insert(edits.end(), tail, LineEdit::Keep);
    return edits;
}

std::string UnifiedDiff(std::string_view oldName, std::string_view oldText, std::string_view newName,
                        std::string_view newText, std::size_t context) {
    const Lines a = SplitLines(oldText);
    const Lines b = SplitLines(newText);
    const std::vector<LineEdit> edits = LineEdits(a, b);

    // An edit is shown when it is a change or lies within `context` edits of one; shown edits
    // that touch make one hunk.
    std::vector<bool> shown(edits.size(), false);
    // With a context of 3, changes with six kept lines between them share a hunk; with seven they
    // make two.
    for (std::size_t i = 0; i < edits.size(); ++i) {
        if (edits[i] == LineEdit::Keep) continue;
        const std::size_t from = i < context ? 0 : i - context;
        const std::size_t to = std::min(edits.size(), i + context + 1);
        std::fill(shown.begin() + static_cast<Index>(from), shown.begin() + static_cast<Index>(to), true);
    }

    std::string diff;
    std::size_t inA = 0, inB = 0;  // lines of each text before edit i
    for (std::size_t i = 0; i < edits.size();) {
        if (!shown[i]) {
            inA += edits[i] != LineEdit::Add;
            inB += edits[i] != LineEdit::Remove;
            ++i;
            continue;
        }
        std::size_t end = i;
        std::size_t countA = 0, countB = 0;
        for (; end < edits.size() && shown[end]; ++end) {
            countA += edits[end] != LineEdit::Add;
            countB += edits[end] != LineEdit::Remove;
        }
        if (diff.empty()) diff.append("--- ").append(oldName).append("\n+++ ").append(newName).append("\n");
        diff += "@@ -" + Range(inA, countA) + " +" + Range(inB, countB) + " @@\n";
        for (; i < end; ++i) {
            const bool fromA = edits[i] != LineEdit::Add;
            diff += edits[i] == LineEdit::Keep ? ' ' : fromA ? '-' : '+';
            diff += fromA ? a[inA] : b[inB];
            diff += '\n';
            inA += fromA;
            inB += edits[i] != LineEdit::Remove;
        }
    }
    return diff;
}

}  // namespace pelimar
