-- Dog names Animal among its parents, not its bases: its rows stay in its own table, which
-- the foreign key of fav and pets does not reach. Bike names Vehicle the same way, but Car
-- extends Vehicle, so links to Vehicle fan out over its implementors and keep no foreign key.
CREATE TABLE "public"."Animal" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "name" text,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Animal"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Dog" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "name" text,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Dog"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Vehicle" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "name" text,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Vehicle"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Car" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "name" text,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Car"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Bike" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "name" text,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Bike"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Person" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "name" text,
    "fav_id" uuid,
    "ride_id" uuid,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Person"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

ALTER TABLE "public"."Person" ADD CONSTRAINT "Person_fav_fkey" FOREIGN KEY ("fav_id") REFERENCES "public"."Animal"(id) ON DELETE RESTRICT;

CREATE TABLE "public"."Person.pets" (
    source uuid NOT NULL REFERENCES "public"."Person"(id) ON DELETE CASCADE,
    target uuid NOT NULL,
    PRIMARY KEY (source, target)
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Person.pets"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Person.rides" (
    source uuid NOT NULL REFERENCES "public"."Person"(id) ON DELETE CASCADE,
    target uuid NOT NULL,
    PRIMARY KEY (source, target)
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Person.rides"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

ALTER TABLE "public"."Person.pets" ADD CONSTRAINT "Person_pets_target_fkey" FOREIGN KEY (target) REFERENCES "public"."Animal"(id) ON DELETE RESTRICT;

CREATE OR REPLACE FUNCTION "public"."_ifl_Person_ride_ba9e66da"()
RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM "public"."Person" WHERE "ride_id" = OLD.id) THEN
        RAISE foreign_key_violation
          USING MESSAGE = 'update or delete on table "' || TG_TABLE_NAME || '" violates foreign key constraint on table Person',
                DETAIL = format('Key (id)=(%s) is still referenced from table "Person".', OLD.id);
    END IF;
    RETURN OLD;
END;
$$;

CREATE TRIGGER "_ifl_Person_ride_ba9e66da"
BEFORE DELETE ON "public"."Vehicle"
FOR EACH ROW EXECUTE FUNCTION "public"."_ifl_Person_ride_ba9e66da"();

CREATE OR REPLACE FUNCTION "public"."_ifl_Person_ride_b56590be"()
RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM "public"."Person" WHERE "ride_id" = OLD.id) THEN
        RAISE foreign_key_violation
          USING MESSAGE = 'update or delete on table "' || TG_TABLE_NAME || '" violates foreign key constraint on table Person',
                DETAIL = format('Key (id)=(%s) is still referenced from table "Person".', OLD.id);
    END IF;
    RETURN OLD;
END;
$$;

CREATE TRIGGER "_ifl_Person_ride_b56590be"
BEFORE DELETE ON "public"."Car"
FOR EACH ROW EXECUTE FUNCTION "public"."_ifl_Person_ride_b56590be"();

CREATE OR REPLACE FUNCTION "public"."_ifl_Person_rides_8a5ac5e9"()
RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM "public"."Person.rides" WHERE "target" = OLD.id) THEN
        RAISE foreign_key_violation
          USING MESSAGE = 'update or delete on table "' || TG_TABLE_NAME || '" violates foreign key constraint on table Person',
                DETAIL = format('Key (id)=(%s) is still referenced from table "Person".', OLD.id);
    END IF;
    RETURN OLD;
END;
$$;

CREATE TRIGGER "_ifl_Person_rides_8a5ac5e9"
BEFORE DELETE ON "public"."Vehicle"
FOR EACH ROW EXECUTE FUNCTION "public"."_ifl_Person_rides_8a5ac5e9"();

CREATE OR REPLACE FUNCTION "public"."_ifl_Person_rides_e0691191"()
RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM "public"."Person.rides" WHERE "target" = OLD.id) THEN
        RAISE foreign_key_violation
          USING MESSAGE = 'update or delete on table "' || TG_TABLE_NAME || '" violates foreign key constraint on table Person',
                DETAIL = format('Key (id)=(%s) is still referenced from table "Person".', OLD.id);
    END IF;
    RETURN OLD;
END;
$$;

CREATE TRIGGER "_ifl_Person_rides_e0691191"
BEFORE DELETE ON "public"."Car"
FOR EACH ROW EXECUTE FUNCTION "public"."_ifl_Person_rides_e0691191"();

INSERT INTO "Animal"(id,name) VALUES ('00000000-0000-0000-0000-0000000000a1','cat');
INSERT INTO "Dog"(id,name) VALUES ('00000000-0000-0000-0000-0000000000d1','rex');
INSERT INTO "Vehicle"(id,name) VALUES ('00000000-0000-0000-0000-0000000000e1','cart');
INSERT INTO "Car"(id,name) VALUES ('00000000-0000-0000-0000-0000000000c1','mini');
INSERT INTO "Bike"(id,name) VALUES ('00000000-0000-0000-0000-0000000000b1','fixie');
INSERT INTO "Person"(id,name,fav_id,ride_id) VALUES ('00000000-0000-0000-0000-0000000000f1','ann','00000000-0000-0000-0000-0000000000a1',NULL);
