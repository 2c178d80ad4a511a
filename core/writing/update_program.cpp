/*
 * Generates the Delphi source of the program that fetches a new executable, and writes it beside
 * the project with its resource file. CreateUpdateProgram drives the rest: it refuses bad names
 * and foreign files first, then builds the text, writes the source, settles the resource file and
 * lastly compiles on request. Each failure returns at once with its message. The marker in the
 * first line links one run to the next, as IsWrittenByPelimar looks for it before a source is
 * replaced.
 */
#include "update_program.h"

#include "ascii.h"
#include "pascal_text.h"
#include "safe_update_program.h"
#include "update_manifest.h"
#include "update_name.h"
#include "update_program_lines.h"

namespace pelimar {

// Both names go through InLiteral because they land between the quotes of Pascal string literals.
// The resource directive stands in the body, which is why a resource file has to lie beside the
// source.
std::string UpdateProgramText(const std::string& programName, const JobFields& fields, const std::string& timeStamp,
                              UnitNames units) {
    const std::string net = InLiteral(fields.NetDir);
    const std::string exe = InLiteral(fields.ExeName);
    const std::string lines[] = {
        "Var",
        "  Fn  : String;",
        "  TSI : TStartupInfo;",
        "  TPI : TProcessInformation;",
        "",
        "{$R *.RES}",
        "",
        "begin",
        "  Application.Initialize;",
        "  IF CopyFile('" + net + exe + "',PChar(ExtractFilePath(ParamStr(0))+'" + exe + "'),False) THEN",
        "    Begin",
        "      Fn := ExtractFilePath(ParamStr(0))+'" + exe + "';",
        "      FillChar(TSI,SizeOf(TSI),0);",
        "      TSI.CB := SizeOf(TSI);",
        "      CreateProcess(PChar(Fn),nil,nil,nil,False,",
        "                     DETACHED_PROCESS,nil,nil,TSI,TPI);",
        "    End",
        "  ELSE",
        "    Begin",
        "      Application.MessageBox('Could not copy " + exe + " from the server.','Error!', mb_OK);",
        "    End;",
        "  Application.Run;",
        "end.",
    };
    return UpdateProgramHead(programName, timeStamp, units) + JoinedLines(lines);
}

std::string UpdateProgramPath(const JobFields& fields) {
    // Keeps what follows the last backslash or colon: "C:\Tools\Update" gives "Update", and the
    // result is ProjectDir + "Update.dpr". A name with neither is taken whole.
    const std::size_t cut = fields.UpdateName.find_last_of("\\:");
    const std::string filePart = cut == std::string::npos ? fields.UpdateName : fields.UpdateName.substr(cut + 1);
    return fields.ProjectDir + filePart + ".dpr";
}

std::string UpdateResourcePath(const JobFields& fields) {
    const std::string program = UpdateProgramPath(fields);
    // The 4 is the length of ".dpr", which UpdateProgramPath appends to whatever name it gets, so
    // the subtraction cannot go below zero.
    return program.substr(0, program.size() - 4) + ".res";
}

bool IsWrittenByPelimar(std::string_view text) {
    if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    const std::string_view firstLine = text.substr(0, text.find_first_of("\r\n"));
    // Only the fixed ends of the line are compared; the time stamp between them may have any form.
    // Changing the wording in UpdateProgramHead would make later runs refuse the files written
    // before.
    return firstLine.starts_with("{created ") && firstLine.ends_with(" by Pelimar}");
}

StepResult CreateUpdateProgram(const JobFields& fields, bool compile, SystemServices& system, UpdateProgramKind kind,
                               UnitNames units, std::string_view compiler, SourceText encoding, CompilerWait wait) {
    if (const std::optional<std::string> problem = UpdateNameProblem(fields.UpdateName)) return StepResult::Failed(*problem);
    // Both values stand in one-line string literals of the generated source, which a line break
    // would cut in two.
    if (!FitsOnOneLine(fields.NetDir) || !FitsOnOneLine(fields.ExeName))
        return StepResult::Failed("a name holds a line break or a NUL byte");
    const std::string path = UpdateProgramPath(fields);
    const std::string fileName = path.substr(fields.ProjectDir.size());
    // This comes before the marker test, so the project is spared even if its first line carries
    // the marker.
    if (system.SameFile(path, fields.ProjectDir + fields.ProjectFile))
        return StepResult::Failed(fileName + " is the project itself");
    std::string error;
    if (system.PathExists(path)) {
        const std::optional<std::string> existing = system.ReadWholeFile(path, error);
        if (!existing) return StepResult::Failed(fileName + " exists and cannot be read: " + error);
        if (!IsWrittenByPelimar(*existing)) return StepResult::Failed(fileName + " exists and was not written by Pelimar");
    }
    const std::string timeStamp = system.TimeStamp();
    // The stamp is part of the marker line; a break inside it would keep the next run from
    // recognising its own file.
    if (!FitsOnOneLine(timeStamp)) return StepResult::Failed("the time stamp holds a line break or a NUL byte");
    std::string text = kind == UpdateProgramKind::Safe ? SafeUpdateProgramText(fields.UpdateName, fields, timeStamp, units)
                                                       : UpdateProgramText(fields.UpdateName, fields, timeStamp, units);
    // The values are the only text beyond ASCII.
    if (encoding == SourceText::Utf8 && !IsAscii(text)) text = std::string(kUtf8Bom) + system.AnsiToUtf8(text);
    if (!system.WriteFileAtomically(path, text, error)) return StepResult::Failed(fileName + ": " + error);
    // "{$R *.RES}" cannot compile without it. One that is not Pelimar's may hold the developer's
    // icon or version information, so it stays.
    const std::string resources = UpdateResourcePath(fields);
    // The source is already written here. If the resource file then fails, the source stays, and a
    // repeated run accepts it by its marker.
    const std::string resourceName = resources.substr(fields.ProjectDir.size());
    const bool exists = system.PathExists(resources);
    std::string readError;
    // A failed read does not end the step, unlike with the source above; ChooseResourceFile gets
    // the reason and decides.
    const std::optional<std::string> existing = exists ? system.ReadWholeFile(resources, readError) : std::nullopt;
    const ResourceFileChoice choice =
        ChooseResourceFile(exists, existing, readError, resourceName, fileName.substr(0, fileName.size() - 4) + ".exe");
    if (choice.write && !system.WriteFileAtomically(resources, UpdateProgramResourceFile(), error))
        return StepResult::Failed(resourceName + ": " + error);
    StepResult result{true, {}, {}, choice.note};
    // The compiler gets the path without an extension. It matches the file just written, since
    // UpdateNameProblem has refused names with a separator.
    if (compile) CompileSource(system, compiler, wait, fields.ProjectDir, fields.ProjectDir + fields.UpdateName, "/Q/CC", result);
    return result;
}

}  // namespace pelimar
