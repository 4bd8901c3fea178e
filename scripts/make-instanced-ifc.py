#!/usr/bin/env python3
"""Writes a large IFC4 model of instanced geometry, for benchmarks of zetdraw-view.

Usage: scripts/make-instanced-ifc.py OUT.ifc [--products N] [--maps M] [--triangles T] [--extruded E]
                                     [--mirror-every K] [--scale-every K] [--style-every K]
                                     [--polygonal] [--turned-origins]

N products (default 20000) on a square grid, each showing one mapped item of one of M representation maps
(default 1), round robin; with --turned-origins every second map has its origin turned about z, so that its
stretched uses shear (which a glTF node matrix cannot carry). Each map holds one closed torus of about T triangles (default 2000; a different torus
per map), as an IfcTriangulatedFaceSet without normals, or with --polygonal as an IfcPolygonalFaceSet of
quadrilaterals (T / 2 faces). Every K-th product is mirrored (its mapping target turns Axis1 around), every K-th
is stretched by an IfcCartesianTransformationOperator3DnonUniform (1.5 along y, 0.6 along z), every K-th mapped
item carries a surface style of its own (K = 0 for none). E further products (default 0) are distinct
IfcExtrudedAreaSolids of IfcRectangleProfileDefs, each of other dimensions. Lengths are in millimetres. The output
depends on the arguments only.
"""
import argparse
import math
import sys

from ifc_text import Writer, global_id, number


def torus(triangles, major, minor):
    """(points, quads): a closed torus of about `triangles` triangles, outward, counter-clockwise from outside. Its
    tube swells and narrows along the ring without symmetry, so that a mirrored copy shows as one."""
    cells = max(triangles // 2, 9)
    around = max(3, int(round(math.sqrt(cells / 2.5))))  # across the tube
    along = max(3, cells // around)  # along the ring
    points = []
    for i in range(along):
        u = 2 * math.pi * i / along
        for j in range(around):
            v = 2 * math.pi * j / around
            tube = minor * (1 + 0.35 * math.cos(u) + 0.25 * math.sin(2 * u))
            r = major + tube * math.cos(v)
            points.append((r * math.cos(u), r * math.sin(u), tube * math.sin(v)))
    quads = []
    for i in range(along):
        for j in range(around):
            a = i * around + j
            b = ((i + 1) % along) * around + j
            c = ((i + 1) % along) * around + (j + 1) % around
            d = i * around + (j + 1) % around
            quads.append((a + 1, b + 1, c + 1, d + 1))
    return points, quads


def point(p):
    return "(" + ",".join(number(c) for c in p) + ")"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--products", type=int, default=20000)
    parser.add_argument("--maps", type=int, default=1)
    parser.add_argument("--triangles", type=int, default=2000)
    parser.add_argument("--extruded", type=int, default=0)
    parser.add_argument("--mirror-every", type=int, default=7)
    parser.add_argument("--scale-every", type=int, default=5)
    parser.add_argument("--style-every", type=int, default=3)
    parser.add_argument("--polygonal", action="store_true")
    parser.add_argument("--turned-origins", action="store_true")
    a = parser.parse_args()
    if a.products < 0 or a.maps < 1 or a.triangles < 18 or a.extruded < 0:
        parser.error("need products >= 0, maps >= 1, triangles >= 18, extruded >= 0")

    with open(a.out, "w", encoding="ascii", newline="\n") as out:
        out.write("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [ReferenceView]'),'2;1');\n"
                  "FILE_NAME('instanced.ifc','2024-01-01T00:00:00',(''),(''),'zetdraw','make-instanced-ifc','');\n"
                  "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n")
        w = Writer(out)
        origin = w.add("IFCCARTESIANPOINT((0.,0.,0.))")
        world = w.add(f"IFCAXIS2PLACEMENT3D(#{origin},$,$)")
        context = w.add(f"IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#{world},$)")
        unit = w.add("IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.)")
        units = w.add(f"IFCUNITASSIGNMENT((#{unit}))")
        w.add(f"IFCPROJECT('{global_id(1)}',$,'instanced model',$,$,$,$,(#{context}),#{units})")
        site_placement = w.add(f"IFCLOCALPLACEMENT($,#{world})")
        z_axis = w.add("IFCDIRECTION((0.,0.,1.))")
        minus_x = w.add("IFCDIRECTION((-1.,0.,0.))")

        # The maps: one torus each, at their own origin.
        maps = []
        for m in range(a.maps):
            major = 700.0 + 17.0 * (m % 11)
            minor = 160.0 + 9.0 * (m % 7)
            points, quads = torus(a.triangles, major, minor)
            coordinates = w.add("IFCCARTESIANPOINTLIST3D((" + ",".join(point(p) for p in points) + "))")
            if a.polygonal:
                faces = [w.add(f"IFCINDEXEDPOLYGONALFACE(({q[0]},{q[1]},{q[2]},{q[3]}))") for q in quads]
                item = w.add(f"IFCPOLYGONALFACESET(#{coordinates},.T.,(" + ",".join(f"#{f}" for f in faces) + "),$)")
            else:
                triangles = []
                for q in quads:
                    triangles.append(f"({q[0]},{q[1]},{q[2]})")
                    triangles.append(f"({q[0]},{q[2]},{q[3]})")
                item = w.add(f"IFCTRIANGULATEDFACESET(#{coordinates},$,.T.,(" + ",".join(triangles) + "),$)")
            representation = w.add(f"IFCSHAPEREPRESENTATION(#{context},'Body','Tessellation',(#{item}))")
            map_origin = world
            if a.turned_origins and m % 2 == 1:
                turned = w.add("IFCDIRECTION((0.866025,0.5,0.))")
                map_origin = w.add(f"IFCAXIS2PLACEMENT3D(#{origin},#{z_axis},#{turned})")
            maps.append(w.add(f"IFCREPRESENTATIONMAP(#{map_origin},#{representation})"))

        # The mapping targets: as it is, mirrored, stretched.
        plain = w.add(f"IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#{origin},$,$)")
        mirrored = w.add(f"IFCCARTESIANTRANSFORMATIONOPERATOR3D(#{minus_x},$,#{origin},$,$)")
        stretched = w.add(f"IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM($,$,#{origin},1.,$,1.5,0.6)")

        colours = [(0.75, 0.22, 0.17), (0.20, 0.45, 0.75), (0.30, 0.62, 0.30)]
        styles = []
        for k, (r, g, b) in enumerate(colours):
            colour = w.add(f"IFCCOLOURRGB($,{r},{g},{b})")
            shading = w.add(f"IFCSURFACESTYLESHADING(#{colour},$)")
            styles.append(w.add(f"IFCSURFACESTYLE('colour {k + 1}',.BOTH.,(#{shading}))"))

        total = a.products + a.extruded
        side = max(1, int(math.ceil(math.sqrt(total))))
        spacing = 3500.0

        def placement(index):
            x = (index % side) * spacing
            y = (index // side) * spacing
            location = w.add(f"IFCCARTESIANPOINT(({number(x)},{number(y)},0.))")
            angle = 0.37 * index
            direction = w.add(f"IFCDIRECTION(({number(math.cos(angle))},{number(math.sin(angle))},0.))")
            axes = w.add(f"IFCAXIS2PLACEMENT3D(#{location},#{z_axis},#{direction})")
            return w.add(f"IFCLOCALPLACEMENT(#{site_placement},#{axes})")

        def product(index, name, item):
            representation = w.add(f"IFCSHAPEREPRESENTATION(#{context},'Body','MappedRepresentation',(#{item}))")
            shape = w.add(f"IFCPRODUCTDEFINITIONSHAPE($,$,(#{representation}))")
            w.add(f"IFCBUILDINGELEMENTPROXY('{global_id(1000 + index)}',$,'{name}',$,$,#{placement(index)},"
                  f"#{shape},$,.ELEMENT.)")

        for n in range(a.products):
            if a.mirror_every > 0 and n % a.mirror_every == a.mirror_every - 1:
                target = mirrored
            elif a.scale_every > 0 and n % a.scale_every == a.scale_every - 1:
                target = stretched
            else:
                target = plain
            item = w.add(f"IFCMAPPEDITEM(#{maps[n % a.maps]},#{target})")
            if a.style_every > 0 and n % a.style_every == a.style_every - 1:
                w.add(f"IFCSTYLEDITEM(#{item},(#{styles[(n // a.style_every) % len(styles)]}),$)")
            product(n, f"instance {n + 1}", item)

        for e in range(a.extruded):
            profile_origin = w.add("IFCCARTESIANPOINT((0.,0.))")
            profile_axes = w.add(f"IFCAXIS2PLACEMENT2D(#{profile_origin},$)")
            profile = w.add(f"IFCRECTANGLEPROFILEDEF(.AREA.,$,#{profile_axes},{number(400.0 + e % 97)},"
                            f"{number(250.0 + e % 89)})")
            solid = w.add(f"IFCEXTRUDEDAREASOLID(#{profile},#{world},#{z_axis},{number(1000.0 + e % 83)})")
            product(a.products + e, f"extrusion {e + 1}", solid)

        out.write("ENDSEC;\nEND-ISO-10303-21;\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
