-- An interface Thing, not materialized, declares the multi-link tags: its links are in
-- the junction tables of A, B and C (C extends B), as the export writes them.
CREATE TABLE "public"."A" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "title" text,
    "n" int8,
    PRIMARY KEY ("id")
);

CREATE TABLE "public"."B" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "title" text,
    "n" int8,
    PRIMARY KEY ("id")
);

CREATE TABLE "public"."C" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "title" text,
    "n" int8,
    "extra" text,
    PRIMARY KEY ("id")
);

CREATE TABLE "public"."Tag" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "name" text,
    PRIMARY KEY ("id")
);

CREATE TABLE "public"."Other" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "title" text,
    "n" int8,
    PRIMARY KEY ("id")
);

CREATE TABLE "public"."A.tags" (
    source uuid NOT NULL REFERENCES "public"."A"(id) ON DELETE CASCADE,
    target uuid NOT NULL,
    PRIMARY KEY (source, target)
);

CREATE TABLE "public"."B.tags" (
    source uuid NOT NULL REFERENCES "public"."B"(id) ON DELETE CASCADE,
    target uuid NOT NULL,
    PRIMARY KEY (source, target)
);

CREATE TABLE "public"."C.tags" (
    source uuid NOT NULL REFERENCES "public"."C"(id) ON DELETE CASCADE,
    target uuid NOT NULL,
    PRIMARY KEY (source, target)
);

ALTER TABLE "public"."A.tags" ADD CONSTRAINT "A_tags_target_fkey" FOREIGN KEY (target) REFERENCES "public"."Tag"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."B.tags" ADD CONSTRAINT "B_tags_target_fkey" FOREIGN KEY (target) REFERENCES "public"."Tag"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."C.tags" ADD CONSTRAINT "C_tags_target_fkey" FOREIGN KEY (target) REFERENCES "public"."Tag"(id) ON DELETE RESTRICT;

INSERT INTO "Tag"(id,name) VALUES ('00000000-0000-0000-0000-0000000000f1','red'),('00000000-0000-0000-0000-0000000000f2','blue');
INSERT INTO "A"(id,title,n) VALUES ('00000000-0000-0000-0000-0000000000a1','x',1),('00000000-0000-0000-0000-0000000000a2','y',2);
INSERT INTO "B"(id,title,n) VALUES ('00000000-0000-0000-0000-0000000000b1','x',1),('00000000-0000-0000-0000-0000000000b2','y',2);
INSERT INTO "C"(id,title,n,extra) VALUES ('00000000-0000-0000-0000-0000000000c1','x',1,'e'),('00000000-0000-0000-0000-0000000000c2','y',2,'f');
INSERT INTO "Other"(id,title,n) VALUES ('00000000-0000-0000-0000-0000000000e1','x',1);
INSERT INTO "A.tags"(source,target) VALUES ('00000000-0000-0000-0000-0000000000a1','00000000-0000-0000-0000-0000000000f1');
INSERT INTO "B.tags"(source,target) VALUES ('00000000-0000-0000-0000-0000000000b1','00000000-0000-0000-0000-0000000000f1');
INSERT INTO "C.tags"(source,target) VALUES ('00000000-0000-0000-0000-0000000000c1','00000000-0000-0000-0000-0000000000f1'),('00000000-0000-0000-0000-0000000000c2','00000000-0000-0000-0000-0000000000f2');
