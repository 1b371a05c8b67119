// varnel-report's model of the edge phase of a varnel --edges report: each
// value sent with the insert's answer, the row read back and the text the
// column holds; each stored value read as SQL_C_BIT with the read's answer
// and the column's text.
#pragma once

#include "reading/row_forms.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel_report {

// One value sent as SQL_BIT: "Edge send NAME: insert rc R SQLSTATE S,...".
struct edge_sent {
    std::string name; // "SQL_C_SHORT 2", "SQL_C_CHAR \"true\""
    bool bindFailed = false;
    int rc = 0;
    std::vector<std::string> sqlstates; // every record's, in order
    // The row read back as SQL_C_BIT under its name: the buffer's two
    // bytes as one number, the indicator, and what a sentinel run saw.
    std::optional<int> readBack;
    long long readBackIndicator = 0;
    row_marks readBackMarks;
    // A call of the read-back failed before its row line, which then shows
    // what the buffers held before: the SQLSTATE of that failure.
    std::optional<std::string> readBackFailed;
    std::optional<text_field> stored; // "Edge stored NAME: ...": x read as text
    bool guardOverwritten = false;    // a guard line after its insert
    size_t reportLine = 0;
};

// One stored value read as SQL_C_BIT: "Edge read NAME: rc R SQLSTATE S x is
// <V> with orind I stored <TEXT>", the fields as the buffer layer prints
// them, the value and indicator always decoded. A NULL read without an
// indicator pointer has no indicator field: "Edge read NAME without
// indicator: rc R SQLSTATE S x is <V> stored NULL".
struct edge_read {
    std::string name; // "SQL_SMALLINT 0.5", "SQL_CHAR \" 1 \"", "SQL_SMALLINT NULL without indicator"
    bool withoutIndicator = false;
    int rc = 0;
    std::vector<std::string> sqlstates;
    int value = 0; // the first byte, the one SQL_C_BIT has
    long long indicator = 0;
    std::optional<int> secondByte; // a second byte the driver wrote
    row_marks marks;
    text_field stored;
    size_t reportLine = 0;
};

struct edge_run {
    bool present = false;          // the report has the edge phase's banner
    bool ended = false;            // "Edge values end"
    bool budgetSpent = false;      // the edge phase's own budget ended it
    bool stoppedAfterRows = false; // a read of it printed "stopped after 1000 rows"
    int failures = 0;              // its "edge error counter" lines
    std::vector<edge_sent> sent;
    std::vector<edge_read> read;
};

// Reads the lines of the edge phase, from its banner to the line before
// "disconnecting", one by one; a line it does not know is named in errors.
struct edge_reader {
    edge_run *run = nullptr;
    bool sentinels = false; // the run's row lines carry the sentinel forms
    enum class stage { other, read_back, stored } at = stage::other;
    bool inMessage = false; // after a "buffer: " line, until a line it knows
    // In the read-back: a failure since the last row, with its SQLSTATE.
    std::optional<std::string> failedSinceRow;

    // False when the line is none that varnel prints in the edge phase.
    bool read(std::string_view line, size_t lineNumber);
};

} // namespace varnel_report
