"""Approximate ZIP areas: Voronoi cells of ZIP centres, clipped to their state's outline.

They are what the area map draws where no ZCTA boundary has been imported.  They are NOT postal
or census boundaries: every point of a state goes to the nearest ZIP centre of that state.
Needs GEOS through Debian's python3-shapely (1.8: shapely.ops.voronoi_diagram).
"""
import math
import warnings

from shapely.affinity import scale
from shapely.geometry import MultiPoint, Point, Polygon
from shapely.ops import unary_union, voronoi_diagram
from shapely.strtree import STRtree

# Tolerance of the state outline's simplification, in degrees of latitude (about 1.1 km).  The cell
# edges inside a state are straight Voronoi lines; only the state border carries detail.
TOLERANCE = 0.01
DECIMALS = 5                   # about 1 m; finer than the centre points themselves


def state_outline(geom, rings):
    """The state's outline as one (multi)polygon in lon/lat, or None when it has no area."""
    if geom["type"] == "Polygon":
        polys = [geom["arcs"]]
    elif geom["type"] == "MultiPolygon":
        polys = geom["arcs"]
    else:
        return None
    parts = []
    for poly in polys:
        rs = rings({"type": "Polygon", "arcs": poly})
        if rs and len(rs[0]) >= 4:
            parts.append(Polygon(rs[0], [r for r in rs[1:] if len(r) >= 4]).buffer(0))
    outline = unary_union(parts) if parts else None
    return outline if outline is not None and not outline.is_empty else None


def _polygons(geom):
    if geom.is_empty:
        return []
    if geom.geom_type == "Polygon":
        return [geom]
    if hasattr(geom, "geoms"):
        return [p for g in geom.geoms for p in _polygons(g)]
    return []


def state_cells(outline, centres):
    """{zip: [ring, ...]} for one state; centres is [(zip, lat, lon)] in ZIP order.  Each ring is
    a list of (lat, lon) without the closing point, largest part first; holes are dropped."""
    lat0 = outline.centroid.y
    k = math.cos(math.radians(lat0))     # east-west degrees shrink with latitude
    clip = scale(outline, xfact=k, yfact=1.0, origin=(0, 0)).simplify(TOLERANCE, preserve_topology=True)
    if clip.is_empty:
        return {}, len(centres)
    sites = {}
    for code, lat, lon in centres:
        sites.setdefault((lon * k, lat), code)   # a second ZIP on the same point gets no cell
    if len(sites) == 1:
        cells = {next(iter(sites.values())): clip}
    else:
        env = clip.envelope.union(MultiPoint(list(sites))).envelope.buffer(1.0)
        diagram = list(voronoi_diagram(MultiPoint(list(sites)), envelope=env).geoms)
        with warnings.catch_warnings():
            # 1.8 warns that 2.0 changes query()'s answer; this module is written for Debian 12's 1.8.
            warnings.simplefilter("ignore")
            tree = STRtree(diagram)
        cells = {}
        for xy, code in sites.items():
            p = Point(xy)
            hit = [c for c in tree.query(p) if c.contains(p)]
            if hit:
                cells[code] = hit[0].intersection(clip)
    out = {}
    for code, cell in cells.items():
        parts = sorted((p for p in _polygons(cell) if p.area > 0), key=lambda p: -p.area)
        # Clipping leaves crumbs where a cell crosses a ragged coast; a city ZIP's own cell may be
        # smaller than they are, so the largest part always stays.
        parts = parts[:1] + [p for p in parts[1:] if p.area > TOLERANCE * TOLERANCE]
        rs = []
        for p in parts:
            ring = list(p.exterior.coords)[:-1]
            if len(ring) >= 3:
                rs.append([(round(y, DECIMALS), round(x / k, DECIMALS)) for x, y in ring])
        if rs:
            out[code] = rs
    return out, len(centres) - len(out)


def approx_area_rows(outlines, centres, stats):
    """ZipAreaApprox rows (ZipCode, State, Area, Seq, Latitude, Longitude).

    outlines: {state code: outline}; centres: [(zip, state, lat, lon)] of the tabulation-area
    ZIP codes with a position."""
    by_state = {}
    for code, st, lat, lon in sorted(centres):
        by_state.setdefault(st, []).append((code, lat, lon))
    rows = []
    no_outline = no_cell = zips = 0
    for st in sorted(by_state):
        outline = outlines.get(st)
        if outline is None:
            no_outline += len(by_state[st])
            continue
        cells, lost = state_cells(outline, by_state[st])
        no_cell += lost
        for code in sorted(cells):
            zips += 1
            for area, ring in enumerate(cells[code], 1):
                for seq, (lat, lon) in enumerate(ring, 1):
                    rows.append((code, st, area, seq, lat, lon))
    stats["approximate areas: ZIP codes"] = zips
    stats["approximate areas: rows"] = len(rows)
    stats["approximate areas: ZIPs of a state without outline"] = no_outline
    stats["approximate areas: ZIPs without a cell (shared point, or centre outside the state)"] = no_cell
    return rows
