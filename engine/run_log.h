#pragma once
// The run log: one JSON object per update run, one line each (JSON Lines),
// appended by every copy of the updater to one file.
//
//   {"start":"2026-11-02T08:15:04.250Z","instance":3,
//    "in_port":"ORVANE Vessa Series (3)","out_port":"ORVANE Vessa Series (3)",
//    "identity":"6E 00 02 00","boot_area_written":true,"result":"completed",
//    "duration_ms":33412,"resends":0,"timeouts":0}
//
// (one line in the file). "instance" is null for a run that took no number,
// "identity" null when the unit gave none; "result" is "completed", the
// error text shown, or "stopped".

#include <filesystem>
#include <string>

#include "engine/run_record.h"

namespace vessa::engine {

// The record as one line of JSON, without the line's end. Texts are
// escaped; bytes that are not UTF-8 become U+FFFD, so the line stays valid
// JSON whatever a driver calls its ports.
std::string RunRecordJson(const RunRecord& record);

// Appends the record's line to `file`, making its folders as needed, safely
// beside other processes doing the same. False, with the reason in `error`,
// when it could not be written.
bool AppendRunRecord(const std::filesystem::path& file, const RunRecord& record,
                     std::string& error);

}  // namespace vessa::engine
