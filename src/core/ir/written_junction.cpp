/*
 * Packs two kinds of description into single strings and reads them back: one junction with its
 * columns and step names, and a list of tables with their shared columns. Each has a prefix of its
 * own and separates its parts by control bytes. The writers reject a name that holds one of their
 * own separators, which lets the parsers cut the text without any escaping. The order of the
 * fields in a writer must match the order its parser takes them in.
 */
#include "core/ir/written_junction.hpp"

#include "core/error/internal_error.hpp"

namespace zorva::ir {
namespace {

constexpr std::string_view kPrefix = "@written:";
constexpr char kField = '\x1f';
constexpr char kInList = '\x1e';

void append_name(std::string& out, std::string_view name) {
    if (name.find_first_of("\x1e\x1f") != std::string_view::npos) {
        error::unreachable("a written junction lists no name holding the bytes 0x1E or 0x1F");
    }
    out += name;
}

void append_list(std::string& out, const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += kInList;
        append_name(out, names[i]);
    }
}

// Gives one piece more than there are separators, empty ones kept, so the result is never empty:
// even an empty text gives one empty piece.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> out;
    for (std::size_t start = 0;;) {
        const std::size_t stop = text.find(separator, start);
        out.emplace_back(text.substr(start, stop == std::string_view::npos ? stop : stop - start));
        if (stop == std::string_view::npos) break;
        start = stop + 1;
    }
    return out;
}

std::vector<std::string> names_of(const std::string& list) {
    // split would turn an empty list into one empty name.
    if (list.empty()) return {};
    return split(list, kInList);
}

}  // namespace

std::string written_junction(const WrittenJunction& junction) {
    std::string out(kPrefix);
    for (const std::string* field : {&junction.module, &junction.table, &junction.source_col, &junction.target_col,
                                     &junction.rows_step}) {
        append_name(out, *field);
        out += kField;
    }
    out += junction.replaced ? '1' : '0';
    out += kField;
    append_list(out, junction.written_steps);
    out += kField;
    append_list(out, junction.removed_steps);
    return out;
}

std::optional<WrittenJunction> parse_written_junction(std::string_view text) {
    if (!text.starts_with(kPrefix)) return std::nullopt;
    const std::vector<std::string> fields = split(text.substr(kPrefix.size()), kField);
    // Seven separators are written: five after the names, one after the flag and one between the
    // two lists, which makes eight fields.
    if (fields.size() != 8) return std::nullopt;
    return WrittenJunction{.module = fields[0],
                           .table = fields[1],
                           .source_col = fields[2],
                           .target_col = fields[3],
                           .rows_step = fields[4],
                           .replaced = fields[5] == "1",
                           .written_steps = names_of(fields[6]),
                           .removed_steps = names_of(fields[7])};
}

namespace {

constexpr std::string_view kPartsPrefix = "@written_parts:";
// Other bytes than in the first format, whose separators append_part_name lets through: a name
// here may itself be a text from written_junction and comes back whole.
constexpr char kPart = '\x1c';
constexpr char kInPart = '\x1d';

void append_part_name(std::string& out, std::string_view name) {
    if (name.find_first_of("\x1c\x1d") != std::string_view::npos) {
        error::unreachable("written junction parts name nothing holding the bytes 0x1C or 0x1D");
    }
    out += name;
}

}  // namespace

std::string written_parts(const std::vector<NamePair>& tables, const std::vector<std::string>& columns) {
    std::string out(kPartsPrefix);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) out += kInPart;
        append_part_name(out, columns[i]);
    }
    for (const auto& [module, table] : tables) {
        // Written before each table, the first too, so the piece in front is the columns even when
        // there are none.
        out += kPart;
        append_part_name(out, module);
        out += kInPart;
        append_part_name(out, table);
    }
    return out;
}

std::optional<InheritedJunction> parse_written_parts(std::string_view text) {
    if (!text.starts_with(kPartsPrefix)) return std::nullopt;
    const std::vector<std::string> pieces = split(text.substr(kPartsPrefix.size()), kPart);
    InheritedJunction out;
    if (!pieces.front().empty()) out.columns = split(pieces.front(), kInPart);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const std::size_t mid = pieces[i].find(kInPart);
        if (mid == std::string::npos) continue;
        out.pairs.emplace_back(pieces[i].substr(0, mid), pieces[i].substr(mid + 1));
    }
    return out;
}

}  // namespace zorva::ir
