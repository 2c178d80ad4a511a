/*
 * Builds the opening of a generated Delphi program and joins lines into one text.
 */
#include "update_program_lines.h"

#include "pascal_text.h"

namespace pelimar {

std::string UpdateProgramHead(const std::string& programName, const std::string& timeStamp, UnitNames units) {
    const bool scoped = units == UnitNames::Scoped;
    // The created line has to stay first, because IsWrittenByPelimar examines the first line
    // alone.
    const std::string lines[] = {
        "{created " + timeStamp + " by Pelimar}",
        "program " + programName + ";",
        "",
        "uses",
        scoped ? "  Vcl.Forms," : "  Forms,",
        scoped ? "  System.SysUtils," : "  SysUtils,",
        scoped ? "  Winapi.Windows;" : "  Windows;",
        "",
    };
    return JoinedLines(lines);
}

std::string JoinedLines(std::span<const std::string> lines) {
    std::string text;
    // The last line is ended too, so a body can be appended directly.
    for (const std::string& line : lines) {
        text += line;
        text += kLineEnd;
    }
    return text;
}

}  // namespace pelimar
