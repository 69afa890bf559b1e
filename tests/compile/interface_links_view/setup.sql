-- A materialized interface Thing over A and shop's X declares the multi-link tags: the
-- export writes its view and the junction view "Thing.tags" over the implementors' tables.
CREATE SCHEMA IF NOT EXISTS "shop";

CREATE TABLE "public"."A" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "title" text,
    PRIMARY KEY ("id")
);

CREATE TABLE "shop"."X" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "title" text,
    PRIMARY KEY ("id")
);

CREATE TABLE "public"."Tag" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "name" text,
    PRIMARY KEY ("id")
);

CREATE TABLE "public"."A.tags" (
    source uuid NOT NULL REFERENCES "public"."A"(id) ON DELETE CASCADE,
    target uuid NOT NULL,
    PRIMARY KEY (source, target)
);

CREATE TABLE "shop"."X.tags" (
    source uuid NOT NULL REFERENCES "shop"."X"(id) ON DELETE CASCADE,
    target uuid NOT NULL,
    PRIMARY KEY (source, target)
);

ALTER TABLE "public"."A.tags" ADD CONSTRAINT "A_tags_target_fkey" FOREIGN KEY (target) REFERENCES "public"."Tag"(id) ON DELETE RESTRICT;
ALTER TABLE "shop"."X.tags" ADD CONSTRAINT "X_tags_target_fkey" FOREIGN KEY (target) REFERENCES "public"."Tag"(id) ON DELETE RESTRICT;

CREATE VIEW "public"."Thing" AS
    SELECT "id", "title" FROM "public"."A"
    UNION ALL
    SELECT "id", "title" FROM "shop"."X";

CREATE VIEW "public"."Thing.tags" AS
    SELECT source, target FROM "public"."A.tags"
    UNION ALL
    SELECT source, target FROM "shop"."X.tags";

INSERT INTO "public"."Tag"(id,name) VALUES ('00000000-0000-0000-0000-0000000000f1','red'),('00000000-0000-0000-0000-0000000000f2','blue');
INSERT INTO "public"."A"(id,title) VALUES ('00000000-0000-0000-0000-0000000000a1','a');
INSERT INTO "shop"."X"(id,title) VALUES ('00000000-0000-0000-0000-0000000000e1','x');
INSERT INTO "shop"."X.tags"(source,target) VALUES ('00000000-0000-0000-0000-0000000000e1','00000000-0000-0000-0000-0000000000f1');
