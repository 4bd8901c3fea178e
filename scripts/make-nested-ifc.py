#!/usr/bin/env python3
"""Writes a small IFC4 file whose nested representation maps draw one triangle 2^D times, for benchmarks of the
render of many instances.

Usage: scripts/make-nested-ifc.py OUT.ifc [--doublings D] [--long | --stacked]

Map 0 holds one triangle (an IfcTriangulatedFaceSet, 1 m a side, standing upright); map k holds two mapped items of
map k - 1, the second moved along x for odd k and along y for even k by the extent of map k - 1 and a gap, so that D
doublings (default 20: 1,048,576 triangles from a file of a few KiB) make a square grid. With --long every doubling
moves along x: a row of triangles 2^(D+1) metres long and one metre wide, as thin as a railway seen whole; with
--stacked no copy moves, so that every triangle lies on the first one. The output
depends on the arguments only. Lengths are in metres.
"""
import argparse
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--doublings", type=int, default=20)
    parser.add_argument("--long", action="store_true")
    parser.add_argument("--stacked", action="store_true")
    a = parser.parse_args()
    if not 0 <= a.doublings <= 40:
        parser.error("need 0 <= doublings <= 40")

    lines = []

    def add(text):
        lines.append(text)
        return len(lines)

    origin = add("IFCCARTESIANPOINT((0.,0.,0.))")
    world = add(f"IFCAXIS2PLACEMENT3D(#{origin},$,$)")
    context = add(f"IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#{world},$)")
    unit = add("IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)")
    units = add(f"IFCUNITASSIGNMENT((#{unit}))")
    add(f"IFCPROJECT('0nestedmaps0project001',$,'nested maps',$,$,$,$,(#{context}),#{units})")
    points = add("IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.5,0.,1.)))")
    triangle = add(f"IFCTRIANGULATEDFACESET(#{points},$,.T.,((1,2,3)),$)")
    shape = add(f"IFCSHAPEREPRESENTATION(#{context},'Body','Tessellation',(#{triangle}))")
    previous = add(f"IFCREPRESENTATIONMAP(#{world},#{shape})")
    same = add(f"IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#{origin},$,$)")
    period = [2.0, 2.0]  # of map k - 1's copies along x and y, in metres: a triangle and a gap as wide
    for k in range(1, a.doublings + 1):
        axis = 0 if a.long or k % 2 == 1 else 1
        step = [0.0, 0.0]
        step[axis] = 0.0 if a.stacked else period[axis]
        period[axis] *= 2
        moved_to = add(f"IFCCARTESIANPOINT(({step[0]:.1f},{step[1]:.1f},0.))")
        moved = add(f"IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#{moved_to},$,$)")
        first = add(f"IFCMAPPEDITEM(#{previous},#{same})")
        second = add(f"IFCMAPPEDITEM(#{previous},#{moved})")
        both = add(f"IFCSHAPEREPRESENTATION(#{context},'Body','MappedRepresentation',(#{first},#{second}))")
        previous = add(f"IFCREPRESENTATIONMAP(#{world},#{both})")
    item = add(f"IFCMAPPEDITEM(#{previous},#{same})")
    body = add(f"IFCSHAPEREPRESENTATION(#{context},'Body','MappedRepresentation',(#{item}))")
    product_shape = add(f"IFCPRODUCTDEFINITIONSHAPE($,$,(#{body}))")
    placement = add(f"IFCLOCALPLACEMENT($,#{world})")
    add(f"IFCBUILDINGELEMENTPROXY('0nestedmaps0product001',$,'triangles',$,$,#{placement},#{product_shape},$,.ELEMENT.)")

    with open(a.out, "w", encoding="ascii", newline="\n") as out:
        out.write("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [ReferenceView]'),'2;1');\n"
                  "FILE_NAME('nested.ifc','2024-01-01T00:00:00',(''),(''),'zetdraw','make-nested-ifc','');\n"
                  "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n")
        for n, text in enumerate(lines, start=1):
            out.write(f"#{n}={text};\n")
        out.write("ENDSEC;\nEND-ISO-10303-21;\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
