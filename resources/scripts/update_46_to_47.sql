; Version 46 to 47.
ALTER TABLE channels ADD COLUMN peChannelId INTEGER DEFAULT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS peChannelId_index ON channels (peChannelId);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 47);
