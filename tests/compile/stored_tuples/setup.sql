-- Tuples stored as composites, one of them with a member that holds no value, one with
-- none that do, and one that is missing.
DO $$ BEGIN
    IF to_regnamespace('_zorva') IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = 'invalid_schema_name',
            MESSAGE = 'schema "_zorva" does not exist: run the DDL of export_stdlib() before this script';
    END IF;
END $$;

DO $$ BEGIN CREATE TYPE "public"."Point_t" AS ("x" int8, "y" int8); EXCEPTION WHEN duplicate_object THEN NULL; END $$;
COMMENT ON TYPE "public"."Point_t" IS 'tuple<x: int8, y: int8>';
DO $$ BEGIN CREATE TYPE "public"."t_575d3044707575de" AS ("a" int8, "b" text); EXCEPTION WHEN duplicate_object THEN NULL; END $$;
COMMENT ON TYPE "public"."t_575d3044707575de" IS 'tuple<a: int8, b: text>';

CREATE TABLE "public"."T" (
    "id" uuid NOT NULL DEFAULT gen_random_uuid(),
    "k" text NOT NULL,
    "pt" "public"."Point_t",
    "an" "public"."t_575d3044707575de",
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."T"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();


INSERT INTO "public"."T" ("id", "k", "pt", "an") VALUES
    ('00000000-0000-0000-0000-000000000001', 'full', ROW(1, 2), ROW(1, 'x')),
    ('00000000-0000-0000-0000-000000000002', 'half', ROW(1, NULL), ROW(NULL, 'x')),
    ('00000000-0000-0000-0000-000000000003', 'none', NULL, NULL),
    ('00000000-0000-0000-0000-000000000004', 'nulls', ROW(NULL, NULL), ROW(NULL, NULL));
