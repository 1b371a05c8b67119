// varnel-report: lays several varnel reports side by side, judges every
// conversion against the ODBC reference and, for CI, fails on deviations
// that no reviewed baseline accepts.
#include "report_model.h"
#include "report_output.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace {

using namespace varnel_report;

bool read_file(const std::string &path, std::string *text)
{
    if (path == "-") {
        *text = std::string(std::istreambuf_iterator<char>(std::cin), {});
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    *text = std::string(std::istreambuf_iterator<char>(in), {});
    return true;
}

bool write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// A baseline names reviewed deviations, each with the reason it is accepted.
bool load_baseline(const std::string &path, std::set<finding_key> *baseline)
{
    std::string text;
    if (!read_file(path, &text)) {
        std::cerr << fmt::format("{}: cannot read the baseline\n", path);
        return false;
    }
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.contains("deviations") || !json["deviations"].is_array()) {
        std::cerr << fmt::format("{}: not a baseline: want {{\"deviations\": [...]}}\n", path);
        return false;
    }
    size_t index = 0;
    for (const nlohmann::json &entry : json["deviations"]) {
        index++;
        if (!entry.is_object() || !entry.contains("run") || !entry.contains("where") || !entry.contains("finding")) {
            std::cerr << fmt::format("{}: deviation {} lacks run, where or finding\n", path, index);
            return false;
        }
        if (entry.value("reason", "").empty()) {
            std::cerr << fmt::format("{}: deviation {} ({}: {}) has no reason\n", path, index,
                                     entry["run"].get<std::string>(), entry["where"].get<std::string>());
            return false;
        }
        baseline->insert({entry["run"], entry["where"], entry["finding"]});
    }
    return true;
}

int run(int argc, char **argv)
{
    CLI::App app{"Lays varnel reports side by side and judges each conversion against the ODBC reference."};
    std::vector<std::string> inputs;
    std::string htmlFile;
    std::string jsonFile;
    std::string baselineFile;
    std::string writeBaselineFile;
    bool check = false;
    app.add_option("reports", inputs, "LABEL=FILE for each report (FILE - is standard input)")->required();
    app.add_option("--html", htmlFile, "write a self-contained HTML page of the matrix");
    app.add_option("--json", jsonFile, "write the parsed records and judgements as JSON");
    app.add_flag("--check", check, "exit with status 1 when a deviation is found that the baseline does not name");
    app.add_option("--baseline", baselineFile, "known, reviewed deviations, each with its reason");
    app.add_option("--write-baseline", writeBaselineFile, "write today's deviations as a starting baseline");
    CLI11_PARSE(app, argc, argv);

    bool badInput = false;
    std::vector<report> runs;
    for (const std::string &input : inputs) {
        size_t equals = input.find('=');
        std::string label = equals == std::string::npos ? input : input.substr(0, equals);
        std::string path = equals == std::string::npos ? input : input.substr(equals + 1);
        std::string text;
        if (label.empty() || path.empty()) {
            std::cerr << fmt::format("{}: want LABEL=FILE\n", input);
            return 2;
        }
        if (!read_file(path, &text)) {
            std::cerr << fmt::format("{}: cannot read the report\n", path);
            badInput = true;
            text.clear();
        }
        runs.push_back(parse_report(label, path, text));
        for (const std::string &error : runs.back().errors)
            std::cerr << error << '\n';
        badInput = badInput || !runs.back().errors.empty();
    }

    std::set<finding_key> baseline;
    if (!baselineFile.empty() && !load_baseline(baselineFile, &baseline))
        return 2;

    std::cout << markdown(runs, baseline);
    if (!htmlFile.empty() && !write_file(htmlFile, html(runs, baseline))) {
        std::cerr << fmt::format("{}: cannot write the page\n", htmlFile);
        return 2;
    }
    if (!jsonFile.empty() && !write_file(jsonFile, to_json(runs).dump(2) + "\n")) {
        std::cerr << fmt::format("{}: cannot write the JSON\n", jsonFile);
        return 2;
    }
    std::vector<finding_key> findings = all_findings(runs);
    if (!writeBaselineFile.empty()) {
        nlohmann::json out = {{"deviations", nlohmann::json::array()}};
        for (const finding_key &f : findings)
            out["deviations"].push_back({{"run", f.run}, {"where", f.where}, {"finding", f.finding}, {"reason", ""}});
        if (!write_file(writeBaselineFile, out.dump(2) + "\n")) {
            std::cerr << fmt::format("{}: cannot write the baseline\n", writeBaselineFile);
            return 2;
        }
    }
    if (badInput)
        return 2;
    if (check) {
        for (const finding_key &f : findings) {
            if (!baseline.count(f))
                return 1;
        }
    }
    return 0;
}

} // namespace

// Whatever goes wrong inside is reported, never a crash.
int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception &error) {
        std::cerr << "varnel-report: " << error.what() << '\n';
    } catch (...) {
        std::cerr << "varnel-report: unexpected failure\n";
    }
    return 2;
}
