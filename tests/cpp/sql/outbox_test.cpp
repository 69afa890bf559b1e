// Index outbox requests: both step templates, their names in every statement
// that queues, and the request the writer never receives.
#include <gtest/gtest.h>

#include <string>

#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/outbox.hpp"
#include "core/sql/with_list.hpp"
#include "step_names.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;
using ir::IrStmt;

// With no index name the template writes an unquoted NULL, not an empty string.
ir::VectorEnqueueInfo vector_request(std::optional<std::string> index = std::nullopt) {
    return {"default::Note", std::move(index)};
}
// The operation is a parameter because deletes queue through the same struct as writes; the tests
// on delete pass "delete".
ir::SearchEnqueueInfo search_request(std::string operation = "index") {
    return {"default::Note", std::nullopt, std::move(operation), ir::SearchBackend::Meilisearch};
}
ir::IrSource outbox_note(std::string alias = "t0") { return source("default::Note", "Note", std::move(alias)); }

// The step reads the ids from the write step named by the second argument. A request already
// stored for the same object, kind and index is set back to Pending with a new time, so a repeated
// write neither fails on the conflict nor adds a second row.
TEST(Outbox, VectorStepTemplate) {
    EXPECT_EQ(enqueue_cte_sql(vector_request(), "_w", "_eq0"),
              "\"_eq0\" AS (\n"
              "    INSERT INTO _zorva.\"IndexOutbox\"\n"
              "        (object_id, type_name, index_kind, index_name)\n"
              "    SELECT \"id\", 'default::Note', 'Vector'::_zorva.\"IndexKind\", NULL\n"
              "    FROM \"_w\"\n"
              "    ON CONFLICT (object_id, index_kind, index_name)\n"
              "    DO UPDATE SET status = 'Pending', enqueued_at = now()\n"
              ")");
    // Both names go in as SQL string literals, so a quote inside them must be doubled: it's
    // becomes 'it''s'. Left single, it would end the literal early.
    ir::VectorEnqueueInfo quoted{"default::O'Brien", "it's"};
    EXPECT_EQ(enqueue_cte_sql(quoted, "_w", "_eq0"),
              "\"_eq0\" AS (\n"
              "    INSERT INTO _zorva.\"IndexOutbox\"\n"
              "        (object_id, type_name, index_kind, index_name)\n"
              "    SELECT \"id\", 'default::O''Brien', 'Vector'::_zorva.\"IndexKind\", 'it''s'\n"
              "    FROM \"_w\"\n"
              "    ON CONFLICT (object_id, index_kind, index_name)\n"
              "    DO UPDATE SET status = 'Pending', enqueued_at = now()\n"
              ")");
}

// Unlike the vector form, this one stores an operation and overwrites it on conflict. Without
// that, a delete queued after an index request for the same object would leave the old operation
// in place. The index kind comes from the backend.
TEST(Outbox, SearchStepTemplate) {
    ir::SearchEnqueueInfo info{"default::O'Brien", "by 'name'", "delete", ir::SearchBackend::OpenSearch};
    EXPECT_EQ(enqueue_search_cte_sql(info, "_del", "_es0"),
              "\"_es0\" AS (\n"
              "    INSERT INTO _zorva.\"IndexOutbox\"\n"
              "        (object_id, type_name, index_kind, index_name, operation)\n"
              "    SELECT \"id\", 'default::O''Brien', 'OpenSearch'::_zorva.\"IndexKind\", 'by ''name''', 'delete'\n"
              "    FROM \"_del\"\n"
              "    ON CONFLICT (object_id, index_kind, index_name)\n"
              "    DO UPDATE SET status = 'Pending', operation = EXCLUDED.operation, enqueued_at = now()\n"
              ")");
    EXPECT_NE(enqueue_search_cte_sql(search_request(), "_w", "_es0").find("'Meilisearch'::_zorva.\"IndexKind\", NULL, 'index'"),
              std::string::npos);
}

// The error is caught by hand because its text is compared too, and ADD_FAILURE reports the case
// where nothing is thrown.
TEST(Outbox, APostgresBackedRequestIsABrokenInvariant) {
    ir::SearchEnqueueInfo info{"default::Note", std::nullopt, "index", ir::SearchBackend::Postgres};
    try {
        enqueue_search_cte_sql(info, "_w", "_es0");
        ADD_FAILURE() << "no error";
    } catch (const error::InternalError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "internal error: entered unreachable code: Postgres-backed search indexes are never collected into "
                  "SearchEnqueueInfo");
    }
}

// One counter runs through both kinds of request: the two vector requests take 0 and 1, so the
// search request is "_es2" and not "_es0".
TEST(Outbox, StepNamesOfOneStatementNeverRepeat) {
    auto insert_note = insert(outbox_note(), {{"body", str("x")}});
    insert_note.enqueue_vector = {vector_request(), vector_request("v2")};
    insert_note.enqueue_search = {search_request()};
    EXPECT_EQ(step_names(emit(output(IrStmt(insert_note))).sql), (Names{"_w", "_eq0", "_eq1", "_es2"}));

    auto update_note = update(outbox_note(), std::nullopt, {{"body", str("y")}});
    update_note.enqueue_vector = insert_note.enqueue_vector;
    update_note.enqueue_search = insert_note.enqueue_search;
    EXPECT_EQ(step_names(emit(output(IrStmt(update_note))).sql), (Names{"_w", "_eq0", "_eq1", "_es2"}));

    auto delete_note = delete_(outbox_note(), std::nullopt);
    // Two equal requests are not merged; each gets its own step and number.
    delete_note.enqueue_search = {search_request("delete"), search_request("delete")};
    EXPECT_EQ(step_names(emit(output(IrStmt(delete_note))).sql), (Names{"_del", "_es0", "_es1"}));
}

// For a binding each kind counts from zero, giving "b_eq0" and "b_es0". The names still differ by
// their middle part, and the binding's name in front keeps them apart from other bindings' steps.
TEST(Outbox, ABindingNamesItsStepsAfterItself) {
    auto insert_note = insert(outbox_note(), {});
    insert_note.enqueue_vector = {vector_request()};
    insert_note.enqueue_search = {search_request()};
    EXPECT_EQ(step_names("WITH\n" + joined_steps(emit_user_cte_parts({cte("b", IrStmt(insert_note), ir::RowKind::objects_of("default::Note"))}))),
              (Names{"b", "b_eq0", "b_es0"}));
    auto loop = for_values("x", {int64(1)}, "int8", IrStmt(insert_note));
    // The loop has no requests of its own; the two found here are those of its insert body.
    EXPECT_EQ(binding_enqueue_ctes(IrStmt(loop), "b").size(), 2U);

    auto interface_delete = delete_(outbox_note(), std::nullopt);
    interface_delete.poly_implementors = {implementor("default::Note", "Note", "default"),
                                          implementor("default::Memo", "Memo", "default")};
    interface_delete.enqueue_search = {search_request("delete")};
    // Nothing is queued from the binding as a whole, because an interface delete queues from each
    // implementor's own step instead, as the next check shows.
    EXPECT_TRUE(binding_enqueue_ctes(IrStmt(interface_delete), "b").empty());
    // An implementor queues only its own type's requests, reading its own step.
    EXPECT_EQ(step_names(emit(output(IrStmt(interface_delete))).sql), (Names{"_d0", "_d0_es0", "_d1"}));
}

}  // namespace
}  // namespace zorva::sql
