-- The tables as the schema's own DDL export writes them: a junction type (Line) whose
-- property sits in the link's own table, a through type with a table of its own (Pick), a
-- plain multi-link (extras), a multi-link to an abstract type (gifts) and a single link (first);
-- one item (n = 9), two makers, two baskets and a voucher to link.
CREATE TABLE "public"."Maker" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "label" text NOT NULL,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Maker"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Item" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "n" int4 NOT NULL,
    "maker_id" uuid,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Item"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Pick" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "qty" int8 NOT NULL,
    "note" text,
    "basket_id" uuid NOT NULL,
    "item_id" uuid NOT NULL,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Pick"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Card" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "note" text NOT NULL,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Card"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Voucher" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "note" text NOT NULL,
    "amount" int8 NOT NULL,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Voucher"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Basket" (
    "id" uuid NOT NULL DEFAULT uuidv7(),
    "ref" text NOT NULL,
    "first_id" uuid,
    PRIMARY KEY ("id")
);

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Basket"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

ALTER TABLE "public"."Item" ADD CONSTRAINT "Item_maker_fkey" FOREIGN KEY ("maker_id") REFERENCES "public"."Maker"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Pick" ADD CONSTRAINT "Pick_basket_fkey" FOREIGN KEY ("basket_id") REFERENCES "public"."Basket"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Pick" ADD CONSTRAINT "Pick_item_fkey" FOREIGN KEY ("item_id") REFERENCES "public"."Item"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Basket" ADD CONSTRAINT "Basket_first_fkey" FOREIGN KEY ("first_id") REFERENCES "public"."Item"(id) ON DELETE RESTRICT;

CREATE TABLE "public"."Basket.items" (
    source uuid NOT NULL REFERENCES "public"."Basket"(id) ON DELETE CASCADE,
    target uuid NOT NULL,
    "price" numeric,
    PRIMARY KEY (source, target)
);

CREATE INDEX IF NOT EXISTS "Basket.items__target_idx" ON "public"."Basket.items" ("target");

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Basket.items"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Basket.extras" (
    source uuid NOT NULL REFERENCES "public"."Basket"(id) ON DELETE CASCADE,
    target uuid NOT NULL,
    PRIMARY KEY (source, target)
);

CREATE INDEX IF NOT EXISTS "Basket.extras__target_idx" ON "public"."Basket.extras" ("target");

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Basket.extras"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Basket.picks" (
    source uuid NOT NULL REFERENCES "public"."Basket"(id) ON DELETE CASCADE,
    target uuid NOT NULL,
    PRIMARY KEY (source, target)
);

CREATE INDEX IF NOT EXISTS "Basket.picks__target_idx" ON "public"."Basket.picks" ("target");

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Basket.picks"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

CREATE TABLE "public"."Basket.gifts" (
    source uuid NOT NULL REFERENCES "public"."Basket"(id) ON DELETE CASCADE,
    target uuid NOT NULL,
    PRIMARY KEY (source, target)
);

CREATE INDEX IF NOT EXISTS "Basket.gifts__target_idx" ON "public"."Basket.gifts" ("target");

CREATE OR REPLACE TRIGGER zorva_cache_invalidate
    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "public"."Basket.gifts"
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();

ALTER TABLE "public"."Basket.items" ADD CONSTRAINT "Basket_items_target_fkey" FOREIGN KEY (target) REFERENCES "public"."Item"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Basket.extras" ADD CONSTRAINT "Basket_extras_target_fkey" FOREIGN KEY (target) REFERENCES "public"."Item"(id) ON DELETE RESTRICT;
ALTER TABLE "public"."Basket.picks" ADD CONSTRAINT "Basket_picks_target_fkey" FOREIGN KEY (target) REFERENCES "public"."Item"(id) ON DELETE RESTRICT;

CREATE OR REPLACE FUNCTION "public"."_ifl_Basket_gifts_5de9a3d8"()
RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM "public"."Basket.gifts" WHERE "target" = OLD.id) THEN
        RAISE foreign_key_violation
          USING MESSAGE = 'update or delete on table "' || TG_TABLE_NAME || '" violates foreign key constraint on table Basket',
                DETAIL = format('Key (id)=(%s) is still referenced from table "Basket".', OLD.id);
    END IF;
    RETURN OLD;
END;
$$;

CREATE TRIGGER "_ifl_Basket_gifts_5de9a3d8"
BEFORE DELETE ON "public"."Card"
FOR EACH ROW EXECUTE FUNCTION "public"."_ifl_Basket_gifts_5de9a3d8"();

CREATE OR REPLACE FUNCTION "public"."_ifl_Basket_gifts_2fa45b4f"()
RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM "public"."Basket.gifts" WHERE "target" = OLD.id) THEN
        RAISE foreign_key_violation
          USING MESSAGE = 'update or delete on table "' || TG_TABLE_NAME || '" violates foreign key constraint on table Basket',
                DETAIL = format('Key (id)=(%s) is still referenced from table "Basket".', OLD.id);
    END IF;
    RETURN OLD;
END;
$$;

CREATE TRIGGER "_ifl_Basket_gifts_2fa45b4f"
BEFORE DELETE ON "public"."Voucher"
FOR EACH ROW EXECUTE FUNCTION "public"."_ifl_Basket_gifts_2fa45b4f"();

CREATE UNIQUE INDEX ON "public"."Pick" ("basket_id", "item_id");

INSERT INTO "public"."Maker" ("id", "label") VALUES
    ('00000000-0000-0000-0000-0000000000a1', 'acme'),
    ('00000000-0000-0000-0000-0000000000a2', 'bolt');
INSERT INTO "public"."Item" ("id", "n") VALUES ('00000000-0000-0000-0000-000000000009', 9);
INSERT INTO "public"."Basket" ("id", "ref") VALUES
    ('00000000-0000-0000-0000-0000000000b1', 'P'),
    ('00000000-0000-0000-0000-0000000000b2', 'Q');
INSERT INTO "public"."Voucher" ("id", "note", "amount") VALUES ('00000000-0000-0000-0000-0000000000e1', 'old', 5);
