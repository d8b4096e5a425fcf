/*
 * Checks the geometry that the radar chart, the coordinate axes and the line graph generate. Drawn
 * forces a rebuild of a graphic and returns its vertex positions, which the tests compare by count
 * and at chosen indices, so a change in the order of vertices breaks them as well as a change in
 * shape. Logged errors fail a test at its end.
 */
#include "platform/ui/canvas/CanvasRenderer.h"
#include "support/ui/UITest.h"
#include "ui/RegisterTypes.h"
#include "ui/widgets/charts/KVNLineGraph.h"
#include "ui/widgets/charts/RadarChart.h"

namespace {

using namespace Engine;
using namespace KVN::UI;

class ChartTest : public Testing::UITest {
protected:
    // The JSON below names its components by type string, so the types must be registered before
    // Load.
    ChartTest() { KVN::UI::RegisterTypes(); }
    void TearDown() override { EXPECT_THAT(Errors(), testing::IsEmpty()); }

    static std::vector<Vector2> Drawn(Graphic* graphic) {
        // Tests change public fields directly, so the graphic is marked dirty here and the
        // following frame rebuilds it.
        graphic->SetVerticesDirty();
        Step();
        std::vector<Vector2> points;
        for (const Vertex& vertex : graphic->GetCanvasRenderer()->Vertices()) {
            EXPECT_TRUE(std::isfinite(vertex.Position.x) && std::isfinite(vertex.Position.y));
            points.emplace_back(vertex.Position);
        }
        return points;
    }

    Ref<KVNCoordinate> LoadAxes() {
        return Load(R"({"components": [{"$type": "RectTransform"}, {"$type": "KVN.UI.KVNCoordinate", "m_XLength": 100,
            "m_XCut": 4, "m_ArrowLength": 10, "m_OriginOffset": [5, 5], "m_XAxisVal": [0, 10]}],
          "children": [{"components": [{"$type": "RectTransform"},
                                       {"$type": "KVN.UI.CoordinateDecorator", "m_LogicPos": [2.5, 3]}]}]})")
            ->GetComponent<KVNCoordinate>();
    }
};

MATCHER_P2(IsAt, x, y, "") {
    return glm::distance(arg, Vector2(x, y)) < 0.01f;
}

TEST_F(ChartTest, RadarSpreadsItsValuesRoundTheCentre) {
    const auto radar = Make<RadarChart>({0, 0, 200, 200});
    radar->SetValueByIndex(0, 1);
    EXPECT_TRUE(Drawn(radar).empty());
    radar->values = {0};
    EXPECT_EQ(Drawn(radar).size(), 12u);

    radar->angleOffset = 90;
    radar->showBackground = true;
    radar->SetValue(1.5f, -0.5f, 1, 1, 1);
    radar->SetValueByIndex(4, 1.5f);
    radar->SetValueByIndex(5, 1);
    // SetValue clamps, turning 1.5 into 1 and -0.5 into 0, whereas SetValueByIndex stores 1.5 as
    // given and ignores index 5, one past the last value.
    EXPECT_THAT(radar->values, testing::ElementsAre(1, 0, 1, 1, 1.5f));
    const auto points = Drawn(radar);
    ASSERT_EQ(points.size(), 80u);
    EXPECT_THAT(points[0], IsAt(0, 100));
    // Five values are 72 degrees apart, so the second axis points to 90 + 72 = 162 degrees: 100 *
    // cos = -95.106 and 100 * sin = 30.902.
    EXPECT_THAT(points[3], IsAt(-95.106, 30.902));
    EXPECT_THAT(points[11], IsAt(0, 0));
    EXPECT_THAT(points[77], IsAt(0.25, 80));
}

TEST_F(ChartTest, AxesHaveTicksAndArrowsEvenWithoutLength) {
    const auto points = Drawn(LoadAxes());
    ASSERT_EQ(points.size(), 5 * 4 + 2 * 3u);
    EXPECT_THAT(points[6], IsAt(26, 10));
    EXPECT_THAT(points[21], IsAt(122.3, 6));
}

TEST_F(ChartTest, ADecoratorFollowsItsCoordinateThroughOneRegistration) {
    const auto axes = LoadAxes();
    const auto decorator = axes->GetComponentInChildren<CoordinateDecorator>();
    decorator->SetEnabled(false);
    decorator->SetEnabled(true);
    Drawn(axes);
    // The y axis has no range.
    EXPECT_THAT(Vector2(decorator->GetTransform()->LocalPosition()), IsAt(30, 5));
    axes->m_XAxisVal = {0, 5};
    axes->SetVerticesDirty();
    // No frame has run since the range was halved: the decorator moves inside the VerticesDirtied
    // event.
    EXPECT_EQ(decorator->GetTransform()->LocalPosition().x, 55);
    EXPECT_EQ(axes->VerticesDirtied.Count(), 1u);
    decorator->BindCoordinate(LoadAxes());
    EXPECT_TRUE(axes->VerticesDirtied.Empty());
}

TEST_F(ChartTest, ALineIsCurvedJoinedAndFreeOfEmptySegments) {
    const auto line = Load(R"({"components": [{"$type": "RectTransform"}, {"$type": "KVN.UI.KVNLineGraph",
        "m_LineWidth": 2, "m_Bezier": true, "m_LogicPosList": [[0, 0], [10, 10], [10, 10], [50, 10]]}]})")
                          ->GetComponent<KVNLineGraph>();
    const auto points = Drawn(line);
    // The repeated point yields no segment, which leaves two quads of four vertices.
    ASSERT_EQ(points.size(), 8u);
    // The diagonal's unit normal is (-0.7071, 0.7071); a width of 2 along it from (10, 10) gives
    // this corner.
    EXPECT_THAT(points[2], IsAt(8.586, 11.414));
    // After six indices for each quad, one triangle closes the gap between vertex 2 of the first
    // and vertices 4 and 7 of the second.
    EXPECT_THAT(line->GetCanvasRenderer()->Indices().subspan(12), testing::ElementsAre(2, 4, 7));

    line->m_LogicPosList = {{0, 0}, {15, 20}};
    EXPECT_THAT(Drawn(line).at(1), IsAt(7.5, 7.5));
    // 3e9 exceeds the range of a 32 bit int, so the number of curve pieces must be limited however
    // long the line is.
    line->m_LogicPosList = {{0, 0}, {3e9f, 3e9f}};
    EXPECT_LT(Drawn(line).size(), 10'000u);
    line->m_LogicPosList = {{1, 1}};
    EXPECT_TRUE(Drawn(line).empty());
}

} // namespace
