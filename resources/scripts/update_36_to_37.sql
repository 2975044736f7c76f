; Version 36 to 37.
; Units become unit numbers; the code step after this script fills unit and displayUnit.
DROP TABLE IF EXISTS channels2;
CREATE TABLE channels2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    displayName TEXT,
    unit INTEGER,
    displayUnit INTEGER,
    color INTEGER,
    type INTEGER NOT NULL DEFAULT 0,
    interpolationMethod TEXT,
    formatter TEXT,
    shortDisplayName TEXT,
    dramoChannelId INTEGER DEFAULT NULL,
    harvelChannelId INTEGER DEFAULT NULL,
    bjrChannelId INTEGER DEFAULT NULL,
    aimCSVChannelId INTEGER DEFAULT NULL,
    racepakChannelId INTEGER DEFAULT NULL
);
INSERT INTO channels2 (id, removed, displayName, unit, displayUnit, color, type, interpolationMethod, formatter, shortDisplayName, dramoChannelId, harvelChannelId, bjrChannelId, aimCSVChannelId, racepakChannelId) SELECT id, removed, displayName, NULL, NULL, color, type, interpolationMethod, formatter, shortDisplayName, dramoChannelId, harvelChannelId, bjrChannelId, aimCSVChannelId, racepakChannelId FROM channels;
DROP TABLE channels;
ALTER TABLE channels2 RENAME TO channels;
CREATE INDEX IF NOT EXISTS channels_displayname ON channels (displayName);
CREATE UNIQUE INDEX IF NOT EXISTS dramoChannelId_index ON channels (dramoChannelId);
CREATE UNIQUE INDEX IF NOT EXISTS harvelChannelId_index ON channels (harvelChannelId);
CREATE UNIQUE INDEX IF NOT EXISTS bjrChannelId_index ON channels (bjrChannelId);
CREATE UNIQUE INDEX IF NOT EXISTS aimCSVChannelId_index ON channels (aimCSVChannelId);
CREATE UNIQUE INDEX IF NOT EXISTS racepakChannelId_index ON channels (racepakChannelId);
DROP TRIGGER IF EXISTS channels_removed;
CREATE TRIGGER channels_removed AFTER UPDATE OF removed ON channels WHEN NEW.removed != 0
BEGIN
    UPDATE data SET removed = 1 WHERE channelId = OLD.id\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 37);
