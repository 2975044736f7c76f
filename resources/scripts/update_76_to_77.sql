; Version 76 to 77.
ALTER TABLE runs ADD COLUMN visibility INTEGER NOT NULL DEFAULT 1;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 77);
