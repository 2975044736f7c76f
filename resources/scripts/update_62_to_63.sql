; Version 62 to 63.
; One family of time-stamp triggers per table replaces the triggers of versions 54 and 56.
DROP TRIGGER IF EXISTS driver_added;
DROP TRIGGER IF EXISTS driverUpdatedOnTrigger;
DROP TRIGGER IF EXISTS track_added;
DROP TRIGGER IF EXISTS trackUpdatedOnTrigger;
DROP TRIGGER IF EXISTS vehicle_added;
DROP TRIGGER IF EXISTS vehicleUpdatedOnTrigger;
DROP TRIGGER IF EXISTS run_added;
DROP TRIGGER IF EXISTS runUpdatedOnTrigger;
DROP TRIGGER IF EXISTS lap_added;
DROP TRIGGER IF EXISTS lapUpdatedOnTrigger;
DROP TRIGGER IF EXISTS channel_added;
DROP TRIGGER IF EXISTS channelUpdatedOnTrigger;
DROP TRIGGER IF EXISTS data_added;
DROP TRIGGER IF EXISTS dataUpdatedOnTrigger;
DROP TRIGGER IF EXISTS drivers_stampUpdated;
CREATE TRIGGER drivers_stampUpdated AFTER UPDATE ON drivers WHEN NEW.createdOn IS OLD.createdOn AND NEW.updatedOn IS OLD.updatedOn
BEGIN
    UPDATE drivers SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS drivers_stampInserted;
CREATE TRIGGER drivers_stampInserted AFTER INSERT ON drivers
BEGIN
    UPDATE drivers SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS tracks_stampUpdated;
CREATE TRIGGER tracks_stampUpdated AFTER UPDATE ON tracks WHEN NEW.createdOn IS OLD.createdOn AND NEW.updatedOn IS OLD.updatedOn
BEGIN
    UPDATE tracks SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS tracks_stampInserted;
CREATE TRIGGER tracks_stampInserted AFTER INSERT ON tracks
BEGIN
    UPDATE tracks SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS vehicles_stampUpdated;
CREATE TRIGGER vehicles_stampUpdated AFTER UPDATE ON vehicles WHEN NEW.createdOn IS OLD.createdOn AND NEW.updatedOn IS OLD.updatedOn
BEGIN
    UPDATE vehicles SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS vehicles_stampInserted;
CREATE TRIGGER vehicles_stampInserted AFTER INSERT ON vehicles
BEGIN
    UPDATE vehicles SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS runs_stampUpdated;
CREATE TRIGGER runs_stampUpdated AFTER UPDATE ON runs WHEN NEW.createdOn IS OLD.createdOn AND NEW.updatedOn IS OLD.updatedOn
BEGIN
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS runs_stampInserted;
CREATE TRIGGER runs_stampInserted AFTER INSERT ON runs
BEGIN
    UPDATE runs SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS laps_stampUpdated;
CREATE TRIGGER laps_stampUpdated AFTER UPDATE ON laps WHEN NEW.createdOn IS OLD.createdOn AND NEW.updatedOn IS OLD.updatedOn
BEGIN
    UPDATE laps SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS laps_stampInserted;
CREATE TRIGGER laps_stampInserted AFTER INSERT ON laps
BEGIN
    UPDATE laps SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS channels_stampUpdated;
CREATE TRIGGER channels_stampUpdated AFTER UPDATE ON channels WHEN NEW.createdOn IS OLD.createdOn AND NEW.updatedOn IS OLD.updatedOn
BEGIN
    UPDATE channels SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS channels_stampInserted;
CREATE TRIGGER channels_stampInserted AFTER INSERT ON channels
BEGIN
    UPDATE channels SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS data_stampUpdated;
CREATE TRIGGER data_stampUpdated AFTER UPDATE ON data WHEN NEW.createdOn IS OLD.createdOn AND NEW.updatedOn IS OLD.updatedOn
BEGIN
    UPDATE data SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS data_stampInserted;
CREATE TRIGGER data_stampInserted AFTER INSERT ON data
BEGIN
    UPDATE data SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS runTags_stampOwnerInserted;
CREATE TRIGGER runTags_stampOwnerInserted AFTER INSERT ON runTags
BEGIN
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.runId\;
END;
DROP TRIGGER IF EXISTS runTags_stampOwnerDeleted;
CREATE TRIGGER runTags_stampOwnerDeleted AFTER DELETE ON runTags
BEGIN
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.runId\;
END;
DROP TRIGGER IF EXISTS runTags_stampOwnerUpdated;
CREATE TRIGGER runTags_stampOwnerUpdated AFTER UPDATE ON runTags
BEGIN
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.runId\;
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.runId\;
END;
DROP TRIGGER IF EXISTS lapTags_stampOwnerInserted;
CREATE TRIGGER lapTags_stampOwnerInserted AFTER INSERT ON lapTags
BEGIN
    UPDATE laps SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.lapId\;
END;
DROP TRIGGER IF EXISTS lapTags_stampOwnerDeleted;
CREATE TRIGGER lapTags_stampOwnerDeleted AFTER DELETE ON lapTags
BEGIN
    UPDATE laps SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.lapId\;
END;
DROP TRIGGER IF EXISTS lapTags_stampOwnerUpdated;
CREATE TRIGGER lapTags_stampOwnerUpdated AFTER UPDATE ON lapTags
BEGIN
    UPDATE laps SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.lapId\;
    UPDATE laps SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.lapId\;
END;
DROP TRIGGER IF EXISTS lapComments_stampOwnerInserted;
CREATE TRIGGER lapComments_stampOwnerInserted AFTER INSERT ON lapComments
BEGIN
    UPDATE laps SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.lapId\;
END;
DROP TRIGGER IF EXISTS lapComments_stampOwnerDeleted;
CREATE TRIGGER lapComments_stampOwnerDeleted AFTER DELETE ON lapComments
BEGIN
    UPDATE laps SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.lapId\;
END;
DROP TRIGGER IF EXISTS lapComments_stampOwnerUpdated;
CREATE TRIGGER lapComments_stampOwnerUpdated AFTER UPDATE ON lapComments
BEGIN
    UPDATE laps SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.lapId\;
    UPDATE laps SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.lapId\;
END;
DROP TRIGGER IF EXISTS setups_stampOwnerInserted;
CREATE TRIGGER setups_stampOwnerInserted AFTER INSERT ON setups
BEGIN
    UPDATE vehicles SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.vehicleId\;
END;
DROP TRIGGER IF EXISTS setups_stampOwnerDeleted;
CREATE TRIGGER setups_stampOwnerDeleted AFTER DELETE ON setups
BEGIN
    UPDATE vehicles SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.vehicleId\;
END;
DROP TRIGGER IF EXISTS setups_stampOwnerUpdated;
CREATE TRIGGER setups_stampOwnerUpdated AFTER UPDATE ON setups
BEGIN
    UPDATE vehicles SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.vehicleId\;
    UPDATE vehicles SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.vehicleId\;
END;
DROP TRIGGER IF EXISTS trackAlternateNames_stampOwnerInserted;
CREATE TRIGGER trackAlternateNames_stampOwnerInserted AFTER INSERT ON trackAlternateNames
BEGIN
    UPDATE tracks SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.trackId\;
END;
DROP TRIGGER IF EXISTS trackAlternateNames_stampOwnerDeleted;
CREATE TRIGGER trackAlternateNames_stampOwnerDeleted AFTER DELETE ON trackAlternateNames
BEGIN
    UPDATE tracks SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.trackId\;
END;
DROP TRIGGER IF EXISTS trackAlternateNames_stampOwnerUpdated;
CREATE TRIGGER trackAlternateNames_stampOwnerUpdated AFTER UPDATE ON trackAlternateNames
BEGIN
    UPDATE tracks SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.trackId\;
    UPDATE tracks SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.trackId\;
END;
DROP TRIGGER IF EXISTS driverAlternateNames_stampOwnerInserted;
CREATE TRIGGER driverAlternateNames_stampOwnerInserted AFTER INSERT ON driverAlternateNames
BEGIN
    UPDATE drivers SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.driverId\;
END;
DROP TRIGGER IF EXISTS driverAlternateNames_stampOwnerDeleted;
CREATE TRIGGER driverAlternateNames_stampOwnerDeleted AFTER DELETE ON driverAlternateNames
BEGIN
    UPDATE drivers SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.driverId\;
END;
DROP TRIGGER IF EXISTS driverAlternateNames_stampOwnerUpdated;
CREATE TRIGGER driverAlternateNames_stampOwnerUpdated AFTER UPDATE ON driverAlternateNames
BEGIN
    UPDATE drivers SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.driverId\;
    UPDATE drivers SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.driverId\;
END;
DROP TRIGGER IF EXISTS vehicleAlternateNames_stampOwnerInserted;
CREATE TRIGGER vehicleAlternateNames_stampOwnerInserted AFTER INSERT ON vehicleAlternateNames
BEGIN
    UPDATE vehicles SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.vehicleId\;
END;
DROP TRIGGER IF EXISTS vehicleAlternateNames_stampOwnerDeleted;
CREATE TRIGGER vehicleAlternateNames_stampOwnerDeleted AFTER DELETE ON vehicleAlternateNames
BEGIN
    UPDATE vehicles SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.vehicleId\;
END;
DROP TRIGGER IF EXISTS vehicleAlternateNames_stampOwnerUpdated;
CREATE TRIGGER vehicleAlternateNames_stampOwnerUpdated AFTER UPDATE ON vehicleAlternateNames
BEGIN
    UPDATE vehicles SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.vehicleId\;
    UPDATE vehicles SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.vehicleId\;
END;
DROP TRIGGER IF EXISTS videos_stampOwnerInserted;
CREATE TRIGGER videos_stampOwnerInserted AFTER INSERT ON videos
BEGIN
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.runId\;
END;
DROP TRIGGER IF EXISTS videos_stampOwnerDeleted;
CREATE TRIGGER videos_stampOwnerDeleted AFTER DELETE ON videos
BEGIN
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.runId\;
END;
DROP TRIGGER IF EXISTS videos_stampOwnerUpdated;
CREATE TRIGGER videos_stampOwnerUpdated AFTER UPDATE ON videos
BEGIN
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.runId\;
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.runId\;
END;
DROP TRIGGER IF EXISTS laps_stampOwnerInserted;
CREATE TRIGGER laps_stampOwnerInserted AFTER INSERT ON laps
BEGIN
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.runId\;
END;
DROP TRIGGER IF EXISTS laps_stampOwnerDeleted;
CREATE TRIGGER laps_stampOwnerDeleted AFTER DELETE ON laps
BEGIN
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.runId\;
END;
DROP TRIGGER IF EXISTS laps_stampOwnerUpdated;
CREATE TRIGGER laps_stampOwnerUpdated AFTER UPDATE ON laps
BEGIN
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.runId\;
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.runId\;
END;
DROP TRIGGER IF EXISTS data_stampOwnerInserted;
CREATE TRIGGER data_stampOwnerInserted AFTER INSERT ON data
BEGIN
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.runId\;
END;
DROP TRIGGER IF EXISTS data_stampOwnerDeleted;
CREATE TRIGGER data_stampOwnerDeleted AFTER DELETE ON data
BEGIN
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.runId\;
END;
DROP TRIGGER IF EXISTS data_stampOwnerUpdated;
CREATE TRIGGER data_stampOwnerUpdated AFTER UPDATE ON data
BEGIN
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.runId\;
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = OLD.runId\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 63);
