-- Test data only: made-up outlines around real Reno ZIP centres, not real ZIP areas.
-- 89501 has a tabulation-area outline of two areas (a triangle and a two-point area) and an
-- approximate square; 89502, 89503 and 89509 have approximate squares only.
CREATE TABLE ShapeQry (ZipCode VARCHAR(5) COLLATE NOCASE, State VARCHAR(2), Area INTEGER, Seq INTEGER, Latitude DOUBLE, Longitude DOUBLE);
CREATE INDEX ShapeQry_ZipCode_Area_Seq ON ShapeQry (ZipCode, Area, Seq);
INSERT INTO ShapeQry VALUES ('89501', 'NV', 1, 1, 39.51, -119.83), ('89501', 'NV', 1, 2, 39.54, -119.81),
  ('89501', 'NV', 1, 3, 39.51, -119.79), ('89501', 'NV', 2, 1, 39.50, -119.80), ('89501', 'NV', 2, 2, 39.50, -119.78);
CREATE TABLE ZipAreaApprox (ZipCode VARCHAR(5) COLLATE NOCASE, State VARCHAR(2), Area INTEGER, Seq INTEGER, Latitude DOUBLE, Longitude DOUBLE);
CREATE INDEX ZipAreaApprox_ZipCode_Area_Seq ON ZipAreaApprox (ZipCode, Area, Seq);
INSERT INTO ZipAreaApprox VALUES ('89501', 'NV', 1, 1, 39.51, -119.83), ('89501', 'NV', 1, 2, 39.54, -119.83),
  ('89501', 'NV', 1, 3, 39.54, -119.80), ('89501', 'NV', 1, 4, 39.51, -119.80);
INSERT INTO ZipAreaApprox VALUES ('89502', 'NV', 1, 1, 39.47, -119.77), ('89502', 'NV', 1, 2, 39.51, -119.77),
  ('89502', 'NV', 1, 3, 39.51, -119.72), ('89502', 'NV', 1, 4, 39.47, -119.72);
INSERT INTO ZipAreaApprox VALUES ('89503', 'NV', 1, 1, 39.53, -119.87), ('89503', 'NV', 1, 2, 39.56, -119.87),
  ('89503', 'NV', 1, 3, 39.56, -119.83), ('89503', 'NV', 1, 4, 39.53, -119.83);
INSERT INTO ZipAreaApprox VALUES ('89509', 'NV', 1, 1, 39.47, -119.85), ('89509', 'NV', 1, 2, 39.51, -119.85),
  ('89509', 'NV', 1, 3, 39.51, -119.80), ('89509', 'NV', 1, 4, 39.47, -119.80);
CREATE TABLE StateShape (StateFIPS VARCHAR(2), St VARCHAR(2), Name VARCHAR(40), Part INTEGER, Seq INTEGER, Latitude DOUBLE, Longitude DOUBLE);
INSERT INTO StateShape VALUES ('32', 'NV', 'Nevada', 1, 1, 42.0, -120.0), ('32', 'NV', 'Nevada', 1, 2, 42.0, -114.04),
  ('32', 'NV', 'Nevada', 1, 3, 35.0, -114.6), ('32', 'NV', 'Nevada', 1, 4, 39.0, -120.0);
CREATE TABLE CountyShape (CountyFIPS VARCHAR(5), Name VARCHAR(40), StateFIPS VARCHAR(2), Part INTEGER, Seq INTEGER, Latitude DOUBLE, Longitude DOUBLE);
INSERT INTO CountyShape VALUES ('32031', 'Washoe', '32', 1, 1, 42.0, -120.0), ('32031', 'Washoe', '32', 1, 2, 42.0, -119.2),
  ('32031', 'Washoe', '32', 1, 3, 39.3, -119.6), ('32031', 'Washoe', '32', 1, 4, 39.3, -120.0);
