; Version 63 to 64.
ALTER TABLE channels ADD COLUMN aimXRKChannelId INTEGER DEFAULT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS aimXRKChannelId_index ON channels (aimXRKChannelId);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 64);
