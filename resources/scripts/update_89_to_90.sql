; Version 89 to 90.
CREATE INDEX IF NOT EXISTS dataProperties_key_property ON dataProperties (key, property);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 90);
