-- Paths of links as operands: shipments on routes whose base depot lies in a
-- region, a route without a base, a base without a region, a route named as a
-- region, routes of no, one and three stops; and tickets for concerts and a match
-- (the abstract Event) held at venues whose sections hold seats, a seat taken at
-- two events, a seat no event takes, a venue no event is held at.
DO $$ BEGIN
    IF to_regnamespace('_zorva') IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = 'invalid_schema_name',
            MESSAGE = 'schema "_zorva" does not exist: run the DDL of export_stdlib() before this script';
    END IF;
END $$;

CREATE TABLE "public"."Region" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "name" text NOT NULL,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Region"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Depot" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "code" text NOT NULL,
    "name" text NOT NULL,
    "region_id" uuid,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Depot"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Route" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "name" text NOT NULL,
    "base_id" uuid,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Route"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Shipment" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "code" text NOT NULL,
    "day" int4 NOT NULL,
    "route_id" uuid NOT NULL,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Shipment"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Venue" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "name" text NOT NULL,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Venue"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Section" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "name" text NOT NULL,
    "venue_id" uuid NOT NULL,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Section"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Seat" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "label" text NOT NULL,
    "section_id" uuid NOT NULL,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Seat"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Concert" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "title" text NOT NULL,
    "artist" text NOT NULL,
    "venue_id" uuid NOT NULL,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Concert"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Match" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "title" text NOT NULL,
    "home_team" text NOT NULL,
    "venue_id" uuid NOT NULL,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Match"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Ticket" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "code" text NOT NULL,
    "price" int4 NOT NULL,
    "event_id" uuid NOT NULL,
    "seat_id" uuid NOT NULL,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Ticket"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

ALTER TABLE "public"."Depot" ADD CONSTRAINT "Depot_region_fkey" FOREIGN KEY ("region_id") REFERENCES "public"."Region"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Route" ADD CONSTRAINT "Route_base_fkey" FOREIGN KEY ("base_id") REFERENCES "public"."Depot"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Shipment" ADD CONSTRAINT "Shipment_route_fkey" FOREIGN KEY ("route_id") REFERENCES "public"."Route"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Section" ADD CONSTRAINT "Section_venue_fkey" FOREIGN KEY ("venue_id") REFERENCES "public"."Venue"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Seat" ADD CONSTRAINT "Seat_section_fkey" FOREIGN KEY ("section_id") REFERENCES "public"."Section"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Concert" ADD CONSTRAINT "Concert_venue_fkey" FOREIGN KEY ("venue_id") REFERENCES "public"."Venue"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Match" ADD CONSTRAINT "Match_venue_fkey" FOREIGN KEY ("venue_id") REFERENCES "public"."Venue"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Ticket" ADD CONSTRAINT "Ticket_seat_fkey" FOREIGN KEY ("seat_id") REFERENCES "public"."Seat"(id) ON DELETE RESTRICT;

CREATE TABLE "public"."Route.stops" (
    source uuid NOT NULL REFERENCES "public"."Route"(id) ON DELETE CASCADE,
    target uuid NOT NULL,
    PRIMARY KEY (source, target)
);

CREATE INDEX IF NOT EXISTS "Route.stops__target_idx" ON "public"."Route.stops" ("target");

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Route.stops"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

ALTER TABLE "public"."Route.stops" ADD CONSTRAINT "Route_stops_target_fkey" FOREIGN KEY (target) REFERENCES "public"."Depot"(id) ON DELETE RESTRICT;

CREATE OR REPLACE FUNCTION "public"."_ifl_Ticket_event_438da7af"()
RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM "public"."Ticket" WHERE "event_id" = OLD.id) THEN
        RAISE foreign_key_violation
          USING MESSAGE = 'update or delete on table "' || TG_TABLE_NAME || '" violates foreign key constraint on table Ticket',
                DETAIL = format('Key (id)=(%s) is still referenced from table "Ticket".', OLD.id);
    END IF;
    RETURN OLD;
END;
$$;

CREATE TRIGGER "_ifl_Ticket_event_438da7af"
BEFORE DELETE ON "public"."Concert"
FOR EACH ROW EXECUTE FUNCTION "public"."_ifl_Ticket_event_438da7af"();

CREATE OR REPLACE FUNCTION "public"."_ifl_Ticket_event_63b5e80c"()
RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM "public"."Ticket" WHERE "event_id" = OLD.id) THEN
        RAISE foreign_key_violation
          USING MESSAGE = 'update or delete on table "' || TG_TABLE_NAME || '" violates foreign key constraint on table Ticket',
                DETAIL = format('Key (id)=(%s) is still referenced from table "Ticket".', OLD.id);
    END IF;
    RETURN OLD;
END;
$$;

CREATE TRIGGER "_ifl_Ticket_event_63b5e80c"
BEFORE DELETE ON "public"."Match"
FOR EACH ROW EXECUTE FUNCTION "public"."_ifl_Ticket_event_63b5e80c"();

CREATE INDEX IF NOT EXISTS "Route__base_idx" ON "public"."Route" ("base_id");
CREATE INDEX IF NOT EXISTS "Shipment__route_idx" ON "public"."Shipment" ("route_id");
CREATE INDEX IF NOT EXISTS "Ticket__event_idx" ON "public"."Ticket" ("event_id");
CREATE INDEX IF NOT EXISTS "Ticket__seat_idx" ON "public"."Ticket" ("seat_id");

CREATE VIEW "public"."Event" AS
    SELECT "id", "title", "venue_id" FROM "public"."Concert"
    UNION ALL
    SELECT "id", "title", "venue_id" FROM "public"."Match";

INSERT INTO "public"."Region" ("id", "name") VALUES
    ('00000000-0000-0000-0000-0000000000a1', 'north'),
    ('00000000-0000-0000-0000-0000000000a2', 'south');
INSERT INTO "public"."Depot" ("id", "code", "name", "region_id") VALUES
    ('00000000-0000-0000-0000-0000000000d1', 'D1', 'depot 1', '00000000-0000-0000-0000-0000000000a1'),
    ('00000000-0000-0000-0000-0000000000d2', 'D2', 'depot 2', '00000000-0000-0000-0000-0000000000a2'),
    ('00000000-0000-0000-0000-0000000000d3', 'D3', 'depot 3', NULL),
    ('00000000-0000-0000-0000-0000000000d4', 'D4', 'depot 4', '00000000-0000-0000-0000-0000000000a1');
INSERT INTO "public"."Route" ("id", "name", "base_id") VALUES
    ('00000000-0000-0000-0000-0000000000b1', 'route 1', '00000000-0000-0000-0000-0000000000d1'),
    ('00000000-0000-0000-0000-0000000000b2', 'route 2', '00000000-0000-0000-0000-0000000000d2'),
    ('00000000-0000-0000-0000-0000000000b3', 'route 3', '00000000-0000-0000-0000-0000000000d3'),
    ('00000000-0000-0000-0000-0000000000b4', 'north', NULL);
INSERT INTO "public"."Route.stops" ("source", "target") VALUES
    ('00000000-0000-0000-0000-0000000000b1', '00000000-0000-0000-0000-0000000000d1'),
    ('00000000-0000-0000-0000-0000000000b1', '00000000-0000-0000-0000-0000000000d2'),
    ('00000000-0000-0000-0000-0000000000b1', '00000000-0000-0000-0000-0000000000d3'),
    ('00000000-0000-0000-0000-0000000000b2', '00000000-0000-0000-0000-0000000000d2'),
    ('00000000-0000-0000-0000-0000000000b4', '00000000-0000-0000-0000-0000000000d1'),
    ('00000000-0000-0000-0000-0000000000b4', '00000000-0000-0000-0000-0000000000d4');
INSERT INTO "public"."Shipment" ("id", "code", "day", "route_id") VALUES
    ('00000000-0000-0000-0000-000000000051', 'S1', 0, '00000000-0000-0000-0000-0000000000b1'),
    ('00000000-0000-0000-0000-000000000052', 'S2', 5, '00000000-0000-0000-0000-0000000000b1'),
    ('00000000-0000-0000-0000-000000000053', 'S3', 30, '00000000-0000-0000-0000-0000000000b2'),
    ('00000000-0000-0000-0000-000000000054', 'S4', 12, '00000000-0000-0000-0000-0000000000b3'),
    ('00000000-0000-0000-0000-000000000055', 'S5', 364, '00000000-0000-0000-0000-0000000000b4'),
    ('00000000-0000-0000-0000-000000000056', 'S6', 6, '00000000-0000-0000-0000-0000000000b2'),
    ('00000000-0000-0000-0000-000000000057', 'S7', 1, '00000000-0000-0000-0000-0000000000b4');
INSERT INTO "public"."Venue" ("id", "name") VALUES
    ('00000000-0000-0000-0000-0000000000e1', 'arena'),
    ('00000000-0000-0000-0000-0000000000e2', 'hall'),
    ('00000000-0000-0000-0000-0000000000e3', 'barn');
INSERT INTO "public"."Section" ("id", "name", "venue_id") VALUES
    ('00000000-0000-0000-0000-0000000000f1', 'A1', '00000000-0000-0000-0000-0000000000e1'),
    ('00000000-0000-0000-0000-0000000000f2', 'A2', '00000000-0000-0000-0000-0000000000e1'),
    ('00000000-0000-0000-0000-0000000000f3', 'H1', '00000000-0000-0000-0000-0000000000e2'),
    ('00000000-0000-0000-0000-0000000000f4', 'B1', '00000000-0000-0000-0000-0000000000e3');
INSERT INTO "public"."Seat" ("id", "label", "section_id") VALUES
    ('00000000-0000-0000-0000-000000000061', 'a1', '00000000-0000-0000-0000-0000000000f1'),
    ('00000000-0000-0000-0000-000000000062', 'a2', '00000000-0000-0000-0000-0000000000f1'),
    ('00000000-0000-0000-0000-000000000063', 'a3', '00000000-0000-0000-0000-0000000000f2'),
    ('00000000-0000-0000-0000-000000000064', 'h1', '00000000-0000-0000-0000-0000000000f3'),
    ('00000000-0000-0000-0000-000000000065', 'h2', '00000000-0000-0000-0000-0000000000f3'),
    ('00000000-0000-0000-0000-000000000066', 'b1', '00000000-0000-0000-0000-0000000000f4');
INSERT INTO "public"."Concert" ("id", "title", "artist", "venue_id") VALUES
    ('00000000-0000-0000-0000-000000000071', 'Concert 1', 'ann', '00000000-0000-0000-0000-0000000000e1'),
    ('00000000-0000-0000-0000-000000000072', 'Concert 2', 'bob', '00000000-0000-0000-0000-0000000000e2');
INSERT INTO "public"."Match" ("id", "title", "home_team", "venue_id") VALUES
    ('00000000-0000-0000-0000-000000000073', 'Match 1', 'reds', '00000000-0000-0000-0000-0000000000e1');
INSERT INTO "public"."Ticket" ("id", "code", "price", "event_id", "seat_id") VALUES
    ('00000000-0000-0000-0000-000000000081', 'T1', 40, '00000000-0000-0000-0000-000000000071', '00000000-0000-0000-0000-000000000061'),
    ('00000000-0000-0000-0000-000000000082', 'T2', 25, '00000000-0000-0000-0000-000000000071', '00000000-0000-0000-0000-000000000063'),
    ('00000000-0000-0000-0000-000000000083', 'T3', 15, '00000000-0000-0000-0000-000000000073', '00000000-0000-0000-0000-000000000061'),
    ('00000000-0000-0000-0000-000000000084', 'T4', 60, '00000000-0000-0000-0000-000000000072', '00000000-0000-0000-0000-000000000064'),
    ('00000000-0000-0000-0000-000000000085', 'T5', 15, '00000000-0000-0000-0000-000000000073', '00000000-0000-0000-0000-000000000062');
