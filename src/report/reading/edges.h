// varnel-report's model of the edge phase of a varnel --edges report: each
// value sent with the insert's answer and the row read back, each stored
// value read as SQL_C_BIT with the read's answer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel_report {

// One value sent as SQL_BIT: "Edge send NAME: insert rc R SQLSTATE S".
struct edge_sent {
    std::string name; // "SQL_C_SHORT 2", "SQL_C_CHAR \"true\""
    bool bindFailed = false;
    int rc = 0;
    std::string sqlstate;        // "" for none
    std::optional<int> readBack; // the value read back as SQL_C_BIT under its name
    int readBackIndicator = 0;
    // A call of the read-back failed before its row line, which then shows
    // what the buffers held before: the SQLSTATE of that failure.
    std::optional<std::string> readBackFailed;
    size_t reportLine = 0;
};

// One stored value read as SQL_C_BIT: "Edge read NAME: rc R SQLSTATE S x is
// <V> with orind I [second byte <B>] stored <TEXT>".
struct edge_read {
    std::string name; // "SQL_SMALLINT 0.5", "SQL_CHAR \" 1 \""
    int rc = 0;
    std::string sqlstate;
    int value = 0;
    long long indicator = 0;
    std::optional<int> secondByte;
    std::optional<std::string> stored; // the column's value as text; none: "?"
    size_t reportLine = 0;
};

struct edge_run {
    bool present = false;     // the report has the edge phase's banner
    bool ended = false;       // "Edge values end"
    bool budgetSpent = false; // the edge phase's own budget ended it
    int failures = 0;         // its "edge error counter" lines
    std::vector<edge_sent> sent;
    std::vector<edge_read> read;
};

// Reads the lines of the edge phase, from its banner to the line before
// "disconnecting", one by one; a line it does not know is named in errors.
struct edge_reader {
    edge_run *run = nullptr;
    bool inReadBack = false;
    bool inMessage = false; // after a "buffer: " line, until a line it knows
    // In the read-back: a failure since the last row, with its SQLSTATE.
    std::optional<std::string> failedSinceRow;

    // False when the line is none that varnel prints in the edge phase.
    bool read(std::string_view line, size_t lineNumber);
};

} // namespace varnel_report
