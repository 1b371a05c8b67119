// Reads a report's sidecar, the JSON object varnel-info prints: each key
// text, or null with a KEY_sqlstate beside it when the driver refused it.
#include "reading/identity.h"

#include <fmt/format.h>

namespace varnel_report {

// Pairs each JSON key with the member it fills, so that parse_identity can read them all in one
// loop. A new key needs an entry here and a larger bound.
const identity_key IDENTITY_KEYS[12] = {
    {"dsn", &run_identity::dsn},
    {"build", &run_identity::build},
    {"varnel_version", &run_identity::varnelVersion},
    {"date", &run_identity::date},
    {"host", &run_identity::host},
    {"dm_ver", &run_identity::dmVer},
    {"driver_name", &run_identity::driverName},
    {"driver_ver", &run_identity::driverVer},
    {"driver_odbc_ver", &run_identity::driverOdbcVer},
    {"dbms_name", &run_identity::dbmsName},
    {"dbms_ver", &run_identity::dbmsVer},
    {"identifier_quote_char", &run_identity::identifierQuoteChar},
};

namespace {

const char NONE[] = "–";

// A known key that is there must be text or null; false, with the reason,
// otherwise.
bool read_value(const nlohmann::json &json, const char *key, info_value *value, std::string *why)
{
    // A missing key is no error: the value stays neither present nor refused, which value_text
    // shows as NONE.
    if (!json.contains(key))
        return true;
    // The lookup on a const object needs a key that exists, so it must come after the test above.
    const nlohmann::json &v = json[key];
    if (v.is_string()) {
        value->present = true;
        value->text = v.get<std::string>();
        return true;
    }
    if (!v.is_null()) {
        *why = fmt::format("\"{}\" is neither text nor null", key);
        return false;
    }
    value->refused = true;
    // The state is optional: null with "IM001" beside it shows as "refused (IM001)", and without a
    // state as "refused".
    const std::string stateKey = std::string(key) + "_sqlstate";
    if (json.contains(stateKey) && json[stateKey].is_string())
        value->sqlstate = json[stateKey].get<std::string>();
    return true;
}

// A part that was refused still counts as there and is shown; only one the sidecar lacks is
// dropped. With both lacking, the first test returns NONE once.
std::string joined(const info_value &name, const info_value &version)
{
    if (!version.present && !version.refused)
        return value_text(name);
    if (!name.present && !name.refused)
        return value_text(version);
    return value_text(name) + " " + value_text(version);
}

} // namespace

std::string json_error(const std::string &text, const nlohmann::json::parse_error &error)
{
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i + 1 < error.byte && i < text.size(); i++) {
        if (text[i] == '\n') {
            line++;
            column = 1;
        } else {
            column++;
        }
    }
    // nlohmann's message without its "[json.exception...] parse error at
    // line L, column C: " prefix, which the position already says.
    std::string what = error.what();
    const size_t at = what.find("column ");
    // When either mark is not found, npos is passed on and the message is kept whole.
    const size_t colon = at == std::string::npos ? std::string::npos : what.find(": ", at);
    return fmt::format("{}:{}: not JSON: {}", line, column, colon == std::string::npos ? what : what.substr(colon + 2));
}

bool parse_identity(const std::string &file, const std::string &text, run_identity *identity, std::string *error)
{
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error &e) {
        *error = fmt::format("{}:{}", file, json_error(text, e));
        return false;
    }
    // Valid JSON such as an array gets this far; without the test it would be reported as lacking
    // a driver name.
    if (!json.is_object()) {
        *error = fmt::format("{}: not a varnel-info sidecar: want a JSON object", file);
        return false;
    }
    // Filled apart from *identity, which is written only once every check has passed, so a failure
    // leaves the caller's value as it was.
    run_identity id;
    id.known = true;
    id.file = file;
    std::string why;
    for (const auto &[key, field] : IDENTITY_KEYS) {
        if (!read_value(json, key, &(id.*field), &why)) {
            *error = fmt::format("{}: not a varnel-info sidecar: {}", file, why);
            return false;
        }
    }
    // The one key that must be there, though null will do: a driver that refused its name still
    // makes a valid sidecar.
    if (!json.contains("driver_name")) {
        *error = fmt::format("{}: not a varnel-info sidecar: no \"driver_name\"", file);
        return false;
    }
    *identity = std::move(id);
    return true;
}

std::string value_text(const info_value &v)
{
    if (v.present)
        return v.text;
    if (!v.refused)
        return NONE;
    return v.sqlstate.empty() ? "refused" : fmt::format("refused ({})", v.sqlstate);
}

// For a run that is not known the result is a single NONE, without a look at its values; the
// functions below do the same.
std::string driver_text(const run_identity &id)
{
    return id.known ? joined(id.driverName, id.driverVer) : NONE;
}

std::string dbms_text(const run_identity &id)
{
    return id.known ? joined(id.dbmsName, id.dbmsVer) : NONE;
}

std::string dm_text(const run_identity &id)
{
    return id.known ? value_text(id.dmVer) : NONE;
}

std::string build_text(const run_identity &id)
{
    return id.known ? value_text(id.build) : NONE;
}

std::string date_text(const run_identity &id)
{
    return id.known ? value_text(id.date) : NONE;
}

} // namespace varnel_report
