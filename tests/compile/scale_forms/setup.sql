-- A lending library whose links are required (a loan's book, a book's publisher)
-- or optional (a loan's member, a book's author): a book without an author, a
-- book and a member that nobody borrows, a tag on no book, dues and a year below
-- zero.
CREATE TABLE "public"."Publisher" (
    "id" uuid PRIMARY KEY,
    "name" text NOT NULL
);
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
    "year" int4 NOT NULL,
    "author_id" uuid REFERENCES "public"."Author" ("id"),
    "publisher_id" uuid NOT NULL REFERENCES "public"."Publisher" ("id")
);
CREATE TABLE "public"."Book.tags" (
    "source" uuid NOT NULL REFERENCES "public"."Book" ("id") ON DELETE CASCADE,
    "target" uuid NOT NULL REFERENCES "public"."Tag" ("id"),
    PRIMARY KEY ("source", "target")
);
CREATE TABLE "public"."Member" (
    "id" uuid PRIMARY KEY,
    "email" text NOT NULL,
    "nick" text
);
CREATE TABLE "public"."Loan" (
    "id" uuid PRIMARY KEY,
    "note" text NOT NULL,
    "due" int4 NOT NULL,
    "book_id" uuid NOT NULL REFERENCES "public"."Book" ("id"),
    "member_id" uuid REFERENCES "public"."Member" ("id")
);

INSERT INTO "public"."Publisher" VALUES
    ('00000000-0000-0000-0000-0000000000f1', 'Acme'),
    ('00000000-0000-0000-0000-0000000000f2', 'Zeta');
INSERT INTO "public"."Author" VALUES
    ('00000000-0000-0000-0000-0000000000a1', 'Ann', 'NZ'),
    ('00000000-0000-0000-0000-0000000000a2', 'Bo', NULL);
INSERT INTO "public"."Tag" VALUES
    ('00000000-0000-0000-0000-0000000000c1', 'classic'),
    ('00000000-0000-0000-0000-0000000000c2', 'space'),
    ('00000000-0000-0000-0000-0000000000c3', 'unused');
INSERT INTO "public"."Book" VALUES
    ('00000000-0000-0000-0000-0000000000b1', 'Dune', 1965, '00000000-0000-0000-0000-0000000000a1', '00000000-0000-0000-0000-0000000000f2'),
    ('00000000-0000-0000-0000-0000000000b2', 'Emma', 1815, '00000000-0000-0000-0000-0000000000a2', '00000000-0000-0000-0000-0000000000f1'),
    ('00000000-0000-0000-0000-0000000000b3', 'Anon', -450, NULL, '00000000-0000-0000-0000-0000000000f1'),
    ('00000000-0000-0000-0000-0000000000b4', 'Zero', 2001, '00000000-0000-0000-0000-0000000000a1', '00000000-0000-0000-0000-0000000000f1');
INSERT INTO "public"."Book.tags" VALUES
    ('00000000-0000-0000-0000-0000000000b1', '00000000-0000-0000-0000-0000000000c1'),
    ('00000000-0000-0000-0000-0000000000b1', '00000000-0000-0000-0000-0000000000c2'),
    ('00000000-0000-0000-0000-0000000000b2', '00000000-0000-0000-0000-0000000000c1');
INSERT INTO "public"."Member" VALUES
    ('00000000-0000-0000-0000-0000000000d1', 'kim@x', 'kk'),
    ('00000000-0000-0000-0000-0000000000d2', 'lee@x', NULL),
    ('00000000-0000-0000-0000-0000000000d3', 'max@x', 'mm');
INSERT INTO "public"."Loan" VALUES
    ('00000000-0000-0000-0000-0000000000e1', 'l1', 5, '00000000-0000-0000-0000-0000000000b1', '00000000-0000-0000-0000-0000000000d1'),
    ('00000000-0000-0000-0000-0000000000e2', 'l2', -3, '00000000-0000-0000-0000-0000000000b2', '00000000-0000-0000-0000-0000000000d1'),
    ('00000000-0000-0000-0000-0000000000e3', 'l3', 10, '00000000-0000-0000-0000-0000000000b3', '00000000-0000-0000-0000-0000000000d2'),
    ('00000000-0000-0000-0000-0000000000e4', 'l4', 7, '00000000-0000-0000-0000-0000000000b1', NULL),
    ('00000000-0000-0000-0000-0000000000e5', 'l5', 0, '00000000-0000-0000-0000-0000000000b2', '00000000-0000-0000-0000-0000000000d2');
