; Start-up maintenance: references to removed objects are cleared and the rows that belong to
; removed objects are marked removed, so that the purge that follows can delete them.
UPDATE runs SET trackLayoutId = NULL WHERE trackLayoutId IN (SELECT id FROM trackLayouts WHERE removed = 1);
UPDATE trackLayouts SET removed = 1 WHERE removed != 1 AND trackId IN (SELECT id FROM tracks WHERE removed = 1);
UPDATE runs SET driverId = NULL WHERE driverId IN (SELECT id FROM drivers WHERE removed = 1);
UPDATE runs SET vehicleId = NULL WHERE vehicleId IN (SELECT id FROM vehicles WHERE removed = 1);
UPDATE laps SET removed = 1 WHERE removed != 1 AND runId IN (SELECT id FROM runs WHERE removed = 1);
UPDATE data SET removed = 1 WHERE removed != 1 AND (runId IN (SELECT id FROM runs WHERE removed = 1) OR channelId IN (SELECT id FROM channels WHERE removed = 1));
UPDATE trackLayouts SET removed = 1 WHERE removed != 1 AND (name IS NULL OR name = '') AND NOT EXISTS (SELECT 1 FROM runs WHERE trackLayoutId = trackLayouts.id);
UPDATE videos SET removed = 1 WHERE removed != 1 AND runId IN (SELECT id FROM runs WHERE removed = 1);
