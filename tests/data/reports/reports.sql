-- Small report database: the six report tables and State, a few hand-picked rows (test data).
CREATE TABLE ZipPro (ZipCode VARCHAR(5), CityName VARCHAR(28), MajorCity VARCHAR(28), County VARCHAR(25),
  State VARCHAR(2), Latitude DOUBLE, Longitude DOUBLE, TimeZone INTEGER, DaylightSavings VARCHAR(1),
  Classification VARCHAR(1), FacilityCode VARCHAR(1));
INSERT INTO ZipPro VALUES ('89101', 'Las Vegas', 'Las Vegas', 'Clark', 'NV', 36.17279, -115.12234, 8, 'Y', NULL, 'b');
INSERT INTO ZipPro VALUES ('10001', 'New York', 'New York', 'New York', 'NY', 40.75, -73.99, 5, 'Y', 'U', 'P');
INSERT INTO ZipPro VALUES ('96701', 'Aiea', 'Aiea', 'Honolulu', 'HI', 21.39, -157.93, 10, 'N', 'P', 'S');
INSERT INTO ZipPro VALUES ('09007', 'APO', 'APO', NULL, 'AE', NULL, NULL, NULL, NULL, 'M', 'U');
INSERT INTO ZipPro VALUES ('90210', 'Beverly Hills', 'Beverly Hills', 'Los Angeles', 'CA', 34.1, -118.41, 8, 'Y', NULL, NULL);
INSERT INTO ZipPro VALUES ('89501', 'Reno', 'Reno', 'Washoe', 'NV', 39.53, -119.81, 8, 'Y', NULL, NULL);
INSERT INTO ZipPro VALUES ('60601', 'Chicago', 'Chicago', 'Cook', 'IL', 41.88, -87.62, 6, 'Y', NULL, NULL);
INSERT INTO ZipPro VALUES ('80202', 'Denver', 'Denver', 'Denver', 'CO', 39.75, -104.99, 7, 'Y', NULL, NULL);
INSERT INTO ZipPro VALUES ('00001', 'x#CITYNAME#y', 'Odd', NULL, 'NV', NULL, NULL, NULL, NULL, NULL, NULL);
CREATE TABLE ZipDemographic (ZipCode VARCHAR(5), Population INTEGER, Density DOUBLE, LandArea DOUBLE, WaterArea DOUBLE);
INSERT INTO ZipDemographic VALUES ('89101', 44134, 8204.82, 5.379, NULL);
INSERT INTO ZipDemographic VALUES ('90210', 19627, 1881.5, 10.43, NULL);
INSERT INTO ZipDemographic VALUES ('89501', 4800, 3400.2, 1.41, NULL);
CREATE TABLE ZipHousehold (ZipCode VARCHAR(5));
CREATE TABLE "Population and Age" (ZipCode VARCHAR(5), Population INTEGER);
INSERT INTO "Population and Age" VALUES ('89101', 44134);
CREATE TABLE "Household Income" (ZipCode VARCHAR(5), MedianIncome INTEGER);
INSERT INTO "Household Income" VALUES ('89101', 35200);
CREATE TABLE "Household and Housing" (ZipCode VARCHAR(5));
CREATE TABLE State (St VARCHAR(2), State VARCHAR(40));
INSERT INTO State VALUES ('CA', 'California'), ('NV', 'Nevada'), ('NY', 'New York'), ('HI', 'Hawaii'),
  ('IL', 'Illinois'), ('CO', 'Colorado');
