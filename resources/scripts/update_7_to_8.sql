; Version 7 to 8.
ALTER TABLE laps ADD COLUMN lapType INTEGER;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 8);
