-- Export fixture: one table of every kind of field the export writes (text of a size, whole and
-- decimal numbers, dates, an unsized text and Nulls), an empty table, a larger table, and the
-- tables and views the export list leaves out.
CREATE TABLE Places (Code VARCHAR(5), Name VARCHAR(12), Population INTEGER, Area DOUBLE, Founded DATE, Notes TEXT);
INSERT INTO Places VALUES
  ('00501', 'Holtsville', 12, 12.5, '1901-05-04', 'a'),
  ('50004', 'O''Brien "Hollow", KS', NULL, -3.25, NULL, NULL),
  ('50005', 'Cañon', 1234567, 0.1, '2020-01-31T13:45:00', 'x,y');
CREATE TABLE Empty (Code VARCHAR(5), Name VARCHAR(12));
CREATE TABLE Many (Id INTEGER, Label VARCHAR(10));
INSERT INTO Many WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
  SELECT i, 'row ' || i FROM n;
CREATE TABLE Master (CoWarning BOOLEAN);
CREATE TABLE State (St VARCHAR(2));
CREATE TABLE ZipCode (ZipCode VARCHAR(5));
CREATE TABLE ZCTA (ZipCode VARCHAR(5));
CREATE TABLE Zcta5 (ZipCode VARCHAR(5));
CREATE TABLE ZipProLnk (ZipCode VARCHAR(5));
CREATE TABLE ShapeQry (ZipCode VARCHAR(5));
CREATE TABLE MyExport (ZipCode VARCHAR(5));
CREATE TABLE MSysThing (ZipCode VARCHAR(5));
CREATE VIEW PlacesView AS SELECT Code FROM Places;
CREATE TABLE MSysLinks (LocalName TEXT PRIMARY KEY, LinkDatasource TEXT, RemoteTable TEXT);
INSERT INTO MSysLinks VALUES ('Linked Area', 'elsewhere.db', 'Area');
