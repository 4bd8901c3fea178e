/*
 * Turns the viewer's command line into a ViewerOptions value and works out how much memory a run
 * may take. The parser walks the arguments once, left to right, and stops at the first error, so
 * its caller gets either a full set of options or one message. Class lists go through a helper
 * that checks each name against the known IFC classes before storing it. The memory budget is
 * worked out from finished options, where a limit of zero stands for "not given". The usage text
 * is a plain literal that repeats the ranges the parser enforces, so the two have to change
 * together.
 */
#include "ViewerOptions.h"

#include "CommandLine.h"
#include "Ifc/Memory/MemoryBudget.h"
#include "Ifc/Model/ClassFilter.h"

#include <optional>
#include <string_view>

namespace zet::viewer {

// Nothing here is computed from the parser: the limits (sides 1 to 8192, threads 1 to 1024), the
// option names and the defaults are typed into the text. Whoever changes a bound or adds an option
// below must edit this literal too, or the help and the error messages will disagree.
std::string viewerUsage()
{
    return "Usage: zetdraw-view FILE.ifc [--out DIR] [--size WxH] [--only glb|png] [--threads N] [--flatten]\n"
           "                    [--max-memory SIZE] [--no-gpu-instancing] [--compress] [--lod] [--properties]\n"
           "                    [--quiet] [--include-types] [--exclude CLASS[,CLASS...]]\n"
           "                    [--include CLASS[,CLASS...]] [--show-back-faces] [--view V] [--frame all]\n"
           "                    [--edges] [--help]\n"
           "\n"
           "Reads the geometry of an IFC2X3, IFC4 or IFC4X3 file (tessellated face sets, and the\n"
           "extruded and revolved solids, CSG, breps and surface models the reader turns into them,\n"
           "placed and mapped) with its colours and textures (styled items, materials, the type's\n"
           "material, else a colour per IFC class; per-face colour maps; image, blob and pixel\n"
           "textures), draws it through ZetDraw and writes DIR/FILE.glb (binary glTF, metres, z up\n"
           "turned to y up) and DIR/FILE.png (offscreen render with a camera that frames the model).\n"
           "Surfaces the file does not declare closed show both sides, closed ones their outside.\n"
           "Each face set is made ready once, in its own coordinates, however many elements show it\n"
           "(through representation maps, say): every use is an instance, a node with its matrix in\n"
           "the .glb. A product's node (its one item's, or one around its items) carries its\n"
           "GlobalId, class, name and express id as extras and hangs under the spatial structure\n"
           "(project, site, building, storey); the scene's extras hold the origin shift and the\n"
           "georeference.\n"
           "It prints per element the IFC entity, the triangles and vertices and, where a\n"
           "face set was made ready, the time of each stage:\n"
           "  map         IFC lists into the library's face sets (0-based, index maps)\n"
           "  convert     TriangulatedFaceSetOpenGL::createFromFaceSet (triangulated sets)\n"
           "  normals     calculateNormals, sharp edges or round sides (sets without normals)\n"
           "  tessellate  Tesselator::tesselate (polygonal sets)\n"
           "  pack        checks, zero-area triangles left out, 32-bit floats for the back ends\n"
           "  draw        the mesh and its instances handed to both back ends\n"
           "\n"
           "  --out DIR       directory for the files (default zetdraw-out/)\n"
           "  --size WxH      size of the picture in pixels, each side 1 to 8192 (default 1280x800)\n"
           "  --only glb|png  write only the glTF file or only the picture\n"
           "  --threads N     threads for parsing, extracting, the face sets, the .glb and the render,\n"
           "                  1 to 1024 (default: every core); the files are the same for any number\n"
           "  --max-memory SIZE\n"
           "                  the most memory (address space) the run may take, such as 6G or 800M\n"
           "                  (default: three quarters of the machine's); a model that needs more ends\n"
           "                  with a message naming the stage, exit 1 while reading it, 4 while writing\n"
           "  --flatten       write every instance as a mesh of its own in world coordinates\n"
           "  --no-gpu-instancing\n"
           "                  a node per instance in the .glb; otherwise a mesh used 16 times or more under\n"
           "                  one node is drawn by one node with EXT_mesh_gpu_instancing, its products told\n"
           "                  apart by EXT_instance_features ids and a table in the node's extras\n"
           "  --compress      compress the .glb: EXT_meshopt_compression with KHR_mesh_quantization\n"
           "                  (positions within 0.1 mm as 16-bit integers, normals, texture coordinates\n"
           "                  and colours as small integers; meshes larger than 13 m keep float positions)\n"
           "  --lod           also a simplified version (a quarter of the triangles, within 1 % of its size)\n"
           "                  of each mesh of 1024 triangles or more, as MSFT_lod\n"
           "  --properties    also write DIR/FILE.properties.json: each product's property sets and quantities,\n"
           "                  its own and its type's, keyed by GlobalId\n"
           "  --quiet         no progress lines (otherwise shown for any stage that takes over a second)\n"
           "                  and no line per element: the totals only\n"
           "  --include-types also draw the representation maps of type objects that no element maps,\n"
           "                  each at its mapping origin (to look at a type library); otherwise a type\n"
           "                  is drawn only where its elements map it\n"
           "  --exclude CLASS[,CLASS...]\n"
           "                  leave out these IFC classes with their subtypes by the file's schema\n"
           "                  (IfcWall covers IfcWallStandardCase; any case); default IfcOpeningElement,\n"
           "                  IfcVoidingFeature, IfcSpace (openings still cut); 'none' draws them all\n"
           "  --include CLASS[,CLASS...]\n"
           "                  draw only these classes with their subtypes (the exclusions still apply\n"
           "                  within them, except to a class named here)\n"
           "  --show-back-faces\n"
           "                  draw every back face in sight in flat magenta in the picture, open surfaces\n"
           "                  included (a checking aid: on a closed element it means a wrong winding)\n"
           "  --view iso|top|front|back|left|right\n"
           "                  where the picture looks from (default iso: from the front, the left and\n"
           "                  above; a long model is seen from above, across its length)\n"
           "  --frame all     frame every part; by default parts far from all the rest (a north arrow,\n"
           "                  a type library at the origin) are left out of the framing\n"
           "  --edges         draw the sharp edges of the picture's parts in a darker shade\n"
           "  --help          print this text\n"
           "\n"
           "Exit status: 0 files written; 1 the file cannot be read or is not well-formed (the message\n"
           "names the line and the entity); 2 bad arguments; 3 the file holds no geometry that can be\n"
           "drawn (nothing written); 4 an output could not be written (nothing of it is left behind).\n"
           "Items not drawn are listed per type, and every fault of the file with its entity.\n";
}

// Answers in bytes. An explicit limit wins unchanged, even if it is larger than the machine's
// memory; otherwise the budget follows from the physical memory.
std::uint64_t memoryBudget(ViewerOptions const& options)
{
    // Zero can serve as "not given" because the parser refuses any --max-memory below 64M, so no
    // accepted value collides with it.
    if (options.maxMemory != 0) {
        return options.maxMemory;
    }
    std::uint64_t const machine = ifc::physicalMemory();
    // Dividing before multiplying keeps the product from overflowing, at the cost of a few bytes
    // of rounding: 16 GiB is 17179869184, a quarter is 4294967296, and three of those make 12 GiB.
    // If the machine's memory is reported as 0, the budget is 16 GiB; the braces make that shift
    // 64-bit, since 16 << 30 does not fit a 32-bit int.
    return machine != 0 ? machine / 4 * 3 : std::uint64_t{16} << 30;
}

namespace {

// The classes of a comma-separated list, each checked; an error names the closest known classes.
std::optional<std::string> readClasses(std::string_view option, std::optional<std::string_view> value,
                                       std::vector<std::string>& classes)
{
    // The result is the error text, so an empty optional means success. Names are appended to
    // `classes` as they pass, which means a list that fails halfway has already added its first
    // names; the caller then returns no options at all, so the partial list goes nowhere.
    if (!value || value->empty()) {
        return std::string(option) + " needs IFC class names, separated by commas, such as IfcSpace,IfcWall";
    }
    std::string_view rest = *value;
    // Takes one name per turn. For "IfcSpace,IfcWall" the comma is at 8, the name is IfcSpace and
    // the rest becomes IfcWall; the next search finds no comma, and substr with npos as its length
    // takes all that is left.
    while (true) {
        std::size_t const comma = rest.find(',');
        std::string_view const name = rest.substr(0, comma);
        // Catches a leading, doubled or trailing comma: after "IfcWall," the rest is empty, so the
        // next turn ends here instead of quietly accepting the list.
        if (name.empty()) {
            return std::string(option) + " has an empty class name in " + std::string(*value);
        }
        if (!ifc::isKnownClass(name)) {
            std::string closest;
            for (std::string const& candidate : ifc::closestClasses(name)) {
                closest += (closest.empty() ? "" : ", ") + candidate;
            }
            return std::string(option) + ": " + std::string(name) +
                   " is not an IFC product class of IFC2X3, IFC4 or IFC4X3; the closest are " + closest;
        }
        // Stored as an owned string in the spelling given, since `name` is only a view into the
        // argument. Duplicates are kept.
        classes.emplace_back(name);
        if (comma == std::string_view::npos) {
            return std::nullopt;
        }
        // A comma was found, so comma + 1 is at most the length of `rest` and substr cannot throw;
        // at exactly the length it gives an empty view.
        rest = rest.substr(comma + 1);
    }
}

} // namespace

// The result holds either options and an empty message, or no options and the message to show.
// Repeating an option such as --size or --threads lets the last one win, class lists add up, and
// --only may be given once.
ParsedViewerOptions parseViewerOptions(std::span<char const* const> arguments)
{
    ViewerOptions options;
    bool only = false;
    bool haveInput = false;
    demo::ArgumentCursor cursor{arguments};
    while (cursor.next()) {
        std::string_view const argument = cursor.argument;
        std::string_view const name = cursor.name;
        if (name == "--help" || name == "-h") {
            // Parsing goes on after this, so a bad argument later on still ends in an error; what
            // the flag lifts is the need for an input file, checked at the end.
            options.help = true;
        } else if (argument == "--show-back-faces") {
            options.showBackFaces = true;
        } else if (name == "--out") {
            auto const directory = demo::parseOutputDirectory(cursor.value());
            if (!directory) {
                return {std::nullopt, "--out needs a directory"};
            }
            options.outputDirectory = *directory;
        } else if (name == "--size") {
            auto const size = demo::parsePictureSize(cursor.value());
            if (!size) {
                return {std::nullopt, "--size needs WIDTHxHEIGHT, each from 1 to 8192, such as 1280x800"};
            }
            options.width = size->width;
            options.height = size->height;
        } else if (name == "--only") {
            auto const what = cursor.value();
            // A second --only is refused because each one sets both outputs: "glb" followed by
            // "png" would otherwise leave just the picture.
            if (only || !what || (*what != "glb" && *what != "png")) {
                return {std::nullopt, "--only needs glb or png, once"};
            }
            only = true;
            options.writeGlb = *what == "glb";
            options.writePng = *what == "png";
        } else if (name == "--threads") {
            auto const value = cursor.value();
            unsigned count = 0;
            // At most four characters keeps `count` at 9999 or less, so the sum below cannot
            // overflow. It also refuses a padded "00016", while "0016" reads as 16.
            bool valid = value && !value->empty() && value->size() <= 4;
            // An invalid value is swapped for an empty view, so the loop does not run and `count`
            // stays 0. For "1024" it goes 1, 10, 102, 1024. After a character that is not a digit
            // `count` is meaningless, but `valid` stays false from there on and decides the
            // outcome.
            for (char const c : valid ? *value : std::string_view{}) {
                valid = valid && c >= '0' && c <= '9';
                count = count * 10 + static_cast<unsigned>(c - '0');
            }
            if (!valid || count < 1 || count > 1024) {
                return {std::nullopt, "--threads needs a number of threads from 1 to 1024"};
            }
            options.threads = count;
        } else if (name == "--max-memory") {
            auto const value = cursor.value();
            auto const bytes = value ? ifc::parseMemorySize(*value) : std::nullopt;
            // The floor is 67108864 bytes. It also keeps zero out of `maxMemory`, which
            // memoryBudget relies on.
            if (!bytes || *bytes < (std::uint64_t{64} << 20)) {
                return {std::nullopt, "--max-memory needs a size of at least 64M, such as 6G or 800M"};
            }
            options.maxMemory = *bytes;
        } else if (name == "--view") {
            auto const view = cursor.value();
            auto const chosen = view ? demo::viewNamed(*view) : std::nullopt;
            if (!chosen) {
                return {std::nullopt, "--view needs iso, top, front, back, left or right"};
            }
            options.view = *chosen;
        } else if (name == "--frame") {
            auto const what = cursor.value();
            if (!what || *what != "all") {
                return {std::nullopt, "--frame needs all"};
            }
            options.frameAll = true;
        } else if (name == "--edges" && !cursor.inlineValue) {
            // A switch that takes no value matches only without one attached. With one, it falls
            // through the whole chain to the unknown argument error rather than having the value
            // ignored.
            options.edges = true;
        } else if (name == "--flatten" && !cursor.inlineValue) {
            options.flatten = true;
        } else if (name == "--no-gpu-instancing" && !cursor.inlineValue) {
            options.gpuInstancing = false;
        } else if (name == "--compress" && !cursor.inlineValue) {
            options.compress = true;
        } else if (name == "--lod" && !cursor.inlineValue) {
            options.lod = true;
        } else if (name == "--properties" && !cursor.inlineValue) {
            options.writeProperties = true;
        } else if (name == "--quiet" && !cursor.inlineValue) {
            options.quiet = true;
        } else if (name == "--include-types" && !cursor.inlineValue) {
            options.includeTypes = true;
        } else if (name == "--exclude") {
            auto const value = cursor.value();
            // The first --exclude creates the list, even if "none" then leaves it empty. That
            // keeps "no --exclude given" (no list) apart from "exclude nothing" (an empty list);
            // later uses add to the same list.
            std::vector<std::string>& excluded =
                options.excludedClasses ? *options.excludedClasses : options.excludedClasses.emplace();
            // Only the whole value "none", in lower case, clears the list, including names from
            // earlier --exclude options. Names given after it are added again: IfcWall, then none,
            // then IfcSpace leaves IfcSpace alone.
            if (value && *value == "none") {
                excluded.clear();
            } else if (auto const error = readClasses("--exclude", value, excluded)) {
                return {std::nullopt, *error};
            }
        } else if (name == "--include") {
            if (auto const error = readClasses("--include", cursor.value(), options.includedClasses)) {
                return {std::nullopt, *error};
            }
        } else if (argument.starts_with("-") && argument.size() > 1) {
            return {std::nullopt, "unknown argument: " + std::string(argument)};
        } else if (haveInput) {
            return {std::nullopt, "one IFC file at a time, not also " + std::string(argument)};
        } else if (argument.empty()) {
            return {std::nullopt, "the file name is empty"};
        } else {
            options.input = std::filesystem::path(argument);
            haveInput = true;
        }
    }
    // Tested after the loop because the file may stand anywhere among the options.
    if (!haveInput && !options.help) {
        return {std::nullopt, "which IFC file? Give its path"};
    }
    return {options, {}};
}

} // namespace zet::viewer
