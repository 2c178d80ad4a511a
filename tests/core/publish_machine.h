#pragma once
// A wired Sales.dpr on the in-memory machine, its builds in the project's folder, and a share
// folder to publish them to: what the publishing tests start from.

#include <gtest/gtest.h>

#include "fake_builds.h"
#include "fake_share.h"
#include "fake_system.h"
#include "golden.h"
#include "publishing.h"
#include "recording_publish_files.h"
#include "run_sequence.h"
#include "share_swap.h"
#include "wired_sales.h"

namespace pelimar::testing {

inline const std::string kDir = "C:\\Work\\Sales\\";
inline const std::string kShare = "S:\\sales\\";
inline const std::string& kNetDir = kSalesNetDir;
inline const std::string kCheck = kNetDir + "Sales.exe";

// The name of the copy of `name` a run started at `now` writes.
inline std::string Copy(const std::string& name, FileTime now = FakeShare().now) { return CopyName(name, RunMark(now)); }

// 2026-12-15 10:00:00 local time (09:00:00 UTC), plus `seconds`.
inline FileTime At(std::int64_t seconds) { return FileTimeFromUnix(1'797'325'200 + seconds); }

struct PublishMachine {
    FakeSystem system;
    FakeShare share;

    explicit PublishMachine(bool safe = false) {
        system.folders.insert("C:\\Work\\Sales");
        system.files[kDir + "Sales.dpr"] = ReadGolden("usual/Sales.dpr");
        WireSales(system, kDir + "Sales.dpr", safe);
        share.folders = {kShare, kDir};
        Build(2, At(60));
    }

    // Build `n` of both programs in the project's folder, dated `time`.
    void Build(int n, FileTime time) {
        share.files[kDir + "Sales.exe"] = {FakeProgram(kCheck, n), time};
        share.files[kDir + "Update.exe"] = {FakeProgram(kCheck, n, 2048), time};
    }
    // Build `n` of both programs on the share as NAME + `suffix`.
    void OnShare(int n, FileTime time, const std::string& suffix = "") {
        share.files[kShare + "Sales.exe" + suffix] = {FakeProgram(kCheck, n), time};
        share.files[kShare + "Update.exe" + suffix] = {FakeProgram(kCheck, n, 2048), time};
    }
    // The build number of the file `name` on the share, -1 for none.
    int BuildOnShare(const std::string& name) {
        const auto it = share.files.find(kShare + name);
        return it == share.files.end() ? -1 : BuildOf(it->second.bytes);
    }
    std::vector<std::string> ShareNames() {
        std::string ignored;
        return share.Names(kShare, ignored).value_or(std::vector<std::string>{});
    }
};

inline PublishRequest ToShare() {
    PublishRequest request;
    request.project = kDir + "Sales.dpr";
    request.to = "S:\\sales";
    return request;
}

// The recorded operations as the fake share logs the ones it makes.
inline std::vector<std::string> Described(const RecordingPublishFiles& recorder) {
    std::vector<std::string> lines;
    for (const RecordingPublishFiles::Operation& op : recorder.Operations()) {
        const std::string name = FakeShare::NameOf(op.path);
        switch (op.kind) {
            case RecordingPublishFiles::Operation::Kind::Write:
                lines.push_back("write " + name + " " + AgeText(op.age));
                break;
            case RecordingPublishFiles::Operation::Kind::Rename:
                lines.push_back("rename " + name + " -> " + FakeShare::NameOf(op.to));
                break;
            case RecordingPublishFiles::Operation::Kind::Link:
                lines.push_back("link " + name + " -> " + FakeShare::NameOf(op.to));
                break;
            case RecordingPublishFiles::Operation::Kind::Remove:
                lines.push_back("remove " + name);
                break;
        }
    }
    return lines;
}

}  // namespace pelimar::testing
