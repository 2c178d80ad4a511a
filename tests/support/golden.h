/*
 * Reads an expected text and reports where a produced text departs from it. ReadGolden's text goes
 * to SameBytes, whose result carries the message for the calling assertion to print.
 */
#pragma once
// Golden files are compared byte for byte; a mismatch names the first differing line.

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace pelimar::testing {

inline std::string ReadGolden(const std::string& name) {
    std::ifstream in(std::string(PELIMAR_GOLDEN_DIR) + "/" + name, std::ios::binary);
    // A missing file fails the test without stopping it, and the caller goes on with an empty
    // text.
    EXPECT_TRUE(in.good()) << "missing golden file " << name;
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline ::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    std::size_t line = 1, at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
        if (expected[at] == '\n') ++line;
        ++at;
    }
    // For "a\nbc" against "a\nbd", `at` is 3: searching back from 2 finds the line end at 1, so
    // the lines shown are "bc" and "bd".
    auto lineAt = [&](const std::string& text) {
        const std::size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t from = begin == std::string::npos ? 0 : begin + 1;
        return text.substr(from, text.find('\n', from) - from);
    };
    return ::testing::AssertionFailure() << "first difference on line " << line << " (byte " << at << ")\n"
                                         << "expected: [" << lineAt(expected) << "]\n"
                                         << "actual:   [" << lineAt(actual) << "]";
}

}  // namespace pelimar::testing
