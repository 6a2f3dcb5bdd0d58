#!/usr/bin/env python3
"""Cuts a regional "Airport.xml" out of a world-scale one.

    tools/cut_airports.py WORLD.xml[.gz] LAT LON AIRPORT_RADIUS_DEG NAVAID_RADIUS_DEG > Airport.xml

Keeps every airport whose position lies within AIRPORT_RADIUS_DEG (in both latitude and longitude)
of the given point, and every VOR, DME and NDB within NAVAID_RADIUS_DEG. The input must have one
element per line, as the world file has; the four groups are kept in their order.
"""
import gzip
import re
import sys


def degrees(text):
    text = text.strip()
    if text[:1] in "NSEW":
        deg, minutes = text[1:].split(" ")
        value = float(deg) + float(minutes) / 60
        return -value if text[0] in "SW" else value
    return float(text)


def position(line):
    lat = re.search(r'LAT="([^"]*)"', line)
    lon = re.search(r'LON="([^"]*)"', line)
    return degrees(lat.group(1)), degrees(lon.group(1))


def main():
    path, lat0, lon0, airport_radius, navaid_radius = sys.argv[1:6]
    lat0, lon0 = float(lat0), float(lon0)
    airport_radius, navaid_radius = float(airport_radius), float(navaid_radius)
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()

    out = []
    group = 0            # 1 airports, 2 VORs, 3 DMEs, 4 NDBs
    block = None         # lines of the airport being read
    keep_block = False
    for line in lines:
        stripped = line.strip()
        if line.startswith("<") and not line.startswith("</") and not stripped.startswith(("<?", "<!")):
            group += 1
            out.append(line)
            continue
        if line.startswith("</") or stripped.startswith(("<?", "<!")):
            out.append(line)
            continue
        if group == 1:
            if block is None and line.startswith(" <"):
                lat, lon = position(line)
                keep_block = abs(lat - lat0) <= airport_radius and abs(lon - lon0) <= airport_radius
                block = [line]
                if stripped.endswith("/>"):
                    if keep_block:
                        out.extend(block)
                    block = None
                continue
            block.append(line)
            if line.startswith(" </"):
                if keep_block:
                    out.extend(block)
                block = None
            continue
        lat, lon = position(line)
        if abs(lat - lat0) <= navaid_radius and abs(lon - lon0) <= navaid_radius:
            out.append(line)
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("latin-1"))


if __name__ == "__main__":
    main()
