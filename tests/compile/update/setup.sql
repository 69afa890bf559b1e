-- bob's mentor is ann and cy is a fan of ann (since 2019), each kept in the
-- link's own junction table with its properties; Item is an interface over
-- Book and Film, only Book with a search index of an external engine; Doc has
-- one such index and one kept in PostgreSQL.
CREATE TABLE "public"."User.mentor" ("source" uuid PRIMARY KEY, "target" uuid NOT NULL, "since" int8);
INSERT INTO "public"."User.mentor" VALUES
    ('00000000-0000-0000-0000-000000000002', '00000000-0000-0000-0000-000000000001', 2021);
CREATE TABLE "public"."Book" ("id" uuid PRIMARY KEY, "title" text NOT NULL);
CREATE TABLE "public"."Film" ("id" uuid PRIMARY KEY, "title" text NOT NULL);
INSERT INTO "public"."Book" VALUES
    ('00000000-0000-0000-0000-0000000000b1', 'Dune'), ('00000000-0000-0000-0000-0000000000b2', 'Emma');
INSERT INTO "public"."Film" VALUES ('00000000-0000-0000-0000-0000000000f1', 'Dune');
CREATE TABLE "public"."User.fans" (
    "source" uuid NOT NULL, "target" uuid NOT NULL, "since" int8, PRIMARY KEY ("source", "target"));
INSERT INTO "public"."User.fans" VALUES
    ('00000000-0000-0000-0000-000000000001', '00000000-0000-0000-0000-000000000003', 2019);
CREATE TABLE "public"."Doc" ("id" uuid PRIMARY KEY, "body" text NOT NULL);
INSERT INTO "public"."Doc" VALUES ('00000000-0000-0000-0000-0000000000d0', 'text');
