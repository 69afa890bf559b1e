-- The tables the writer's data-modifying server tests write, beside the read
-- fixture: a type whose columns all default or allow null, a multi-link to itself
-- with a link property, and a single link kept in a junction (one row per owner),
-- every junction column a foreign key to the table it names.
--
--   module default { type Note { body: str; n: int64; parent: Note;
--                                multi refs: Note { weight: int64 }; pinned: Note (in a junction) } }
CREATE TABLE "public"."Note" (
    "id" uuid PRIMARY KEY DEFAULT uuidv7(),
    "body" text,
    "n" int8,
    "parent_id" uuid REFERENCES "public"."Note" ("id")
);
CREATE TABLE "public"."Note.refs" (
    "source" uuid NOT NULL REFERENCES "public"."Note" ("id") ON DELETE CASCADE,
    "target" uuid NOT NULL REFERENCES "public"."Note" ("id") ON DELETE CASCADE,
    "weight" int8,
    PRIMARY KEY ("source", "target")
);
CREATE TABLE "public"."Note.pinned" (
    "source" uuid PRIMARY KEY REFERENCES "public"."Note" ("id") ON DELETE CASCADE,
    "target" uuid NOT NULL REFERENCES "public"."Note" ("id") ON DELETE CASCADE
);
