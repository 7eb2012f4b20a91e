-- A small master database: every table the program names, a handful of real ZIP rows.
CREATE TABLE Master (CoWarning BOOLEAN, CoZipDefault VARCHAR(255));
INSERT INTO Master VALUES (1, 'details.htm');
CREATE TABLE ZipPro (ZipCode VARCHAR(5) COLLATE NOCASE, CityName VARCHAR(28) COLLATE NOCASE,
  MajorCity VARCHAR(28) COLLATE NOCASE, County VARCHAR(25) COLLATE NOCASE, CountyFIPS VARCHAR(5),
  State VARCHAR(2) COLLATE NOCASE, StateFIPS VARCHAR(2), Latitude DOUBLE, Longitude DOUBLE,
  AreaCode VARCHAR(15), TimeZone INTEGER, DaylightSavings VARCHAR(1), Classification VARCHAR(1), FacilityCode VARCHAR(1));
CREATE INDEX ZipPro_ZipCode ON ZipPro(ZipCode);
INSERT INTO ZipPro VALUES ('89501', 'Reno', 'Reno', 'Washoe', '32031', 'NV', '32', 39.5262, -119.8127, NULL, 8, 'Y', NULL, NULL);
INSERT INTO ZipPro VALUES ('89502', 'Reno', 'Reno', 'Washoe', '32031', 'NV', '32', 39.4947, -119.7453, NULL, 8, 'Y', NULL, NULL);
INSERT INTO ZipPro VALUES ('00501', 'Holtsville', 'Holtsville', 'Suffolk', '36103', 'NY', '36', 40.8154, -73.0451, NULL, 5, 'Y', NULL, NULL);
INSERT INTO ZipPro VALUES ('09007', 'APO', 'APO', NULL, NULL, 'AE', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
CREATE TABLE ZipSolo (ZipCode VARCHAR(5) COLLATE NOCASE, MajorCity VARCHAR(28), County VARCHAR(25), CountyFIPS VARCHAR(5),
  State VARCHAR(2), StateFIPS VARCHAR(2), Latitude DOUBLE, Longitude DOUBLE, AreaCode VARCHAR(15), TimeZone INTEGER,
  DaylightSavings VARCHAR(1));
CREATE TABLE ZipDemographic (ZipCode VARCHAR(5) COLLATE NOCASE, Population INTEGER, Density DOUBLE, LandArea DOUBLE, WaterArea DOUBLE);
INSERT INTO ZipDemographic VALUES ('89501', 4187, 1890.5, 2.215, NULL);
INSERT INTO ZipDemographic VALUES ('89502', 41358, 2722.1, 15.19, NULL);
CREATE TABLE ZipHousehold (ZipCode VARCHAR(5) COLLATE NOCASE);
CREATE TABLE "Population and Age" (ZipCode VARCHAR(5) COLLATE NOCASE, Population INTEGER);
CREATE TABLE "Household Income" (ZipCode VARCHAR(5) COLLATE NOCASE);
CREATE TABLE "Household and Housing" (ZipCode VARCHAR(5) COLLATE NOCASE);
CREATE TABLE State (St VARCHAR(2), State VARCHAR(40));
INSERT INTO State VALUES ('NV', 'Nevada'), ('NY', 'New York');
