#pragma once
// How pelimar-cli runs the compilers, as a table that the tests of the Linux and the Windows
// program as a process both go through, each with the stand-in compiler built for it
// (tests/support/stand_in_compiler.cpp).

#include <string>
#include <vector>

namespace pelimar::cli_testing {

struct CompileCase {
    const char* name;
    bool compileUpdate, compileProject;
    const char* updateStatus;   // what the stand-in exits with on the update program
    const char* projectStatus;  // ... and on the project
    int exitCode;
    const char* results;                // the "Results" text, after the compilers' output
    std::vector<std::string> failures;  // standard error: each line after "pelimar-cli: <compiler> on "
};

inline const std::vector<CompileCase>& CompileCases() {
    static const std::vector<CompileCase> cases = {
        {"both succeed", true, true, "0", "0", 0, "Done!           \n", {}},
        {"the update compile fails, and the project still compiles", true, true, "2", "0", 1, "Done!           \n",
         {"Update.dpr exited with status 2"}},
        {"the project compile fails", true, true, "0", "1", 1, "Done!           \n", {"Sales.dpr exited with status 1"}},
        {"both fail, said in the order they ran", true, true, "2", "3", 1, "Done!           \n",
         {"Update.dpr exited with status 2", "Sales.dpr exited with status 3"}},
        {"the project alone, failing", false, true, "0", "1", 1, "Done!\nPlease compile Update.dpr\n",
         {"Sales.dpr exited with status 1"}},
        {"the update program alone", true, false, "0", "0", 0, "Done!\nPlease recompile Sales.dpr\n", {}},
    };
    return cases;
}

// The options that ask for the case's compiles.
inline std::vector<std::string> CompileOptions(const CompileCase& c) {
    std::vector<std::string> options;
    if (c.compileUpdate) options.push_back("--compile-update");
    if (c.compileProject) options.push_back("--compile-project");
    return options;
}

// What the stand-in prints when it compiles `source` (its first argument, without folder or
// extension), given `arguments`, in `folder`.
inline std::string StandInLines(const std::vector<std::string>& arguments, const std::string& folder, const std::string& source) {
    std::string line;
    for (const std::string& argument : arguments) line += (line.empty() ? "[" : " [") + argument + "]";
    return "stand-in: " + line + "\nstand-in: in " + folder + "\nstand-in: " + source + " done\n";
}

// Standard output of the case: each compiler's lines as it ran, then the "Results" text.
inline std::string ExpectedOutput(const CompileCase& c, const std::vector<std::string>& update,
                                  const std::vector<std::string>& project, const std::string& folder) {
    return (c.compileUpdate ? StandInLines(update, folder, "Update") : "") +
           (c.compileProject ? StandInLines(project, folder, "Sales") : "") + c.results;
}

// Standard error of the case, for `compiler` as given.
inline std::string ExpectedErrors(const CompileCase& c, const std::string& compiler) {
    std::string errors;
    for (const std::string& failure : c.failures) errors += "pelimar-cli: " + compiler + " on " + failure + "\n";
    return errors;
}

}  // namespace pelimar::cli_testing
