// The fixed part of the standard-library script: the internal schema `_zorva`. The script
// runs again and again against databases that already hold the schema, some created by
// older versions, so every statement is guarded: types in DO blocks that ignore
// duplicate_object, IF NOT EXISTS for tables, late columns and indexes, OR REPLACE for
// functions and triggers, and an upsert for the version row.
#include <fmt/format.h>

#include <array>

#include "core/stdlib/ddl.hpp"
#include "core/stdlib/internal_schema.hpp"

namespace zorva::stdlib::detail {
namespace {

// Jobs for the search and vector indexes. The notification carries the object's id, so
// re-queueing a job (an update back to Pending) announces it again.
constexpr std::string_view kIndexOutboxBlock = R"(DO $$ BEGIN
    CREATE TYPE _zorva."IndexKind" AS ENUM ('Vector', 'OpenSearch', 'Meilisearch');
EXCEPTION WHEN duplicate_object THEN NULL; END $$;
ALTER TYPE _zorva."IndexKind" ADD VALUE IF NOT EXISTS 'Meilisearch';
DO $$ BEGIN
    CREATE TYPE _zorva."IndexOutboxStatus" AS ENUM ('Pending', 'Processing', 'Failed');
EXCEPTION WHEN duplicate_object THEN NULL; END $$;
CREATE TABLE IF NOT EXISTS _zorva."IndexOutbox" (
    id uuid NOT NULL DEFAULT uuidv7(),
    object_id uuid NOT NULL,
    type_name text NOT NULL,
    index_kind _zorva."IndexKind" NOT NULL,
    index_name text,
    operation text NOT NULL DEFAULT 'index',
    status _zorva."IndexOutboxStatus" NOT NULL DEFAULT 'Pending',
    attempts int NOT NULL DEFAULT 0,
    enqueued_at timestamptz NOT NULL DEFAULT now(),
    next_attempt timestamptz,
    claimed_at timestamptz,
    PRIMARY KEY (id),
    UNIQUE NULLS NOT DISTINCT (object_id, index_kind, index_name)
);
ALTER TABLE _zorva."IndexOutbox" ADD COLUMN IF NOT EXISTS operation text NOT NULL DEFAULT 'index';
ALTER TABLE _zorva."IndexOutbox" ADD COLUMN IF NOT EXISTS claimed_at timestamptz;
CREATE INDEX IF NOT EXISTS "IndexOutbox_status_next_attempt" ON _zorva."IndexOutbox" (status, next_attempt)
    WHERE status IN ('Pending', 'Failed');
CREATE OR REPLACE FUNCTION _zorva.notify_index_queue()
    RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_notify('zorva_index_queue', NEW.object_id::text);
    RETURN NEW;
END
$$;
CREATE OR REPLACE TRIGGER notify_index_queue AFTER INSERT OR UPDATE ON _zorva."IndexOutbox"
    FOR EACH ROW EXECUTE FUNCTION _zorva.notify_index_queue();
)";

// Signals of changed rows; only a new signal is announced.
constexpr std::string_view kSignalOutboxBlock = R"(DO $$ BEGIN
    CREATE TYPE _zorva."SignalOutboxStatus" AS ENUM ('Pending', 'Processing', 'Failed');
EXCEPTION WHEN duplicate_object THEN NULL; END $$;
CREATE TABLE IF NOT EXISTS _zorva."SignalOutbox" (
    id uuid NOT NULL DEFAULT uuidv7(),
    type_name text NOT NULL,
    operation text NOT NULL,
    old_row jsonb,
    new_row jsonb,
    status _zorva."SignalOutboxStatus" NOT NULL DEFAULT 'Pending',
    attempts int NOT NULL DEFAULT 0,
    enqueued_at timestamptz NOT NULL DEFAULT now(),
    next_attempt timestamptz,
    PRIMARY KEY (id)
);
CREATE INDEX IF NOT EXISTS "SignalOutbox_status_next_attempt" ON _zorva."SignalOutbox" (status, next_attempt)
    WHERE status IN ('Pending', 'Failed');
CREATE OR REPLACE FUNCTION _zorva.notify_signal_queue()
    RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_notify('zorva_signal_queue', NEW.id::text);
    RETURN NEW;
END
$$;
CREATE OR REPLACE TRIGGER notify_signal_queue AFTER INSERT ON _zorva."SignalOutbox"
    FOR EACH ROW EXECUTE FUNCTION _zorva.notify_signal_queue();
)";

// Migration tracking, the stored schema snapshot and the internal schema version. The
// singleton tables hold at most one row: a boolean key that must be true.
constexpr std::string_view kTrackingBlock = R"(CREATE TABLE IF NOT EXISTS _zorva."Migrations" (
    id text PRIMARY KEY,
    onto text NOT NULL,
    filename text NOT NULL,
    db_state jsonb NULL,
    applied_at timestamptz NULL
);
ALTER TABLE _zorva."Migrations" ADD COLUMN IF NOT EXISTS schema_state jsonb NULL;
CREATE TABLE IF NOT EXISTS _zorva."Progress" (
    id text PRIMARY KEY,
    step_index integer NOT NULL,
    updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE IF NOT EXISTS _zorva."Schema" (
    singleton boolean PRIMARY KEY DEFAULT true CHECK (singleton),
    snapshot jsonb NOT NULL,
    updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE IF NOT EXISTS _zorva."Internal" (
    singleton boolean PRIMARY KEY DEFAULT true CHECK (singleton),
    version integer NOT NULL,
    updated_at timestamptz NOT NULL DEFAULT now()
);
INSERT INTO _zorva."Internal" (singleton, version) VALUES (true, {0})
    ON CONFLICT (singleton) DO UPDATE SET version = {0}, updated_at = now();
)";

// Run by the statement-level cache triggers of exported tables; the payload is the cache
// tag of the table, schema and name unquoted.
constexpr std::string_view kCacheInvalidationBlock = R"(CREATE OR REPLACE FUNCTION _zorva.notify_cache_invalidate()
    RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_notify('zorva_cache_invalidate', TG_TABLE_SCHEMA || '.' || TG_TABLE_NAME);
    RETURN NULL;
END
$$;
)";

struct FixedFunction {
    std::string_view name;
    std::string_view params;
    std::string_view returns;
    FnLanguage language;
    PgVolatility volatility;
    bool strict;
    std::string_view body;
};

// Tuple values travel as JSON: an object by member names, an array by positions, which
// become the keys 0, 1, 2 and so on.
constexpr std::array kTupleFunctions{
    FixedFunction{"tuple_json_object", "src jsonb", "jsonb", FnLanguage::Sql, PgVolatility::Immutable, false,
                  R"(SELECT CASE WHEN jsonb_typeof(src) = 'array' THEN COALESCE((SELECT )"
                  R"(jsonb_object_agg((ord - 1)::text, val) FROM jsonb_array_elements(src) WITH ORDINALITY )"
                  R"(AS e(val, ord)), '{}'::jsonb) ELSE src END)"},
    FixedFunction{"populate_tuple", "base anyelement, src jsonb", "anyelement", FnLanguage::Sql,
                  PgVolatility::Immutable, false,
                  R"(SELECT CASE WHEN src IS NULL OR jsonb_typeof(src) = 'null' THEN base )"
                  R"(ELSE jsonb_populate_record(base, _zorva.tuple_json_object(src)) END)"},
    // An empty JSON array gives an empty array of the composite type, not null.
    FixedFunction{"populate_tuples", "base anyelement, src jsonb", "anyarray", FnLanguage::Sql,
                  PgVolatility::Immutable, false,
                  R"(SELECT CASE WHEN src IS NULL OR jsonb_typeof(src) = 'null' THEN NULL ELSE COALESCE((SELECT )"
                  R"(array_agg(_zorva.populate_tuple(base, e) ORDER BY ord) FROM jsonb_array_elements(src) )"
                  R"(WITH ORDINALITY AS u(e, ord)), (ARRAY[base])[1:0]) END)"},
};

// Subscripts count from 0, negative ones from the end; the message shows the index as
// given.
constexpr std::string_view kArraySubscript = R"(DECLARE
    element_index bigint := CASE WHEN idx < 0 THEN idx + cardinality(arr) ELSE idx END;
BEGIN
    IF element_index < 0 OR element_index >= cardinality(arr) THEN
        RAISE EXCEPTION 'array index % is out of bounds', idx USING ERRCODE = 'array_subscript_error';
    END IF;
    RETURN arr[element_index + 1];
END;)";

// Raises its message: stands as a branch of a CASE of text (or of another type after a
// cast). Volatile, because the planner folds an immutable call with constant arguments
// while planning, which would raise even where the branch is never taken (a format that
// is a column, or a parameter under a generic plan).
constexpr std::string_view kRaiseInvalidParameter = R"(BEGIN
    RAISE EXCEPTION '%', msg USING ERRCODE = 'invalid_parameter_value';
END;)";

// Text read as a duration may not hold days, months or years.
constexpr std::string_view kDurationIn = R"(DECLARE
    parsed interval := val::interval;
BEGIN
    IF date_part('year', parsed) != 0 OR date_part('month', parsed) != 0
        OR date_part('day', parsed) != 0 THEN
        RAISE EXCEPTION 'invalid input syntax for type duration: %', quote_literal(val)
            USING ERRCODE = 'invalid_datetime_format',
                  HINT = 'Day, month and year units cannot be used for duration.';
    END IF;
    RETURN parsed;
END;)";

// Text read as a date duration may not hold anything below a day.
constexpr std::string_view kDateDurationIn = R"(DECLARE
    parsed interval := val::interval;
BEGIN
    IF date_part('epoch', parsed - date_trunc('day', parsed)) != 0 THEN
        RAISE EXCEPTION 'invalid input syntax for type cal::date_duration: %', quote_literal(val)
            USING ERRCODE = 'invalid_datetime_format',
                  HINT = 'Units smaller than days cannot be used for cal::date_duration.';
    END IF;
    RETURN parsed;
END;)";

// Characters, not bytes.
constexpr std::string_view kStrSubscript = R"(DECLARE
    element_index bigint := CASE WHEN idx < 0 THEN idx + char_length(s) ELSE idx END;
BEGIN
    IF element_index < 0 OR element_index >= char_length(s) THEN
        RAISE EXCEPTION 'string index % is out of bounds', idx USING ERRCODE = 'array_subscript_error';
    END IF;
    RETURN substr(s, (element_index + 1)::int, 1);
END;)";

constexpr std::string_view kBytesSubscript = R"(DECLARE
    element_index bigint := CASE WHEN idx < 0 THEN idx + length(s) ELSE idx END;
BEGIN
    IF element_index < 0 OR element_index >= length(s) THEN
        RAISE EXCEPTION 'byte string index % is out of bounds', idx USING ERRCODE = 'array_subscript_error';
    END IF;
    RETURN substr(s, (element_index + 1)::int, 1);
END;)";

constexpr std::array kSubscriptAndInputFunctions{
    FixedFunction{"array_subscript", "arr anyarray, idx bigint", "anyelement", FnLanguage::Plpgsql,
                  PgVolatility::Stable, false, kArraySubscript},
    FixedFunction{"raise_invalid_parameter", "msg text", "text", FnLanguage::Plpgsql, PgVolatility::Volatile, true,
                  kRaiseInvalidParameter},
    FixedFunction{"duration_in", "val text", "interval", FnLanguage::Plpgsql, PgVolatility::Immutable, true,
                  kDurationIn},
    FixedFunction{"date_duration_in", "val text", "interval", FnLanguage::Plpgsql, PgVolatility::Immutable, true,
                  kDateDurationIn},
    FixedFunction{"str_subscript", "s text, idx bigint", "text", FnLanguage::Plpgsql, PgVolatility::Stable, false,
                  kStrSubscript},
    FixedFunction{"str_subscript", "s bytea, idx bigint", "bytea", FnLanguage::Plpgsql, PgVolatility::Stable, false,
                  kBytesSubscript},
};

std::string render(const FixedFunction& f) {
    return function_ddl(f.name, f.params, f.returns, f.language, f.volatility, f.strict, f.body);
}

}  // namespace

void append_internal_schema(std::string& out) {
    out += kIndexOutboxBlock;
    out += '\n';
    out += kSignalOutboxBlock;
    out += '\n';
    out += fmt::format(fmt::runtime(kTrackingBlock), kInternalSchemaVersion);
    out += '\n';
    out += kCacheInvalidationBlock;
    out += '\n';
    // Blocks 5 and 6: the functions stand one empty line apart, and the last one of each
    // block is followed by the empty line between blocks.
    for (const auto& f : kTupleFunctions) {
        out += render(f);
        out += '\n';
    }
    for (const auto& f : kSubscriptAndInputFunctions) {
        out += render(f);
        out += '\n';
    }
}

}  // namespace zorva::stdlib::detail
