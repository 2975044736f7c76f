; Version 26 to 27.
ALTER TABLE channels ADD COLUMN dramoChannelId INTEGER DEFAULT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS dramoChannelId_index ON channels (dramoChannelId);
ALTER TABLE channels ADD COLUMN harvelChannelId INTEGER DEFAULT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS harvelChannelId_index ON channels (harvelChannelId);
ALTER TABLE channels ADD COLUMN bjrChannelId INTEGER DEFAULT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS bjrChannelId_index ON channels (bjrChannelId);
ALTER TABLE channels ADD COLUMN aimCSVChannelId INTEGER DEFAULT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS aimCSVChannelId_index ON channels (aimCSVChannelId);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 27);
