// The plan summary as the compact JSON text handed to Python.
#include <type_traits>

#include "common/json_record.hpp"
#include "common/text/float_text.hpp"
#include "common/text/integer.hpp"
#include "core/analyze/coarse_grained.hpp"

namespace zorva::analyze {
namespace {

using json::Absent;

template <class T>
struct Fields;

constexpr auto kReq = Absent::Required;

// The order of these calls is the key order of the output. The optional fields are marked required
// like the rest, in keeping with the rule that every key is written, and the 8 matches the number
// of fields listed.
ZORVA_JSON_FIELDS(Fields, PlanCost, "struct PlanCost", 8) {
    v("startup_cost", r.startup_cost, kReq);
    v("total_cost", r.total_cost, kReq);
    v("plan_rows", r.plan_rows, kReq);
    v("plan_width", r.plan_width, kReq);
    v("actual_startup_time", r.actual_startup_time, kReq);
    v("actual_total_time", r.actual_total_time, kReq);
    v("actual_rows", r.actual_rows, kReq);
    v("actual_loops", r.actual_loops, kReq);
}

ZORVA_JSON_FIELDS(Fields, CoarseGrainedNode, "struct CoarseGrainedNode", 5) {
    v("path", r.path, kReq);
    v("marker_offset", r.marker_offset, kReq);
    v("relations", r.relations, kReq);
    v("cost", r.cost, kReq);
    v("children", r.children, kReq);
}

// Closes the recursion: a node's children are entries and each entry holds a node, so writing the
// top node writes the whole tree.
ZORVA_JSON_FIELDS(Fields, ChildEntry, "struct ChildEntry", 2) {
    v("name", r.name, kReq);
    v("node", r.node, kReq);
}

class SummaryWriter : public json::RecordWriter<SummaryWriter, Fields> {
public:
    using RecordWriter::RecordWriter;

private:
    friend RecordWriter;

    // Receives the plain numbers: doubles from the costs, and integers both signed (plan_width)
    // and unsigned (marker_offset). The assertion turns a field of another type into a compile
    // error.
    template <class T>
    void write_other(T v) {
        if constexpr (std::is_same_v<T, double>) {
            // The numbers come from JSON text, so none is NaN or infinite.
            text::append_float(out_, v, text::FloatLayout::Json);
        } else {
            static_assert(std::is_integral_v<T>);
            text::append_int(out_, v);
        }
    }
};

}  // namespace

std::string CoarseGrainedNode::serialize() const {
    std::string out;
    SummaryWriter(out).write(*this);
    return out;
}

}  // namespace zorva::analyze
