-- A parcel carrier: routes whose stops to depots are a multi-link through a
-- junction type (its `seq` a column of the link's own table), whose hubs are a
-- plain multi-link and whose visits are a multi-link through a type with a table
-- of its own; depots and customers implement the abstract Party, the receiver of
-- a shipment. A route without a base and without depots, a shipment without a
-- route and without a receiver, a customer without a home depot, a parcel at no
-- depot, a depot with no parcel, a stop without its seq; two shipments of one
-- sender to one receiver; two depots with as many parcels, and two customers of
-- one city with as many receivers.
CREATE TABLE "public"."Depot" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "code" text NOT NULL,
    "name" text NOT NULL,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Depot"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Customer" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "email" text NOT NULL,
    "name" text NOT NULL,
    "city" text NOT NULL,
    "home_depot_id" uuid,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Customer"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Visit" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "seq" int4 NOT NULL,
    "route_id" uuid NOT NULL,
    "depot_id" uuid NOT NULL,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Visit"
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

CREATE TABLE "public"."Parcel" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "tracking" text NOT NULL,
    "at_depot_id" uuid,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Parcel"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Shipment" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "code" text NOT NULL,
    "route_id" uuid,
    "sender_id" uuid NOT NULL,
    "receiver_id" uuid,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Shipment"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

ALTER TABLE "public"."Customer" ADD CONSTRAINT "Customer_home_depot_fkey" FOREIGN KEY ("home_depot_id") REFERENCES "public"."Depot"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Visit" ADD CONSTRAINT "Visit_route_fkey" FOREIGN KEY ("route_id") REFERENCES "public"."Route"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Visit" ADD CONSTRAINT "Visit_depot_fkey" FOREIGN KEY ("depot_id") REFERENCES "public"."Depot"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Route" ADD CONSTRAINT "Route_base_fkey" FOREIGN KEY ("base_id") REFERENCES "public"."Depot"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Parcel" ADD CONSTRAINT "Parcel_at_depot_fkey" FOREIGN KEY ("at_depot_id") REFERENCES "public"."Depot"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Shipment" ADD CONSTRAINT "Shipment_route_fkey" FOREIGN KEY ("route_id") REFERENCES "public"."Route"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Shipment" ADD CONSTRAINT "Shipment_sender_fkey" FOREIGN KEY ("sender_id") REFERENCES "public"."Customer"(id) ON DELETE RESTRICT;

CREATE TABLE "public"."Route.stops" (
    source uuid NOT NULL REFERENCES "public"."Route"(id) ON DELETE CASCADE,
    target uuid NOT NULL,
    "seq" int4,
    PRIMARY KEY (source, target)
);

CREATE INDEX IF NOT EXISTS "Route.stops__target_idx" ON "public"."Route.stops" ("target");

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Route.stops"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Route.hubs" (
    source uuid NOT NULL REFERENCES "public"."Route"(id) ON DELETE CASCADE,
    target uuid NOT NULL,
    PRIMARY KEY (source, target)
);

CREATE INDEX IF NOT EXISTS "Route.hubs__target_idx" ON "public"."Route.hubs" ("target");

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Route.hubs"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Route.visits" (
    source uuid NOT NULL REFERENCES "public"."Route"(id) ON DELETE CASCADE,
    target uuid NOT NULL,
    PRIMARY KEY (source, target)
);

CREATE INDEX IF NOT EXISTS "Route.visits__target_idx" ON "public"."Route.visits" ("target");

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Route.visits"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Shipment.parcels" (
    source uuid NOT NULL REFERENCES "public"."Shipment"(id) ON DELETE CASCADE,
    target uuid NOT NULL,
    PRIMARY KEY (source, target)
);

CREATE INDEX IF NOT EXISTS "Shipment.parcels__target_idx" ON "public"."Shipment.parcels" ("target");

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Shipment.parcels"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

ALTER TABLE "public"."Route.stops" ADD CONSTRAINT "Route_stops_target_fkey" FOREIGN KEY (target) REFERENCES "public"."Depot"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Route.hubs" ADD CONSTRAINT "Route_hubs_target_fkey" FOREIGN KEY (target) REFERENCES "public"."Depot"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Route.visits" ADD CONSTRAINT "Route_visits_target_fkey" FOREIGN KEY (target) REFERENCES "public"."Depot"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Shipment.parcels" ADD CONSTRAINT "Shipment_parcels_target_fkey" FOREIGN KEY (target) REFERENCES "public"."Parcel"(id) ON DELETE RESTRICT;

CREATE OR REPLACE FUNCTION "public"."_ifl_Shipment_receiver_88e6b49f"()
RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM "public"."Shipment" WHERE "receiver_id" = OLD.id) THEN
        RAISE foreign_key_violation
          USING MESSAGE = 'update or delete on table "' || TG_TABLE_NAME || '" violates foreign key constraint on table Shipment',
                DETAIL = format('Key (id)=(%s) is still referenced from table "Shipment".', OLD.id);
    END IF;
    RETURN OLD;
END;
$$;

CREATE TRIGGER "_ifl_Shipment_receiver_88e6b49f"
BEFORE DELETE ON "public"."Depot"
FOR EACH ROW EXECUTE FUNCTION "public"."_ifl_Shipment_receiver_88e6b49f"();

CREATE OR REPLACE FUNCTION "public"."_ifl_Shipment_receiver_e3ca76f7"()
RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM "public"."Shipment" WHERE "receiver_id" = OLD.id) THEN
        RAISE foreign_key_violation
          USING MESSAGE = 'update or delete on table "' || TG_TABLE_NAME || '" violates foreign key constraint on table Shipment',
                DETAIL = format('Key (id)=(%s) is still referenced from table "Shipment".', OLD.id);
    END IF;
    RETURN OLD;
END;
$$;

CREATE TRIGGER "_ifl_Shipment_receiver_e3ca76f7"
BEFORE DELETE ON "public"."Customer"
FOR EACH ROW EXECUTE FUNCTION "public"."_ifl_Shipment_receiver_e3ca76f7"();

CREATE UNIQUE INDEX ON "public"."Depot" ("code");
CREATE UNIQUE INDEX ON "public"."Customer" ("email");
CREATE UNIQUE INDEX ON "public"."Visit" ("route_id", "depot_id");
CREATE UNIQUE INDEX ON "public"."Route" ("name");
CREATE UNIQUE INDEX ON "public"."Parcel" ("tracking");
CREATE UNIQUE INDEX ON "public"."Shipment" ("code");

CREATE INDEX IF NOT EXISTS "Parcel__at_depot_idx" ON "public"."Parcel" ("at_depot_id");

CREATE VIEW "public"."Party" AS
    SELECT "id", "name" FROM "public"."Depot"
    UNION ALL
    SELECT "id", "name" FROM "public"."Customer";


INSERT INTO "public"."Depot" ("id", "code", "name") VALUES
    ('00000000-0000-0000-0000-0000000000d1', 'D1', 'north'),
    ('00000000-0000-0000-0000-0000000000d2', 'D2', 'south'),
    ('00000000-0000-0000-0000-0000000000d3', 'D3', 'east'),
    ('00000000-0000-0000-0000-0000000000d4', 'D4', 'west');
INSERT INTO "public"."Customer" ("id", "email", "name", "city", "home_depot_id") VALUES
    ('00000000-0000-0000-0000-0000000000c1', 'ann@x', 'ann', 'oslo', '00000000-0000-0000-0000-0000000000d1'),
    ('00000000-0000-0000-0000-0000000000c2', 'bob@x', 'bob', 'oslo', '00000000-0000-0000-0000-0000000000d2'),
    ('00000000-0000-0000-0000-0000000000c3', 'cy@x', 'cy', 'oslo', NULL),
    ('00000000-0000-0000-0000-0000000000c4', 'dee@x', 'dee', 'bergen', '00000000-0000-0000-0000-0000000000d3');
INSERT INTO "public"."Route" ("id", "name", "base_id") VALUES
    ('00000000-0000-0000-0000-0000000000a1', 'alpha', '00000000-0000-0000-0000-0000000000d1'),
    ('00000000-0000-0000-0000-0000000000a2', 'beta', '00000000-0000-0000-0000-0000000000d2'),
    ('00000000-0000-0000-0000-0000000000a3', 'gamma', NULL);
INSERT INTO "public"."Route.stops" ("source", "target", "seq") VALUES
    ('00000000-0000-0000-0000-0000000000a1', '00000000-0000-0000-0000-0000000000d1', 1),
    ('00000000-0000-0000-0000-0000000000a1', '00000000-0000-0000-0000-0000000000d2', 2),
    ('00000000-0000-0000-0000-0000000000a2', '00000000-0000-0000-0000-0000000000d2', 1),
    ('00000000-0000-0000-0000-0000000000a2', '00000000-0000-0000-0000-0000000000d3', NULL);
INSERT INTO "public"."Route.hubs" ("source", "target") VALUES
    ('00000000-0000-0000-0000-0000000000a1', '00000000-0000-0000-0000-0000000000d1'),
    ('00000000-0000-0000-0000-0000000000a2', '00000000-0000-0000-0000-0000000000d2'),
    ('00000000-0000-0000-0000-0000000000a2', '00000000-0000-0000-0000-0000000000d3');
INSERT INTO "public"."Visit" ("seq", "route_id", "depot_id") VALUES
    (1, '00000000-0000-0000-0000-0000000000a1', '00000000-0000-0000-0000-0000000000d1'),
    (2, '00000000-0000-0000-0000-0000000000a1', '00000000-0000-0000-0000-0000000000d2'),
    (1, '00000000-0000-0000-0000-0000000000a2', '00000000-0000-0000-0000-0000000000d2'),
    (2, '00000000-0000-0000-0000-0000000000a2', '00000000-0000-0000-0000-0000000000d3');
INSERT INTO "public"."Parcel" ("id", "tracking", "at_depot_id") VALUES
    ('00000000-0000-0000-0000-0000000000f1', 'P1', '00000000-0000-0000-0000-0000000000d1'),
    ('00000000-0000-0000-0000-0000000000f2', 'P2', '00000000-0000-0000-0000-0000000000d1'),
    ('00000000-0000-0000-0000-0000000000f3', 'P3', '00000000-0000-0000-0000-0000000000d2'),
    ('00000000-0000-0000-0000-0000000000f4', 'P4', '00000000-0000-0000-0000-0000000000d2'),
    ('00000000-0000-0000-0000-0000000000f5', 'P5', '00000000-0000-0000-0000-0000000000d3'),
    ('00000000-0000-0000-0000-0000000000f6', 'P6', NULL);
INSERT INTO "public"."Shipment" ("id", "code", "route_id", "sender_id", "receiver_id") VALUES
    ('00000000-0000-0000-0000-0000000000e1', 'S1', '00000000-0000-0000-0000-0000000000a1',
     '00000000-0000-0000-0000-0000000000c1', '00000000-0000-0000-0000-0000000000d1'),
    ('00000000-0000-0000-0000-0000000000e2', 'S2', '00000000-0000-0000-0000-0000000000a2',
     '00000000-0000-0000-0000-0000000000c1', '00000000-0000-0000-0000-0000000000c2'),
    ('00000000-0000-0000-0000-0000000000e3', 'S3', NULL, '00000000-0000-0000-0000-0000000000c2', NULL),
    ('00000000-0000-0000-0000-0000000000e4', 'S4', '00000000-0000-0000-0000-0000000000a1',
     '00000000-0000-0000-0000-0000000000c1', '00000000-0000-0000-0000-0000000000d1'),
    ('00000000-0000-0000-0000-0000000000e5', 'S5', '00000000-0000-0000-0000-0000000000a3',
     '00000000-0000-0000-0000-0000000000c3', '00000000-0000-0000-0000-0000000000c3'),
    ('00000000-0000-0000-0000-0000000000e6', 'S6', '00000000-0000-0000-0000-0000000000a2',
     '00000000-0000-0000-0000-0000000000c4', '00000000-0000-0000-0000-0000000000d3'),
    ('00000000-0000-0000-0000-0000000000e7', 'S7', NULL, '00000000-0000-0000-0000-0000000000c3',
     '00000000-0000-0000-0000-0000000000d2');
INSERT INTO "public"."Shipment.parcels" ("source", "target") VALUES
    ('00000000-0000-0000-0000-0000000000e1', '00000000-0000-0000-0000-0000000000f1'),
    ('00000000-0000-0000-0000-0000000000e1', '00000000-0000-0000-0000-0000000000f2'),
    ('00000000-0000-0000-0000-0000000000e2', '00000000-0000-0000-0000-0000000000f3'),
    ('00000000-0000-0000-0000-0000000000e3', '00000000-0000-0000-0000-0000000000f4'),
    ('00000000-0000-0000-0000-0000000000e5', '00000000-0000-0000-0000-0000000000f5'),
    ('00000000-0000-0000-0000-0000000000e5', '00000000-0000-0000-0000-0000000000f6');
