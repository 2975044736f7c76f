; Version 15 to 16.
; Names are unique from here on (the code step before this script made them so).
DROP TABLE IF EXISTS tracks2;
CREATE TABLE tracks2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    name TEXT UNIQUE,
    shape BLOB,
    splitPoints BLOB,
    normalizedName TEXT UNIQUE
);
INSERT INTO tracks2 (id, removed, name, shape, splitPoints, normalizedName) SELECT id, removed, name, shape, splitPoints, normalizedName FROM tracks;
DROP TABLE tracks;
ALTER TABLE tracks2 RENAME TO tracks;
DROP TABLE IF EXISTS drivers2;
CREATE TABLE drivers2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    name TEXT UNIQUE,
    icon TEXT,
    normalizedName TEXT UNIQUE
);
INSERT INTO drivers2 (id, removed, name, icon, normalizedName) SELECT id, removed, name, icon, normalizedName FROM drivers;
DROP TABLE drivers;
ALTER TABLE drivers2 RENAME TO drivers;
CREATE INDEX IF NOT EXISTS drivers_name ON drivers (name);
DROP TRIGGER IF EXISTS drivers_removed;
CREATE TRIGGER drivers_removed AFTER UPDATE OF removed ON drivers WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET driverId = NULL WHERE driverId = OLD.id\;
END;
DROP TABLE IF EXISTS vehicles2;
CREATE TABLE vehicles2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    name TEXT UNIQUE,
    currentSetup BLOB,
    normalizedName TEXT UNIQUE
);
INSERT INTO vehicles2 (id, removed, name, currentSetup, normalizedName) SELECT id, removed, name, currentSetup, normalizedName FROM vehicles;
DROP TABLE vehicles;
ALTER TABLE vehicles2 RENAME TO vehicles;
DROP TRIGGER IF EXISTS vehicles_removed;
CREATE TRIGGER vehicles_removed AFTER UPDATE OF removed ON vehicles WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET vehicleId = NULL WHERE vehicleId = OLD.id\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 16);
