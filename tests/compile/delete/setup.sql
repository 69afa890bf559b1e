-- A user nothing refers to; notes about posts, without a foreign key, so the
-- posts they reach can be deleted; Item is an interface over Book and Film,
-- and Short extends Film; Book and Doc have search indexes of external
-- engines, Doc one kept in PostgreSQL as well.
INSERT INTO "public"."User" ("id", "name") VALUES ('00000000-0000-0000-0000-000000000004', 'dee');
INSERT INTO "public"."Post" ("id", "title", "author_id") VALUES
    ('00000000-0000-0000-0000-00000000000b', 'Other', '00000000-0000-0000-0000-000000000001');
CREATE TABLE "public"."Note" ("id" uuid PRIMARY KEY, "text" text NOT NULL, "about_id" uuid);
INSERT INTO "public"."Note" VALUES
    ('00000000-0000-0000-0000-0000000000d1', 'first', '00000000-0000-0000-0000-00000000000a');
CREATE TABLE "public"."Book" ("id" uuid PRIMARY KEY, "title" text NOT NULL);
CREATE TABLE "public"."Film" ("id" uuid PRIMARY KEY, "title" text NOT NULL);
INSERT INTO "public"."Book" VALUES
    ('00000000-0000-0000-0000-0000000000b1', 'Dune'), ('00000000-0000-0000-0000-0000000000b2', 'Emma');
INSERT INTO "public"."Film" VALUES ('00000000-0000-0000-0000-0000000000f1', 'Dune');
CREATE TABLE "public"."Short" ("id" uuid PRIMARY KEY, "title" text NOT NULL);
INSERT INTO "public"."Short" VALUES ('00000000-0000-0000-0000-0000000000f2', 'Dune');
CREATE TABLE "public"."Doc" ("id" uuid PRIMARY KEY, "body" text NOT NULL);
INSERT INTO "public"."Doc" VALUES ('00000000-0000-0000-0000-0000000000d0', 'text');
