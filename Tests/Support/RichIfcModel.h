#pragma once

#include <string_view>

namespace zet::test {

/// Instances that touch every reader of the IFC extraction: a placement chain, nested and mirrored mapped items, a
/// style on a mapped item, a triangle texture map, a polygonal set with a hole, a type object whose maps are mapped.
/// They follow a project in millimetres with the world placement #90 (ids 1 to 3 and 90 to 92 are free for it).
inline constexpr std::string_view richIfcModel =
    "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(1.,1.,0.),(0.,1.,0.),(0.5,0.5,1.)));\n"
    "#11=IFCTRIANGULATEDFACESET(#10,((0.,0.,1.),(0.,0.,1.),(0.,0.,1.),(0.,0.,1.),(0.,0.,1.)),.T.,((1,2,5),(2,3,5),(3,4,"
    "5),(4,1,5)),(1,2,3,4,5));\n"
    "#12=IFCPOLYGONALFACESET(#10,.F.,(#13,#14),$);#13=IFCINDEXEDPOLYGONALFACE((1,2,3,4));\n"
    "#14=IFCINDEXEDPOLYGONALFACEWITHVOIDS((1,2,3,4),((5,3,2)));\n"
    "#20=IFCIMAGETEXTURE(.T.,.T.,'DIFFUSE',$,$,'t.png');#21=IFCTEXTUREVERTEXLIST(((0.,0.),(1.,0.),(1.,1.)));\n"
    "#22=IFCINDEXEDTRIANGLETEXTUREMAP((#20),#11,#21,((1,2,3),(1,2,3),(1,2,3),(1,2,3)));\n"
    "#30=IFCLOCALPLACEMENT(#90,#31);#31=IFCAXIS2PLACEMENT3D(#32,#33,#34);#32=IFCCARTESIANPOINT((5.,0.,0.));\n"
    "#33=IFCDIRECTION((0.,0.,1.));#34=IFCDIRECTION((0.,1.,0.));\n"
    "#60=IFCREPRESENTATIONMAP(#31,#62);#62=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11,#12));\n"
    "#70=IFCMAPPEDITEM(#60,#71);#71=IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM(#34,#33,#32,2.,$,-1.,3.);\n"
    "#80=IFCREPRESENTATIONMAP(#31,#82);#82=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#70,#11));\n"
    "#85=IFCMAPPEDITEM(#80,#71);\n"
    "#40=IFCSTYLEDITEM(#85,(#41),$);#41=IFCSURFACESTYLE('s',.BOTH.,(#42));#42=IFCSURFACESTYLERENDERING(#43,0.2,$,$,$,$,"
    "$,$,.FLAT.);\n"
    "#43=IFCCOLOURRGB($,0.1,0.2,0.3);\n"
    "#100=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'p',$,$,#30,#101,$,$);\n"
    "#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#102));#102=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#85,#11,#12));\n"
    "#110=IFCBUILDINGELEMENTPROXYTYPE('3aB2YO$MX4xv5uCqZZG05x',$,'t',$,$,$,(#60,#80),$,$,.NOTDEFINED.);\n";

} // namespace zet::test
