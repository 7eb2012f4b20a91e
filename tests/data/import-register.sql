-- A small ZipCode Register file: several rows per ZIP code where only the city name (which
-- ZipSolo leaves out) differs, one row repeated exactly, one ZIP code with two area codes.
CREATE TABLE ZipPro (ZipCode VARCHAR(5) COLLATE NOCASE, CityName VARCHAR(28) COLLATE NOCASE,
  MajorCity VARCHAR(28) COLLATE NOCASE, County VARCHAR(25) COLLATE NOCASE, CountyFIPS VARCHAR(5),
  State VARCHAR(2) COLLATE NOCASE, StateFIPS VARCHAR(2), Latitude DOUBLE, Longitude DOUBLE,
  AreaCode VARCHAR(15), TimeZone INTEGER, DaylightSavings VARCHAR(1), Classification VARCHAR(1), FacilityCode VARCHAR(1));
INSERT INTO ZipPro VALUES ('89501', 'Reno', 'Reno', 'Washoe', '32031', 'NV', '32', 39.5262, -119.8127, '775', 8, 'Y', NULL, 'P');
INSERT INTO ZipPro VALUES ('89501', 'Reno Downtown', 'Reno', 'Washoe', '32031', 'NV', '32', 39.5262, -119.8127, '775', 8, 'Y', NULL, 'N');
INSERT INTO ZipPro VALUES ('89509', 'Reno', 'Reno', 'Washoe', '32031', 'NV', '32', 39.4977, -119.8336, '775', 8, 'Y', NULL, 'P');
INSERT INTO ZipPro VALUES ('89509', 'Reno', 'Reno', 'Washoe', '32031', 'NV', '32', 39.4977, -119.8336, '775', 8, 'Y', NULL, 'P');
INSERT INTO ZipPro VALUES ('96161', 'Truckee', 'Truckee', 'Nevada', '06057', 'CA', '06', 39.3280, -120.1833, '530', 8, 'Y', NULL, 'P');
INSERT INTO ZipPro VALUES ('96161', 'Truckee', 'Truckee', 'Nevada', '06057', 'CA', '06', 39.3280, -120.1833, '775', 8, 'Y', NULL, 'P');
INSERT INTO ZipPro VALUES ('09007', 'APO', 'APO', NULL, NULL, 'AE', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'M');
INSERT INTO ZipPro VALUES ('09007', 'APO', 'APO', NULL, NULL, 'AE', NULL, NULL, NULL, NULL, NULL, NULL, 'M', 'M');
