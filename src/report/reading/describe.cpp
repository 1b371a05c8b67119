// Reading the lines that varnel --describe adds: each is taken apart at the
// labels conversion/report_lines.h spells, a text field (a type's name)
// from both ends so that a name holding a label's text is still read.
#include "reading/describe.h"

#include "conversion/report_lines.h"
#include "reading/line_prefix.h"
#include "reading/row_forms.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace varnel_report {

namespace {

// The length test asks for at least one character after the prefix: "SQL_BIT" passes, while "SQL_"
// alone and "SQL_bit" do not.
bool sql_type_name(std::string_view text)
{
    return text.size() > 4 && text.starts_with("SQL_") && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
           });
}

// The fields between labels: the text before the first label, then after
// each. The labels before `textAt` are found from the front, the rest from
// the back, so that the field after label textAt - 1 may hold any text.
template <size_t N>
std::optional<std::array<std::string_view, N + 1>>
split_at_labels(std::string_view text, const std::array<std::string_view, N> &labels, size_t textAt)
{
    std::array<std::string_view, N + 1> fields;
    size_t from = 0;
    // The start of each label in text, filled from both ends by the two searches below and cut
    // into fields only once all of them are found.
    std::array<size_t, N> at{};
    // Each search starts behind the label before it, so these labels must come in the array's
    // order and cannot overlap.
    for (size_t i = 0; i < textAt && i < N; i++) {
        at[i] = text.find(labels[i], from);
        if (at[i] == std::string_view::npos)
            return std::nullopt;
        from = at[i] + labels[i].size();
    }
    size_t to = text.size();
    for (size_t i = N; i-- > textAt;) {
        // The positions are unsigned, so without this test a label longer than the text left would
        // wrap the subtraction below.
        if (to < labels[i].size())
            return std::nullopt;
        // The last start at which the label still ends at or before `to`: with `to` 10 and a label
        // of 4 characters that is 6. The labels found from the back so stay in order too.
        at[i] = text.rfind(labels[i], to - labels[i].size());
        // A match before `from` would lie in the part the front search has already used up, so the
        // two searches must not cross.
        if (at[i] == std::string_view::npos || at[i] < from)
            return std::nullopt;
        to = at[i];
    }
    size_t start = 0;
    // The positions now rise without overlap, so at[i] - start cannot wrap. Two labels side by
    // side give an empty field, which is left to the field's own reader to take or refuse.
    for (size_t i = 0; i < N; i++) {
        fields[i] = text.substr(start, at[i] - start);
        start = at[i] + labels[i].size();
    }
    fields[N] = text.substr(start);
    return fields;
}

// A type's name as print_text_field prints it: "<NAME>", "NULL", or
// "failed" after a failed call.
bool read_name(std::string_view text, std::string *name, bool *failed)
{
    // A failed call is still a line that reads: the result is true, with *failed set and *name
    // left alone. False is kept for text of another form.
    if (text == LINE_DESCRIBE_FAILED) {
        *failed = true;
        return true;
    }
    std::optional<text_field> field = decode_text_field(text);
    if (!field || field->kind == text_field::not_read)
        return false;
    *name = field->value;
    return true;
}

} // namespace

// Empty means the text has no known form. A call that failed is a field that did read, with kind
// failed, so callers must test the two apart.
std::optional<described_field> decode_described_field(std::string_view text, bool isType)
{
    described_field field;
    field.text = text;
    // The kind starts out as failed, so only the text needs to be filled in here.
    if (text == LINE_DESCRIBE_FAILED)
        return field;
    if (text == LINE_TEXT_NULL) {
        field.kind = described_field::form::null;
        return field;
    }
    if (text == LINE_NOT_WRITTEN) {
        field.kind = described_field::form::not_written;
        return field;
    }
    field.kind = described_field::form::number;
    // A type's name counts as a number whose value stays 0, so `named` has to be looked at before
    // `value`. For a field that is no type, the name goes on to the number parse instead.
    if (isType && sql_type_name(text)) {
        field.named = true;
        return field;
    }
    std::string_view number = text;
    // The mark is cut off before the parse, while field.text keeps it: "8 (low 32 bits only)"
    // gives value 8 with low32 set.
    if (number.ends_with(LINE_LOW_32_BITS)) {
        field.low32 = true;
        number.remove_suffix(std::string_view(LINE_LOW_32_BITS).size());
    }
    std::optional<long long> value = parsed_number<long long>(number);
    if (!value)
        return std::nullopt;
    field.value = *value;
    return field;
}

std::optional<type_info_row> read_type_info_row(std::string_view rest)
{
    static constexpr std::array<std::string_view, 4> LABELS = {LINE_DESCRIBE_DATA_TYPE, LINE_DESCRIBE_COLUMN_SIZE,
                                                               LINE_DESCRIBE_UNSIGNED_ATTRIBUTE,
                                                               LINE_DESCRIBE_SQL_DATA_TYPE};
    // With textAt 0 every label is looked for from the back, so the first field, the name, may
    // hold any of them: in "<A DATA_TYPE B> DATA_TYPE ..." the later one is taken as the label.
    const auto fields = split_at_labels(rest, LABELS, 0);
    if (!fields)
        return std::nullopt;
    type_info_row row;
    if (!read_name((*fields)[0], &row.typeName, &row.nameFailed))
        return std::nullopt;
    const auto dataType = decode_described_field((*fields)[1], true);
    const auto columnSize = decode_described_field((*fields)[2], false);
    const auto unsignedAttribute = decode_described_field((*fields)[3], false);
    const auto sqlDataType = decode_described_field((*fields)[4], true);
    // One field that does not read refuses the whole row, but a field printed as failed or NULL is
    // kept in it.
    if (!dataType || !columnSize || !unsignedAttribute || !sqlDataType)
        return std::nullopt;
    row.dataType = *dataType;
    row.columnSize = *columnSize;
    row.unsignedAttribute = *unsignedAttribute;
    row.sqlDataType = *sqlDataType;
    return row;
}

std::optional<described_read> read_column_description(std::string_view rest)
{
    static constexpr std::array<std::string_view, 12> LABELS = {
        LINE_DESCRIBE_TYPE,         LINE_DESCRIBE_SIZE,      LINE_DESCRIBE_DIGITS,       LINE_DESCRIBE_NULLABLE,
        LINE_DESCRIBE_CONCISE_TYPE, LINE_DESCRIBE_TYPE_NAME, LINE_DESCRIBE_OCTET_LENGTH, LINE_DESCRIBE_DISPLAY_SIZE,
        LINE_DESCRIBE_LENGTH,       LINE_DESCRIBE_PRECISION, LINE_DESCRIBE_SCALE,        LINE_DESCRIBE_UNSIGNED};
    // The six labels up to the type name's are found from the front and the six after it from the
    // back, which leaves field 6, the name, free to hold any text.
    const auto fields = split_at_labels(rest, LABELS, 6);
    if (!fields)
        return std::nullopt;
    described_read read;
    read.described = true;
    // One target for each field, in the order of LABELS, with `columns` first for the text before
    // the first label. The nullptr at index 6 stands for the name, which is no number. A change to
    // LABELS needs the same change here and in the 6 passed above.
    described_field *numbers[] = {&read.columns,     &read.type,  &read.size,        &read.digits,      &read.nullable,
                                  &read.conciseType, nullptr,     &read.octetLength, &read.displaySize, &read.length,
                                  &read.precision,   &read.scale, &read.isUnsigned};
    for (size_t i = 0; i < fields->size(); i++) {
        if (numbers[i] == nullptr) {
            if (!read_name((*fields)[i], &read.typeName, &read.typeNameFailed))
                return std::nullopt;
            continue;
        }
        const auto field =
            decode_described_field((*fields)[i], numbers[i] == &read.type || numbers[i] == &read.conciseType);
        if (!field)
            return std::nullopt;
        *numbers[i] = *field;
    }
    return read;
}

std::optional<described_parameter> read_parameter_description(std::string_view rest)
{
    described_parameter parameter;
    // Both of these outcomes leave the number fields at their default kind, failed, so `result`
    // must be read before them.
    if (rest == LINE_DESCRIBE_NOT_SUPPORTED) {
        parameter.result = described_parameter::outcome::not_supported;
        return parameter;
    }
    if (rest == LINE_DESCRIBE_NOT_PREPARED) {
        parameter.result = described_parameter::outcome::not_prepared;
        return parameter;
    }
    if (!consume(&rest, LINE_DESCRIBE_PARAMS))
        return std::nullopt;
    static constexpr std::array<std::string_view, 4> LABELS = {LINE_DESCRIBE_TYPE, LINE_DESCRIBE_SIZE,
                                                               LINE_DESCRIBE_DIGITS, LINE_DESCRIBE_NULLABLE};
    // No field here is free text, so textAt is the number of labels and all are found from the
    // front.
    const auto fields = split_at_labels(rest, LABELS, 4);
    if (!fields)
        return std::nullopt;
    described_field *numbers[] = {&parameter.params, &parameter.type, &parameter.size, &parameter.digits,
                                  &parameter.nullable};
    for (size_t i = 0; i < fields->size(); i++) {
        const auto field = decode_described_field((*fields)[i], numbers[i] == &parameter.type);
        if (!field)
            return std::nullopt;
        *numbers[i] = *field;
    }
    return parameter;
}

std::optional<split_default> take_default_field(std::string_view line)
{
    constexpr std::string_view DEFAULT = LINE_DEFAULT;
    // The row's own fields come first: its indicator after the last
    // ": x is <", the default's after that.
    const size_t value = line.rfind(LINE_ROW_VALUE "<");
    if (value == std::string_view::npos)
        return std::nullopt;
    const size_t indicator = line.find(LINE_ROW_INDICATOR, value);
    // A missing indicator hands its npos on, so the one test below covers both searches.
    const size_t at = indicator == std::string_view::npos ? indicator : line.find(DEFAULT, indicator);
    if (at == std::string_view::npos)
        return std::nullopt;
    split_default split;
    // The row is a view into the caller's line and is valid only as long as that text is; the read
    // keeps its strings as copies.
    split.row = line.substr(0, at);
    std::string_view rest = line.substr(at + DEFAULT.size());
    default_read &read = split.read;
    // A failed read has no bytes, indicator or C type after it, so those members keep their
    // defaults and only rc and the states are filled in.
    if (rest.starts_with(LINE_TEXT_NOT_READ)) {
        std::optional<text_field> failed = decode_text_field(rest);
        if (!failed)
            return std::nullopt;
        read.read = false;
        read.rc = failed->rc;
        read.sqlstates = failed->sqlstates;
        return split;
    }
    // Only the bytes are missing in this form; the indicator and the C type still have to follow.
    if (consume(&rest, LINE_NOT_WRITTEN)) {
        read.bytesWritten = false;
    } else {
        if (!consume(&rest, "<"))
            return std::nullopt;
        const size_t close = rest.find('>');
        if (close == std::string_view::npos)
            return std::nullopt;
        std::string_view bytes = rest.substr(0, close);
        rest.remove_prefix(close + 1);
        // Takes two hex digits and a blank at a time: "01 00" gives the bytes 1 and 0. The end
        // test refuses a pair such as "0g", where the parse stops after one digit, and the size
        // test refuses a single digit left over.
        while (!bytes.empty()) {
            unsigned byte = 0;
            auto [end, error] =
                std::from_chars(bytes.data(), bytes.data() + std::min<size_t>(2, bytes.size()), byte, 16);
            if (error != std::errc() || end != bytes.data() + std::min<size_t>(2, bytes.size()) || bytes.size() == 1)
                return std::nullopt;
            read.bytes.push_back(static_cast<unsigned char>(byte));
            bytes.remove_prefix(2);
            if (!bytes.empty() && !consume(&bytes, " "))
                return std::nullopt;
        }
        // An empty "<>" is refused, since a buffer left alone has its own form above.
        if (read.bytes.empty())
            return std::nullopt;
        read.bytesWritten = true;
    }
    if (!consume(&rest, LINE_ROW_INDICATOR))
        return std::nullopt;
    const size_t as = rest.rfind(LINE_DEFAULT_AS);
    if (as == std::string_view::npos)
        return std::nullopt;
    const std::optional<described_field> indicatorField = decode_described_field(rest.substr(0, as), false);
    // The indicator is a variable the driver fills, so it is a number or not written; the other
    // two forms decode but have no meaning here.
    if (!indicatorField || indicatorField->kind == described_field::form::failed ||
        indicatorField->kind == described_field::form::null)
        return std::nullopt;
    read.indicator = *indicatorField;
    read.cType = rest.substr(as + std::string_view(LINE_DEFAULT_AS).size());
    if (read.cType.empty())
        return std::nullopt;
    return split;
}

} // namespace varnel_report
