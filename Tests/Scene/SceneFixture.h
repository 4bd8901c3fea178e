#pragma once

#include "IfcFixture.h"

#include <Scene/ZetScene.h>
#include <string>

namespace zet::scene::test {

/// A triangle (1 m, in millimetres) as the body of product `id` of class `type`, with the shape at 1000 + 10 id and
/// its lists at the three ids after it: IFC4 attributes GlobalId, OwnerHistory, Name, Description, ObjectType,
/// ObjectPlacement (#90), Representation, then `rest` (the class's further attributes, each after a comma).
inline std::string drawnProduct(int id, std::string const& type, std::string const& globalId, std::string const& name,
                                std::string const& objectType, std::string const& rest = ",$,$")
{
    std::string const s = std::to_string(1000 + 10 * id);
    std::string const l = std::to_string(1001 + 10 * id);
    std::string const r = std::to_string(1002 + 10 * id);
    std::string const f = std::to_string(1003 + 10 * id);
    std::string text;
    text += "#" + l + "=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1000.,0.,0.),(0.,1000.,0.)));\n";
    text += "#" + f + "=IFCTRIANGULATEDFACESET(#" + l + ",$,.F.,((1,2,3)),$);\n";
    text += "#" + r + "=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#" + f + "));\n";
    text += "#" + s + "=IFCPRODUCTDEFINITIONSHAPE($,$,(#" + r + "));\n";
    text += "#" + std::to_string(id) + "=" + type + "('" + globalId + "',$," + (name.empty() ? "$" : "'" + name + "'") +
            ",$," + (objectType.empty() ? "$" : "'" + objectType + "'") + ",#90,#" + s + rest + ");\n";
    return text;
}

/// A small building: project #1 (millimetres), site #30, building #31, storey #32 with wall #20 and assembly #24
/// (aggregating the members #22 and #23) in it, a proxy #21 in nothing; a map conversion #8 to the projected CRS #6;
/// a property set #47 of the wall and the proxy and a quantity set #50 of the wall.
inline std::string building()
{
    std::string data(ifc::test::projectInMillimetres);
    data += "#5=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#91,$);\n"
            "#7=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n"
            "#6=IFCPROJECTEDCRS('EPSG:25832','ETRS89 / UTM zone 32N','ETRS89','DHHN2016','UTM','32N',#7);\n"
            "#8=IFCMAPCONVERSION(#5,#6,500000.5,5600000.25,102.,0.8,0.6,0.5);\n"
            "#30=IFCSITE('3sSiteGlobalId00000000',$,'Site',$,$,#90,$,$,.ELEMENT.,$,$,$,$,$);\n"
            "#31=IFCBUILDING('3sBuildingGlobalId0000',$,'Building',$,$,#90,$,$,.ELEMENT.,$,$,$);\n"
            "#32=IFCBUILDINGSTOREY('3sStoreyGlobalId000000',$,'Level 1',$,'Floor',#90,$,$,.ELEMENT.,0.);\n"
            "#33=IFCRELAGGREGATES('3sRelProjectSite000000',$,$,$,#1,(#30));\n"
            "#34=IFCRELAGGREGATES('3sRelSiteBuilding00000',$,$,$,#30,(#31));\n"
            "#35=IFCRELAGGREGATES('3sRelBuildingStorey000',$,$,$,#31,(#32));\n"
            "#36=IFCRELCONTAINEDINSPATIALSTRUCTURE('3sRelStorey00000000000',$,$,$,(#20,#24),#32);\n"
            "#24=IFCELEMENTASSEMBLY('3sAssemblyGlobalId0000',$,'Truss',$,$,#90,$,$,$,.USERDEFINED.);\n"
            "#37=IFCRELAGGREGATES('3sRelAssembly000000000',$,$,$,#24,(#22,#23));\n"
            "#40=IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN(.T.),$);\n"
            "#41=IFCPROPERTYSINGLEVALUE('FireRating',$,IFCLABEL('F90'),$);\n"
            "#42=IFCPROPERTYSINGLEVALUE('Width',$,IFCPOSITIVELENGTHMEASURE(240.),$);\n"
            "#43=IFCPROPERTYENUMERATEDVALUE('Status',$,(IFCLABEL('NEW'),IFCLABEL('TEMPORARY')),$);\n"
            "#44=IFCPROPERTYLISTVALUE('Layers',$,(IFCINTEGER(1),IFCINTEGER(2)),$);\n"
            "#45=IFCPROPERTYSINGLEVALUE('Checked',$,IFCLOGICAL(.U.),$);\n"
            "#46=IFCPROPERTYSINGLEVALUE('Note',$,$,$);\n"
            "#47=IFCPROPERTYSET('3sPsetGlobalId00000000',$,'Pset_WallCommon',$,(#40,#41,#42,#43,#44,#45,#46));\n"
            "#48=IFCQUANTITYLENGTH('Length',$,$,5000.,$);\n"
            "#49=IFCQUANTITYAREA('NetSideArea',$,$,12.5,$);\n"
            "#50=IFCELEMENTQUANTITY('3sQtoGlobalId000000000',$,'Qto_WallBaseQuantities',$,$,(#48,#49));\n"
            "#51=IFCRELDEFINESBYPROPERTIES('3sRelPset000000000000',$,$,$,(#20,#21),#47);\n"
            "#52=IFCRELDEFINESBYPROPERTIES('3sRelQto0000000000000',$,$,$,(#20),#50);\n";
    data += drawnProduct(20, "IFCWALL", "3sWallGlobalId00000000", "Wall-01", "Type A");
    data += drawnProduct(21, "IFCBUILDINGELEMENTPROXY", "3sProxyGlobalId0000000", "Loose", "");
    data += drawnProduct(22, "IFCMEMBER", "3sMemberAGlobalId00000", "Chord", "");
    data += drawnProduct(23, "IFCMEMBER", "3sMemberBGlobalId00000", "Strut", "");
    return ifc::test::ifcText(data);
}

/// The index of the product with express id `id` in `scene`, or -1.
inline int productIndex(Scene const& scene, std::uint64_t id)
{
    for (std::size_t i = 0; i < scene.products.size(); ++i) {
        if (scene.products[i].expressId == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

/// A scene of `text`, which must convert.
inline Scene sceneOf(std::string const& text, SceneOptions const& options = {})
{
    SceneResult result = openSceneFromMemory(std::span<char const>(text.data(), text.size()), options);
    if (!result.scene) {
        throw std::runtime_error("no scene: " + result.message);
    }
    return std::move(*result.scene);
}

} // namespace zet::scene::test
