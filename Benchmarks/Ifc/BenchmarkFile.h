#pragma once

#include <string_view>

namespace zet::ifc::bench {

/// The start of a generated IFC4 file up to its DATA section's shared instances: a project in millimetres, the world
/// placement #6 (at #4, frame #5) and the direction #7 = +z. Generated instances start at #10.
inline constexpr std::string_view millimetreFileStart =
    "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('bench'),'2;1');\nFILE_NAME('b','',(''),(''),'','','');\n"
    "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
    "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'p',$,$,$,$,$,#2);\n#2=IFCUNITASSIGNMENT((#3));\n"
    "#3=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#4=IFCCARTESIANPOINT((0.,0.,0.));\n"
    "#5=IFCAXIS2PLACEMENT3D(#4,$,$);\n#6=IFCLOCALPLACEMENT($,#5);\n#7=IFCDIRECTION((0.,0.,1.));\n";

} // namespace zet::ifc::bench
