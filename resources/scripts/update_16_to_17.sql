; Version 16 to 17.
; Start times are integers (ms since 1970) from here on; the code step before this script converted them.
DROP TABLE IF EXISTS runs2;
CREATE TABLE runs2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    driverId INTEGER REFERENCES drivers (id),
    vehicleId INTEGER REFERENCES vehicles (id),
    setup BLOB,
    setupName TEXT,
    trackId INTEGER REFERENCES tracks (id),
    startTime INTEGER,
    name TEXT
);
INSERT INTO runs2 (id, removed, driverId, vehicleId, setup, setupName, trackId, startTime, name) SELECT id, removed, driverId, vehicleId, setup, setupName, trackId, startTime, name FROM runs;
DROP TABLE runs;
ALTER TABLE runs2 RENAME TO runs;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 17);
