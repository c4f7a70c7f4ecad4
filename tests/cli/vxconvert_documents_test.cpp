// The manual page and the bash completion are written by hand; these tests keep them naming the
// same options as --help, with the same values.

#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace vxconvert {
namespace {

std::string read_source_file(const std::string& relative) {
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/" + relative);
    EXPECT_TRUE(in) << relative;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "-f, --format FMT" from one option line; empty when the line starts no option.
std::string option_entry(const std::string& line) {
    static const std::regex option(R"(^ *(-[A-Za-z], )?(--[a-z0-9-]+)( [A-Z][A-Z:]*)?)");
    std::smatch found;
    return std::regex_search(line, found, option) ? found.str(0) : std::string();
}

std::set<std::string> help_options() {
    std::set<std::string> options;
    std::istringstream help(usage_text());
    for (std::string line; std::getline(help, line);) {
        if (std::string entry = option_entry(line); !entry.empty()) options.insert(entry.substr(entry.find('-')));
    }
    return options;
}

// The tag lines after .TP, with the font changes and escaped hyphens of roff taken out.
std::set<std::string> man_page_options() {
    std::set<std::string> options;
    std::istringstream page(read_source_file("docs/vxconvert.1"));
    bool tag = false;
    for (std::string line; std::getline(page, line);) {
        if (tag) {
            line = std::regex_replace(line, std::regex(R"(\\f[BIR])"), "");
            line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
            if (std::string entry = option_entry(line); !entry.empty()) options.insert(entry);
        }
        tag = line == ".TP";
    }
    return options;
}

TEST(VxconvertDocuments, HelpListsTheOptionsItDescribes) {
    const std::set<std::string> options = help_options();
    // A handful the parser is known to take, so that a broken extraction cannot pass as agreement.
    for (const char* known : {"-f, --format FMT", "-j, --jobs N", "--columns LIST", "--json", "--version"}) {
        EXPECT_EQ(options.count(known), 1u) << known;
    }
}

TEST(VxconvertDocuments, ManPageDescribesExactlyTheOptionsOfHelp) { EXPECT_EQ(man_page_options(), help_options()); }

TEST(VxconvertDocuments, BashCompletionOffersExactlyTheOptionsOfHelp) {
    const std::string script = read_source_file("cli/vxconvert.bash-completion");
    // The word list offered for a word that starts with "-".
    const std::size_t list = script.find("'-f --format");
    ASSERT_NE(list, std::string::npos);
    std::istringstream words(script.substr(list + 1, script.find('\'', list + 1) - list - 1));
    std::set<std::string> offered;
    for (std::string word; words >> word;) offered.insert(word);

    std::set<std::string> expected;
    for (const std::string& entry : help_options()) {
        std::istringstream parts(entry);
        for (std::string part; parts >> part;) {
            if (part.starts_with('-')) expected.insert(part.ends_with(',') ? part.substr(0, part.size() - 1) : part);
        }
    }
    EXPECT_EQ(offered, expected);
    EXPECT_NE(script.find("complete -F _vxconvert vxconvert"), std::string::npos);
}

}  // namespace
}  // namespace vxconvert
