; Version 55 to 56.
DROP TRIGGER IF EXISTS driverUpdatedOnTrigger;
CREATE TRIGGER driverUpdatedOnTrigger AFTER UPDATE OF removed, name, icon, normalizedName ON drivers
BEGIN
    UPDATE drivers SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS trackUpdatedOnTrigger;
CREATE TRIGGER trackUpdatedOnTrigger AFTER UPDATE OF removed, name, shape, splitPoints, normalizedName, type, magnetCount, magnetDelay, splitReceiver, startFinishReceiver, irDelayTime, loopDelayTime, distanceSplitPoints, official ON tracks
BEGIN
    UPDATE tracks SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS vehicleUpdatedOnTrigger;
CREATE TRIGGER vehicleUpdatedOnTrigger AFTER UPDATE OF removed, name, currentSetup, normalizedName ON vehicles
BEGIN
    UPDATE vehicles SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS runUpdatedOnTrigger;
CREATE TRIGGER runUpdatedOnTrigger AFTER UPDATE OF removed, driverId, vehicleId, setup, setupName, trackId, startTime, name, preferGPSDistance, splitSource, notes, sourceFileChecksum, parserType ON runs
BEGIN
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS lapUpdatedOnTrigger;
CREATE TRIGGER lapUpdatedOnTrigger AFTER UPDATE OF removed, runId, isFullLap, startTime, lapTime, splitTimes, isHidden, lapType ON laps
BEGIN
    UPDATE laps SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS channelUpdatedOnTrigger;
CREATE TRIGGER channelUpdatedOnTrigger AFTER UPDATE OF removed, displayName, unit, displayUnit, color, type, interpolationMethod, formatter, shortDisplayName, dramoChannelId, harvelChannelId, bjrChannelId, aimCSVChannelId, racepakChannelId, torvixChannelId, peChannelId, smoothing, boschCSVChannelId ON channels
BEGIN
    UPDATE channels SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS dataUpdatedOnTrigger;
CREATE TRIGGER dataUpdatedOnTrigger AFTER UPDATE OF removed, runId, channelId, isComputed, data ON data
BEGIN
    UPDATE data SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 56);
