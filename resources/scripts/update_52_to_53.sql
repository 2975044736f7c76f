; Version 52 to 53.
ALTER TABLE channels ADD COLUMN boschCSVChannelId INTEGER DEFAULT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS boschCsvChannelId_index ON channels (boschCSVChannelId);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 53);
