-- A lending library whose links are required (a loan's book, a book's publisher)
-- or optional (a loan's member, a book's author): a book without an author, a
-- book and a member that nobody borrows, an author and a tag of no book, dues and
-- a year below zero. A book's dimensions are a named tuple, missing for one book
-- and missing a member for another; two members wish for the same book. Fees of
-- loans are of a type that late and lost fees extend, and a very late fee extends
-- both the late fee and the fee, each in a table of its own; amounts and days may
-- be missing, and three late fees have the same amount. A loan's due date leads an index.
CREATE TYPE "public"."Dims_t" AS ("length_cm" int4, "width_cm" int4, "height_cm" int4);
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
    "publisher_id" uuid NOT NULL REFERENCES "public"."Publisher" ("id"),
    "dims" "public"."Dims_t"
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
CREATE INDEX ON "public"."Loan" ("due");
CREATE TABLE "public"."Member.wishlist" (
    "source" uuid NOT NULL REFERENCES "public"."Member" ("id") ON DELETE CASCADE,
    "target" uuid NOT NULL REFERENCES "public"."Book" ("id"),
    PRIMARY KEY ("source", "target")
);
CREATE TABLE "public"."Fee" (
    "id" uuid PRIMARY KEY,
    "amount" int4,
    "loan_id" uuid REFERENCES "public"."Loan" ("id")
);
CREATE TABLE "public"."LateFee" (
    "id" uuid PRIMARY KEY,
    "amount" int4,
    "days" int4,
    "loan_id" uuid REFERENCES "public"."Loan" ("id")
);
CREATE TABLE "public"."VeryLateFee" (
    "id" uuid PRIMARY KEY,
    "amount" int4,
    "days" int4,
    "loan_id" uuid REFERENCES "public"."Loan" ("id")
);
CREATE TABLE "public"."LostFee" (
    "id" uuid PRIMARY KEY,
    "amount" int4,
    "replaced" bool,
    "loan_id" uuid REFERENCES "public"."Loan" ("id")
);

INSERT INTO "public"."Publisher" VALUES
    ('00000000-0000-0000-0000-0000000000f1', 'Acme'),
    ('00000000-0000-0000-0000-0000000000f2', 'Zeta');
INSERT INTO "public"."Author" VALUES
    ('00000000-0000-0000-0000-0000000000a1', 'Ann', 'NZ'),
    ('00000000-0000-0000-0000-0000000000a2', 'Bo', NULL),
    ('00000000-0000-0000-0000-0000000000a3', 'Cy', 'FR');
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
UPDATE "public"."Book" SET "dims" = ROW(30, 20, 5) WHERE "id" = '00000000-0000-0000-0000-0000000000b1';
UPDATE "public"."Book" SET "dims" = ROW(120, 60, 10) WHERE "id" = '00000000-0000-0000-0000-0000000000b3';
UPDATE "public"."Book" SET "dims" = ROW(120, 40, NULL) WHERE "id" = '00000000-0000-0000-0000-0000000000b4';
INSERT INTO "public"."Member.wishlist" VALUES
    ('00000000-0000-0000-0000-0000000000d1', '00000000-0000-0000-0000-0000000000b1'),
    ('00000000-0000-0000-0000-0000000000d1', '00000000-0000-0000-0000-0000000000b3'),
    ('00000000-0000-0000-0000-0000000000d2', '00000000-0000-0000-0000-0000000000b3');
INSERT INTO "public"."Fee" VALUES
    ('00000000-0000-0000-0000-00000000fe01', 100, '00000000-0000-0000-0000-0000000000e1'),
    ('00000000-0000-0000-0000-00000000fe02', NULL, '00000000-0000-0000-0000-0000000000e2');
INSERT INTO "public"."LateFee" VALUES
    ('00000000-0000-0000-0000-00000000fe11', 50, 10, '00000000-0000-0000-0000-0000000000e1'),
    ('00000000-0000-0000-0000-00000000fe12', 50, 60, '00000000-0000-0000-0000-0000000000e3'),
    ('00000000-0000-0000-0000-00000000fe13', NULL, 70, '00000000-0000-0000-0000-0000000000e4'),
    ('00000000-0000-0000-0000-00000000fe14', 80, NULL, '00000000-0000-0000-0000-0000000000e5');
INSERT INTO "public"."VeryLateFee" VALUES
    ('00000000-0000-0000-0000-00000000fe21', 50, 90, '00000000-0000-0000-0000-0000000000e2'),
    ('00000000-0000-0000-0000-00000000fe22', 200, 100, '00000000-0000-0000-0000-0000000000e4');
INSERT INTO "public"."LostFee" VALUES
    ('00000000-0000-0000-0000-00000000fe31', 900, true, '00000000-0000-0000-0000-0000000000e5');
