#pragma once
// What `pelimar-cli --publish` and `--rollback` print, and the exit code.

#include <string>

#include "publishing.h"
#include "recording_publish_files.h"

namespace pelimar {

struct PublishReport {
    int exitCode = 0;
    std::string out;  // standard output
    std::string err;  // standard error
};

// A publish's (or, with `rollback`, a rollback's) result on the terminal. With `recorder`, a dry
// run: the changes it recorded are said instead of the ones made.
PublishReport PublishReportFor(const PublishResult& result, bool rollback, const RecordingPublishFiles* recorder);

}  // namespace pelimar
