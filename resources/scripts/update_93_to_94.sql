; Version 93 to 94.
; The series of channels of type 82 go. A series the cloud knows of (it has a dirty flag) is marked
; removed, so that the next synchronisation tells the cloud before the purge deletes it; a series that
; never left this store is deleted at once.
UPDATE data SET removed = 1 WHERE removed = 0 AND channelId IN (SELECT id FROM channels WHERE type = 82) AND id IN (SELECT objectId FROM dataProperties WHERE key = 16);
DELETE FROM data WHERE channelId IN (SELECT id FROM channels WHERE type = 82) AND id NOT IN (SELECT objectId FROM dataProperties WHERE key = 16);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 94);
