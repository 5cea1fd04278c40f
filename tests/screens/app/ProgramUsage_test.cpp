// `coiltrek --help` and the README's settings table list the same settings with the same
// defaults.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "screens/app/ProgramUsage.h"
#include "tests/support/TestEnvironment.h"

namespace program_usage_test {

struct Row {
    std::vector<std::string> names;
    std::string defaultValue;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    for (const auto& name : row.names) out << name << " ";
    return out << "(default: " << row.defaultValue << ")";
}

std::string withoutBackticks(std::string text) {
    std::erase(text, '`');
    return text;
}

// The rows of the README's table under "## Settings": the names in backticks of the first
// column, and the second column without its backticks.
std::vector<Row> readmeRows() {
    std::ifstream in(testenv::sourceDir() / "README.md");
    std::vector<Row> rows;
    bool inSettings = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) inSettings = line == "## Settings";
        if (!inSettings || line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        std::stringstream cellsIn(line.substr(1));
        for (std::string cell; std::getline(cellsIn, cell, '|');) cells.push_back(cell);
        if (cells.size() < 3) continue;
        Row row;
        // Every text between a pair of backticks is a name.
        for (size_t open = cells[0].find('`'); open != std::string::npos;) {
            const size_t close = cells[0].find('`', open + 1);
            if (close == std::string::npos) break;
            row.names.push_back(cells[0].substr(open + 1, close - open - 1));
            open = cells[0].find('`', close + 1);
        }
        std::string value = withoutBackticks(cells[1]);
        value = value.substr(value.find_first_not_of(' '));
        row.defaultValue = value.substr(0, value.find_last_not_of(' ') + 1);
        rows.push_back(row);
    }
    return rows;
}

TEST(ProgramUsage, HelpListsTheReadmesSettingsWithTheirDefaults) {
    std::vector<Row> help;
    for (const auto& setting : ProgramUsage::settings()) help.push_back({setting.names, setting.defaultValue});
    const auto readme = readmeRows();
    ASSERT_FALSE(readme.empty()) << "no settings table in the README";
    EXPECT_EQ(help, readme);

    const std::string text = ProgramUsage::text();
    for (const auto& row : help)
        for (const auto& name : row.names) EXPECT_NE(text.find(name), std::string::npos) << name;
}

}  // namespace program_usage_test
