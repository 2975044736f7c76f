; Version 45 to 46.
ALTER TABLE runs ADD COLUMN parserType INTEGER NOT NULL DEFAULT 0;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 46);
