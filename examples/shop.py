"""The small shop that the demo and the whole-road benchmark share: its schema in
two versions, declared with the descriptor classes, and the model classes that
rows hydrate into.

Version 1: an interface `Named`, users, products (a Postgres full-text search
index over name and description, a vector index over the description),
orders (a customer link whose deletion deletes the orders, a multi-link of
products carrying the link property `quantity`, a computed item count, an
index on the time an order was placed and a trigger that writes an audit entry naming the global `current_user`).

Version 2: `User.email` renamed to `contact_email`, and a required `Product.sku`
that existing products receive through a fill expression.
"""

from __future__ import annotations

from datetime import datetime

import zorva._core as core
from zorva.datatypes import LinkSet

MODULE = "shop"
# The embeddings the demo writes itself have this many dimensions.
DIMENSIONS = 3


def _prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _id():
    return _prop("id", "uuid", default_sql="uuidv7()", is_pk=True)


def _type(name, properties, links=(), multilinks=(), computed=(), **kwargs):
    return core.TypeDescriptor(
        name, MODULE, name, [_id(), *properties], list(links), list(multilinks), list(computed), **kwargs
    )


def schema(version: int = 1) -> core.SchemaDescriptor:
    email = "email" if version == 1 else "contact_email"
    sku = [] if version == 1 else [_prop("sku")]
    named = _type("Named", [_prop("name")], abstract_=True)
    user = _type(
        "User",
        [_prop("name", is_exclusive=True), _prop(email, nullable=True)],
        computed=[core.ComputedDescriptor("order_count", "count(.<customer[is Order])", return_type="int8")],
        interfaces=["shop::Named"],
    )
    product = _type(
        "Product",
        [
            _prop("name", is_exclusive=True),
            _prop("description"),
            _prop("price", "numeric", check_constraints=["price >= 0"]),
            *sku,
        ],
        interfaces=["shop::Named"],
        search_indexes=[
            core.SearchIndexDescriptor(
                "Postgres",
                [core.SearchPointerDescriptor("name", "A"), core.SearchPointerDescriptor("description", "B")],
            )
        ],
        vector_indexes=[core.VectorIndexDescriptor(["description"], "demo-embedding", "cosine", DIMENSIONS)],
    )
    # The junction type's properties are the link properties of `Order.items`.
    order_item = _type("OrderItem", [_prop("quantity", "int4")], junction=True)
    order = _type(
        "Order",
        [_prop("placed_at", "timestamptz", default_sql="now()"), _prop("note", nullable=True)],
        links=[
            core.LinkDescriptor(
                "customer", "shop::User", False, on_delete=[core.OnDeletePolicy("Target", "DeleteSource")]
            )
        ],
        multilinks=[core.MultiLinkDescriptor("items", "shop::Product", through="shop::OrderItem")],
        computed=[core.ComputedDescriptor("item_count", "count(.items)", return_type="int8")],
        indexes=[core.IndexDescriptor(["placed_at"]), core.IndexDescriptor(["customer"])],
        triggers=[
            core.TriggerDescriptor(
                1,
                "After",
                "insert AuditEntry { actor := global current_user, "
                "message := 'order placed for ' ++ __new__.customer.name }",
            )
        ],
    )
    audit = _type(
        "AuditEntry",
        [_prop("at", "timestamptz", default_sql="now()"), _prop("actor", nullable=True), _prop("message")],
    )
    return core.SchemaDescriptor(
        types=[named, user, product, order_item, order, audit],
        globals=[core.GlobalDescriptor("current_user", MODULE, "str", False)],
    )


# ---- model classes ---------------------------------------------------------------


class Pointer:
    """What the hydration reads of a pointer's declaration: its kind."""

    def __init__(self, kind: str) -> None:
        self.kind = kind

    def __repr__(self) -> str:
        return f"Pointer({self.kind!r})"


class Config:
    def __init__(self, **pointers: Pointer) -> None:
        self.pointers = pointers


def _show(value):
    if isinstance(value, datetime):
        return value.isoformat(timespec="seconds")
    if isinstance(value, (list, LinkSet)) and not getattr(value, "unhydrated", False):
        return "[" + ", ".join(_show(v) for v in value) + "]"
    return repr(value)


class Model:
    """A hydrated object shows the fields the query selected, in its order (ids left out)."""

    def __repr__(self) -> str:
        fields = ", ".join(f"{k}={_show(v)}" for k, v in vars(self).items() if not k.startswith("__") and k != "id")
        return f"{type(self).__name__}({fields})"


class User(Model):
    __zorva_config__ = Config(name=Pointer("property"), email=Pointer("property"))


class Product(Model):
    __zorva_config__ = Config(name=Pointer("property"), price=Pointer("property"))


class Order(Model):
    __zorva_config__ = Config(customer=Pointer("link"), items=Pointer("multilink"))


class AuditEntry(Model):
    __zorva_config__ = Config(actor=Pointer("property"), message=Pointer("property"))


MODELS = {cls.__name__: cls for cls in (User, Product, Order, AuditEntry)}


def bind(compiled, values=None, global_values=None):
    """The parameters of a compiled query in `$1..$n` order: each by its name from
    `values`, a global (`__global__module::name`) from `global_values` by its
    qualified name (an unset global is None)."""
    values, global_values = values or {}, global_values or {}
    out = []
    for name in compiled.param_names:
        if name.startswith("__global__"):
            out.append(global_values.get(name[len("__global__") :]))
        else:
            out.append(values[name])
    return out
