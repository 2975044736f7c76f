; Version 85 to 86.
UPDATE runs SET trackLayoutId = NULL WHERE parserType IN (25, 26);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 86);
