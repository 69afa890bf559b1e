-- A type whose name and pointer names are keywords of the language, or need quoting:
-- each is read by its own name, in the case it was written.
CREATE TABLE "public"."Order" (
    "id" uuid PRIMARY KEY DEFAULT uuidv7(),
    "order" text NOT NULL,
    "limit" int8,
    "Select" text,
    "first" text,
    "näme" text,
    "group" int8,
    "with space" text,
    "by_id" uuid REFERENCES "public"."Order" ("id")
);
CREATE TABLE "public"."Order.set" (
    "source" uuid NOT NULL REFERENCES "public"."Order" ("id"),
    "target" uuid NOT NULL REFERENCES "public"."Order" ("id"),
    PRIMARY KEY ("source", "target")
);
INSERT INTO "public"."Order" ("id", "order", "limit", "Select", "first", "näme", "group", "with space") VALUES
    ('00000000-0000-0000-0000-000000000001', 'a', 3, 'S1', 'f1', 'é1', 10, 'w1'),
    ('00000000-0000-0000-0000-000000000002', 'b', 1, NULL, 'f2', 'é2', 20, NULL),
    ('00000000-0000-0000-0000-000000000003', 'c', NULL, 'S3', NULL, NULL, 10, 'w3');
UPDATE "public"."Order" SET "by_id" = '00000000-0000-0000-0000-000000000002' WHERE "order" = 'a';
INSERT INTO "public"."Order.set" ("source", "target") VALUES
    ('00000000-0000-0000-0000-000000000001', '00000000-0000-0000-0000-000000000002'),
    ('00000000-0000-0000-0000-000000000001', '00000000-0000-0000-0000-000000000003');
