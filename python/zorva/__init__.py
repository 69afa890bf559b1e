"""zorva: data access for PostgreSQL."""

__version__ = "0.7.0"
