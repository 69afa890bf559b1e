#include "core/diff/type_order.hpp"

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace zorva::diff {
namespace {

enum class Mark : std::uint8_t { Unvisited, InProgress, Done };

struct Frame {
    std::size_t type;
    std::size_t next_link = 0;
};

}  // namespace

std::vector<std::size_t> topo_sort_types(const std::vector<schema::TypeDescriptor>& types,
                                         const std::set<std::string, std::less<>>& polymorphic) {
    // Of two types with one name the later one is the link target, as a map built in schema
    // order keeps it.
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(types.size());
    for (std::size_t i = 0; i < types.size(); ++i) index.insert_or_assign(schema::qualified_name(types[i]), i);

    std::vector<Mark> marks(types.size(), Mark::Unvisited);
    std::vector<std::size_t> order;
    order.reserve(types.size());
    // The walk keeps its own stack: a schema read from JSON may chain links thousands deep.
    std::vector<Frame> stack;
    for (std::size_t root = 0; root < types.size(); ++root) {
        if (marks[root] != Mark::Unvisited) continue;
        marks[root] = Mark::InProgress;
        stack.push_back({root});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const auto& links = types[frame.type].links;
            bool descended = false;
            while (frame.next_link < links.size()) {
                const auto& link = links[frame.next_link++];
                if (link.through || polymorphic.contains(link.target)) continue;
                const auto it = index.find(link.target);
                if (it == index.end() || marks[it->second] != Mark::Unvisited) continue;
                marks[it->second] = Mark::InProgress;
                stack.push_back({it->second});  // `frame` dangles from here on
                descended = true;
                break;
            }
            if (descended) continue;
            marks[frame.type] = Mark::Done;
            order.push_back(frame.type);
            stack.pop_back();
        }
    }
    return order;
}

}  // namespace zorva::diff
