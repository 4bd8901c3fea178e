#!/usr/bin/env python3
"""Writes an IFC4 office floor of walls with many openings, for tests that the viewer's output does not vary.

Usage: scripts/make-office-ifc.py OUT.ifc [--rooms-x X] [--rooms-y Y] [--storeys S]

A grid of X by Y rooms (default 4 by 3) on each of S storeys (default 1): outer walls, and partition walls that
end on the faces of the walls they meet (touching, not overlapping). Every wall is an IfcWall of an extruded
rectangle, and its openings are IfcOpeningElements that void it: windows exactly as deep as the wall (their
faces in the wall's faces), doors from the floor (their bottom in the wall's bottom), windows that overlap each
other in pairs, and openings deeper than the wall, sticking out on both sides. Axis-parallel walls and openings
put many faces and edges of different meshes at the same coordinates, where a mesh boolean has to break ties.
Lengths in millimetres. The output depends on the arguments only.
"""
import argparse
import sys

import ifc_text
from ifc_text import Writer, global_id


def number(x):
    return ifc_text.number(x, 3)


class Office:
    ROOM = 4200.0  # room width, wall axis to wall axis
    OUTER = 300.0  # outer wall thickness
    INNER = 120.0  # partition thickness
    HEIGHT = 3000.0

    def __init__(self, w):
        self.w = w
        self.ids = 1
        self.z_axis = w.add("IFCDIRECTION((0.,0.,1.))")
        self.x_axis = w.add("IFCDIRECTION((1.,0.,0.))")
        self.y_axis = w.add("IFCDIRECTION((0.,1.,0.))")
        origin = w.add("IFCCARTESIANPOINT((0.,0.,0.))")
        self.world = w.add(f"IFCAXIS2PLACEMENT3D(#{origin},$,$)")
        self.context = w.add(f"IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#{self.world},$)")
        unit = w.add("IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.)")
        units = w.add(f"IFCUNITASSIGNMENT((#{unit}))")
        w.add(f"IFCPROJECT('{self.next_gid()}',$,'office',$,$,$,$,(#{self.context}),#{units})")
        self.site = w.add(f"IFCLOCALPLACEMENT($,#{self.world})")

    def next_gid(self):
        self.ids += 1
        return global_id(self.ids)

    def placement(self, relative_to, x, y, z, along_y=False):
        location = self.w.add(f"IFCCARTESIANPOINT(({number(x)},{number(y)},{number(z)}))")
        direction = self.y_axis if along_y else self.x_axis
        axes = self.w.add(f"IFCAXIS2PLACEMENT3D(#{location},#{self.z_axis},#{direction})")
        return self.w.add(f"IFCLOCALPLACEMENT(#{relative_to},#{axes})")

    def box(self, x0, y0, z0, x1, y1, z1):
        """An extruded rectangle from (x0, y0, z0) to (x1, y1, z1), in its product's coordinates."""
        centre = self.w.add(f"IFCCARTESIANPOINT(({number((x0 + x1) / 2)},{number((y0 + y1) / 2)}))")
        profile_axes = self.w.add(f"IFCAXIS2PLACEMENT2D(#{centre},$)")
        profile = self.w.add(f"IFCRECTANGLEPROFILEDEF(.AREA.,$,#{profile_axes},{number(x1 - x0)},{number(y1 - y0)})")
        base = self.w.add(f"IFCCARTESIANPOINT((0.,0.,{number(z0)}))")
        position = self.w.add(f"IFCAXIS2PLACEMENT3D(#{base},$,$)")
        return self.w.add(f"IFCEXTRUDEDAREASOLID(#{profile},#{position},#{self.z_axis},{number(z1 - z0)})")

    def product(self, entity, name, placement, item, tail):
        representation = self.w.add(f"IFCSHAPEREPRESENTATION(#{self.context},'Body','SweptSolid',(#{item}))")
        shape = self.w.add(f"IFCPRODUCTDEFINITIONSHAPE($,$,(#{representation}))")
        return self.w.add(f"{entity}('{self.next_gid()}',$,'{name}',$,$,#{placement},#{shape},$,{tail})")

    def wall(self, name, x, y, z, length, thickness, along_y, openings):
        """A wall whose axis runs from (x, y) along x (or y) for `length`, centred on its axis, with `openings`
        (along, bottom, width, height, depth: depth beyond the wall's thickness sticks out on both sides)."""
        placement = self.placement(self.site, x, y, z, along_y)
        half = thickness / 2
        body = self.box(0.0, -half, 0.0, length, half, self.HEIGHT)
        wall = self.product("IFCWALL", name, placement, body, "$")
        for k, (along, bottom, width, height, depth) in enumerate(openings):
            at = self.placement(placement, along, 0.0, bottom)
            d = depth / 2
            item = self.box(0.0, -d, 0.0, width, d, height)
            opening = self.product("IFCOPENINGELEMENT", f"{name} opening {k + 1}", at, item, ".OPENING.")
            self.w.add(f"IFCRELVOIDSELEMENT('{self.next_gid()}',$,$,$,#{wall},#{opening})")

    def openings(self, length, thickness, seed):
        """The openings of one wall of `length`: a door, flush windows, an overlapping pair, one sticking out."""
        result = []
        step = 1400.0
        n = int((length - 600.0) // step)
        for i in range(n):
            along = 400.0 + i * step
            kind = (i + seed) % 4
            if kind == 0:  # a door from the floor, as deep as the wall
                result.append((along, 0.0, 900.0, 2100.0, thickness))
            elif kind == 1:  # a window as deep as the wall
                result.append((along, 900.0, 1000.0, 1200.0, thickness))
            elif kind == 2:  # two windows that overlap each other, one flush, one sticking out
                result.append((along, 800.0, 700.0, 1300.0, thickness))
                result.append((along + 450.0, 1100.0, 600.0, 900.0, thickness + 200.0))
            else:  # a high window reaching the top of the wall, deeper than the wall
                result.append((along + 100.0, 2200.0, 800.0, self.HEIGHT - 2200.0, thickness + 60.0))
        return result

    def storey(self, rooms_x, rooms_y, z, storey):
        size_x = rooms_x * self.ROOM
        size_y = rooms_y * self.ROOM
        t = self.OUTER
        # Outer walls: the two along x run the full length, the two along y fit between them (faces touching).
        for j, y in enumerate((0.0, size_y)):
            length = size_x + t
            self.wall(f"S{storey} outer x{j}", -t / 2, y, z, length, t, False, self.openings(length, t, j))
        for i, x in enumerate((0.0, size_x)):
            length = size_y - t
            self.wall(f"S{storey} outer y{i}", x, t / 2, z, length, t, True, self.openings(length, t, i + 2))
        # Partitions end on the faces of the outer walls.
        p = self.INNER
        for i in range(1, rooms_x):
            length = size_y - t
            self.wall(f"S{storey} partition y{i}", i * self.ROOM, t / 2, z, length, p, True,
                      self.openings(length, p, i))
        for j in range(1, rooms_y):
            # Split at each partition along y: each piece ends on a partition's face.
            for i in range(rooms_x):
                x0 = i * self.ROOM + (t / 2 if i == 0 else p / 2)
                x1 = (i + 1) * self.ROOM - (t / 2 if i == rooms_x - 1 else p / 2)
                self.wall(f"S{storey} partition x{j}.{i}", x0, j * self.ROOM, z, x1 - x0, p, False,
                          self.openings(x1 - x0, p, i + j))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--rooms-x", type=int, default=4)
    parser.add_argument("--rooms-y", type=int, default=3)
    parser.add_argument("--storeys", type=int, default=1)
    a = parser.parse_args()
    if a.rooms_x < 1 or a.rooms_y < 1 or a.storeys < 1:
        parser.error("need at least one room along x and y and one storey")
    with open(a.out, "w", encoding="ascii", newline="\n") as out:
        out.write("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [ReferenceView]'),'2;1');\n"
                  "FILE_NAME('office.ifc','2024-01-01T00:00:00',(''),(''),'zetdraw','make-office-ifc','');\n"
                  "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n")
        office = Office(Writer(out))
        for s in range(a.storeys):
            office.storey(a.rooms_x, a.rooms_y, s * Office.HEIGHT, s)
        out.write("ENDSEC;\nEND-ISO-10303-21;\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
