/*
 * Turns tables of parent and child names into one map of classes per IFC release, then answers
 * whether a class exists and whether it descends from another. The tables are joined by
 * buildHierarchy, which feeds each child name to add; add stores entries under upper-case keys and
 * links a class to its parent by name, not by pointer. Questions are answered by following those
 * names upwards until the wanted class or the root is reached. Lookups do not change case
 * themselves, so callers must pass upper-case names. The three maps are built together on the
 * first call of classHierarchy and are only read afterwards.
 */
#include "Ifc/Model/ClassHierarchyPrivate.h"

#include <algorithm>
#include <array>
#include <span>

namespace zet::ifc {

namespace {

// The subtypes of IfcProduct in each release, as its documentation lists them: every row names a class and its
// direct subtypes. Written from the schemas' entity pages (inheritance sections); abstract classes are listed like the
// others, since a filter may name them.
struct Family {
    // Must be spelled, apart from case, as the class is in the children of some other row, unless
    // it is IfcProduct. Otherwise the chain of the row's children ends at a name without an entry,
    // and isA no longer finds them below IfcProduct.
    std::string_view parent;
    // Long lists are written as adjacent string literals, which the language joins without a
    // separator. Each piece but the last therefore needs its trailing space: "IfcCoil" followed
    // directly by "IfcCondenser" would become the single class IfcCoilIfcCondenser.
    std::string_view children; // separated by spaces
};

// Rows every release has word for word: structural items and members, ports.
constexpr auto everyRelease = std::to_array<Family>({
    {"IfcPort", "IfcDistributionPort"},
    {"IfcStructuralItem", "IfcStructuralConnection IfcStructuralMember"},
    {"IfcStructuralConnection", "IfcStructuralCurveConnection IfcStructuralPointConnection "
                                "IfcStructuralSurfaceConnection"},
    {"IfcStructuralMember", "IfcStructuralCurveMember IfcStructuralSurfaceMember"},
    {"IfcStructuralCurveMember", "IfcStructuralCurveMemberVarying"},
    {"IfcStructuralSurfaceMember", "IfcStructuralSurfaceMemberVarying"},
});

// Complete together with everyRelease; it takes nothing from ifc4Shared. The same class can have
// other ancestors here than in later releases: IfcReinforcingBar goes through
// IfcReinforcingElement and IfcBuildingElementComponent to IfcBuildingElement, whereas in the ifc4
// table IfcReinforcingElement is under IfcElementComponent and so is no building element. Rows
// must not be moved to a shared table unless they agree in every release that uses it.
constexpr auto ifc2x3 = std::to_array<Family>({
    {"IfcProduct", "IfcAnnotation IfcElement IfcGrid IfcPort IfcProxy IfcSpatialStructureElement "
                   "IfcStructuralActivity IfcStructuralItem"},
    {"IfcElement", "IfcBuildingElement IfcDistributionElement IfcElectricalElement IfcElementAssembly "
                   "IfcElementComponent IfcEquipmentElement IfcFeatureElement IfcFurnishingElement IfcTransportElement "
                   "IfcVirtualElement"},
    {"IfcBuildingElement", "IfcBeam IfcBuildingElementComponent IfcBuildingElementProxy IfcColumn IfcCovering "
                           "IfcCurtainWall IfcDoor IfcFooting IfcMember IfcPile IfcPlate IfcRailing IfcRamp "
                           "IfcRampFlight IfcRoof IfcSlab IfcStair IfcStairFlight IfcWall IfcWindow"},
    {"IfcBuildingElementComponent", "IfcBuildingElementPart IfcReinforcingElement"},
    {"IfcReinforcingElement", "IfcReinforcingBar IfcReinforcingMesh IfcTendon IfcTendonAnchor"},
    {"IfcWall", "IfcWallStandardCase"},
    {"IfcDistributionElement", "IfcDistributionControlElement IfcDistributionFlowElement"},
    {"IfcDistributionFlowElement", "IfcDistributionChamberElement IfcEnergyConversionDevice IfcFlowController "
                                   "IfcFlowFitting IfcFlowMovingDevice IfcFlowSegment IfcFlowStorageDevice "
                                   "IfcFlowTerminal IfcFlowTreatmentDevice"},
    {"IfcFlowController", "IfcElectricDistributionPoint"},
    {"IfcElementComponent", "IfcDiscreteAccessory IfcFastener"},
    {"IfcFastener", "IfcMechanicalFastener"},
    {"IfcFeatureElement", "IfcFeatureElementAddition IfcFeatureElementSubtraction"},
    {"IfcFeatureElementAddition", "IfcProjectionElement"},
    {"IfcFeatureElementSubtraction", "IfcEdgeFeature IfcOpeningElement"},
    {"IfcEdgeFeature", "IfcChamferEdgeFeature IfcRoundedEdgeFeature"},
    {"IfcSpatialStructureElement", "IfcBuilding IfcBuildingStorey IfcSite IfcSpace"},
    {"IfcStructuralActivity", "IfcStructuralAction IfcStructuralReaction"},
    {"IfcStructuralAction", "IfcStructuralLinearAction IfcStructuralPlanarAction IfcStructuralPointAction"},
    {"IfcStructuralLinearAction", "IfcStructuralLinearActionVarying"},
    {"IfcStructuralPlanarAction", "IfcStructuralPlanarActionVarying"},
    {"IfcStructuralReaction", "IfcStructuralPointReaction"},
});

// Rows IFC4 and IFC4X3 share word for word; each release's own rows are in its table.
constexpr auto ifc4Shared = std::to_array<Family>({
    {"IfcDistributionElement", "IfcDistributionControlElement IfcDistributionFlowElement"},
    {"IfcDistributionControlElement", "IfcActuator IfcAlarm IfcController IfcFlowInstrument "
                                      "IfcProtectiveDeviceTrippingUnit IfcSensor IfcUnitaryControlElement"},
    {"IfcDistributionFlowElement", "IfcDistributionChamberElement IfcEnergyConversionDevice IfcFlowController "
                                   "IfcFlowFitting IfcFlowMovingDevice IfcFlowSegment IfcFlowStorageDevice "
                                   "IfcFlowTerminal IfcFlowTreatmentDevice"},
    {"IfcEnergyConversionDevice", "IfcAirToAirHeatRecovery IfcBoiler IfcBurner IfcChiller IfcCoil IfcCondenser "
                                  "IfcCooledBeam IfcCoolingTower IfcElectricGenerator IfcElectricMotor IfcEngine "
                                  "IfcEvaporativeCooler IfcEvaporator IfcHeatExchanger IfcHumidifier "
                                  "IfcMotorConnection IfcSolarDevice IfcTransformer IfcTubeBundle "
                                  "IfcUnitaryEquipment"},
    {"IfcFlowFitting", "IfcCableCarrierFitting IfcCableFitting IfcDuctFitting IfcJunctionBox IfcPipeFitting"},
    {"IfcFlowMovingDevice", "IfcCompressor IfcFan IfcPump"},
    {"IfcFlowStorageDevice", "IfcElectricFlowStorageDevice IfcTank"},
    {"IfcFurnishingElement", "IfcFurniture IfcSystemFurnitureElement"},
    {"IfcFeatureElementAddition", "IfcProjectionElement"},
    {"IfcExternalSpatialStructureElement", "IfcExternalSpatialElement"},
    {"IfcStructuralActivity", "IfcStructuralAction IfcStructuralReaction"},
    {"IfcStructuralAction", "IfcStructuralCurveAction IfcStructuralPointAction IfcStructuralSurfaceAction"},
    {"IfcStructuralCurveAction", "IfcStructuralLinearAction"},
    {"IfcStructuralSurfaceAction", "IfcStructuralPlanarAction"},
    {"IfcStructuralReaction", "IfcStructuralCurveReaction IfcStructuralPointReaction "
                              "IfcStructuralSurfaceReaction"},
});

// Holds the rows in which IFC4 differs from IFC4X3; the hierarchy needs ifc4Shared and
// everyRelease as well. The tables lean on each other: IfcDistributionElement is placed under
// IfcElement here, but its own children come from ifc4Shared, while the children of
// IfcFlowController are here and its parent is there. Classes without subtypes have no row of
// their own and appear only as children.
constexpr auto ifc4 = std::to_array<Family>({
    {"IfcProduct", "IfcAnnotation IfcElement IfcGrid IfcPort IfcProxy IfcSpatialElement IfcStructuralActivity "
                   "IfcStructuralItem"},
    {"IfcElement", "IfcBuildingElement IfcCivilElement IfcDistributionElement IfcElementAssembly "
                   "IfcElementComponent IfcFeatureElement IfcFurnishingElement IfcGeographicElement "
                   "IfcTransportElement IfcVirtualElement"},
    {"IfcBuildingElement", "IfcBeam IfcBuildingElementProxy IfcChimney IfcColumn IfcCovering IfcCurtainWall "
                           "IfcDoor IfcFooting IfcMember IfcPile IfcPlate IfcRailing IfcRamp IfcRampFlight IfcRoof "
                           "IfcShadingDevice IfcSlab IfcStair IfcStairFlight IfcWall IfcWindow"},
    {"IfcBeam", "IfcBeamStandardCase"},
    {"IfcColumn", "IfcColumnStandardCase"},
    {"IfcDoor", "IfcDoorStandardCase"},
    {"IfcMember", "IfcMemberStandardCase"},
    {"IfcPlate", "IfcPlateStandardCase"},
    {"IfcSlab", "IfcSlabElementedCase IfcSlabStandardCase"},
    {"IfcWall", "IfcWallElementedCase IfcWallStandardCase"},
    {"IfcWindow", "IfcWindowStandardCase"},
    {"IfcFlowController", "IfcAirTerminalBox IfcDamper IfcElectricDistributionBoard IfcElectricTimeControl "
                          "IfcFlowMeter IfcProtectiveDevice IfcSwitchingDevice IfcValve"},
    {"IfcFlowSegment", "IfcCableCarrierSegment IfcCableSegment IfcDuctSegment IfcPipeSegment"},
    {"IfcFlowTerminal", "IfcAirTerminal IfcAudioVisualAppliance IfcCommunicationsAppliance IfcElectricAppliance "
                        "IfcFireSuppressionTerminal IfcLamp IfcLightFixture IfcMedicalDevice IfcOutlet "
                        "IfcSanitaryTerminal IfcSpaceHeater IfcStackTerminal IfcWasteTerminal"},
    {"IfcFlowTreatmentDevice", "IfcDuctSilencer IfcFilter IfcInterceptor"},
    {"IfcElementComponent", "IfcBuildingElementPart IfcDiscreteAccessory IfcFastener IfcMechanicalFastener "
                            "IfcReinforcingElement IfcVibrationIsolator"},
    {"IfcReinforcingElement", "IfcReinforcingBar IfcReinforcingMesh IfcTendon IfcTendonAnchor"},
    {"IfcFeatureElement", "IfcFeatureElementAddition IfcFeatureElementSubtraction IfcSurfaceFeature"},
    {"IfcFeatureElementSubtraction", "IfcOpeningElement IfcVoidingFeature"},
    {"IfcOpeningElement", "IfcOpeningStandardCase"},
    {"IfcSpatialElement", "IfcExternalSpatialStructureElement IfcSpatialStructureElement IfcSpatialZone"},
    {"IfcSpatialStructureElement", "IfcBuilding IfcBuildingStorey IfcSite IfcSpace"},
});

// Completed by ifc4Shared and everyRelease like the ifc4 table, but with other intermediate
// classes. IfcBuiltElement stands where the older tables have IfcBuildingElement, so
// IFCBUILDINGELEMENT is not contained in this hierarchy and IFCWALL is no subtype of it here. Some
// classes sit deeper: IfcGrid is under IfcPositioningElement, IfcPile under IfcDeepFoundation and
// IfcBuilding under IfcFacility. Of the StandardCase classes only IfcWallStandardCase is listed.
constexpr auto ifc4x3 = std::to_array<Family>({
    {"IfcProduct", "IfcAnnotation IfcElement IfcLinearElement IfcPort IfcPositioningElement IfcProxy "
                   "IfcSpatialElement IfcStructuralActivity IfcStructuralItem"},
    {"IfcElement", "IfcBuiltElement IfcCivilElement IfcDistributionElement IfcElementAssembly IfcElementComponent "
                   "IfcFeatureElement IfcFurnishingElement IfcGeographicElement IfcGeotechnicalElement "
                   "IfcTransportationDevice IfcVirtualElement"},
    {"IfcBuiltElement", "IfcBeam IfcBearing IfcBuildingElementProxy IfcChimney IfcColumn IfcCourse IfcCovering "
                        "IfcCurtainWall IfcDeepFoundation IfcDoor IfcEarthworksElement IfcFooting IfcKerb IfcMember "
                        "IfcMooringDevice IfcNavigationElement IfcPavement IfcPlate IfcRail IfcRailing IfcRamp "
                        "IfcRampFlight IfcRoof IfcShadingDevice IfcSlab IfcStair IfcStairFlight IfcTrackElement "
                        "IfcWall IfcWindow"},
    {"IfcDeepFoundation", "IfcCaissonFoundation IfcPile"},
    {"IfcEarthworksElement", "IfcEarthworksFill IfcReinforcedSoil"},
    {"IfcWall", "IfcWallStandardCase"},
    {"IfcFlowController", "IfcAirTerminalBox IfcDamper IfcDistributionBoard IfcElectricDistributionBoard "
                          "IfcElectricTimeControl IfcFlowMeter IfcProtectiveDevice IfcSwitchingDevice IfcValve"},
    {"IfcFlowSegment", "IfcCableCarrierSegment IfcCableSegment IfcConveyorSegment IfcDuctSegment IfcPipeSegment"},
    {"IfcFlowTerminal", "IfcAirTerminal IfcAudioVisualAppliance IfcCommunicationsAppliance IfcElectricAppliance "
                        "IfcFireSuppressionTerminal IfcLamp IfcLightFixture IfcLiquidTerminal IfcMedicalDevice "
                        "IfcMobileTelecommunicationsAppliance IfcOutlet IfcSanitaryTerminal IfcSignal "
                        "IfcSpaceHeater IfcStackTerminal IfcWasteTerminal"},
    {"IfcFlowTreatmentDevice", "IfcDuctSilencer IfcElectricFlowTreatmentDevice IfcFilter IfcInterceptor"},
    {"IfcElementComponent", "IfcBuildingElementPart IfcDiscreteAccessory IfcFastener IfcImpactProtectionDevice "
                            "IfcMechanicalFastener IfcReinforcingElement IfcSign IfcVibrationDamper "
                            "IfcVibrationIsolator"},
    {"IfcReinforcingElement", "IfcReinforcingBar IfcReinforcingMesh IfcTendon IfcTendonAnchor IfcTendonConduit"},
    {"IfcFeatureElement", "IfcFeatureElementAddition IfcFeatureElementSubtraction IfcSurfaceFeature"},
    {"IfcFeatureElementSubtraction", "IfcEarthworksCut IfcOpeningElement IfcVoidingFeature"},
    {"IfcGeotechnicalElement", "IfcGeotechnicalAssembly IfcGeotechnicalStratum"},
    {"IfcGeotechnicalAssembly", "IfcBorehole IfcGeomodel IfcGeoslice"},
    {"IfcTransportationDevice", "IfcTransportElement IfcVehicle"},
    {"IfcLinearElement", "IfcAlignmentCant IfcAlignmentHorizontal IfcAlignmentSegment IfcAlignmentVertical"},
    {"IfcPositioningElement", "IfcGrid IfcLinearPositioningElement IfcReferent"},
    {"IfcLinearPositioningElement", "IfcAlignment"},
    {"IfcSpatialElement", "IfcExternalSpatialStructureElement IfcSpatialStructureElement IfcSpatialZone"},
    {"IfcSpatialStructureElement", "IfcBuildingStorey IfcFacility IfcFacilityPart IfcSite IfcSpace"},
    {"IfcFacility", "IfcBridge IfcBuilding IfcMarineFacility IfcRailway IfcRoad"},
    {"IfcFacilityPart", "IfcBridgePart IfcFacilityPartCommon IfcMarinePart IfcRailwayPart IfcRoadPart"},
});

// Makes the key form used throughout the map, so "IfcWall" and "ifcwall" both become "IFCWALL".
// Only the letters a to z change; other bytes are kept, and the result does not depend on the
// locale.
std::string upper(std::string_view name)
{
    std::string result(name);
    for (char& c : result) {
        // The sum is computed as int, hence the cast back to char. For 'w' it is 'w' - 'a' + 'A',
        // which gives 'W'.
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return result;
}

// Adds the release's own rows first, then the shared ones, then those of every release. The order
// has no effect as long as a class is the child of one row only. If two rows named it, the later
// one would set the parent, because add overwrites the link.
ClassHierarchy buildHierarchy(std::span<Family const> own, std::span<Family const> shared = {})
{
    ClassHierarchy hierarchy;
    // The root is no row's child, so the loop below would not enter it. Without this line contains
    // would deny IFCPRODUCT and spellings would leave it out.
    hierarchy.add("IfcProduct", {});
    // The elements of the braced list must all have the same type for the loop to deduce it, so
    // the array everyRelease is turned into a span explicitly.
    for (std::span<Family const> const families : {own, shared, std::span<Family const>(everyRelease)}) {
        for (Family const& family : families) {
            std::string_view rest = family.children;
            // Cuts one name off the front of rest in each round. "IfcCompressor IfcFan IfcPump"
            // gives IfcCompressor, then IfcFan, then IfcPump, after which rest is empty and the
            // loop ends.
            while (!rest.empty()) {
                std::size_t const space = rest.find(' ');
                // For the last name space is npos, and substr then takes all that is left.
                std::string_view const child = rest.substr(0, space);
                // A doubled or leading space yields an empty piece, which would otherwise be
                // entered as a class with an empty name.
                if (!child.empty()) {
                    // The parent need not have an entry yet. In IFC4, IfcValve is linked to
                    // IFCFLOWCONTROLLER by the release's own row before a row of ifc4Shared enters
                    // IfcFlowController itself.
                    hierarchy.add(child, family.parent);
                }
                // The npos case needs its own branch: npos + 1 wraps to 0, so substr would return
                // the same rest again and the loop would not end.
                rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
            }
        }
    }
    return hierarchy;
}

} // namespace

// May be called more than once for a class: the first call fixes the spelling, and the last call
// with a non-empty parent fixes the parent. Nothing checks that the parent exists or that the
// links form no loop.
void ClassHierarchy::add(std::string_view name, std::string_view parent)
{
    std::string key = upper(name);
    // When the key is already there, try_emplace leaves its entry alone and returns an iterator to
    // it, so the code below works on the right entry in both cases.
    auto [it, inserted] = classes_.try_emplace(std::move(key));
    if (inserted) {
        it->second.spelling = std::string(name);
    }
    // An empty parent means that there is nothing to link; it does not clear a link set earlier.
    // The parent is stored in upper case because isA uses it directly as the next key.
    if (!parent.empty()) {
        it->second.parent = upper(parent);
    }
}

// Compares with the keys as they are, so "IfcWall" is not found while "IFCWALL" is.
bool ClassHierarchy::contains(std::string_view upperName) const
{
    // The map's default hash accepts only std::string, so the view has to be copied for the
    // lookup.
    return classes_.find(std::string(upperName)) != classes_.end();
}

// Climbs from upperName one parent at a time. In IFC2X3, IFCWALLSTANDARDCASE against IFCELEMENT
// passes IFCWALL and IFCBUILDINGELEMENT and matches at the fourth comparison. Against IFCSLAB it
// climbs to IFCPRODUCT, which has no parent, and the answer is false.
bool ClassHierarchy::isA(std::string_view upperName, std::string_view upperClass) const
{
    std::string current(upperName);
    // A class has at most a few dozen ancestors; the bound only guards against a row that would loop.
    for (int step = 0; step < 64; ++step) {
        // Compared before the lookup, so a class counts as its own subtype. This holds even for a
        // name without an entry; contains tells whether the release has the class.
        if (current == upperClass) {
            return true;
        }
        auto const it = classes_.find(current);
        // The climb ends at a name the release does not have or at the root, whose parent is
        // empty.
        if (it == classes_.end() || it->second.parent.empty()) {
            return false;
        }
        current = it->second.parent;
    }
    return false;
}

// Returns the spellings given to add, not the upper-case keys, so the names can be shown to users.
// Each class occurs once, since it has one entry however often it was added.
std::vector<std::string> ClassHierarchy::spellings() const
{
    std::vector<std::string> names;
    names.reserve(classes_.size());
    for (auto const& [key, entry] : classes_) {
        names.push_back(entry.spelling);
    }
    return names;
}

ClassHierarchy const& classHierarchy(Schema schema)
{
    // Built on first use and never changed after: safe to share between threads.
    static ClassHierarchy const hierarchies[3] = {buildHierarchy(ifc2x3), buildHierarchy(ifc4, ifc4Shared),
                                                  buildHierarchy(ifc4x3, ifc4Shared)};
    // The numeric value of the enumerator is the index, so the array above must keep the order of
    // Schema: a release added to the enumeration needs its hierarchy at the matching place. The
    // reference stays valid until the program ends.
    return hierarchies[static_cast<std::size_t>(schema)];
}

} // namespace zet::ifc
