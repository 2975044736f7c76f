; Version 73 to 74.
UPDATE channels SET type = 30 WHERE type = 61;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 74);
