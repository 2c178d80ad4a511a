#pragma once
// The layouts that removal after a run is tested on, in the core and through the command line,
// and what removal gives back: the same text with every line ending CR LF.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "golden.h"
#include "project_rewriter.h"

namespace pelimar::testing {

inline const std::string kBom = "\xEF\xBB\xBF";

inline std::string Lines(std::initializer_list<std::string_view> lines, std::string_view end = "\r\n") {
    std::string text;
    for (std::string_view line : lines) (text += line) += end;
    return text;
}

inline std::string WithCrLf(std::string_view text) {
    std::string crlf;
    for (std::string_view line : SplitLines(text)) (crlf += line) += "\r\n";
    return crlf;
}

struct RemovalLayout {
    const char* layout;
    std::string source;
};

inline std::vector<RemovalLayout> RemovalLayouts() {
    const std::string usual = ReadGolden("usual/Sales.dpr");
    return {
        {"usual", usual},
        {"LF line ends", Lines({"program Sales;", "", "uses", "  Forms;", "", "{$R *.RES}", "", "begin", "  Run;", "end."}, "\n")},
        {"byte-order mark", kBom + usual},
        {"a procedure ahead", Lines({"program Sales;", "", "uses", "  Forms;", "", "{$R *.RES}", "", "procedure Log;", "begin",
                                     "  Writeln('x');", "end;", "", "begin", "  Log;", "end."})},
        {"uses naming Windows and SysUtils",
         Lines({"program Sales;", "uses", "  Windows,", "  SysUtils,", "  Forms;", "{$R *.RES}", "", "begin", "end."})},
        {"uses naming Windows", Lines({"program Sales;", "uses", "  Windows, Forms;", "{$R *.RES}", "", "begin", "end."})},
    };
}

}  // namespace pelimar::testing
