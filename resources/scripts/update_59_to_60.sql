; Version 59 to 60.
ALTER TABLE channels ADD COLUMN asLabsChannelId INTEGER DEFAULT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS asLabsChannelId_index ON channels (asLabsChannelId);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 60);
