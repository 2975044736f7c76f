; Version 34 to 35.
ALTER TABLE channels ADD COLUMN racepakChannelId INTEGER DEFAULT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS racepakChannelId_index ON channels (racepakChannelId);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 35);
