; Version 72 to 73.
UPDATE channels SET unit = 32, displayUnit = 32 WHERE type = 82;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 73);
