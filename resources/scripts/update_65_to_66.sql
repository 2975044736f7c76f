; Version 65 to 66.
; Teams and sharing; cloud dirty flags replace the time-stamp triggers; the channel ids now live in
; channelProperties (the code step before this script copied them there).
CREATE TABLE IF NOT EXISTS teams (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, removed INTEGER NOT NULL DEFAULT 0, name TEXT, description TEXT, ownerId INTEGER REFERENCES drivers (id), createdOn INT, updatedOn INT);
CREATE TABLE IF NOT EXISTS teamProperties (objectId INTEGER NOT NULL REFERENCES teams (id) ON DELETE CASCADE, key INTEGER NOT NULL, property BLOB, PRIMARY KEY (objectId, key));
CREATE TABLE IF NOT EXISTS teamMembers (teamId INTEGER NOT NULL REFERENCES teams (id) ON DELETE CASCADE, memberId INTEGER NOT NULL REFERENCES drivers (id) ON DELETE CASCADE);
CREATE TABLE IF NOT EXISTS shares (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, removed INTEGER NOT NULL DEFAULT 0, createdOn INT, updatedOn INT);
CREATE TABLE IF NOT EXISTS shareProperties (objectId INTEGER NOT NULL REFERENCES shares (id) ON DELETE CASCADE, key INTEGER NOT NULL, property BLOB, PRIMARY KEY (objectId, key));
CREATE TABLE IF NOT EXISTS runDriverShares (shareId INTEGER PRIMARY KEY NOT NULL REFERENCES shares (id) ON DELETE CASCADE, runId INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE, driverId INTEGER NOT NULL REFERENCES drivers (id) ON DELETE CASCADE);
CREATE TABLE IF NOT EXISTS runTeamShares (shareId INTEGER PRIMARY KEY NOT NULL REFERENCES shares (id) ON DELETE CASCADE, runId INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE, teamId INTEGER NOT NULL REFERENCES teams (id) ON DELETE CASCADE);
; The time-stamp triggers go.
DROP TRIGGER IF EXISTS drivers_stampUpdated;
DROP TRIGGER IF EXISTS drivers_stampInserted;
DROP TRIGGER IF EXISTS tracks_stampUpdated;
DROP TRIGGER IF EXISTS tracks_stampInserted;
DROP TRIGGER IF EXISTS vehicles_stampUpdated;
DROP TRIGGER IF EXISTS vehicles_stampInserted;
DROP TRIGGER IF EXISTS runs_stampUpdated;
DROP TRIGGER IF EXISTS runs_stampInserted;
DROP TRIGGER IF EXISTS laps_stampUpdated;
DROP TRIGGER IF EXISTS laps_stampInserted;
DROP TRIGGER IF EXISTS channels_stampUpdated;
DROP TRIGGER IF EXISTS channels_stampInserted;
DROP TRIGGER IF EXISTS data_stampUpdated;
DROP TRIGGER IF EXISTS data_stampInserted;
DROP TRIGGER IF EXISTS runTags_stampOwnerInserted;
DROP TRIGGER IF EXISTS runTags_stampOwnerDeleted;
DROP TRIGGER IF EXISTS runTags_stampOwnerUpdated;
DROP TRIGGER IF EXISTS lapTags_stampOwnerInserted;
DROP TRIGGER IF EXISTS lapTags_stampOwnerDeleted;
DROP TRIGGER IF EXISTS lapTags_stampOwnerUpdated;
DROP TRIGGER IF EXISTS lapComments_stampOwnerInserted;
DROP TRIGGER IF EXISTS lapComments_stampOwnerDeleted;
DROP TRIGGER IF EXISTS lapComments_stampOwnerUpdated;
DROP TRIGGER IF EXISTS setups_stampOwnerInserted;
DROP TRIGGER IF EXISTS setups_stampOwnerDeleted;
DROP TRIGGER IF EXISTS setups_stampOwnerUpdated;
DROP TRIGGER IF EXISTS trackAlternateNames_stampOwnerInserted;
DROP TRIGGER IF EXISTS trackAlternateNames_stampOwnerDeleted;
DROP TRIGGER IF EXISTS trackAlternateNames_stampOwnerUpdated;
DROP TRIGGER IF EXISTS driverAlternateNames_stampOwnerInserted;
DROP TRIGGER IF EXISTS driverAlternateNames_stampOwnerDeleted;
DROP TRIGGER IF EXISTS driverAlternateNames_stampOwnerUpdated;
DROP TRIGGER IF EXISTS vehicleAlternateNames_stampOwnerInserted;
DROP TRIGGER IF EXISTS vehicleAlternateNames_stampOwnerDeleted;
DROP TRIGGER IF EXISTS vehicleAlternateNames_stampOwnerUpdated;
DROP TRIGGER IF EXISTS videos_stampOwnerInserted;
DROP TRIGGER IF EXISTS videos_stampOwnerDeleted;
DROP TRIGGER IF EXISTS videos_stampOwnerUpdated;
DROP TRIGGER IF EXISTS laps_stampOwnerInserted;
DROP TRIGGER IF EXISTS laps_stampOwnerDeleted;
DROP TRIGGER IF EXISTS laps_stampOwnerUpdated;
DROP TRIGGER IF EXISTS data_stampOwnerInserted;
DROP TRIGGER IF EXISTS data_stampOwnerDeleted;
DROP TRIGGER IF EXISTS data_stampOwnerUpdated;
DROP TRIGGER IF EXISTS video_added;
DROP TRIGGER IF EXISTS videoUpdatedOnTrigger;
DROP TABLE IF EXISTS laps2;
CREATE TABLE laps2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    runId INTEGER NOT NULL REFERENCES runs (id),
    isFullLap INTEGER NOT NULL DEFAULT 1,
    startTime TEXT,
    lapTime INTEGER,
    splitTimes BLOB,
    isHidden INTEGER NOT NULL DEFAULT 0,
    lapType INTEGER
);
INSERT INTO laps2 (id, removed, runId, isFullLap, startTime, lapTime, splitTimes, isHidden, lapType) SELECT id, removed, runId, isFullLap, startTime, lapTime, splitTimes, isHidden, lapType FROM laps;
DROP TABLE laps;
ALTER TABLE laps2 RENAME TO laps;
CREATE INDEX IF NOT EXISTS lapsRunIdIndex ON laps (runId);
CREATE INDEX IF NOT EXISTS lapsRemovedIndex ON laps (removed);
DROP INDEX IF EXISTS videos_runId;
DROP INDEX IF EXISTS videos_removed;
DROP INDEX IF EXISTS videos_path;
CREATE INDEX IF NOT EXISTS videosRunIndex ON videos (runId);
CREATE INDEX IF NOT EXISTS videosRemovedIndex ON videos (removed);
CREATE INDEX IF NOT EXISTS videosPathIndex ON videos (path);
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
    smoothing REAL NOT NULL DEFAULT 0
);
INSERT INTO channels2 (id, removed, displayName, unit, displayUnit, color, type, interpolationMethod, formatter, shortDisplayName, smoothing) SELECT id, removed, displayName, unit, displayUnit, color, type, interpolationMethod, formatter, shortDisplayName, smoothing FROM channels;
DROP TABLE channels;
ALTER TABLE channels2 RENAME TO channels;
CREATE INDEX IF NOT EXISTS channelsDisplayNameIndex ON channels (displayName);
CREATE INDEX IF NOT EXISTS channelsRemovedIndex ON channels (removed);
DROP TRIGGER IF EXISTS channelRemovedTrigger;
CREATE TRIGGER channelRemovedTrigger AFTER UPDATE OF removed ON channels WHEN NEW.removed != 0
BEGIN
    UPDATE data SET removed = 1 WHERE channelId = OLD.id\;
END;
; Removal triggers.
DROP TRIGGER IF EXISTS runs_removed;
CREATE TRIGGER runs_removed AFTER UPDATE OF removed ON runs WHEN NEW.removed != 0
BEGIN
    UPDATE laps SET removed = 1 WHERE runId = OLD.id\;
    UPDATE data SET removed = 1 WHERE runId = OLD.id\;
    UPDATE shares SET removed = 1 WHERE id IN (SELECT shareId FROM runTeamShares WHERE runId = OLD.id)\;
    UPDATE shares SET removed = 1 WHERE id IN (SELECT shareId FROM runDriverShares WHERE runId = OLD.id)\;
END;
DROP TRIGGER IF EXISTS drivers_removed;
DROP TRIGGER IF EXISTS driverRemovedTrigger;
CREATE TRIGGER driverRemovedTrigger AFTER UPDATE OF removed ON drivers WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET driverId = NULL WHERE driverId = OLD.id\;
    UPDATE teams SET ownerId = NULL WHERE ownerId = OLD.id\;
    UPDATE shares SET removed = 1 WHERE id IN (SELECT shareId FROM runDriverShares WHERE driverId = OLD.id)\;
END;
DROP TRIGGER IF EXISTS vehicles_removed;
DROP TRIGGER IF EXISTS vehicleRemovedTrigger;
CREATE TRIGGER vehicleRemovedTrigger AFTER UPDATE OF removed ON vehicles WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET vehicleId = NULL WHERE vehicleId = OLD.id\;
END;
DROP TRIGGER IF EXISTS teamRemovedTrigger;
CREATE TRIGGER teamRemovedTrigger AFTER UPDATE OF removed ON teams WHEN NEW.removed != 0
BEGIN
    UPDATE shares SET removed = 1 WHERE id IN (SELECT shareId FROM runTeamShares WHERE teamId = OLD.id)\;
END;
; Dirty-flag triggers.
DROP TRIGGER IF EXISTS runs_updated;
CREATE TRIGGER runs_updated AFTER UPDATE ON runs
BEGIN
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId = OLD.id\;
END;
DROP TRIGGER IF EXISTS tracks_updated;
CREATE TRIGGER tracks_updated AFTER UPDATE ON tracks
BEGIN
    UPDATE trackProperties SET property = 0 WHERE key = 16 AND objectId = OLD.id\;
END;
DROP TRIGGER IF EXISTS driverUpdatedTrigger;
CREATE TRIGGER driverUpdatedTrigger AFTER UPDATE ON drivers
BEGIN
    UPDATE driverProperties SET property = 0 WHERE key = 16 AND objectId = OLD.id\;
END;
DROP TRIGGER IF EXISTS vehiclesUpdatedTrigger;
CREATE TRIGGER vehiclesUpdatedTrigger AFTER UPDATE ON vehicles
BEGIN
    UPDATE vehicleProperties SET property = 0 WHERE key = 16 AND objectId = NEW.id\;
END;
DROP TRIGGER IF EXISTS teamUpdatedTrigger;
CREATE TRIGGER teamUpdatedTrigger AFTER UPDATE ON teams
BEGIN
    UPDATE teamProperties SET property = 0 WHERE key = 16 AND objectId = OLD.id\;
END;
DROP TRIGGER IF EXISTS shareUpdatedTrigger;
CREATE TRIGGER shareUpdatedTrigger AFTER UPDATE ON shares
BEGIN
    UPDATE shareProperties SET property = 0 WHERE key = 16 AND objectId = OLD.id\;
END;
DROP TRIGGER IF EXISTS videoUpdatedTrigger;
CREATE TRIGGER videoUpdatedTrigger AFTER UPDATE ON videos
BEGIN
    UPDATE videoProperties SET property = 0 WHERE key = 16 AND objectId = OLD.id\;
END;
DROP TRIGGER IF EXISTS dataUpdatedTrigger;
CREATE TRIGGER dataUpdatedTrigger AFTER UPDATE ON data
BEGIN
    UPDATE dataProperties SET property = 0 WHERE key = 16 AND objectId = NEW.id\;
END;
DROP TRIGGER IF EXISTS runTagInsertedTrigger;
CREATE TRIGGER runTagInsertedTrigger AFTER INSERT ON runTags
BEGIN
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId = NEW.runId\;
END;
DROP TRIGGER IF EXISTS runTagDeletedTrigger;
CREATE TRIGGER runTagDeletedTrigger AFTER DELETE ON runTags
BEGIN
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId = OLD.runId\;
END;
DROP TRIGGER IF EXISTS runTagUpdatedTrigger;
CREATE TRIGGER runTagUpdatedTrigger AFTER UPDATE ON runTags
BEGIN
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId = NEW.runId\;
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId = OLD.runId\;
END;
DROP TRIGGER IF EXISTS lapInsertedTrigger;
CREATE TRIGGER lapInsertedTrigger AFTER INSERT ON laps
BEGIN
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId = NEW.runId\;
END;
DROP TRIGGER IF EXISTS lapDeletedTrigger;
CREATE TRIGGER lapDeletedTrigger AFTER DELETE ON laps
BEGIN
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId = OLD.runId\;
END;
DROP TRIGGER IF EXISTS lapUpdatedTrigger;
CREATE TRIGGER lapUpdatedTrigger AFTER UPDATE ON laps
BEGIN
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId = NEW.runId\;
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId = OLD.runId\;
END;
DROP TRIGGER IF EXISTS lapTagInsertedTrigger;
CREATE TRIGGER lapTagInsertedTrigger AFTER INSERT ON lapTags
BEGIN
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId IN (SELECT runId FROM laps WHERE id = NEW.lapId)\;
END;
DROP TRIGGER IF EXISTS lapTagDeletedTrigger;
CREATE TRIGGER lapTagDeletedTrigger AFTER DELETE ON lapTags
BEGIN
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId IN (SELECT runId FROM laps WHERE id = OLD.lapId)\;
END;
DROP TRIGGER IF EXISTS lapTagUpdatedTrigger;
CREATE TRIGGER lapTagUpdatedTrigger AFTER UPDATE ON lapTags
BEGIN
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId IN (SELECT runId FROM laps WHERE id = OLD.lapId OR id = NEW.lapId)\;
END;
DROP TRIGGER IF EXISTS lapCommentInsertedTrigger;
CREATE TRIGGER lapCommentInsertedTrigger AFTER INSERT ON lapComments
BEGIN
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId IN (SELECT runId FROM laps WHERE id = NEW.lapId)\;
END;
DROP TRIGGER IF EXISTS lapCommentDeletedTrigger;
CREATE TRIGGER lapCommentDeletedTrigger AFTER DELETE ON lapComments
BEGIN
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId IN (SELECT runId FROM laps WHERE id = OLD.lapId)\;
END;
DROP TRIGGER IF EXISTS lapCommentUpdatedTrigger;
CREATE TRIGGER lapCommentUpdatedTrigger AFTER UPDATE ON lapComments
BEGIN
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId IN (SELECT runId FROM laps WHERE id = OLD.lapId OR id = NEW.lapId)\;
END;
DROP TRIGGER IF EXISTS setupInsertedTrigger;
CREATE TRIGGER setupInsertedTrigger AFTER INSERT ON setups
BEGIN
    UPDATE vehicleProperties SET property = 0 WHERE key = 16 AND objectId = NEW.vehicleId\;
END;
DROP TRIGGER IF EXISTS setupDeletedTrigger;
CREATE TRIGGER setupDeletedTrigger AFTER DELETE ON setups
BEGIN
    UPDATE vehicleProperties SET property = 0 WHERE key = 16 AND objectId = OLD.vehicleId\;
END;
DROP TRIGGER IF EXISTS setupUpdatedTrigger;
CREATE TRIGGER setupUpdatedTrigger AFTER UPDATE ON setups
BEGIN
    UPDATE vehicleProperties SET property = 0 WHERE key = 16 AND objectId = NEW.vehicleId\;
    UPDATE vehicleProperties SET property = 0 WHERE key = 16 AND objectId = OLD.vehicleId\;
END;
DROP TRIGGER IF EXISTS trackAlternateNamesInsertedTrigger;
CREATE TRIGGER trackAlternateNamesInsertedTrigger AFTER INSERT ON trackAlternateNames
BEGIN
    UPDATE trackProperties SET property = 0 WHERE key = 16 AND objectId = NEW.trackId\;
END;
DROP TRIGGER IF EXISTS trackAlternateNamesDeletedTrigger;
CREATE TRIGGER trackAlternateNamesDeletedTrigger AFTER DELETE ON trackAlternateNames
BEGIN
    UPDATE trackProperties SET property = 0 WHERE key = 16 AND objectId = OLD.trackId\;
END;
DROP TRIGGER IF EXISTS trackAlternateNamesUpdatedTrigger;
CREATE TRIGGER trackAlternateNamesUpdatedTrigger AFTER UPDATE ON trackAlternateNames
BEGIN
    UPDATE trackProperties SET property = 0 WHERE key = 16 AND objectId = NEW.trackId\;
    UPDATE trackProperties SET property = 0 WHERE key = 16 AND objectId = OLD.trackId\;
END;
DROP TRIGGER IF EXISTS driverAlternateNamesInsertedTrigger;
CREATE TRIGGER driverAlternateNamesInsertedTrigger AFTER INSERT ON driverAlternateNames
BEGIN
    UPDATE driverProperties SET property = 0 WHERE key = 16 AND objectId = NEW.driverId\;
END;
DROP TRIGGER IF EXISTS driverAlternateNamesDeletedTrigger;
CREATE TRIGGER driverAlternateNamesDeletedTrigger AFTER DELETE ON driverAlternateNames
BEGIN
    UPDATE driverProperties SET property = 0 WHERE key = 16 AND objectId = OLD.driverId\;
END;
DROP TRIGGER IF EXISTS driverAlternateNamesUpdatedTrigger;
CREATE TRIGGER driverAlternateNamesUpdatedTrigger AFTER UPDATE ON driverAlternateNames
BEGIN
    UPDATE driverProperties SET property = 0 WHERE key = 16 AND objectId = NEW.driverId\;
    UPDATE driverProperties SET property = 0 WHERE key = 16 AND objectId = OLD.driverId\;
END;
DROP TRIGGER IF EXISTS vehicleAlternateNamesInsertedTrigger;
CREATE TRIGGER vehicleAlternateNamesInsertedTrigger AFTER INSERT ON vehicleAlternateNames
BEGIN
    UPDATE vehicleProperties SET property = 0 WHERE key = 16 AND objectId = NEW.vehicleId\;
END;
DROP TRIGGER IF EXISTS vehicleAlternateNamesDeletedTrigger;
CREATE TRIGGER vehicleAlternateNamesDeletedTrigger AFTER DELETE ON vehicleAlternateNames
BEGIN
    UPDATE vehicleProperties SET property = 0 WHERE key = 16 AND objectId = OLD.vehicleId\;
END;
DROP TRIGGER IF EXISTS vehicleAlternateNamesUpdatedTrigger;
CREATE TRIGGER vehicleAlternateNamesUpdatedTrigger AFTER UPDATE ON vehicleAlternateNames
BEGIN
    UPDATE vehicleProperties SET property = 0 WHERE key = 16 AND objectId = NEW.vehicleId\;
    UPDATE vehicleProperties SET property = 0 WHERE key = 16 AND objectId = OLD.vehicleId\;
END;
; Data time stamps.
DROP TRIGGER IF EXISTS dataInsertedTrigger;
CREATE TRIGGER dataInsertedTrigger AFTER INSERT ON data
BEGIN
    UPDATE data SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.runId\;
END;
DROP TRIGGER IF EXISTS dataDeletedTrigger;
CREATE TRIGGER dataDeletedTrigger AFTER DELETE ON data
BEGIN
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.runId\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 66);
