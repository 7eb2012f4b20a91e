-- Test data, not real places: a reference ZIP at 40 N 100 W, neighbours at chosen offsets, a
-- military code without coordinates and one more than 10000 miles away.
CREATE TABLE ZipPro (ZipCode VARCHAR(5) COLLATE NOCASE, CityName VARCHAR(28) COLLATE NOCASE,
  MajorCity VARCHAR(28) COLLATE NOCASE, County VARCHAR(25) COLLATE NOCASE, CountyFIPS VARCHAR(5),
  State VARCHAR(2) COLLATE NOCASE, StateFIPS VARCHAR(2), Latitude DOUBLE, Longitude DOUBLE,
  AreaCode VARCHAR(15), TimeZone INTEGER, DaylightSavings VARCHAR(1), Classification VARCHAR(1), FacilityCode VARCHAR(1));
CREATE INDEX ZipPro_ZipCode ON ZipPro(ZipCode);
CREATE INDEX ZipPro_LatLon ON ZipPro(Latitude, Longitude);
INSERT INTO ZipPro (ZipCode, CityName, MajorCity, State, Latitude, Longitude) VALUES
  ('50000', 'Centerville', 'Centerville', 'KS', 40.0, -100.0),
  ('50001', 'Northfield', 'Northfield', 'KS', 40.1, -100.0),
  ('50002', 'Eastbrook', 'Eastbrook', 'KS', 40.0, -99.9),
  ('50003', 'Cañon Springs', 'Cañon Springs', 'KS', 40.02, -100.05),
  ('50004', 'O''Brien "Hollow"', 'O''Brien "Hollow"', 'KS', 39.98, -100.01),
  ('50005', 'Farview', 'Farview', 'NE', 41.5, -100.0),
  ('09001', 'APO', 'APO', 'AE', NULL, NULL),
  ('96999', 'Far Station', 'Far Station', 'AP', -45.0, 80.0);
