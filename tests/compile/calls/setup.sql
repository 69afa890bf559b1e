-- The fixture's tables in the naming contract: "{link}_id" columns for single
-- links, a junction table "{owner}.{link}" (source, target) for multi-links.
CREATE TABLE "public"."User" (
    "id" uuid PRIMARY KEY DEFAULT uuidv7(),
    "name" text NOT NULL,
    "email" text UNIQUE,
    "age" int8,
    "best_friend_id" uuid REFERENCES "public"."User" ("id")
);
CREATE TABLE "public"."User.friends" (
    "source" uuid NOT NULL REFERENCES "public"."User" ("id"),
    "target" uuid NOT NULL REFERENCES "public"."User" ("id"),
    PRIMARY KEY ("source", "target")
);
CREATE TABLE "public"."Post" (
    "id" uuid PRIMARY KEY DEFAULT uuidv7(),
    "title" text NOT NULL,
    "author_id" uuid NOT NULL REFERENCES "public"."User" ("id")
);

INSERT INTO "public"."User" ("id", "name", "email", "age") VALUES
    ('00000000-0000-0000-0000-000000000002', 'bob', 'bob@x', 2),
    ('00000000-0000-0000-0000-000000000003', 'cy', NULL, NULL);
INSERT INTO "public"."User" ("id", "name", "email", "age", "best_friend_id") VALUES
    ('00000000-0000-0000-0000-000000000001', 'ann', 'ann@x', 30, '00000000-0000-0000-0000-000000000002');
INSERT INTO "public"."User.friends" ("source", "target") VALUES
    ('00000000-0000-0000-0000-000000000001', '00000000-0000-0000-0000-000000000002'),
    ('00000000-0000-0000-0000-000000000001', '00000000-0000-0000-0000-000000000003');
INSERT INTO "public"."Post" ("id", "title", "author_id") VALUES
    ('00000000-0000-0000-0000-00000000000a', 'Hello', '00000000-0000-0000-0000-000000000001');
-- A sequence scalar's sequence and a schema function, as the DDL export
-- would create them.
CREATE SEQUENCE "public"."OrderNumber_seq";
CREATE FUNCTION "public"."twice"(n int8) RETURNS int8 LANGUAGE sql IMMUTABLE AS $$ SELECT n * 2 $$;
CREATE SEQUENCE "public"."Odd""N'$1_seq" START 7;
