// The IFC reader on raw file text: parseStep, extractTessellatedModel (products, placements, units, styles, mapped
// items, face sets and the solids of the geometry readers) and the viewer's mapping of every record onto the
// library's face sets (toTriangulatedFaceSet, then createFromFaceSet; toPolygonalFaceSet).
//
// Checks: parsing answers a file or throws StepError with a line and a short reason, and nothing else leaves the
// reader; the model keeps its promises: every index in range of what it indexes (items to records and styles,
// PnIndex to coordinates, corners and loops to point numbers, texture indices to texture coordinates), the flat
// face lists consistent, every coordinate, normal, texture coordinate and placed item finite in metres, colours and
// transparencies in [0, 1], diagnostics naming instances the file holds, in messages of bounded length; the
// mapping gives sets whose indices are in range, which the library converts without a single report.
//
// The work budgets are lowered, and circles cut into at most 32 segments, so that no input spends long on one run;
// the rules are the same.

#include "FuzzSupport.h"
#include "Generate/Draw/TriangulatedFaceSetOpenGL.h"
#include "Ifc/Model/TessellatedModelReader.h"
#include "Ifc/Step/StepParser.h"
#include "IfcMapping.h"
#include "Support/RichIfcModel.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

namespace zet::fuzz {
namespace {

using ifc::FaceSetGeometry;
using ifc::TessellatedModel;
using ifc::Vector3;

// Longer messages quote some text of the file whole: the reader quotes such texts cut.
constexpr std::size_t kLongestMessage = 512;

bool finite(Vector3 const& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool unitInterval(double v)
{
    return v >= 0 && v <= 1;
}

bool finiteInMetres(Vector3 const& v, double metres)
{
    return finite({v[0] * metres, v[1] * metres, v[2] * metres});
}

// True when `loop` (in range) names three distinct positions at least.
bool spansThreePoints(FaceSetGeometry const& g, std::span<std::uint64_t const> loop)
{
    auto const at = [&](std::uint64_t p) -> Vector3 const& {
        return g.coordinates[(g.pnIndex.empty() ? p : g.pnIndex[p - 1]) - 1];
    };
    if (loop.empty()) {
        return false;
    }
    Vector3 const& a = at(loop[0]);
    auto const b = std::find_if(loop.begin(), loop.end(), [&](std::uint64_t p) { return at(p) != a; });
    return b != loop.end() &&
           std::any_of(b, loop.end(), [&](std::uint64_t p) { return at(p) != a && at(p) != at(*b); });
}

void checkRecord(FaceSetGeometry const& g, double metres, std::size_t textureCount)
{
    ZET_FUZZ_CHECK(!g.coordinates.empty());
    for (Vector3 const& c : g.coordinates) {
        ZET_FUZZ_CHECK(finiteInMetres(c, metres));
    }
    for (std::uint64_t const row : g.pnIndex) {
        ZET_FUZZ_CHECK(row >= 1 && row <= g.coordinates.size());
    }
    std::size_t const points = g.pointCount();
    auto const pointNumber = [points](std::uint64_t p) { return p >= 1 && p <= points; };
    ZET_FUZZ_CHECK(g.normals.empty() || g.normals.size() == points);
    for (Vector3 const& n : g.normals) {
        ZET_FUZZ_CHECK(finite(n));
    }
    ZET_FUZZ_CHECK(!g.smooth || !g.sourceType.empty());
    if (g.kind == ifc::GeometryKind::triangulatedFaceSet) {
        ZET_FUZZ_CHECK(!g.triangles.empty() && g.faces.faceCount() == 0);
        for (auto const& t : g.triangles) {
            ZET_FUZZ_CHECK(pointNumber(t[0]) && pointNumber(t[1]) && pointNumber(t[2]));
        }
    } else {
        ZET_FUZZ_CHECK(g.triangles.empty() && g.normals.empty());
        ifc::PolygonalFaces const& f = g.faces;
        ZET_FUZZ_CHECK(f.faceCount() != 0 && f.faceIds.size() == f.faceCount());
        ZET_FUZZ_CHECK(f.loopStarts.front() == 0 && f.loopStarts.back() == f.indices.size());
        ZET_FUZZ_CHECK(f.faceStarts.front() == 0 && f.faceStarts.back() == f.loopStarts.size() - 1);
        for (std::size_t k = 1; k < f.loopStarts.size(); ++k) {
            ZET_FUZZ_CHECK(f.loopStarts[k - 1] <= f.loopStarts[k]);
        }
        for (std::size_t i = 0; i < f.faceCount(); ++i) {
            ZET_FUZZ_CHECK(f.faceStarts[i] < f.faceStarts[i + 1]); // an outer boundary at least
            ZET_FUZZ_CHECK(f.loop(i, 0).size() >= 3);
        }
        ZET_FUZZ_CHECK(std::all_of(f.indices.begin(), f.indices.end(), pointNumber));
        if (!g.sourceType.empty()) {
            // The geometry readers give no face of fewer than three distinct points, whatever the numbers.
            for (std::size_t i = 0; i < f.faceCount(); ++i) {
                ZET_FUZZ_CHECK(spansThreePoints(g, f.loop(i, 0)));
            }
        }
    }
    for (ifc::TextureMap const& map : g.textureMaps) {
        for (std::uint32_t const texture : map.textures) {
            ZET_FUZZ_CHECK(texture < textureCount);
        }
        for (auto const& st : map.texCoords) {
            ZET_FUZZ_CHECK(std::isfinite(st[0]) && std::isfinite(st[1]));
        }
        auto const texCoord = [&](std::uint64_t i) { return i >= 1 && i <= map.texCoords.size(); };
        if (g.kind == ifc::GeometryKind::polygonalFaceSet) {
            // One texture coordinate per corner of the kept loops.
            ZET_FUZZ_CHECK(map.texCoordIndex.empty() && map.loopTexCoords.size() == g.faces.indices.size());
            ZET_FUZZ_CHECK(std::all_of(map.loopTexCoords.begin(), map.loopTexCoords.end(), texCoord));
        } else if (map.texCoordIndex.empty()) {
            ZET_FUZZ_CHECK(map.loopTexCoords.empty() && map.texCoords.size() >= points);
        } else {
            ZET_FUZZ_CHECK(map.texCoordIndex.size() == g.triangles.size());
            for (auto const& t : map.texCoordIndex) {
                ZET_FUZZ_CHECK(texCoord(t[0]) && texCoord(t[1]) && texCoord(t[2]));
            }
        }
    }
    if (g.colourMap) {
        ifc::ColourMap const& map = *g.colourMap;
        std::size_t const faces =
            g.kind == ifc::GeometryKind::triangulatedFaceSet ? g.triangles.size() : g.faces.faceCount();
        ZET_FUZZ_CHECK(map.faceColours.size() == faces);
        for (std::uint32_t const c : map.faceColours) {
            ZET_FUZZ_CHECK(c < map.colours.size());
        }
        for (ifc::Colour const& c : map.colours) {
            ZET_FUZZ_CHECK(unitInterval(c.red) && unitInterval(c.green) && unitInterval(c.blue));
        }
        ZET_FUZZ_CHECK(!map.opacity || unitInterval(*map.opacity));
    }
}

// Every point of the item, placed as a caller places it (the transform's values times the unit), is finite.
void checkPlaced(ifc::GeometryItem const& item, FaceSetGeometry const& g, double metres)
{
    ifc::Transform scaled{};
    for (std::size_t i = 0; i < scaled.size(); ++i) {
        scaled[i] = item.transform[i] * metres;
        ZET_FUZZ_CHECK(std::isfinite(scaled[i]));
    }
    for (Vector3 const& c : g.coordinates) {
        ZET_FUZZ_CHECK(finite(ifc::transformPoint(c, scaled)));
    }
}

void checkModel(ifc::StepFile const& file, TessellatedModel const& model)
{
    ZET_FUZZ_CHECK(std::isfinite(model.lengthUnitInMetres) && model.lengthUnitInMetres > 0);
    double const metres = model.lengthUnitInMetres;
    for (FaceSetGeometry const& g : model.geometries) {
        checkRecord(g, metres, model.textures.size());
    }
    for (ifc::SurfaceStyle const& style : model.styles) {
        for (auto const* colour : {&style.surfaceColour, &style.diffuseColour, &style.specularColour}) {
            if (*colour) {
                ZET_FUZZ_CHECK(unitInterval((*colour)->red) && unitInterval((*colour)->green) &&
                               unitInterval((*colour)->blue));
            }
        }
        ZET_FUZZ_CHECK(!style.transparency || unitInterval(*style.transparency));
    }
    for (ifc::Product const& product : model.products) {
        ZET_FUZZ_CHECK(!product.items.empty() && file.find(product.entityId) != nullptr);
        for (ifc::GeometryItem const& item : product.items) {
            ZET_FUZZ_CHECK(item.geometry < model.geometries.size());
            ZET_FUZZ_CHECK(!item.style || *item.style < model.styles.size());
            checkPlaced(item, model.geometries[item.geometry], metres);
        }
    }
    for (auto const& [type, count] : model.skippedItemTypes) {
        ZET_FUZZ_CHECK(count > 0);
    }
    for (ifc::Diagnostic const& d : model.diagnostics) {
        ZET_FUZZ_CHECK(!d.message.empty() && d.message.size() <= kLongestMessage);
        ZET_FUZZ_CHECK(d.entityId == 0 || (file.find(d.entityId) != nullptr && d.line >= 1));
    }
}

// Maps a record as the viewer does, whole or the faces of one colour, and converts a triangulated one as the
// library's default does; answers the faces mapped.
std::size_t checkMapped(FaceSetGeometry const& g, scene::FaceSelection const& selection, ReportLog& log)
{
    std::vector<std::string> notes;
    if (g.kind == ifc::GeometryKind::triangulatedFaceSet) {
        generate::draw::TriangulatedFaceSet set = scene::toTriangulatedFaceSet(g, notes, selection);
        std::size_t const mapped = set.triangles.size();
        log.clear();
        auto const converted = generate::draw::TriangulatedFaceSetOpenGL::createFromFaceSet(std::move(set));
        ZET_FUZZ_CHECK(log.reports.empty());
        checkTriangulated(converted);
        ZET_FUZZ_CHECK(converted.triangles.size() == mapped);
        return mapped;
    }
    generate::draw::PolygonalFaceSetOpenGL const set = scene::toPolygonalFaceSet(g, notes, selection);
    checkPolygonal(set);
    return set.faces.size();
}

void checkMapping(TessellatedModel const& model, ReportLog& log)
{
    for (FaceSetGeometry const& g : model.geometries) {
        // The reader kept only usable faces: all of them map.
        std::size_t const faces =
            g.kind == ifc::GeometryKind::triangulatedFaceSet ? g.triangles.size() : g.faces.faceCount();
        ZET_FUZZ_CHECK(checkMapped(g, {}, log) == faces);
        if (g.colourMap && !g.colourMap->faceColours.empty()) {
            scene::FaceSelection byColour;
            byColour.textured = false;
            byColour.groups = g.colourMap->faceColours;
            byColour.group = g.colourMap->faceColours.front();
            std::size_t const ofColour = static_cast<std::size_t>(
                std::count(g.colourMap->faceColours.begin(), g.colourMap->faceColours.end(), byColour.group));
            ZET_FUZZ_CHECK(checkMapped(g, byColour, log) == ofColour);
        }
    }
    for (ifc::Product const& product : model.products) {
        for (ifc::GeometryItem const& item : product.items) {
            math::_3d::Matrix const world = scene::worldMatrix(item.transform, model.lengthUnitInMetres);
            for (std::size_t i = 0; i < 12; ++i) {
                ZET_FUZZ_CHECK(std::isfinite(world[i]));
            }
        }
    }
    for (ifc::SurfaceStyle const& style : model.styles) {
        generate::draw::Material const material = scene::materialOf(&style);
        auto const& [red, green, blue] = material.getSurfaceColor();
        ZET_FUZZ_CHECK(red >= 0 && red <= 1 && green >= 0 && green <= 1 && blue >= 0 && blue <= 1);
    }
}

void run(std::uint8_t const* data, std::size_t size)
{
    ReportLog& log = ReportLog::begin(true);
    ifc::StepFile file;
    try {
        file = ifc::parseStep(std::vector<char>(data, data + size));
    } catch (ifc::StepError const& e) {
        ZET_FUZZ_CHECK(e.line >= 1 && !e.reason.empty() && e.reason.size() <= kLongestMessage);
        return;
    }
    ifc::ExtractOptions options;
    options.maxInstancesVisited = 20'000;
    options.maxTrianglesExpanded = 200'000;
    options.geometry.maxSegments = 32;
    TessellatedModel const model = ifc::extractTessellatedModel(file, options);
    checkModel(file, model);
    checkMapping(model, log);
}

} // namespace

// Hand-written files for what the sample corpus lacks: nested and mirrored mapped items, styles both ways, texture
// maps with and without indices, PnIndex, early NormalIndex, conversion-based units, complex and typed values,
// extrusions of rectangles and polylines, solids along curves, alignments of every curve kind, linear and grid
// placements, runaway nesting, and the faults the reader repairs.
std::vector<std::vector<std::uint8_t>> seeds()
{
    std::string_view const head =
        "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
        "FILE_NAME('seed.ifc','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n";
    std::string_view const tail = "ENDSEC;\nEND-ISO-10303-21;\n";
    std::string_view const project =
        "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'p',$,$,$,$,$,#2);#2=IFCUNITASSIGNMENT((#3));\n"
        "#3=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);#90=IFCLOCALPLACEMENT($,#91);\n"
        "#91=IFCAXIS2PLACEMENT3D(#92,$,$);#92=IFCCARTESIANPOINT((0.,0.,0.));\n";
    std::vector<std::string> bodies{
        // Nested, mirrored and styled mapped items over a textured triangulated set and a polygonal set with a hole.
        std::string(project) + std::string(test::richIfcModel),
        // A type whose map nothing uses, an inch unit, IFC2X3's style assignment, an implicit texture map, an early
        // NormalIndex and a PnIndex with a bad entry.
        "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'p',$,$,$,$,$,#2);#2=IFCUNITASSIGNMENT((#4,#5));\n"
        "#4=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);#5=IFCCONVERSIONBASEDUNIT(#6,.LENGTHUNIT.,'inch',#7);\n"
        "#6=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);#7=IFCMEASUREWITHUNIT(IFCLENGTHMEASURE(25.4),#8);\n"
        "#8=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);#91=IFCAXIS2PLACEMENT3D(#92,$,$);"
        "#92=IFCCARTESIANPOINT((0.,0.,0.));\n"
        "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.)));\n"
        "#11=IFCTRIANGULATEDFACESET(#10,((0.,0.,1.)),$,((1,2,3)),((1,1,1)));\n"
        "#12=IFCTRIANGULATEDFACESET(#10,$,.F.,((1,2,3),(1,2,4)),(1,2,3,9));\n"
        "#21=IFCTEXTUREVERTEXLIST(((0.,0.),(1.,0.),(0.,1.)));#22=IFCINDEXEDTRIANGLETEXTUREMAP((),#11,#21,$);\n"
        "#40=IFCSTYLEDITEM(#11,(#44),$);#44=IFCPRESENTATIONSTYLEASSIGNMENT((#41));\n"
        "#41=IFCSURFACESTYLE($,.POSITIVE.,(#42));#42=IFCSURFACESTYLESHADING(#43,$);#43=IFCCOLOURRGB($,2.,-1.,0.5);\n"
        "#60=IFCREPRESENTATIONMAP(#91,#62);#62=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11,#12));\n"
        "#110=IFCFURNITURETYPE('3aB2YO$MX4xv5uCqZZG05x',$,'t',$,$,$,(#60),$,$,.NOTDEFINED.);\n",
        // Extrusions of a rectangle and of a polyline, on an axis representation beside the body, in a complex
        // placement-free product, and a long chain of placements.
        std::string(project) +
            "#20=IFCEXTRUDEDAREASOLID(#21,#24,#23,1000.);#21=IFCRECTANGLEPROFILEDEF(.AREA.,$,#22,2000.,300.);\n"
            "#22=IFCAXIS2PLACEMENT2D(#25,$);#25=IFCCARTESIANPOINT((0.,0.));#23=IFCDIRECTION((0.,0.,1.));\n"
            "#24=IFCAXIS2PLACEMENT3D(#92,$,$);\n"
            "#30=IFCEXTRUDEDAREASOLID(#31,$,#33,500.);#31=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#32);\n"
            "#32=IFCPOLYLINE((#25,#34,#35,#25));#34=IFCCARTESIANPOINT((100.,0.));#35=IFCCARTESIANPOINT((0.,100.));\n"
            "#33=IFCDIRECTION((0.6,0.,0.8));\n"
            "#40=IFCLOCALPLACEMENT(#41,#91);#41=IFCLOCALPLACEMENT(#42,#91);#42=IFCLOCALPLACEMENT($,#91);\n"
            "#12=IFCWALL('2XQ$n5SLP5MBLyL442paFx',$,'wall',$,$,#40,#11,$,$);#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10,#13)"
            ");\n"
            "#10=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#20,#30));\n"
            "#13=IFCSHAPEREPRESENTATION($,'Axis','Curve2D',(#32));\n"
            "#50=(IFCREPRESENTATIONITEM()IFCGEOMETRICREPRESENTATIONITEM()IFCSOLIDMODEL());\n",
        // Mapped items that fan out, two levels of three, and one that maps itself.
        std::string(project) +
            "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.)));\n"
            "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3)),$);#71=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#92,$,$);\n"
            "#60=IFCREPRESENTATIONMAP(#91,#62);#62=IFCSHAPEREPRESENTATION($,'Body','T',(#11,#11,#11));\n"
            "#70=IFCMAPPEDITEM(#60,#71);#160=IFCREPRESENTATIONMAP(#91,#162);\n"
            "#162=IFCSHAPEREPRESENTATION($,'Body','T',(#70,#70,#70,#170));#170=IFCMAPPEDITEM(#160,#71);\n"
            "#100=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'p',$,$,#90,#101,$,$);\n"
            "#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#102));#102=IFCSHAPEREPRESENTATION($,'Body','T',(#170));\n",
        // Solids along curves: a swept disk along a bent composite curve, a fixed-reference sweep along a polyline,
        // a sectioned solid on an alignment with a gradient.
        std::string(project) +
            "#30=IFCCARTESIANPOINT((0.,0.,0.));#31=IFCCARTESIANPOINT((900.,0.,0.));#32=IFCPOLYLINE((#30,#31));\n"
            "#33=IFCCARTESIANPOINT((900.,0.,100.));#34=IFCDIRECTION((0.,-1.,0.));#35=IFCDIRECTION((0.,0.,-1.));\n"
            "#36=IFCAXIS2PLACEMENT3D(#33,#34,#35);#37=IFCCIRCLE(#36,100.);\n"
            "#38=IFCTRIMMEDCURVE(#37,(IFCPARAMETERVALUE(0.)),(IFCPARAMETERVALUE(1.5707963267949)),.T.,.PARAMETER.);\n"
            "#42=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#32);#43=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#38);\n"
            "#45=IFCCOMPOSITECURVE((#42,#43),.F.);#20=IFCSWEPTDISKSOLID(#45,10.,4.,$,$);\n"
            "#21=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,300.,500.);#39=IFCDIRECTION((1.,0.,0.));\n"
            "#26=IFCFIXEDREFERENCESWEPTAREASOLID(#21,$,#32,$,$,#39);\n"
            "#50=IFCCARTESIANPOINT((0.,0.));#51=IFCDIRECTION((1.,0.));#52=IFCAXIS2PLACEMENT2D(#50,#51);\n"
            "#53=IFCVECTOR(#51,1.);#54=IFCLINE(#50,#53);\n"
            "#55=IFCCURVESEGMENT(.CONTINUOUS.,#52,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(10000.),#54);\n"
            "#56=IFCCOMPOSITECURVE((#55),.F.);#57=IFCDIRECTION((0.999800059980007,0.0199960011996001));\n"
            "#58=IFCAXIS2PLACEMENT2D(#50,#57);\n"
            "#59=IFCCURVESEGMENT(.CONTINUOUS.,#58,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(10002.),#54);\n"
            "#60=IFCGRADIENTCURVE((#59),.F.,#56,$);\n"
            "#61=IFCPOINTBYDISTANCEEXPRESSION(IFCLENGTHMEASURE(1000.),$,$,$,#60);#62=IFCAXIS2PLACEMENTLINEAR(#61,$,$);"
            "\n"
            "#63=IFCPOINTBYDISTANCEEXPRESSION(IFCLENGTHMEASURE(7000.),$,$,$,#60);#64=IFCAXIS2PLACEMENTLINEAR(#63,$,$);"
            "\n"
            "#27=IFCSECTIONEDSOLIDHORIZONTAL(#60,(#21,#21),(#62,#64));\n"
            "#10=IFCSHAPEREPRESENTATION($,'Body','AdvancedSweptSolid',(#20,#26,#27));\n"
            "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
            "#12=IFCRAIL('2XQ$n5SLP5MBLyL442paFx',$,'rail',$,$,#90,#11,$,$);\n",
        // Products placed along an alignment and at a grid intersection.
        std::string(project) +
            "#50=IFCCARTESIANPOINT((0.,0.));#51=IFCDIRECTION((1.,0.));#52=IFCAXIS2PLACEMENT2D(#50,#51);\n"
            "#53=IFCVECTOR(#51,1.);#54=IFCLINE(#50,#53);\n"
            "#55=IFCCURVESEGMENT(.CONTINUOUS.,#52,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(10000.),#54);\n"
            "#56=IFCCOMPOSITECURVE((#55),.F.);\n"
            "#61=IFCPOINTBYDISTANCEEXPRESSION(IFCLENGTHMEASURE(500.),IFCLENGTHMEASURE(100.),$,$,#56);\n"
            "#62=IFCAXIS2PLACEMENTLINEAR(#61,#63,$);#63=IFCDIRECTION((0.,0.,1.));#64=IFCLINEARPLACEMENT($,#62,$);\n"
            "#70=IFCCARTESIANPOINT((0.,5000.));#71=IFCCARTESIANPOINT((5000.,0.));#72=IFCPOLYLINE((#50,#70));\n"
            "#73=IFCPOLYLINE((#50,#71));#74=IFCGRIDAXIS('A',#72,.T.);#75=IFCGRIDAXIS('1',#73,.T.);\n"
            "#76=IFCGRID('3aB2YO$MX4xv5uCqZZG05x',$,'g',$,$,#90,$,(#74),(#75),$,$);\n"
            "#77=IFCVIRTUALGRIDINTERSECTION((#74,#75),(100.,200.,0.));#78=IFCGRIDPLACEMENT($,#77,$);\n"
            "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1000.,0.,0.),(0.,1000.,0.)));\n"
            "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3)),$);\n"
            "#102=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11));#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#102));\n"
            "#100=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'p',$,$,#64,#101,$,$);\n"
            "#110=IFCBUILDINGELEMENTPROXY('2kTvXnbbzCWw8lcMd1dR4o',$,'q',$,$,#78,#101,$,$);\n",
        // An alignment of every parent curve kind, with a gradient and a cant, a rail's section swept along it and a
        // product placed on it.
        std::string(project) +
            "#50=IFCCARTESIANPOINT((0.,0.));#51=IFCDIRECTION((1.,0.));#52=IFCAXIS2PLACEMENT2D(#50,#51);\n"
            "#53=IFCVECTOR(#51,1.);#54=IFCLINE(#50,#53);#55=IFCCIRCLE(#52,50000.);#56=IFCCLOTHOID(#52,20000.);\n"
            "#57=IFCCOSINESPIRAL(#52,30000.,$);#58=IFCSINESPIRAL(#52,30000.,$,$);\n"
            "#59=IFCSECONDORDERPOLYNOMIALSPIRAL(#52,40000.,$,$);#60=IFCTHIRDORDERPOLYNOMIALSPIRAL(#52,50000.,$,$,$);\n"
            "#61=IFCPOLYNOMIALCURVE(#52,(0.,1.),(0.,0.,1.E-5),$);\n"
            "#62=IFCCURVESEGMENT(.CONTINUOUS.,#52,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(1000.),#54);\n"
            "#63=IFCCURVESEGMENT(.CONTINUOUS.,#52,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(1000.),#55);\n"
            "#64=IFCCURVESEGMENT(.CONTINUOUS.,#52,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(1000.),#56);\n"
            "#65=IFCCURVESEGMENT(.CONTINUOUS.,#52,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(1000.),#57);\n"
            "#66=IFCCURVESEGMENT(.CONTINUOUS.,#52,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(1000.),#58);\n"
            "#67=IFCCURVESEGMENT(.CONTINUOUS.,#52,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(1000.),#59);\n"
            "#68=IFCCURVESEGMENT(.CONTINUOUS.,#52,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(1000.),#60);\n"
            "#69=IFCCURVESEGMENT(.CONTINUOUS.,#52,IFCPARAMETERVALUE(0.),IFCPARAMETERVALUE(1000.),#61);\n"
            "#70=IFCCOMPOSITECURVE((#62,#63,#64,#65,#66,#67,#68,#69),.F.);\n"
            "#71=IFCCURVESEGMENT(.CONTINUOUS.,#52,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(8000.),#54);\n"
            "#72=IFCGRADIENTCURVE((#71),.F.,#70,$);\n"
            "#73=IFCCARTESIANPOINT((0.,0.,0.));#74=IFCDIRECTION((0.,0.1,1.));#75=IFCAXIS2PLACEMENT3D(#73,#74,$);\n"
            "#76=IFCCARTESIANPOINT((4000.,0.,0.));#77=IFCAXIS2PLACEMENT3D(#76,$,$);\n"
            "#78=IFCCURVESEGMENT(.CONTINUOUS.,#75,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(4000.),#54);\n"
            "#79=IFCSEGMENTEDREFERENCECURVE((#78),.F.,#72,#77);\n"
            "#80=IFCPOINTBYDISTANCEEXPRESSION(IFCLENGTHMEASURE(2500.),$,$,$,#79);#81=IFCAXIS2PLACEMENTLINEAR(#80,$,$);"
            "\n"
            "#82=IFCPOINTBYDISTANCEEXPRESSION(IFCLENGTHMEASURE(3500.),$,$,$,#79);#83=IFCAXIS2PLACEMENTLINEAR(#82,$,$);"
            "\n"
            "#84=IFCLINEARPLACEMENT($,#81,$);#21=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,400.,200.);\n"
            "#20=IFCSECTIONEDSOLIDHORIZONTAL(#79,(#21,#21),(#81,#83));\n"
            "#10=IFCSHAPEREPRESENTATION($,'Body','AdvancedSweptSolid',(#20));#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));"
            "\n"
            "#12=IFCRAIL('2XQ$n5SLP5MBLyL442paFx',$,'rail',$,$,#84,#11,$,$);\n",
    };
    // 34 levels of mapped items, one inside the next: deeper than the reader follows.
    std::string deep =
        std::string(project) +
        "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.)));\n"
        "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3)),$);#12=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#92,$,$);\n"
        "#1001=IFCSHAPEREPRESENTATION($,'Body','T',(#11));#1002=IFCREPRESENTATIONMAP(#91,#1001);\n";
    for (int level = 1; level <= 34; ++level) {
        std::string const n = std::to_string(1000 + 10 * level);
        deep += "#" + n + "=IFCMAPPEDITEM(#" + std::to_string(992 + 10 * level) + ",#12);#" +
                std::to_string(1001 + 10 * level) + "=IFCSHAPEREPRESENTATION($,'Body','T',(#" + n + "));#" +
                std::to_string(1002 + 10 * level) + "=IFCREPRESENTATIONMAP(#91,#" + std::to_string(1001 + 10 * level) +
                ");\n";
    }
    bodies.push_back(deep + "#100=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'p',$,$,#90,#101,$,$);\n"
                            "#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#1341));\n");
    std::vector<std::vector<std::uint8_t>> out;
    for (std::string const& body : bodies) {
        std::string const text = std::string(head) + body + std::string(tail);
        out.emplace_back(text.begin(), text.end());
    }
    return out;
}

} // namespace zet::fuzz

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    try {
        zet::fuzz::run(data, size);
    } catch (...) {
        // Only StepError may leave the parse, and nothing may leave the extraction or the mapping.
        bool const onlyStepErrorsLeaveTheReader = false;
        ZET_FUZZ_CHECK(onlyStepErrorsLeaveTheReader);
    }
    return 0;
}
