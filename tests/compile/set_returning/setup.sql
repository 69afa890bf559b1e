-- Items whose array property holds values, nothing, or is not set, and whose
-- tuple-valued property is kept as the composite type the schema derives.
DO $$ BEGIN CREATE TYPE "public"."t_575d3044707575de" AS ("a" int8, "b" text); EXCEPTION WHEN duplicate_object THEN NULL; END $$;

CREATE TABLE "public"."Item" (
    "id" uuid NOT NULL,
    "name" text NOT NULL,
    "xs" int8[],
    "pair" "public"."t_575d3044707575de",
    PRIMARY KEY ("id")
);

INSERT INTO "public"."Item" ("id", "name", "xs", "pair") VALUES
    ('00000000-0000-0000-0000-0000000000a1', 'a', '{1,NULL,3}', ROW(1, 'one')),
    ('00000000-0000-0000-0000-0000000000b2', 'b', '{}', NULL),
    ('00000000-0000-0000-0000-0000000000c3', 'c', NULL, ROW(2, 'two'));
