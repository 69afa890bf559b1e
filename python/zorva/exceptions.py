"""Exceptions raised by zorva and its native core."""


class ZorvaError(Exception):
    """Base class of every zorva error."""
