#include <gtest/gtest.h>

#include "GeometryTestSupport.h"
#include "Ifc/Geometry/MeshTopologyPrivate.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace zet::ifc::test {
namespace {

// How a BrepWriter writes its faces.
struct BrepOptions {
    bool pointsPerFace = false;  // each face its own point instances (equal coordinates)
    bool outerUnflagged = false; // the outer loops as IfcFaceBound, not IfcFaceOuterBound
    bool outerReversed = false;  // every other outer loop written the other way round with Orientation .F.
    bool holesSameWay = false;   // holes written winding as their outer loop
};

// Writes breps instance by instance; ids from #100 up, the item at #20 of a wall placed at #90.
class BrepWriter {
public:
    explicit BrepWriter(BrepOptions options = {}) : options_(options) {}

    // A point, shared unless pointsPerFace.
    int point(Vector3 const& p)
    {
        // Points match on exact equality, and the first match wins. With pointsPerFace nothing
        // matches, so each call writes a new instance even for a corner already written.
        for (auto const& [q, id] : points_) {
            if (q == p && !options_.pointsPerFace) {
                return id;
            }
        }
        // std::to_string gives a decimal point, which STEP demands of a real, and six decimals: 50
        // becomes 50.000000. Coordinates finer than that would be rounded in the text.
        int const id = add("IFCCARTESIANPOINT((" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," +
                           std::to_string(p[2]) + "))");
        points_.push_back({p, id});
        return id;
    }
    // A face of an outer loop (counter-clockwise seen from outside) and holes (clockwise).
    int face(std::vector<Vector3> outer, std::vector<std::vector<Vector3>> holes = {})
    {
        std::string bounds;
        // The counter moves only when outerReversed is set, because && stops early otherwise.
        // Faces 0, 2, 4 and so on are then reversed.
        bool const reversed = options_.outerReversed && faces_++ % 2 == 0;
        if (reversed) {
            std::reverse(outer.begin(), outer.end());
        }
        // A reversed loop gets Orientation .F., which turns it back, so the face described is the
        // same as without the option.
        bounds += "#" + std::to_string(bound(outer, !options_.outerUnflagged, !reversed));
        for (auto& hole : holes) {
            // The turned hole keeps Orientation .T., so the text really does give it the winding
            // of the outer loop, and the reader has to sort that out itself.
            if (options_.holesSameWay) {
                std::reverse(hole.begin(), hole.end());
            }
            bounds += ",#" + std::to_string(bound(hole, false, true));
        }
        return add("IFCFACE((" + bounds + "))");
    }
    // A shell of the faces.
    int shell(std::string_view type, std::vector<int> const& faces)
    {
        return add(std::string(type) + "((" + ids(faces) + "))");
    }
    // The text: the instances and a wall whose body is item #20.
    std::string text(std::string const& item20) const
    {
        // The fixed ids #10 to #20 and #90 stay below the writer's first id, 100, so the two
        // ranges cannot collide.
        return "#10=IFCSHAPEREPRESENTATION($,'Body','Brep',(#20));\n"
               "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
               "#12=IFCWALL('2XQ$n5SLP5MBLyL442paFx',$,'wall',$,$,#90,#11,$,$);\n"
               "#20=" +
               item20 + ";\n" + text_;
    }

    // Faces of a box [lo, hi] wound outward, each a list of corners: bottom, top, then the sides.
    static std::vector<std::vector<Vector3>> boxFaces(Vector3 lo, Vector3 hi)
    {
        // Each argument picks the low (0) or high (1) bound on its axis.
        auto const c = [&](int x, int y, int z) {
            return Vector3{x ? hi[0] : lo[0], y ? hi[1] : lo[1], z ? hi[2] : lo[2]};
        };
        // Seen from above the bottom runs clockwise, which points its normal down, and the top
        // counter-clockwise. The order matters to callers: the test of open shells removes the top
        // by its index, 1.
        return {{c(0, 0, 0), c(0, 1, 0), c(1, 1, 0), c(1, 0, 0)}, {c(0, 0, 1), c(1, 0, 1), c(1, 1, 1), c(0, 1, 1)},
                {c(0, 0, 0), c(1, 0, 0), c(1, 0, 1), c(0, 0, 1)}, {c(1, 0, 0), c(1, 1, 0), c(1, 1, 1), c(1, 0, 1)},
                {c(1, 1, 0), c(0, 1, 0), c(0, 1, 1), c(1, 1, 1)}, {c(0, 1, 0), c(0, 0, 0), c(0, 0, 1), c(0, 1, 1)}};
    }
    // The faces of a box as one shell.
    int boxShell(std::string_view type, Vector3 lo, Vector3 hi)
    {
        std::vector<int> faces;
        for (auto const& f : boxFaces(lo, hi)) {
            faces.push_back(face(f));
        }
        return shell(type, faces);
    }

    // A square tube: a box 1000 x 1000 x 500 with a 400 x 400 hole through it from top to bottom; the top and bottom
    // faces have a hole each. Its faces in order: bottom, top, four outer sides, four inner sides.
    std::vector<int> tubeFaces()
    {
        auto const square = [](double a, double b, double z) {
            return std::vector<Vector3>{{a, a, z}, {b, a, z}, {b, b, z}, {a, b, z}};
        };
        // All four squares run counter-clockwise seen from above, with corner k of the bottom
        // below corner k of the top; the faces below rely on both.
        std::vector<Vector3> const ob = square(0, 1000, 0), ot = square(0, 1000, 500);
        std::vector<Vector3> const ib = square(300, 700, 0), it = square(300, 700, 500);
        std::vector<int> faces;
        // The bottom looks down, so its outer loop takes the square backwards and its hole takes
        // it forwards; the top does the opposite.
        faces.push_back(face({ob[0], ob[3], ob[2], ob[1]}, {{ib[0], ib[1], ib[2], ib[3]}}));
        faces.push_back(face({ot[0], ot[1], ot[2], ot[3]}, {{it[0], it[3], it[2], it[1]}}));
        for (int k = 0; k < 4; ++k) {
            int const n = (k + 1) % 4;
            faces.push_back(face({ob[k], ob[n], ot[n], ot[k]}));
        }
        for (int k = 0; k < 4; ++k) {
            int const n = (k + 1) % 4;
            // Going from n to k instead of k to n turns these sides towards the hole, which is
            // away from the material. For k = 0 the side at y = 300 faces +y.
            faces.push_back(face({ib[n], ib[k], it[k], it[n]}));
        }
        return faces;
    }

    static std::string ids(std::vector<int> const& list)
    {
        std::string out;
        for (int const id : list) {
            out += (out.empty() ? "#" : ",#") + std::to_string(id);
        }
        return out;
    }

    // Ids follow the order of the calls, and the returned one is the only handle on the instance.
    // The text is stored as given, so tests can also write instances that are deliberately broken.
    int add(std::string const& instance)
    {
        int const id = next_++;
        text_ += "#" + std::to_string(id) + "=" + instance + ";\n";
        return id;
    }

private:
    // Writes the points, then their loop, then the bound, and returns the id of the bound. The
    // flag `forward` becomes its Orientation; the corners are written in the order given.
    int bound(std::vector<Vector3> const& corners, bool outer, bool forward)
    {
        std::vector<int> ids;
        for (Vector3 const& p : corners) {
            ids.push_back(point(p));
        }
        // The local vector hides the static function of the same name, hence the qualified call.
        int const loop = add("IFCPOLYLOOP((" + BrepWriter::ids(ids) + "))");
        return add(std::string(outer ? "IFCFACEOUTERBOUND" : "IFCFACEBOUND") + "(#" + std::to_string(loop) + "," +
                   (forward ? ".T." : ".F.") + ")");
    }

    BrepOptions options_;
    int next_ = 100;
    // Faces written so far, counted only under outerReversed.
    int faces_ = 0;
    std::string text_;
    // Points already written with their ids, searched by point() to share them.
    std::vector<std::pair<Vector3, int>> points_;
};

// The one item's mesh of a model of one product.
geometry::Mesh itemMesh(TessellatedModel const& model)
{
    // A failed count does not stop the helper; it is recorded and the mesh is still built.
    EXPECT_EQ(model.products.size(), 1u);
    return placedMesh(model);
}

TEST(FacetedBrep, FacesWithHolesEncloseTheirVolumeWhateverTheWritingOfTheirBounds)
{
    // (1,000,000 - 160,000) · 500 = 4.2e8.
    double const volume = (1000. * 1000. - 400. * 400.) * 500.;
    struct Case {
        char const* name;
        BrepOptions options;
    };
    // Every case describes the same tube, so one set of expectations serves them all.
    for (Case const c : {Case{"as the standard writes", {}}, Case{"points repeated per face", {.pointsPerFace = true}},
                         Case{"no outer bound flagged", {.outerUnflagged = true}},
                         Case{"some outer loops reversed, Orientation false", {.outerReversed = true}},
                         Case{"holes winding as their outer loop", {.holesSameWay = true}}}) {
        SCOPED_TRACE(c.name);
        BrepWriter w(c.options);
        int const shell = w.shell("IFCCLOSEDSHELL", w.tubeFaces());
        TessellatedModel const model = extract(w.text("IFCFACETEDBREP(#" + std::to_string(shell) + ")"));
        // The streamed message is evaluated only when the check fails, so diagnostics[0] is not
        // touched while the list is empty.
        EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
        geometry::Mesh const mesh = itemMesh(model);
        EXPECT_TRUE(mesh.closed);
        // Two pierced faces and eight sides: a hole belongs to its face and does not count as one.
        EXPECT_EQ(mesh.faceCount(), 10u);
        EXPECT_NEAR(geometry::signedVolume(mesh), volume, volume * 1e-12);
    }
}

TEST(FacetedBrep, AShellWrittenInsideOutIsTurnedOutward)
{
    BrepWriter w;
    std::vector<int> faces;
    // Taken by value so that it can be reversed. Turning all six faces keeps the shell consistent
    // but would make its volume -6e6 if it were left as written.
    for (auto face : BrepWriter::boxFaces({0, 0, 0}, {100, 200, 300})) {
        std::reverse(face.begin(), face.end());
        faces.push_back(w.face(face));
    }
    int const shell = w.shell("IFCCLOSEDSHELL", faces);
    geometry::Mesh const mesh = itemMesh(extract(w.text("IFCFACETEDBREP(#" + std::to_string(shell) + ")")));
    EXPECT_TRUE(mesh.closed);
    EXPECT_NEAR(geometry::signedVolume(mesh), 100. * 200. * 300., 1e-3);
}

TEST(FacetedBrep, ShellsThatAreNotClosedGiveOpenMeshes)
{
    struct Case {
        char const* item;  // %s: the shell
        char const* shell; // its type
        bool withoutTop;
        bool reported; // a closed shell that is not
    };
    // Closure needs more than a complete box: the second and fourth cases have all six faces and
    // still expect an open mesh, one for its IFCOPENSHELL, the other for being a surface model.
    // Only the first, a closed shell lacking its top, is to be reported.
    for (Case const c : {Case{"IFCFACETEDBREP(#%s)", "IFCCLOSEDSHELL", true, true},
                         Case{"IFCFACETEDBREP(#%s)", "IFCOPENSHELL", false, false},
                         Case{"IFCSHELLBASEDSURFACEMODEL((#%s))", "IFCOPENSHELL", true, false},
                         Case{"IFCSHELLBASEDSURFACEMODEL((#%s))", "IFCCLOSEDSHELL", false, false},
                         Case{"IFCFACEBASEDSURFACEMODEL((#%s))", "IFCCONNECTEDFACESET", false, false}}) {
        SCOPED_TRACE(std::string(c.item) + " " + c.shell);
        BrepWriter w;
        std::vector<int> faces;
        for (auto const& face : BrepWriter::boxFaces({0, 0, 0}, {100, 100, 100})) {
            faces.push_back(w.face(face));
        }
        if (c.withoutTop) {
            faces.erase(faces.begin() + 1);
        }
        std::string item = c.item;
        // The shell is written while this argument is evaluated, so its faces must all exist by
        // now.
        item.replace(item.find("%s"), 2, std::to_string(w.shell(c.shell, faces)));
        TessellatedModel const model = extract(w.text(item));
        geometry::Mesh const mesh = itemMesh(model);
        EXPECT_FALSE(mesh.closed);
        EXPECT_EQ(mesh.faceCount(), c.withoutTop ? 5u : 6u);
        EXPECT_EQ(!model.diagnostics.empty(), c.reported);
    }
}

TEST(FacetedBrep, VoidsAreTakenFromTheVolumeHoweverTheirShellsWind)
{
    for (bool const voidInward : {false, true}) {
        SCOPED_TRACE(voidInward ? "void written facing inward" : "void written as a solid");
        BrepWriter w;
        int const outer = w.boxShell("IFCCLOSEDSHELL", {0, 0, 0}, {1000, 1000, 1000});
        std::vector<int> faces;
        // The cavity is centred in the outer cube with 250 to spare on every side, so the two
        // shells never touch.
        for (auto face : BrepWriter::boxFaces({250, 250, 250}, {750, 750, 750})) {
            if (voidInward) {
                std::reverse(face.begin(), face.end());
            }
            faces.push_back(w.face(face));
        }
        int const cavity = w.shell("IFCCLOSEDSHELL", faces);
        TessellatedModel const model = extract(
            w.text("IFCFACETEDBREPWITHVOIDS(#" + std::to_string(outer) + ",(#" + std::to_string(cavity) + "))"));
        EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
        geometry::Mesh const mesh = itemMesh(model);
        EXPECT_TRUE(mesh.closed);
        EXPECT_TRUE(geometry::edgesPairUp(mesh));
        // 1e9 - 1.25e8 = 8.75e8 for both windings; a cavity added instead of taken away would give
        // 1.125e9.
        EXPECT_NEAR(geometry::signedVolume(mesh), 1e9 - 500. * 500. * 500., 1e-3);
    }
}

TEST(FacetedBrep, LoopsOfNoAreaAndBrokenFacesAreLeftOutAndReportedTheRestDrawn)
{
    BrepWriter w;
    std::vector<int> faces;
    for (auto const& face : BrepWriter::boxFaces({0, 0, 0}, {100, 100, 100})) {
        faces.push_back(w.face(face));
    }
    // These coordinates are box corners already written, so point() returns the existing ids and
    // the bad faces share their points with the good ones.
    int const a = w.point({0, 0, 0});
    int const b = w.point({100, 0, 0});
    // Three references but only two distinct points, so the loop encloses nothing.
    int const sliver =
        w.add("IFCPOLYLOOP((#" + std::to_string(a) + ",#" + std::to_string(b) + ",#" + std::to_string(a) + "))");
    int const sliverBound = w.add("IFCFACEOUTERBOUND(#" + std::to_string(sliver) + ",.T.)");
    faces.push_back(w.add("IFCFACE((#" + std::to_string(sliverBound) + "))"));
    // #9999 is never written: the ids count up from 100 and stay far below it.
    int const dangling = w.add("IFCPOLYLOOP((#" + std::to_string(a) + ",#" + std::to_string(b) + ",#9999))");
    int const danglingBound = w.add("IFCFACEOUTERBOUND(#" + std::to_string(dangling) + ",.T.)");
    faces.push_back(w.add("IFCFACE((#" + std::to_string(danglingBound) + "))"));
    faces.push_back(b); // not a face at all
    int const shell = w.shell("IFCCLOSEDSHELL", faces);
    TessellatedModel const model = extract(w.text("IFCFACETEDBREP(#" + std::to_string(shell) + ")"));
    // Each fault is reported against a different level: the bound for the sliver, the loop for the
    // missing point, and the shell for the entry that is no face.
    EXPECT_TRUE(hasDiagnostic(model, static_cast<std::uint64_t>(sliverBound), "fewer than three distinct points"));
    EXPECT_TRUE(hasDiagnostic(model, static_cast<std::uint64_t>(dangling), "#9999"));
    EXPECT_TRUE(hasDiagnostic(model, static_cast<std::uint64_t>(shell), "not of an expected type"));
    geometry::Mesh const mesh = itemMesh(model);
    EXPECT_EQ(mesh.faceCount(), 6u);
    EXPECT_TRUE(mesh.closed); // the six good faces still close the box
    EXPECT_NEAR(geometry::signedVolume(mesh), 1e6, 1e-6);
}

// A box [0, 100] x [0, 200] x [0, 300] as an IfcAdvancedBrep of planar faces bounded by edge loops; each edge an
// IfcEdgeCurve used forward by one face and backward by the other, its geometry a polyline through its midpoint
// (every other one written from its end with SameSense false) or, for `curvedEdge`, a circle for one edge.
std::string advancedBox(BrepWriter& w, bool curvedEdge)
{
    // Keyed by the direction in which the first face runs along the edge. In a box wound outward
    // the neighbouring face runs the other way, so it finds the edge by looking up the reversed
    // pair.
    std::map<std::pair<int, int>, int> edges; // (start point, end point) → IfcEdgeCurve
    std::map<int, int> vertices;              // point → IfcVertexPoint
    int const plane = w.add("IFCPLANE(#91)");
    // Writes a vertex the first time its point is asked for and returns the same id afterwards;
    // the 0 put in by emplace is replaced at once.
    auto const vertex = [&](int p) {
        auto [it, added] = vertices.emplace(p, 0);
        if (added) {
            it->second = w.add("IFCVERTEXPOINT(#" + std::to_string(p) + ")");
        }
        return it->second;
    };
    std::vector<int> faces;
    for (auto const& corners : BrepWriter::boxFaces({0, 0, 0}, {100, 200, 300})) {
        std::vector<int> oriented;
        for (std::size_t k = 0; k < corners.size(); ++k) {
            Vector3 const a = corners[k];
            Vector3 const b = corners[(k + 1) % corners.size()];
            // Edges and vertices are keyed by point id, so equal corners must give equal ids. This
            // needs a writer without pointsPerFace.
            int const pa = w.point(a);
            int const pb = w.point(b);
            bool forward = true;
            auto it = edges.find({pb, pa});
            if (it != edges.end()) {
                forward = false;
            } else {
                int const middle = w.point({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2});
                // Read before the new edge is stored, so the first edge counts as 0 and is written
                // with .T., the second with .F., and so on.
                bool const sameSense = edges.size() % 2 == 0;
                std::string geometry;
                // True just for the first edge made, from (0, 0, 0) to (0, 200, 0), which the
                // bottom shares with the side at x = 0.
                if (curvedEdge && edges.empty()) {
                    geometry = "#" + std::to_string(w.add("IFCCIRCLE(#91,50.)"));
                } else {
                    geometry = "#" + std::to_string(w.add("IFCPOLYLINE((" +
                                                          BrepWriter::ids(sameSense ? std::vector{pa, middle, pb}
                                                                                    : std::vector{pb, middle, pa}) +
                                                          "))"));
                }
                // The vertices stay in the order pa, pb even when the polyline runs from pb to pa;
                // SameSense .F. is what reconciles the two.
                int const edge = w.add("IFCEDGECURVE(#" + std::to_string(vertex(pa)) + ",#" +
                                       std::to_string(vertex(pb)) + "," + geometry + (sameSense ? ",.T.)" : ",.F.)"));
                it = edges.emplace(std::pair{pa, pb}, edge).first;
            }
            oriented.push_back(
                w.add("IFCORIENTEDEDGE(*,*,#" + std::to_string(it->second) + (forward ? ",.T.)" : ",.F.)")));
        }
        int const loop = w.add("IFCEDGELOOP((" + BrepWriter::ids(oriented) + "))");
        int const bound = w.add("IFCFACEOUTERBOUND(#" + std::to_string(loop) + ",.T.)");
        // All six faces name the same plane although they lie in different ones, so the expected
        // volume can only come from their edge loops.
        faces.push_back(w.add("IFCADVANCEDFACE((#" + std::to_string(bound) + "),#" + std::to_string(plane) + ",.T.)"));
    }
    return "IFCADVANCEDBREP(#" + std::to_string(w.shell("IFCCLOSEDSHELL", faces)) + ")";
}

TEST(FacetedBrep, AdvancedBrepsOfStraightOrCurvedEdgesAreReadWhole)
{
    BrepWriter straight;
    std::string const item = advancedBox(straight, false);
    TessellatedModel const model = extract(straight.text(item));
    EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
    geometry::Mesh const mesh = itemMesh(model);
    EXPECT_TRUE(mesh.closed);
    EXPECT_EQ(mesh.points.size(), 8u + 12u); // the corners and the edges' midpoints
    EXPECT_NEAR(geometry::signedVolume(mesh), 100. * 200. * 300., 1e-3);

    // An edge on a circle that misses its vertices still bounds both its faces, with the same points: the shell is
    // read whole (a closed shell only where the faces then still wind one way).
    BrepWriter curved;
    TessellatedModel const partial = extract(curved.text(advancedBox(curved, true)));
    geometry::Mesh const whole = itemMesh(partial);
    EXPECT_EQ(whole.faceCount(), 6u);
}

} // namespace
} // namespace zet::ifc::test
