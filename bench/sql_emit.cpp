// The SQL writer's time for one typical select, beside the time a deep copy of
// the same IR takes (the floor of any walk over the tree that allocates), in
// microseconds: the median over many timed batches, the two measured in turns.
// The select reads three scalars, filters, orders and limits, and carries a
// back-link multi-link sub-select:
//   select User { name, email, age, posts := .<author { title } order by .title }
//   filter .age >= $min order by .name limit 20
//   bench_sql_emit [seconds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ir/build.hpp"
#include "core/sql/emit.hpp"

namespace {

using namespace zorva::ir::build;
using Clock = std::chrono::steady_clock;

zorva::ir::IrOutput typical_select() {
    zorva::ir::IrMultiLinkPointer posts;
    posts.alias = "posts";
    posts.join = zorva::ir::IrMultiLinkJoin::BacklinkFk{"author_id"};
    posts.subquery = select(source("default::Post", "Post", "t1"), {implicit_id(), scalar("title", "title", "text")});
    posts.subquery.order_by = {sort(col("t1", "title", "text"))};

    auto s = select(source("default::User", "User", "t0"),
                    {implicit_id(), scalar("name", "name", "text"), scalar("email", "email", "text"),
                     scalar("age", "age", "int8"), posts});
    auto out = output(zorva::ir::IrStmt());
    s.filter = bin(col("t0", "age", "int8"), zorva::ir::BinOpKind::Ge, param(out, "min"));
    s.order_by = {sort(col("t0", "name", "text"))};
    s.limit = int64(20);
    out.stmt = zorva::ir::IrStmt(std::move(s));
    return out;
}

// One batch of `batch` calls, in microseconds per call.
template <class F>
double batch_us(F& call, std::size_t batch) {
    const auto t0 = Clock::now();
    for (std::size_t i = 0; i < batch; ++i) call();
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / static_cast<double>(batch);
}

// Batches of about 200 microseconds.
template <class F>
std::size_t batch_size(F& call) {
    std::size_t batch = 1;
    while (batch_us(call, batch) * static_cast<double>(batch) < 200 && batch < (1u << 20)) batch *= 2;
    return batch;
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    const auto ir = typical_select();
    std::size_t sink = 0;
    auto emit = [&] { sink += zorva::sql::emit(ir).sql.size(); };
    auto copy = [&] {
        zorva::ir::IrOutput c = ir;
        sink += c.param_names.size();
    };

    const std::size_t emit_batch = batch_size(emit);
    const std::size_t copy_batch = batch_size(copy);
    std::vector<double> emit_samples;
    std::vector<double> copy_samples;
    const auto start = Clock::now();
    do {
        emit_samples.push_back(batch_us(emit, emit_batch));
        copy_samples.push_back(batch_us(copy, copy_batch));
    } while (std::chrono::duration<double>(Clock::now() - start).count() < seconds);

    const double emit_us = median(emit_samples);
    const double copy_us = median(copy_samples);
    std::printf("sql::emit      %8.3f us   (target 3 us or less)\n", emit_us);
    std::printf("IrOutput copy  %8.3f us\n", copy_us);
    std::printf("emit / copy    %8.2f\n", emit_us / copy_us);
    std::printf("(%zu bytes of SQL; checksum %zu)\n", zorva::sql::emit(ir).sql.size(), sink);
    return 0;
}
