// Test support: the build tree whose programs a test runs. The test
// programs are built once, in the 64-bit tree, and run the x86 and the
// sanitized trees' varnel, tools and drivers as well: each tree describes
// itself in tests/tree.json, and ctest names that file to every test in
// VARNEL_TEST_TREE. A program started by hand reads the tree.json beside
// it, so it describes the tree it was built in.
#pragma once

#include <filesystem>
#include <string>

namespace varnel_test {

struct build_tree {
    std::string build; // "x64" or "x86": the width of the programs under test
    bool sanitized = false;
    std::filesystem::path buildDir;
    std::filesystem::path sourceDir;
    std::filesystem::path workDir; // where the tests keep their files
    std::string varnel;
    std::string varnelInfo;
    std::string varnelReport; // 64-bit in every tree: varnel-report ships in that width only
    std::string scriptedDriver;
    std::string sqliteDriver;
    std::string mariadbDriver;
    std::string postgresqlDriver;
    std::string postgresqlUnicodeDriver; // psqlODBC's Unicode driver, psqlodbcw.so
    std::filesystem::path serversDir;
    std::string reproSanitize; // the compiler's option for the --repro programs, or empty
    // The Windows build of the same width, when the tree runs it under Wine.
    std::string windowsPreset;
    std::string windowsVarnel;
    std::string windowsVarnelReport;
    std::string windowsVarnelInfo;
    std::string windowsObjdump;
    std::string wineLoader;
    std::string winePrefix;
};

// Read once; a tree file that is missing or incomplete ends the test
// program with a message naming it.
const build_tree &tree();

// Whether the programs under test are 64-bit: SQLLEN has 64 bits there.
inline bool wide_build()
{
    return tree().build == "x64";
}

} // namespace varnel_test
