// Walking decoded rows along their result shape, as a compiled select of orders returns
// them: each row is an object with a type text, eight scalars, a single link (an object of
// two fields), a multi-link of three objects and an enum. Reports the median microseconds
// for 1,000 rows written as JSON (`RowWriter`) and decoded into Value trees
// (`decode_inner`). Hydration walks the same shape from Python: bench/hydrate.py.
//     build/bench/bench_shape_walk [seconds per figure, default 2]
// With 0 seconds each walks the rows once, for counting instructions where timings are
// noisy (valgrind --tool=callgrind, then callgrind_annotate --inclusive=yes).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "client/decode.hpp"
#include "client/result_json.hpp"
#include "timing.hpp"

using namespace zorva;
using namespace zorva::value;
using N = sql::ShapeNode;

namespace {

constexpr int kRows = 1000;

N scalar(std::string name, std::size_t position) { return N::Scalar{std::move(name), position}; }

N object(std::string name, std::optional<std::string> type, std::size_t position, std::vector<N> pointers) {
    N::Object o;
    o.name = std::move(name);
    o.type_name = std::move(type);
    o.position = position;
    o.pointers = std::move(pointers);
    o.has_implicit_id = true;
    return o;
}

N order_shape() {
    N item = object("", "shop::Item", 0, {scalar("__type__", 0), scalar("id", 1), scalar("sku", 2), scalar("qty", 3)});
    N::Array items;
    items.name = "items";
    items.position = 11;
    items.element = Box<N>(std::move(item));
    N::Enum status;
    status.name = "status";
    status.position = 12;
    status.enum_type = "shop::Status";
    return object("", "shop::Order", 0,
                  {scalar("__type__", 0), scalar("id", 1), scalar("number", 2), scalar("label", 3),
                   scalar("total", 4), scalar("placed", 5), scalar("paid", 6), scalar("weight", 7),
                   scalar("note", 8), scalar("code", 9),
                   object("customer", "shop::Customer", 10, {scalar("__type__", 0), scalar("id", 1), scalar("name", 2)}),
                   std::move(items), std::move(status)});
}

std::vector<DecodedValue> order_rows() {
    std::vector<DecodedValue> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        Array items;
        for (int k = 0; k < 3; ++k) {
            items.items.emplace_back(Composite{{Str{"shop::Item"}, I64{i * 3 + k}, Str{fmt::format("sku-{}-{}", i, k)},
                                                I64{k + 1}}});
        }
        rows.emplace_back(Composite{{Str{"shop::Order"}, I64{i}, I64{100000 + i}, Str{fmt::format("order {}", i)},
                                     Decimal{fmt::format("{}.{:02}", i % 5000, i % 100)},
                                     Timestamptz{780000000000000 + i * 1000003LL}, Bool{i % 3 == 0}, F64{i * 0.25},
                                     i % 4 == 0 ? DecodedValue{Str{"a short note"}} : DecodedValue{},
                                     Str{fmt::format("C{:06}", i)},
                                     Composite{{Str{"shop::Customer"}, I64{i % 100}, Str{"Ann"}}},
                                     std::move(items), Str{"paid"}}});
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    const N shape = order_shape();
    const std::vector<DecodedValue> rows = order_rows();

    std::size_t sink = 0;
    const auto time = [&](auto&& call) {
        if (seconds > 0) return bench::median_us(call, seconds);
        call();
        return 0.0;
    };
    const double json_us = time([&] {
        client::RowWriter writer(shape);
        std::string out;
        for (const DecodedValue& row : rows) {
            out.clear();
            writer.write(row, out);
            sink += out.size();
        }
    });
    const double tree_us = time([&] {
        for (const DecodedValue& row : rows) sink += client::decode_inner(shape, row, 0).is<client::Null>() ? 0 : 1;
    });
    std::printf("shape walk, %d order rows: RowWriter %.1f us, decode_inner %.1f us (%zu)\n", kRows, json_us, tree_us,
                sink % 10);
    return 0;
}
