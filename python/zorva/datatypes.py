"""Value classes that zorva hands to and takes from the database."""
