-- Test data only: a made-up square state with one square county and a few ZIP centres, laid on
-- whole degrees so that a 200 x 200 view of 20 x 20 degrees centred on 15, -105 puts every corner
-- on a known pixel (10 pixels per degree: longitude -110 is x 50, latitude 20 is y 50).
CREATE TABLE StateShape (StateFIPS VARCHAR(2), St VARCHAR(2), Name VARCHAR(40), Part INTEGER, Seq INTEGER,
  Latitude DOUBLE, Longitude DOUBLE);
INSERT INTO StateShape VALUES
  ('90', 'QS', 'Squareland', 1, 1, 10, -110), ('90', 'QS', 'Squareland', 1, 2, 20, -110),
  ('90', 'QS', 'Squareland', 1, 3, 20, -100), ('90', 'QS', 'Squareland', 1, 4, 10, -100),
  ('90', 'QS', 'Squareland', 1, 5, 10, -110);
CREATE TABLE CountyShape (CountyFIPS VARCHAR(5), Name VARCHAR(40), StateFIPS VARCHAR(2), Part INTEGER, Seq INTEGER,
  Latitude DOUBLE, Longitude DOUBLE);
INSERT INTO CountyShape VALUES
  ('90001', 'Boxcounty', '90', 1, 1, 12, -108), ('90001', 'Boxcounty', '90', 1, 2, 16, -108),
  ('90001', 'Boxcounty', '90', 1, 3, 16, -104), ('90001', 'Boxcounty', '90', 1, 4, 12, -104),
  ('90001', 'Boxcounty', '90', 1, 5, 12, -108);
CREATE TABLE ZipPro (ZipCode VARCHAR(5) COLLATE NOCASE, CityName VARCHAR(28), MajorCity VARCHAR(28), County VARCHAR(25),
  CountyFIPS VARCHAR(5), State VARCHAR(2), StateFIPS VARCHAR(2), Latitude DOUBLE, Longitude DOUBLE);
-- 99002 twice (only the first row counts), 99004 without a position (left out).
INSERT INTO ZipPro VALUES
  ('99001', 'Alpha', 'Alpha', 'Boxcounty', '90001', 'QS', '90', 14, -106),
  ('99002', 'Alpha', 'Alpha', 'Boxcounty', '90001', 'QS', '90', 15, -106),
  ('99002', 'Alpha', 'Alpha', 'Boxcounty', '90001', 'QS', '90', 15, -105),
  ('99003', 'Beta', 'Beta', NULL, NULL, 'QS', '90', 18, -102),
  ('99004', 'Gamma', 'Gamma', NULL, NULL, 'QS', '90', NULL, NULL),
  ('99005', 'Delta', 'Delta', NULL, NULL, 'QS', '90', 0, 0);
