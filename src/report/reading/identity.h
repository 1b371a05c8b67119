// The sidecar of a report: the JSON varnel-info printed against the data
// source the run reached, and how each output names the driver, DBMS and
// driver manager from it.
#pragma once

#include "reading/model.h"

#include <nlohmann/json.hpp>

#include <string>

namespace varnel_report {

// Reads varnel-info's JSON into *identity. On failure, false and *error
// names the file and where it goes wrong: "FILE:LINE:COLUMN: not JSON: ..."
// or "FILE: not a varnel-info sidecar: ...".
bool parse_identity(const std::string &file, const std::string &text, run_identity *identity, std::string *error);

// "LINE:COLUMN: not JSON: what" for text that nlohmann can't parse.
std::string json_error(const std::string &text, const nlohmann::json::parse_error &error);

// The texts of the runs table; "–" without a sidecar.
std::string driver_text(const run_identity &id); // "sqlite3odbc.so 0.9998"
std::string dbms_text(const run_identity &id);   // "SQLite 3.39.3"
std::string dm_text(const run_identity &id);     // "03.52.0002.0003"
std::string build_text(const run_identity &id);  // "x64"
std::string date_text(const run_identity &id);   // "2026-12-22T06:16:18Z"

// One answer as text: the driver's, "refused (HY096)", or "–" when the
// sidecar lacks the key.
std::string value_text(const info_value &v);

// The keys of varnel-info's object and the fields of run_identity that hold
// them, in the order varnel-info writes them.
struct identity_key {
    const char *key;
    info_value run_identity::*field;
};
extern const identity_key IDENTITY_KEYS[12];

} // namespace varnel_report
