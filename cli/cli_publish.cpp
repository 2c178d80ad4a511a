/*
 * Turns the result of a publish or a rollback into terminal text and an exit code, without
 * touching any file itself. The outcome picks the stream: success and nothing-to-do go to `out`
 * with exit code 0, the rest to `err` with 1 or 2. A recorder swaps the list of finished steps for
 * the operations it holds, in recorded order.
 */
#include "cli_publish.h"

#include "cli_options.h"

namespace pelimar {

namespace {

// Cuts `folder` off as a plain text prefix: "/s/app.exe" in "/s/" gives "app.exe", while in "/s"
// the separator would stay. A path elsewhere is shown whole.
std::string NameIn(const std::string& path, const std::string& folder) {
    return path.starts_with(folder) ? path.substr(folder.size()) : path;
}

// What the recorder kept, one line a change, as a dry run says it.
std::string Recorded(const RecordingPublishFiles& recorder, const std::string& folder) {
    std::string lines;
    for (const RecordingPublishFiles::Operation& op : recorder.Operations()) {
        const std::string name = NameIn(op.path, folder);
        switch (op.kind) {
            case RecordingPublishFiles::Operation::Kind::Write:
                lines += "  write " + name + " (" + std::to_string(op.size) + " bytes, dated " + AgeText(op.age) +
                         ") and read it back\n";
                break;
            case RecordingPublishFiles::Operation::Kind::Rename:
                lines += "  rename " + name + " to " + NameIn(op.to, folder) + "\n";
                break;
            case RecordingPublishFiles::Operation::Kind::Link:
                lines += "  link " + name + " as " + NameIn(op.to, folder) + "\n";
                break;
            case RecordingPublishFiles::Operation::Kind::Remove:
                lines += "  remove " + name + "\n";
                break;
        }
    }
    return lines;
}

std::string Indented(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "  " + line + "\n";
    return text;
}

}  // namespace

PublishReport PublishReportFor(const PublishResult& result, bool rollback, const RecordingPublishFiles* recorder) {
    PublishReport report;
    const std::string verb = rollback ? "roll back" : "publish";
    switch (result.outcome) {
        case PublishOutcome::Published:
            // A recorder means a dry run, so `result.done` is not printed; the wording changes to
            // "Would" as well.
            if (recorder) {
                report.out = "Would " + verb + " in " + result.folder + " (--dry-run: nothing is written):\n" +
                             Recorded(*recorder, result.folder);
            } else {
                report.out = (rollback ? "Rolled back in " : "Published to ") + result.folder + ":\n" + Indented(result.done);
            }
            return report;
        case PublishOutcome::NothingToDo:
            report.out = "Nothing to publish: " + result.reason + "\n";
            return report;
        case PublishOutcome::NeedsFolder:
            // Exit code 2 is kept for a missing folder, which the command line can supply, hence
            // the usage text.
            report.exitCode = 2;
            report.err = "pelimar-cli: " + result.reason + "\n" + CliUsage();
            return report;
        case PublishOutcome::Refused:
            report.exitCode = 1;
            report.err = (rollback ? "Nothing was rolled back\n" : "Nothing was published\n") + result.reason + "\n" +
                         Indented(result.detail);
            return report;
        case PublishOutcome::Failed:
            // Failed leaves the switch for the code below it, which lists what the share holds
            // now, since some changes may already have been made.
            break;
    }
    report.exitCode = 1;
    report.err = "Could not " + verb + " in " + result.folder + "\n" + result.reason + "\nOn the share now:\n" +
                 Indented(result.onShare);
    return report;
}

}  // namespace pelimar
