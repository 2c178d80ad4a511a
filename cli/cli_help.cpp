/*
 * Builds the full help text by putting a fixed description after the usage lines from CliUsage,
 * which a usage error prints alone, so both outputs share the same opening. The caller writes the
 * result to standard output and exits with 0 before any system services are created.
 */
#include "cli_help.h"

#include "cli_options.h"

namespace pelimar {

// Nothing is computed from the options themselves: limits such as the 31 characters of a name or
// the 30 s wait are plain text, so a change to them elsewhere has to be repeated here by hand.
std::string CliHelp() {
    // The adjacent literals join into one before the single append. Each backslash is doubled in
    // the source, so four print as the two that open a share name. The last line carries its own
    // line break because the caller's fputs adds none.
    return CliUsage() +
           "\n"
           "Writes the update program NAME.dpr next to the project and rewrites the project's main\n"
           "source so that the rebuilt program replaces itself with a newer copy found in DIR.\n"
           "\n"
           "Options (a value follows as the next argument or after \"=\"):\n"
           "  --project PATH       the project's main source (.dpr), rewritten in place\n"
           "  --net-dir DIR        where the released .exe files lie, as the users' Windows machines\n"
           "                       reach it: X:\\dir or \\\\server\\share\\dir; a folder on a network\n"
           "                       drive or (on Linux) an SMB/CIFS mount is written as its\n"
           "                       \\\\server\\share name; on Linux, any other local folder is refused\n"
           "  --update-name NAME   the update program's name, Update when not given; at most 31\n"
           "                       letters, digits, blanks and ! # $ & ' , - ; = @ ^ _ ` ~\n"
           "  --compile-project    start dcc32.exe (found on PATH) on the rewritten project\n"
           "  --compile-update     start dcc32.exe on the update program\n"
           "                       (the compiler is started and not waited for)\n"
           "  --safe-update        write the safe update program: it fetches the new .exe beside the\n"
           "                       old one, swaps the two by renaming, waits up to 30 s for a program\n"
           "                       still closing, and leaves the old one as it was on any failure\n"
           "  -h, --help           show this text\n"
           "  --version            show the version\n"
           "\n"
           "Exit codes:\n"
           "  0  done: the \"Results\" text on standard output; a compiler that could not be\n"
           "     started is said on standard error\n"
           "  1  a step failed: \"Could not create NAME\" or \"Could not modify FILE\" on standard\n"
           "     error and the reason on the next line; the project file is as it was\n"
           "  2  usage error: what is wrong and the usage on standard error; no file is touched\n"
           "\n"
           "Example:\n"
           "  pelimar-cli --project C:\\Work\\Sales\\Sales.dpr --net-dir \\\\server\\share\\sales --compile-update\n";
}

}  // namespace pelimar
