; Version 51 to 52.
UPDATE runVideos SET path = REPLACE(path, 'Pellwick.app/Contents/Resources/GO', 'Pellwick.app/Contents/Resources/SampleData/GO');
UPDATE runVideos SET path = REPLACE(path, 'Pellwick/Pellwick/GO', 'Pellwick/Pellwick/SampleData/GO');
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 52);
