#pragma once
// The names of a statement's top-level WITH steps, in order, read off its text: a
// step starts a line (after "WITH " or the five blanks of a merged list) with its
// quoted name and " AS (" (or its column list first).
#include <sstream>
#include <string>
#include <vector>

namespace zorva::sql {

using Names = std::vector<std::string>;

inline Names step_names(const std::string& sql) {
    Names out;
    std::istringstream lines(sql);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("WITH ")) line.erase(0, 5);
        if (line.starts_with("     ")) line.erase(0, 5);
        if (line.size() < 7 || line.front() != '"') continue;
        const auto end = line.find('"', 1);
        const auto rest = line.substr(end == std::string::npos ? line.size() : end + 1);
        // A literal list's step names its column: "_for_x"("v") AS (VALUES ...).
        if (!rest.starts_with(" AS (") && !rest.starts_with("(\"v\") AS (")) continue;
        out.push_back(line.substr(1, end - 1));
    }
    return out;
}

inline std::string joined_steps(const std::vector<std::string>& steps) {
    std::string out;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i) out += ",\n";
        out += steps[i];
    }
    return out;
}

}  // namespace zorva::sql
