"""The declarations a benchmark schema is written with: properties, and the object types
and links of one module, each type keyed by a generated uuid as the DDL declares it."""

from __future__ import annotations

from zorva import _core as core


def prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def declarations(module):
    """The object type and link constructors of `module`."""

    def object_type(name, properties, links=(), multilinks=(), computeds=(), **kwargs):
        key = prop("id", "uuid", default_sql="uuidv7()", is_pk=True)
        return core.TypeDescriptor(
            name, module, name, [key, *properties], list(links), list(multilinks), list(computeds), **kwargs
        )

    def link(name, target, nullable=False):
        return core.LinkDescriptor(name, f"{module}::{target}", nullable)

    return object_type, link
