-- A small lending library: a loan without a member and one without a book,
-- a member whose nick is unknown, a book without an author and one with two tags.
CREATE TABLE "public"."Author" (
    "id" uuid PRIMARY KEY,
    "name" text NOT NULL,
    "country" text
);
CREATE TABLE "public"."Tag" (
    "id" uuid PRIMARY KEY,
    "name" text NOT NULL
);
CREATE TABLE "public"."Book" (
    "id" uuid PRIMARY KEY,
    "title" text NOT NULL,
    "author_id" uuid REFERENCES "public"."Author" ("id")
);
CREATE TABLE "public"."Book.tags" (
    "source" uuid NOT NULL REFERENCES "public"."Book" ("id"),
    "target" uuid NOT NULL REFERENCES "public"."Tag" ("id"),
    PRIMARY KEY ("source", "target")
);
CREATE TABLE "public"."Member" (
    "id" uuid PRIMARY KEY,
    "email" text NOT NULL UNIQUE,
    "nick" text
);
CREATE TABLE "public"."Loan" (
    "id" uuid PRIMARY KEY,
    "note" text NOT NULL,
    "book_id" uuid REFERENCES "public"."Book" ("id"),
    "member_id" uuid REFERENCES "public"."Member" ("id")
);

INSERT INTO "public"."Author" VALUES
    ('00000000-0000-0000-0000-0000000000a1', 'Ann', 'NZ'),
    ('00000000-0000-0000-0000-0000000000a2', 'Bo', NULL);
INSERT INTO "public"."Tag" VALUES
    ('00000000-0000-0000-0000-0000000000c1', 'classic'),
    ('00000000-0000-0000-0000-0000000000c2', 'space');
INSERT INTO "public"."Book" VALUES
    ('00000000-0000-0000-0000-0000000000b1', 'Dune', '00000000-0000-0000-0000-0000000000a1'),
    ('00000000-0000-0000-0000-0000000000b2', 'Emma', '00000000-0000-0000-0000-0000000000a2'),
    ('00000000-0000-0000-0000-0000000000b3', 'Anonymous', NULL);
INSERT INTO "public"."Book.tags" VALUES
    ('00000000-0000-0000-0000-0000000000b1', '00000000-0000-0000-0000-0000000000c1'),
    ('00000000-0000-0000-0000-0000000000b1', '00000000-0000-0000-0000-0000000000c2'),
    ('00000000-0000-0000-0000-0000000000b2', '00000000-0000-0000-0000-0000000000c1');
INSERT INTO "public"."Member" VALUES
    ('00000000-0000-0000-0000-0000000000d1', 'kim@x', 'kk'),
    ('00000000-0000-0000-0000-0000000000d2', 'lee@x', NULL),
    ('00000000-0000-0000-0000-0000000000d3', 'max@x', 'mm');
INSERT INTO "public"."Loan" VALUES
    ('00000000-0000-0000-0000-0000000000e1', 'l1', '00000000-0000-0000-0000-0000000000b1', '00000000-0000-0000-0000-0000000000d1'),
    ('00000000-0000-0000-0000-0000000000e2', 'l2', '00000000-0000-0000-0000-0000000000b2', '00000000-0000-0000-0000-0000000000d1'),
    ('00000000-0000-0000-0000-0000000000e3', 'l3', '00000000-0000-0000-0000-0000000000b3', '00000000-0000-0000-0000-0000000000d2'),
    ('00000000-0000-0000-0000-0000000000e4', 'l4', '00000000-0000-0000-0000-0000000000b1', NULL),
    ('00000000-0000-0000-0000-0000000000e5', 'l5', NULL, '00000000-0000-0000-0000-0000000000d2');
