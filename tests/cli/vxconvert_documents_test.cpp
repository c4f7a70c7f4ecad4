// The manual page and the bash completion are written by hand; these tests keep them naming the
// same options as --help, with the same values, and every format of the format table.

#include "cli/command_line.h"
#include "engine/writers/output_format.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vxconvert {
namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string read_source_file(const std::string& relative) {
    return read_file(std::string(VX_SOURCE_DIR) + "/" + relative);
}

// The page as the build made it from docs/vxconvert.1.in, with the project's version.
std::string manual_page() { return read_file(VX_MANUAL_PAGE); }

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
    std::istringstream page(manual_page());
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

// The format names --format takes, in the table's order.
std::vector<std::string> table_format_names() {
    std::vector<std::string> names;
    for (const vxfr::output_format& format : vxfr::output_formats()) names.emplace_back(format.name);
    return names;
}

// The text that follows the first line starting with `start`, up to the next line break.
std::string line_after(const std::string& text, const std::string& start) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(start)) return line.substr(start.size());
    }
    ADD_FAILURE() << "no line starts with " << start;
    return {};
}

// The bold words of a line of roff, in order.
std::vector<std::string> bold_words(const std::string& line) {
    static const std::regex bold(R"(\\fB([^\\]*)\\fR)");
    std::vector<std::string> words;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), bold); it != std::sregex_iterator(); ++it) {
        words.push_back((*it)[1]);
    }
    return words;
}

TEST(VxconvertDocuments, ManPageNamesTheProjectVersion) {
    std::istringstream page(manual_page());
    std::string title;
    std::getline(page, title);
    EXPECT_EQ(title, R"(.TH VXCONVERT 1 "2026" "VX File Converter )" VX_PROJECT_VERSION R"(" "User Commands")");
}

TEST(VxconvertDocuments, ManPageListsEveryFormatOfTheTable) {
    const std::string page = manual_page();
    EXPECT_EQ(bold_words(line_after(page, "Output format: ")), table_format_names());

    // "convert .vx recordings into CSV, HDF5, MATLAB MAT or NumPy files": one entry per format,
    // each opening as the format's description does.
    const std::string kinds = line_after(page, R"(vxconvert \- convert .vx recordings into )");
    const std::vector<std::string> entries = [&] {
        std::vector<std::string> found;
        const std::regex separator(R"(, | or | files$)");
        for (auto it = std::sregex_token_iterator(kinds.begin(), kinds.end(), separator, -1);
             it != std::sregex_token_iterator(); ++it) {
            found.push_back(*it);
        }
        return found;
    }();
    const std::span<const vxfr::output_format> formats = vxfr::output_formats();
    ASSERT_EQ(entries.size(), formats.size()) << kinds;
    for (std::size_t k = 0; k < formats.size(); ++k) {
        const std::string_view description = formats[k].description;
        EXPECT_EQ(entries[k].substr(0, entries[k].find(' ')), description.substr(0, description.find(' ')))
            << entries[k];
    }
}

TEST(VxconvertDocuments, BashCompletionOffersEveryFormatOfTheTable) {
    const std::string script = read_source_file("cli/vxconvert.bash-completion");
    const std::string offered = line_after(script, "            mapfile -t COMPREPLY < <(compgen -W '");
    // The first word list of the script is the one that completes -f|--format.
    ASSERT_LT(script.find("-f|--format)"), script.find("compgen -W '"));
    std::istringstream words(offered.substr(0, offered.find('\'')));
    std::vector<std::string> names;
    for (std::string word; words >> word;) names.push_back(word);
    EXPECT_EQ(names, table_format_names());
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
