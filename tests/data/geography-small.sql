-- Test data only: a made-up square, not a real ZIP outline.
CREATE TABLE ShapeQry (ZipCode VARCHAR(5) COLLATE NOCASE, State VARCHAR(2), Area INTEGER, Seq INTEGER, Latitude DOUBLE, Longitude DOUBLE);
INSERT INTO ShapeQry VALUES ('89501', 'NV', 1, 1, 39.52, -119.82), ('89501', 'NV', 1, 2, 39.53, -119.82),
  ('89501', 'NV', 1, 3, 39.53, -119.80), ('89501', 'NV', 1, 4, 39.52, -119.80);
