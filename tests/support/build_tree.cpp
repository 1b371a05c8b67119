// Test support: reads the description of the build tree under test.
#include "support/build_tree.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace varnel_test {

namespace {

// Ends the whole process with status 2 instead of throwing, so the checks below need no fallback
// after calling it.
[[noreturn]] void unusable(const std::string &file, const std::string &why)
{
    std::fprintf(stderr, "the build tree's description %s: %s\n", file.c_str(), why.c_str());
    std::exit(2);
}

build_tree read_tree()
{
    const char *named = std::getenv("VARNEL_TEST_TREE");
    std::string file;
    // A variable that is set but empty counts as unset.
    if (named != nullptr && *named != '\0') {
        file = named;
    } else {
        // A program started by hand: the tree it lies in, whose tests/
        // folder holds both.
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            unusable("beside this program", "can't be found: /proc/self/exe: " + error.message());
        file = (program.parent_path() / "tree.json").string();
    }
    std::ifstream in(file);
    if (!in)
        unusable(file, "can't be read");
    // The last argument turns parse exceptions off: malformed text gives a discarded value, which
    // fails the object check just as an array would.
    const nlohmann::json said = nlohmann::json::parse(in, nullptr, false);
    if (!said.is_object())
        unusable(file, "is no JSON object");
    // For keys the tests can't do without: a missing or non-string value ends the program, though
    // an empty string passes.
    const auto text = [&](const char *key) {
        if (!said.contains(key) || !said[key].is_string())
            unusable(file, std::string("has no text ") + key);
        return said[key].get<std::string>();
    };
    // A missing or non-string value becomes an empty string, with no message.
    const auto optional_text = [&](const char *key) {
        return said.contains(key) && said[key].is_string() ? said[key].get<std::string>() : std::string();
    };
    build_tree t;
    t.build = text("build");
    // The build becomes part of expected report names, as in sqlite-all-types-x64.txt.
    if (t.build != "x64" && t.build != "x86")
        unusable(file, "names the build " + t.build + ", not x64 or x86");
    // A missing key means false; one that is present must hold a JSON boolean, or value() throws.
    t.sanitized = said.value("sanitized", false);
    t.buildDir = text("build_dir");
    t.sourceDir = text("source_dir");
    t.workDir = text("work_dir");
    t.varnel = text("varnel");
    t.varnelInfo = text("varnel_info");
    t.varnelReport = text("varnel_report");
    t.scriptedDriver = text("scripted_driver");
    t.sqliteDriver = text("sqlite_driver");
    t.mariadbDriver = text("mariadb_driver");
    t.postgresqlDriver = text("postgresql_driver");
    t.postgresqlUnicodeDriver = text("postgresql_unicode_driver");
    t.serversDir = text("servers_dir");
    t.reproSanitize = optional_text("repro_sanitize");
    t.windowsPreset = optional_text("windows_preset");
    t.windowsVarnel = optional_text("windows_varnel");
    t.windowsVarnelReport = optional_text("windows_varnel_report");
    t.windowsVarnelInfo = optional_text("windows_varnel_info");
    t.windowsObjdump = optional_text("windows_objdump");
    t.wineLoader = optional_text("wine_loader");
    t.winePrefix = optional_text("wine_prefix");
    return t;
}

} // namespace

const build_tree &tree()
{
    // Read once, at the first call; later changes to the environment or the file have no effect,
    // and the reference stays good until the program exits.
    static const build_tree described = read_tree();
    return described;
}

} // namespace varnel_test
