#!/usr/bin/env python3
"""Sanity checks of a built default-data folder; prints the row counts.

usage: check-default-data.py DATA_DIR [USER PASSWORD]

Exits 1 with a message per violated check.  USER and PASSWORD (default: the
application's login) are verified against both workgroup files.
"""
import hashlib
import os
import sqlite3
import sys

FILES = ["vellZipMaster.db", "ZipCodeRegister.db", "ZipCodeCensus.db", "vellZipGeography.db",
         "Codex.mdw", "ShapeDB.mdw", "NOTICE", "DATA-NOTES.md"]
COUNTED = {
    "vellZipMaster.db": ["Master", "ZipPro", "ZipSolo", "ZipDemographic", "ZipHousehold",
                         "Household Income", "Household and Housing", "Population and Age",
                         "State"],
    "ZipCodeRegister.db": ["ZipPro"],
    "ZipCodeCensus.db": ["ZipDemographic", "ZipHousehold"],
    "vellZipGeography.db": ["ShapeQry", "ZipAreaApprox", "StateShape", "CountyShape"],
}


def main(argv):
    if len(argv) not in (2, 4):
        sys.stderr.write(__doc__)
        return 2
    d = argv[1]
    user, password = (argv[2], argv[3]) if len(argv) == 4 else ("zevaZiri", "R#p2Lx9@Qw")
    errors = []

    def check(ok, message):
        if not ok:
            errors.append(message)
        return ok

    for f in FILES:
        check(os.path.isfile(os.path.join(d, f)), f"missing file {f}")
    if errors:
        return report(errors)

    def db(name):
        con = sqlite3.connect(f"file:{os.path.join(d, name)}?mode=ro", uri=True)
        check(con.execute("PRAGMA quick_check").fetchone()[0] == "ok", f"{name}: quick_check failed")
        return con

    m = db("vellZipMaster.db")
    one = lambda con, sql, *a: con.execute(sql, a).fetchone()[0]

    n = one(m, "SELECT count(*) FROM ZipPro")
    check(40000 <= n <= 45000, f"ZipPro has {n} rows, expected 40,000 to 45,000")
    dup = m.execute("SELECT ZipCode FROM ZipPro GROUP BY ZipCode HAVING count(*) > 1 LIMIT 5").fetchall()
    check(not dup, f"duplicate ZipCode in ZipPro: {[r[0] for r in dup]}")
    bad = one(m, "SELECT count(*) FROM ZipPro WHERE ZipCode IS NULL OR length(ZipCode) <> 5 "
                 "OR ZipCode NOT GLOB '[0-9][0-9][0-9][0-9][0-9]'")
    check(bad == 0, f"{bad} ZipPro.ZipCode values are not five digits")
    check(one(m, "SELECT count(*) FROM ZipDemographic") > 1, "ZipDemographic has at most one row")
    check(one(m, "SELECT count(*) FROM Master WHERE CoWarning = 1 AND CoZipDefault = 'details.htm'") == 1
          and one(m, "SELECT count(*) FROM Master") == 1, "Master must hold exactly the settings row")
    reno = m.execute("SELECT CityName, State, Latitude, Longitude FROM ZipPro WHERE ZipCode = '89501'").fetchone()
    check(reno is not None and reno[1] == "NV" and reno[2] is not None
          and abs(reno[2] - 39.5) < 0.2 and abs(reno[3] + 119.8) < 0.2,
          f"89501 should be Reno, NV near 39.5, -119.8; got {reno}")
    check(one(m, "SELECT count(*) FROM ZipPro WHERE ZipCode = '00501'") == 1, "00501 missing from ZipPro")
    check(one(m, "SELECT count(*) FROM ZipPro WHERE TimeZone IS NOT NULL AND DaylightSavings NOT IN ('Y','N')") == 0,
          "DaylightSavings must be 'Y' or 'N'")
    check(one(m, "SELECT count(*) FROM ZipPro WHERE (State IN ('AA','AE','AP')) <> (Classification IS 'M')") == 0,
          "Classification must be 'M' exactly for the AA/AE/AP ZIP codes")
    check(one(m, "SELECT count(*) FROM ZipPro WHERE FacilityCode IS NOT NULL OR AreaCode IS NOT NULL") == 0,
          "FacilityCode and AreaCode have no source and must stay NULL")
    apostrophe = m.execute("SELECT ZipCode, CityName, MajorCity FROM ZipPro WHERE "
                           "CityName GLOB '*[a-z][a-z]''[A-Z]' OR CityName GLOB '*[a-z][a-z]''[A-Z][^a-zA-Z]*' OR "
                           "MajorCity GLOB '*[a-z][a-z]''[A-Z]' OR MajorCity GLOB '*[a-z][a-z]''[A-Z][^a-zA-Z]*' "
                           "LIMIT 5").fetchall()
    check(not apostrophe, f"city names with a capital after a possessive apostrophe: {apostrophe}")
    check(one(m, "SELECT count(*) FROM ZipSolo") ==
          one(m, "SELECT count(*) FROM (SELECT DISTINCT ZipCode, MajorCity, County, CountyFIPS, State, StateFIPS, "
                 "Latitude, Longitude, AreaCode, TimeZone, DaylightSavings FROM ZipPro)"),
          "ZipSolo is not the distinct projection of ZipPro")

    # The register and census files must carry the master's tables unchanged.
    for name, tables in (("ZipCodeRegister.db", ["ZipPro"]),
                         ("ZipCodeCensus.db", ["ZipDemographic", "ZipHousehold"])):
        db(name).close()
        m.execute("ATTACH ? AS ext", (f"file:{os.path.join(d, name)}?mode=ro",))
        for t in tables:
            cols = lambda schema: [(r[1], r[2]) for r in m.execute(f'PRAGMA {schema}.table_info("{t}")')]
            check(cols("main") == cols("ext"), f"{name}: {t} columns differ from the master's")
            diff = one(m, f'SELECT count(*) FROM (SELECT * FROM main."{t}" EXCEPT SELECT * FROM ext."{t}")') + \
                one(m, f'SELECT count(*) FROM (SELECT * FROM ext."{t}" EXCEPT SELECT * FROM main."{t}")')
            check(diff == 0 and one(m, f'SELECT count(*) FROM main."{t}"') == one(m, f'SELECT count(*) FROM ext."{t}"'),
                  f"{name}: {t} rows differ from the master's")
        m.execute("DETACH ext")

    g = db("vellZipGeography.db")
    check(one(g, "SELECT count(*) FROM ShapeQry") == 0, "ShapeQry must stay empty (no ZIP outlines ship)")
    check(one(g, "SELECT count(DISTINCT StateFIPS) FROM StateShape") > 50, "StateShape lacks states")
    check_approx_areas(g, m, check)
    check(one(g, "SELECT count(DISTINCT CountyFIPS) FROM CountyShape") > 3000, "CountyShape lacks counties")

    for wg in ("Codex.mdw", "ShapeDB.mdw"):
        w = db(wg)
        row = w.execute("SELECT Salt, Hash, Iterations FROM Accounts WHERE UserName = ?", (user,)).fetchone()
        ok = row is not None and len(row[0]) == 16 and \
            hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), row[0], row[2], dklen=32) == row[1]
        check(ok, f"{wg}: account {user} does not accept the password")
        w.close()

    if errors:
        return report(errors)
    for name, tables in COUNTED.items():
        con = m if name == "vellZipMaster.db" else db(name)
        for t in tables:
            print(f"  {name:22} {t:24} {one(con, f'SELECT count(*) FROM {chr(34)}{t}{chr(34)}'):>8}")
    return 0


def check_approx_areas(g, m, check):
    """ZipAreaApprox: ShapeQry's columns, areas of tabulation-area ZIPs, rings of at least three
    points numbered from 1 without gaps, every point inside its state's outline box."""
    cols = lambda t: [(r[1], r[2]) for r in g.execute(f"PRAGMA table_info({t})")]
    check(cols("ZipAreaApprox") == cols("ShapeQry"), "ZipAreaApprox columns differ from ShapeQry's")
    check(g.execute("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'ZipAreaApprox_ZipCode_Area_Seq'")
          .fetchone() is not None, "ZipAreaApprox lacks its index")
    one = lambda sql: g.execute(sql).fetchone()[0]
    zips = one("SELECT count(DISTINCT ZipCode) FROM ZipAreaApprox")
    zcta = m.execute('SELECT count(*) FROM "Population and Age"').fetchone()[0]
    check(zips >= 0.99 * zcta, f"ZipAreaApprox covers {zips} of {zcta} tabulation-area ZIP codes")
    g.execute("ATTACH ? AS m", (m.execute("PRAGMA database_list").fetchone()[2],))
    foreign = one('SELECT count(DISTINCT ZipCode) FROM ZipAreaApprox WHERE ZipCode NOT IN '
                  '(SELECT ZipCode FROM m."Population and Age")')
    check(foreign == 0, f"{foreign} ZIP codes in ZipAreaApprox are no tabulation areas")
    g.execute("DETACH m")
    bad = g.execute("SELECT ZipCode, Area, count(*), min(Seq), max(Seq) FROM ZipAreaApprox GROUP BY ZipCode, Area "
                    "HAVING count(*) < 3 OR min(Seq) <> 1 OR max(Seq) <> count(*) LIMIT 5").fetchall()
    check(not bad, f"ZipAreaApprox rings with fewer than 3 points or gaps in Seq: {bad}")
    bad = g.execute("SELECT ZipCode FROM ZipAreaApprox GROUP BY ZipCode "
                    "HAVING min(Area) <> 1 OR max(Area) <> count(DISTINCT Area) LIMIT 5").fetchall()
    check(not bad, f"ZipAreaApprox areas not numbered 1..n: {[r[0] for r in bad]}")
    outside = g.execute(
        "WITH box AS (SELECT St, min(Latitude) - 1e-4 AS s, max(Latitude) + 1e-4 AS n, "
        "min(Longitude) - 1e-4 AS w, max(Longitude) + 1e-4 AS e FROM StateShape GROUP BY St) "
        "SELECT DISTINCT a.ZipCode FROM ZipAreaApprox a LEFT JOIN box b ON b.St = a.State "
        "WHERE b.St IS NULL OR a.Latitude NOT BETWEEN b.s AND b.n OR a.Longitude NOT BETWEEN b.w AND b.e "
        "LIMIT 5").fetchall()
    check(not outside, f"ZipAreaApprox points outside their state's box: {[r[0] for r in outside]}")


def report(errors):
    for e in errors:
        sys.stderr.write(f"check failed: {e}\n")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
