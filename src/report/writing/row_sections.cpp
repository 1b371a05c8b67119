// The summary counts that the sections of rows judged per run share.
#include "writing/row_sections.h"

namespace varnel_report {

std::vector<summary_count> section_summary_counts(const std::string &prefix, const std::string &rowsKey,
                                                  const std::string &rowWord, const verdict_counts &c, size_t known)
{
    // A verdict with no rows keeps its entry with a count of 0. Only the first entry changes with
    // number: 1 gives "read as row", 2 "read as rows".
    std::vector<summary_count> counts = {
        {rowsKey, c.cells, c.cells == 1 ? rowWord + " row" : rowWord + " rows", true},
        {prefix + "-conforming", c.conforming, "conform"},
        {prefix + "-deviation", c.deviation, "deviate"},
        {prefix + "-not-defined", c.notDefined, "without a rule"},
        {prefix + "-not-measured", c.notMeasured, "not measured"},
        {prefix + "-not-reached", c.notReached, "not reached"},
    };
    // Position 3 is right behind the deviations, which "of those" refers to. Reordering the first
    // three entries means changing this offset too.
    if (known > 0)
        counts.insert(counts.begin() + 3,
                      {prefix + "-known", known, fmt::format("of those {} rows known to the baseline", rowWord)});
    return counts;
}

} // namespace varnel_report
