; Version 53 to 54.
; Creation and change times as integers; the code step after this script sets createdOn of existing rows.
ALTER TABLE drivers ADD COLUMN createdOn INT;
ALTER TABLE drivers ADD COLUMN updatedOn INT;
ALTER TABLE tracks ADD COLUMN createdOn INT;
ALTER TABLE tracks ADD COLUMN updatedOn INT;
ALTER TABLE vehicles ADD COLUMN createdOn INT;
ALTER TABLE vehicles ADD COLUMN updatedOn INT;
ALTER TABLE runs ADD COLUMN createdOn INT;
ALTER TABLE runs ADD COLUMN updatedOn INT;
ALTER TABLE laps ADD COLUMN createdOn INT;
ALTER TABLE laps ADD COLUMN updatedOn INT;
ALTER TABLE channels ADD COLUMN createdOn INT;
ALTER TABLE channels ADD COLUMN updatedOn INT;
ALTER TABLE data ADD COLUMN createdOn INT;
ALTER TABLE data ADD COLUMN updatedOn INT;
DROP TRIGGER IF EXISTS driver_added;
CREATE TRIGGER driver_added AFTER INSERT ON drivers
BEGIN
    UPDATE drivers SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS track_added;
CREATE TRIGGER track_added AFTER INSERT ON tracks
BEGIN
    UPDATE tracks SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS vehicle_added;
CREATE TRIGGER vehicle_added AFTER INSERT ON vehicles
BEGIN
    UPDATE vehicles SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS run_added;
CREATE TRIGGER run_added AFTER INSERT ON runs
BEGIN
    UPDATE runs SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS lap_added;
CREATE TRIGGER lap_added AFTER INSERT ON laps
BEGIN
    UPDATE laps SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS channel_added;
CREATE TRIGGER channel_added AFTER INSERT ON channels
BEGIN
    UPDATE channels SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS data_added;
CREATE TRIGGER data_added AFTER INSERT ON data
BEGIN
    UPDATE data SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ('int-timestamp', '1');
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 54);
