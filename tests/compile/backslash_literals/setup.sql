-- Codes that a LIKE pattern with an escaped percent sign tells apart: only '50%' holds one.
CREATE TABLE "public"."Note" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "body" text,
    "code" text,
    PRIMARY KEY ("id")
);

INSERT INTO "public"."Note" ("id", "body", "code") VALUES
    ('00000000-0000-0000-0000-000000000001', 'first', '50%'),
    ('00000000-0000-0000-0000-000000000002', 'second', '501'),
    ('00000000-0000-0000-0000-000000000003', 'third', '50x'),
    ('00000000-0000-0000-0000-000000000004', 'fourth', '5%');
