CREATE TYPE "public"."Mo""od" AS ENUM ('Happy');
-- The composite types the schema derives for the named tuple Point and for the
-- shape of Note.pair.
CREATE TYPE "public"."Point_t" AS ("x" int8, "y" int8);
CREATE TYPE "public"."t_575d3044707575de" AS ("a" int8, "b" text);
-- Content is an interface without a table of its own, implemented by Post and Note.
CREATE TABLE "public"."Note" (
    "id" uuid PRIMARY KEY, "title" text NOT NULL, "pair" "public"."t_575d3044707575de");
INSERT INTO "public"."Note" VALUES ('00000000-0000-0000-0000-00000000000b', 'Memo', ROW(1, 'one'));
