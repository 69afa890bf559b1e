-- People with a named-tuple address, an enum mood, a ticket of a custom scalar, a birth
-- date and arrays of moods and addresses; one person has none of them.
DO $$ BEGIN
    IF to_regnamespace('_zorva') IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = 'invalid_schema_name',
            MESSAGE = 'schema "_zorva" does not exist: run the DDL of export_stdlib() before this script';
    END IF;
END $$;

DO $$ BEGIN CREATE TYPE "public"."Mood" AS ENUM ('calm', 'cross'); EXCEPTION WHEN duplicate_object THEN NULL; END $$;

CREATE DOMAIN "public"."Ticket" AS int8;

DO $$ BEGIN CREATE TYPE "public"."Address_t" AS ("city" text, "street" text); EXCEPTION WHEN duplicate_object THEN NULL; END $$;
COMMENT ON TYPE "public"."Address_t" IS 'tuple<city: text, street: text>';

CREATE TABLE "public"."Person" (
    "id" uuid NOT NULL,
    "name" text NOT NULL,
    "address" "public"."Address_t",
    "mood" "public"."Mood",
    "ticket" "public"."Ticket",
    "born" date,
    "moods" "public"."Mood"[],
    "stops" "public"."Address_t"[],
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Person"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();


INSERT INTO "public"."Person" ("id", "name", "address", "mood", "ticket", "born", "moods", "stops") VALUES
    ('00000000-0000-0000-0000-000000000001', 'ann', ROW('Paris', 'Rue A'), 'calm', 7, '1990-05-01',
     ARRAY['calm', 'cross']::"public"."Mood"[], ARRAY[ROW('Lyon', 'Quai B'), ROW('Nice', 'Promenade')]::"public"."Address_t"[]),
    ('00000000-0000-0000-0000-000000000002', 'bob', ROW('Oslo', 'Main St'), 'cross', 9, '1985-11-30',
     ARRAY['cross']::"public"."Mood"[], ARRAY[ROW('Bergen', 'Bryggen')]::"public"."Address_t"[]),
    ('00000000-0000-0000-0000-000000000003', 'cy', NULL, NULL, NULL, NULL, NULL, NULL);
