// The descriptions judged by the rule book's description rules: a column
// described as SQL_BIT has the sizes Appendix D gives a bit, SQLDescribeCol
// and SQL_DESC_CONCISE_TYPE name one type, a column of a type the driver
// lists for SQL_BIT is described as SQL_BIT, SQL_C_DEFAULT on it gives a
// bit, and the insert's parameter is described as the bit it is. A field
// whose call failed is no breach of a rule: the rule is not applied.
#include "judging/descriptions.h"

#include "conversion/reference_rules.h"
#include "conversion/report_lines.h"
#include "judging/catalogue.h"
#include "judging/column_types.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace varnel_report {

namespace {

// Builds the fixed list that judging, comparing and counting walk through. The place, pass and SQL
// type put in a row are the keys read_of later finds the read by, so they must match what the
// report reader stores.
std::vector<description_row> make_rows(bool allTypes)
{
    std::vector<description_row> rows;
    rows.push_back({description_aspect::type_info_bit, read_place::c_type, true, {}, "type info of SQL_BIT"});
    rows.push_back(
        {description_aspect::type_info_column, read_place::c_type, true, {}, "type info of the bit column's type"});
    // Each select of the read-back gives two rows, the description of x and then its SQL_C_DEFAULT
    // reads, with the same keys and a name that differs only in its ending.
    auto reads = [&rows](read_place place, bool truePass, const std::string &sqlType, const std::string &prefix) {
        rows.push_back({description_aspect::column, place, truePass, sqlType, prefix + " / x"});
        rows.push_back({description_aspect::default_read, place, truePass, sqlType, prefix + " / SQL_C_DEFAULT"});
    };
    rows.push_back(
        {description_aspect::parameter, read_place::c_type, true, {}, "parameter 2 / " + phase_name(phase::c_type)});
    for (const bool truePass : {true, false})
        reads(read_place::c_type, truePass, "SQL_BIT",
              fmt::format("{} / {}", phase_name(phase::c_type), pass_name(truePass)));
    rows.push_back({description_aspect::parameter,
                    read_place::sql_type,
                    true,
                    {},
                    "parameter 2 / " + phase_name(phase::sql_type)});
    for (const bool truePass : {true, false}) {
        for (const std::string &type : sql_type_names(allTypes))
            reads(read_place::sql_type, truePass, type,
                  fmt::format("{} / {} / {}", phase_name(phase::sql_type), pass_name(truePass), type));
    }
    // The edge phase has a single read and no FALSE pass; the true given here is only a filler,
    // which read_of ignores for this place.
    reads(read_place::edges, true, "SQL_BIT", "edges");
    return rows;
}

// Compares type names without regard to ASCII letter case, so "BIT" equals "bit", whatever the
// locale. The sizes are compared first because this form of std::equal reads as many characters of
// b as a has.
bool same_name(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// A field as a number, when the driver wrote one (its low 32 bits count).
std::optional<long long> number_of(const described_field &f)
{
    // A field the driver answered with a name has no number here, so where a rule fixes a number
    // such a field counts as differing, not as missing.
    if (f.kind != described_field::form::number || f.named)
        return std::nullopt;
    return f.value;
}

// An SQL type field as its code: by the header's name or by its number.
std::optional<std::int32_t> type_code_of(const described_field &f)
{
    if (f.kind != described_field::form::number)
        return std::nullopt;
    // A name the headers lack gives an empty code, the same answer as a failed call; callers that
    // must tell the two apart look at the field's kind.
    if (f.named)
        return header_sql_type_code(f.text);
    return static_cast<std::int32_t>(f.value);
}

// The rules broken by one description, and the pages of those applied.
struct breaches {
    // Entries are added only after page() was called for their rule. judged() looks at applied
    // first, so an entry without that call would leave the verdict at not_defined.
    std::vector<std::string> broken;
    std::vector<std::string> pages;
    // Separates "rules held" from "no rule to hold": with broken empty, true gives conforming and
    // false gives not_defined.
    bool applied = false;

    void page(const char *p)
    {
        applied = true;
        // Several rules can share a page, and the judgement lists each page once, in the order the
        // rules were first applied.
        if (std::find(pages.begin(), pages.end(), p) == pages.end())
            pages.emplace_back(p);
    }

    // A number a rule fixes: named where it differs or was not written; a
    // failed call leaves the rule unapplied.
    void number(const described_field &f, description_field field, std::int32_t code, const char *what)
    {
        // The rule is chosen by the type the driver described, not by the type the column was
        // created with, so a type without a rule for this field is passed over.
        const description_rule *rule = description_rule_for(field, code);
        if (rule == nullptr || f.kind == described_field::form::failed)
            return;
        page(rule->page);
        const std::optional<long long> n = number_of(f);
        // A missing number is a breach too, and the message quotes the field's text as the report
        // has it. If the rule's value is 1, a size of 5 is reported as "column size 5, the
        // reference's is 1" with the page behind it.
        if (!n || *n != rule->value)
            broken.push_back(fmt::format("{} {}, the reference's is {} ({})", what, f.text, rule->value, rule->page));
    }

    description_judgement judged(std::string text) const
    {
        description_judgement j;
        j.text = std::move(text);
        j.pages = fmt::format("{}", fmt::join(pages, ", "));
        j.result = !applied ? verdict::not_defined : broken.empty() ? verdict::conforming : verdict::deviation;
        if (!broken.empty())
            j.finding = fmt::format("{}", fmt::join(broken, "; "));
        return j;
    }
};

// Finds the read a row is of, or null when the run has none. The pointer leads into the run's own
// list, so it holds only while the run lives unchanged.
const described_read *read_of(const report &run, const description_row &row)
{
    for (const described_read &read : run.describe.reads) {
        if (read.place != row.place || read.sqlType != row.sqlType)
            continue;
        // The edge read is matched by place and SQL type alone; in the other places the TRUE and
        // FALSE passes are separate reads and must not be mixed up.
        if (row.place == read_place::edges || read.truePass == row.truePass)
            return &read;
    }
    return nullptr;
}

// The type a read's x was described as: SQLDescribeCol's, or where that
// failed the concise type's.
std::optional<std::int32_t> described_type(const described_read &read)
{
    if (std::optional<std::int32_t> code = type_code_of(read.type))
        return code;
    return type_code_of(read.conciseType);
}

std::string type_text(const described_field &f)
{
    const std::optional<std::int32_t> code = type_code_of(f);
    // A bare number is turned into the header's name, so that -7 reads as SQL_BIT; a name the
    // driver's line already carried, or the text of a failed call, is shown as it stands.
    return code && !f.named ? header_sql_type_text(*code) : f.text;
}

// Judges one description of x by up to six rules: the two type fields against each other, the four
// sizes, and the type against the driver's own list for SQL_BIT. The breaches gather in one
// judgement, so a single row can name several.
description_judgement judge_column(const report &run, const description_row &row, const described_read &read)
{
    std::string text = fmt::format("{} size {} digits {} octet {} display {}", type_text(read.type), read.size.text,
                                   read.digits.text, read.octetLength.text, read.displaySize.text);
    const std::optional<std::int32_t> typeCode = type_code_of(read.type);
    const std::optional<std::int32_t> conciseCode = type_code_of(read.conciseType);
    // The concise type is shown only when it adds something: when it differs, or when
    // SQLDescribeCol gave no type. The second test is needed because two empty codes compare
    // equal.
    if (conciseCode != typeCode || !typeCode)
        text += " concise " + type_text(read.conciseType);
    const std::optional<std::int32_t> code = described_type(read);
    // With neither type field readable there is no code to look a rule up by, so the sizes stay in
    // the text but are not judged.
    if (!code) {
        description_judgement j;
        j.result = verdict::not_measured;
        j.text = text;
        return j;
    }
    breaches b;
    // The two types are compared only when SQLDescribeCol gave a code and the concise call did not
    // fail. A concise type that was answered but has no known code still differs from typeCode and
    // is a breach.
    if (typeCode && read.conciseType.kind != described_field::form::failed) {
        const description_rule *rule = description_rule_for(describe_concise_type, *typeCode);
        if (rule != nullptr) {
            b.page(rule->page);
            if (conciseCode != typeCode)
                b.broken.push_back(fmt::format("SQLDescribeCol says {} but SQL_DESC_CONCISE_TYPE says {} ({})",
                                               type_text(read.type), type_text(read.conciseType), rule->page));
        }
    }
    // These use the code from described_type, so they are still checked by the concise type when
    // SQLDescribeCol gave none.
    b.number(read.size, describe_column_size, *code, "column size");
    b.number(read.digits, describe_decimal_digits, *code, "decimal digits");
    b.number(read.octetLength, describe_octet_length, *code, "octet length");
    b.number(read.displaySize, describe_display_size, *code, "display size");
    const std::string columnType = description_column_type(run, row);
    // This rule depends on the run: it applies only if the driver itself ties the column's type to
    // SQL_BIT. A column of a type outside that list, say an integer one, may be described as
    // something else without a breach.
    if (!columnType.empty() && listed_for_bit(run, columnType)) {
        // The type SQLGetTypeInfo(SQL_BIT) lists is of SQL_BIT.
        const std::optional<std::int32_t> bit = header_sql_type_code("SQL_BIT");
        const description_rule *rule = bit ? description_rule_for(describe_listed_type, *bit) : nullptr;
        if (rule != nullptr) {
            b.page(rule->page);
            if (*code != rule->value)
                b.broken.push_back(fmt::format("{} is listed as {} but its column is described as {}", columnType,
                                               header_sql_type_text(static_cast<std::int32_t>(rule->value)),
                                               header_sql_type_text(*code)));
        }
    }
    return b.judged(text);
}

// A default read as the row line shows it, without " default ".
std::string default_text(const default_read &d)
{
    if (!d.read)
        return fmt::format("not read, rc {} SQLSTATE {}", d.rc,
                           d.sqlstates.empty() ? "none" : fmt::format("{}", fmt::join(d.sqlstates, ",")));
    std::string bytes = "not written";
    // Read but not written is kept apart from bytes of zero: the first gives "not written", a
    // single zero byte gives "<00>".
    if (d.bytesWritten) {
        std::vector<std::string> hex;
        for (unsigned char byte : d.bytes)
            hex.push_back(fmt::format("{:02X}", byte));
        bytes = fmt::format("<{}>", fmt::join(hex, " "));
    }
    return fmt::format("{} with orind {} as {}", bytes, d.indicator.text, d.cType);
}

// Whether a default read gave a bit: one byte of a value the rule allows,
// the indicator the rule gives.
bool gives_a_bit(const default_read &d, const description_rule &length, const description_rule &values,
                 const description_rule &indicator)
{
    const std::optional<long long> ind = number_of(d.indicator);
    // The order of the tests matters: d.bytes.size() is matched to the rule's length before
    // front() is called, which must not happen on an empty vector. The values rule is an exclusive
    // upper bound, so with 2 the bytes 00 and 01 pass and 02 does not. An indicator marked low32
    // fails even when its number matches.
    return d.read && d.bytesWritten && d.bytes.size() == static_cast<size_t>(length.value) &&
           d.bytes.front() < values.value && ind && *ind == indicator.value && !d.indicator.low32;
}

// Judges the default reads of a whole read-back together. Reads with the same text become one
// outcome, so a driver that gives the same wrong answer on ten rows yields one finding, not ten.
description_judgement judge_defaults(const described_read &read)
{
    // The outcomes, each once, in the order they came.
    std::vector<std::pair<std::string, const default_read *>> outcomes;
    for (const default_read &d : read.defaults) {
        const std::string text = default_text(d);
        if (std::none_of(outcomes.begin(), outcomes.end(), [&](const auto &o) { return o.first == text; }))
            outcomes.emplace_back(text, &d);
    }
    std::vector<std::string> texts;
    texts.reserve(outcomes.size());
    for (const auto &o : outcomes)
        texts.push_back(o.first);
    const std::string text = fmt::format("{}", fmt::join(texts, "; "));
    breaches b;
    // Without a description the type is unknown, so the code stays empty and the four lookups
    // below give null.
    const std::optional<std::int32_t> code = read.described ? described_type(read) : std::nullopt;
    const description_rule *cType = code ? description_rule_for(describe_default_c_type, *code) : nullptr;
    const description_rule *length = code ? description_rule_for(describe_default_length, *code) : nullptr;
    const description_rule *values = code ? description_rule_for(describe_default_values, *code) : nullptr;
    const description_rule *indicator = code ? description_rule_for(describe_default_indicator, *code) : nullptr;
    // The rules are used only as a set, as gives_a_bit and the message need their values together.
    // No page was added yet, so judged() gives not_defined, which is then lowered to not_measured
    // if no read succeeded.
    if (cType == nullptr || length == nullptr || values == nullptr || indicator == nullptr) {
        // Without a rule, reads that all failed measured nothing.
        description_judgement j = b.judged(text);
        if (std::none_of(read.defaults.begin(), read.defaults.end(), [](const default_read &d) { return d.read; }))
            j.result = verdict::not_measured;
        return j;
    }
    // Done before the outcomes are looked at, so that reads without a breach come out as
    // conforming and not as not_defined.
    for (const description_rule *rule : {cType, length, values, indicator})
        b.page(rule->page);
    for (const auto &[shown, d] : outcomes) {
        if (!gives_a_bit(*d, *length, *values, *indicator))
            b.broken.push_back(fmt::format("SQL_C_DEFAULT of a column described as {} gave {}, the reference's is {}: "
                                           "{} byte, 0 to {}, with orind {}",
                                           header_sql_type_text(*code), shown,
                                           c_type_name_of(static_cast<std::int32_t>(cType->value)), length->value,
                                           values->value - 1, indicator->value));
    }
    return b.judged(text);
}

// Unlike a column, the parameter is held to the rules of SQL_BIT whatever type the driver names,
// because the type it was bound with is known.
description_judgement judge_parameter(const described_parameter &p)
{
    description_judgement j;
    // A driver that does not support the call has nothing to be judged by, so not_defined; a
    // statement that was not prepared means the question was never put, so not_measured.
    if (p.result == described_parameter::outcome::not_supported) {
        j.result = verdict::not_defined;
        j.text = LINE_DESCRIBE_NOT_SUPPORTED;
        return j;
    }
    if (p.result == described_parameter::outcome::not_prepared) {
        j.result = verdict::not_measured;
        j.text = LINE_DESCRIBE_NOT_PREPARED;
        return j;
    }
    const std::string text = fmt::format("{} size {}", type_text(p.type), p.size.text);
    const std::optional<std::int32_t> code = type_code_of(p.type);
    if (!code) {
        j.result = verdict::not_measured;
        j.text = text;
        return j;
    }
    // Parameter 2 is bound as SQL_BIT and goes into the bit column.
    const std::optional<std::int32_t> bit = header_sql_type_code("SQL_BIT");
    const description_rule *type = bit ? description_rule_for(describe_parameter_type, *bit) : nullptr;
    const description_rule *size = bit ? description_rule_for(describe_parameter_size, *bit) : nullptr;
    breaches b;
    if (type != nullptr) {
        b.page(type->page);
        if (*code != type->value)
            b.broken.push_back(fmt::format("parameter 2 is described as {}, the reference's is {} ({})",
                                           header_sql_type_text(*code),
                                           header_sql_type_text(static_cast<std::int32_t>(type->value)), type->page));
    }
    // A failed size drops only the size rule; the verdict on the type above still stands.
    if (size != nullptr && p.size.kind != described_field::form::failed) {
        b.page(size->page);
        const std::optional<long long> n = number_of(p.size);
        if (!n || *n != size->value)
            b.broken.push_back(fmt::format("its size {} is none a bit can have, the reference's is {} ({})",
                                           p.size.text, size->value, size->page));
    }
    return b.judged(text);
}

// Judges type info rows by their own DATA_TYPE, so a result with rows of several types checks each
// against the size rule for that type. Rows without a rule or with a failed size appear in the
// text only.
description_judgement judge_type_info(const std::vector<type_info_row> &rows, bool failed)
{
    // Only a failure without rows is not_measured. Rows that came before a failure are still
    // judged.
    if (rows.empty() && failed) {
        description_judgement j;
        j.result = verdict::not_measured;
        j.text = LINE_DESCRIBE_FAILED;
        return j;
    }
    std::vector<std::string> texts;
    breaches b;
    for (const type_info_row &r : rows) {
        const std::string name = r.nameFailed ? std::string(LINE_DESCRIBE_FAILED) : r.typeName;
        texts.push_back(fmt::format("{}: {} size {}", name, type_text(r.dataType), r.columnSize.text));
        const std::optional<std::int32_t> code = type_code_of(r.dataType);
        const description_rule *rule = code ? description_rule_for(describe_type_info_size, *code) : nullptr;
        if (rule == nullptr || r.columnSize.kind == described_field::form::failed)
            continue;
        b.page(rule->page);
        const std::optional<long long> n = number_of(r.columnSize);
        if (!n || *n != rule->value)
            b.broken.push_back(fmt::format("{}: COLUMN_SIZE {}, the reference's is {} ({})", name, r.columnSize.text,
                                           rule->value, rule->page));
    }
    // An empty result that did not fail applied no rule, so "no rows" comes with not_defined.
    return b.judged(texts.empty() ? "no rows" : fmt::format("{}", fmt::join(texts, "; ")));
}

} // namespace

// Both lists are built once, on the first call, and live until the program ends, so the reference
// stays good. The choice between them is made anew at each call, and callers that pair rows by
// index need it to stay the same meanwhile.
const std::vector<description_row> &description_rows()
{
    static const std::vector<description_row> rows = make_rows(false);
    static const std::vector<description_row> allRows = make_rows(true);
    return all_types_rows() ? allRows : rows;
}

std::string description_column_type(const report &run, const description_row &row)
{
    // Only the reads of the SQL-type phase have a column type of their own; the other rows,
    // parameters included, are about the bit column.
    const bool step = row.aspect == description_aspect::column || row.aspect == description_aspect::default_read;
    if (step && row.place == read_place::sql_type)
        return column_type_of(run, row.sqlType).name;
    // A run that listed the driver's types carries the bit column's type itself, and that goes
    // before the one worked out from the portable lines or the catalogue.
    if (run.describe.allTypesListed)
        return run.describe.bitColumnType;
    return column_type_of(run, "SQL_BIT").name;
}

bool listed_for_bit(const report &run, const std::string &columnType)
{
    // Only a name the driver gave counts here. varnel's own type for SQL_BIT proves nothing about
    // the driver's list, so it must be found in the type info rows below.
    const column_choice portable = column_type_of(run, "SQL_BIT");
    if (portable.fromDriver && same_name(portable.name, columnType))
        return true;
    return std::any_of(run.describe.bitTypeInfo.begin(), run.describe.bitTypeInfo.end(),
                       [&](const type_info_row &r) { return !r.nameFailed && same_name(r.typeName, columnType); });
}

std::string description_where(const description_row &row)
{
    return "describe / " + row.name;
}

description_judgement judge_description(const report &run, const description_row &row)
{
    const describe_run &d = run.describe;
    // The list of rows can hold types that only an --all-types run walks through; for another run
    // these are left at the default verdict, not_reached, before a read is looked for.
    if (!d.present || (!run.allTypes && all_types_only(row.sqlType)))
        return {};
    switch (row.aspect) {
    case description_aspect::type_info_bit:
        // An empty list alone does not mean the call was not reached: if the run shows that the
        // listing ended, or went on to the full list, the row is judged as "no rows".
        if (!d.allTypesListed && !d.typeInfoEnded && d.bitTypeInfo.empty())
            return {};
        return judge_type_info(d.bitTypeInfo, d.bitTypeInfoFailed);
    case description_aspect::type_info_column:
        if (!d.allTypesListed)
            return {};
        return judge_type_info(d.columnTypeInfo, d.columnTypeInfoFailed);
    case description_aspect::parameter: {
        const std::optional<described_parameter> &p =
            row.place == read_place::c_type ? d.cTypeParameter : d.sqlTypeParameter;
        return p ? judge_parameter(*p) : description_judgement{};
    }
    case description_aspect::column: {
        const described_read *read = read_of(run, row);
        // A read without a description line is not_reached here, while its default reads below can
        // still be judged, as not_defined or not_measured.
        return read != nullptr && read->described ? judge_column(run, row, *read) : description_judgement{};
    }
    case description_aspect::default_read: {
        const described_read *read = read_of(run, row);
        return read != nullptr && !read->defaults.empty() ? judge_defaults(*read) : description_judgement{};
    }
    }
    return {};
}

std::string description_rules_text()
{
    const std::optional<std::int32_t> bit = header_sql_type_code("SQL_BIT");
    // Gives the value with its page, or "none" where the rule book has no such rule for SQL_BIT,
    // so the sentence can be built in either case.
    auto rule = [&bit](description_field field) {
        const description_rule *r = bit ? description_rule_for(field, *bit) : nullptr;
        return r == nullptr ? std::string("none") : fmt::format("{} ({})", r->value, r->page);
    };
    auto c_type = [&bit](description_field field) {
        const description_rule *r = bit ? description_rule_for(field, *bit) : nullptr;
        return r == nullptr ? std::string("none")
                            : fmt::format("{} ({})", c_type_name_of(static_cast<std::int32_t>(r->value)), r->page);
    };
    const description_rule *values = bit ? description_rule_for(describe_default_values, *bit) : nullptr;
    // Only the page of this rule is printed. It has no value to show, since it asks two fields to
    // agree with each other.
    const description_rule *concise = description_rule_for(describe_concise_type, 0);
    const description_rule *listed = bit ? description_rule_for(describe_listed_type, *bit) : nullptr;
    const description_rule *parameter = bit ? description_rule_for(describe_parameter_type, *bit) : nullptr;
    // The placeholders are filled by position, so the arguments must follow the order of the
    // sentence; two swapped strings would still compile. The upper bound of the bytes is printed
    // as value minus 1 because the rule's value is exclusive: 2 gives "0 to 1".
    return fmt::format(
        "A column described as SQL_BIT has column size {}, decimal digits {}, octet length {} and display size {}; "
        "SQL_C_DEFAULT reads it as {}: bytes {}, 0 to {} ({}), length {}. A type info row of SQL_BIT has "
        "COLUMN_SIZE {}. SQLDescribeCol and SQL_DESC_CONCISE_TYPE name one type ({}); a column of a type the driver "
        "lists for SQL_BIT is described as SQL_BIT ({}); parameter 2, sent as SQL_BIT, is described as SQL_BIT "
        "({}) of size {}.",
        rule(describe_column_size), rule(describe_decimal_digits), rule(describe_octet_length),
        rule(describe_display_size), c_type(describe_default_c_type), rule(describe_default_length),
        values == nullptr ? 0 : values->value - 1, values == nullptr ? "" : values->page,
        rule(describe_default_indicator), rule(describe_type_info_size), concise == nullptr ? "" : concise->page,
        listed == nullptr ? "" : listed->page, parameter == nullptr ? "" : parameter->page,
        rule(describe_parameter_size));
}

// Gives one judgement per row, rows not reached included, so that index i here and in
// description_rows() mean the same row.
std::vector<description_judgement> judge_descriptions(const report &run)
{
    std::vector<description_judgement> judged;
    judged.reserve(description_rows().size());
    for (const description_row &row : description_rows())
        judged.push_back(judge_description(run, row));
    return judged;
}

void append_description_comparisons(const report &first, const report &second, std::vector<compared_cell> *compared)
{
    if (!first.describe.present && !second.describe.present)
        return;
    const std::vector<description_judgement> a = judge_descriptions(first);
    const std::vector<description_judgement> b = judge_descriptions(second);
    // One index serves both runs because each list follows description_rows(). If only one run has
    // --describe, the other's cells are not_reached with an empty text.
    for (size_t i = 0; i < a.size(); i++)
        compared->push_back({description_where(description_rows()[i]), a[i].result, a[i].text, b[i].result, b[i].text});
}

verdict_counts count_descriptions(const std::vector<report> &runs)
{
    verdict_counts c;
    for (const report &run : runs) {
        // Without this skip, a run that never asked for descriptions would hand a not_reached
        // verdict to the count for each row.
        if (!run.describe.present)
            continue;
        for (const description_judgement &j : judge_descriptions(run))
            count_verdict(j.result, &c);
    }
    return c;
}

} // namespace varnel_report
