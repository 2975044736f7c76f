; Version 22 to 23.
UPDATE channels SET formatter = 'prec(4)' WHERE id IN (SELECT channelId FROM defaultChannels WHERE type IN (14, 15));
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 23);
