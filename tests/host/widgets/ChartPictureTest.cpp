/*
 * Builds a radar chart and a line graph with axes from one layout and probes five pixels of the
 * result. The graph and the marker are placed in the axes' own values, so the expected pixels
 * follow from the axes' origin, lengths and ranges.
 */
#include "platform/render/Camera.h"
#include "support/assets/Assets.h"
#include "support/draw/DrawTest.h"
#include "ui/RegisterTypes.h"

namespace {

using Testing::IsColor;

class ChartPicture : public Testing::DrawTest {
protected:
    ChartPicture() : DrawTest(640, 300) { KVN::UI::RegisterTypes(); }
};

TEST_F(ChartPicture, ARadarChartAndALineGraph) {
    // Dark blue and not black, so the black expected at (210, 70) is not the bare screen.
    Spawn<Engine::Camera>()->BackgroundColor = {0, 0, 0.25f, 1};
    Testing::InstantiateLayout(R"({"components": [{"$type": "RectTransform"}, {"$type": "Canvas"}], "children": [
        {"name": "Radar", "components": [
            {"$type": "RectTransform", "AnchoredPosition": [-170, 0], "SizeDelta": [260, 260]},
            {"$type": "KVN.UI.RadarChart", "Color": [1, 0.5, 0, 1], "values": [0.9, 0.5, 0.7, 0.3, 0.6], "angleOffset": 90,
             "showBackground": true, "splitLineWidth": 2}]},
        {"name": "Axes", "components": [
            {"$type": "RectTransform", "AnchoredPosition": [10, -120]},
            {"$type": "KVN.UI.KVNCoordinate", "m_XColor": [1, 1, 1, 1], "m_YColor": [1, 1, 1, 1], "m_XCut": 4, "m_YCut": 3,
             "m_CutLength": 8, "m_XLength": 280, "m_YLength": 240, "m_ArrowLength": 6, "m_XAxisVal": [0, 400], "m_YAxisVal": [0, 300]}],
         "children": [
            {"name": "Line", "components": [{"$type": "RectTransform"},
                {"$type": "KVN.UI.KVNLineGraph", "m_Coordinate": "/Axes", "m_LineColor": [0, 1, 0, 1], "m_LineWidth": 4,
                 "m_Bezier": true, "m_LogicPosList": [[0, 20], [100, 150], [200, 150], [300, 60], [400, 280]]}]},
            {"name": "Marker", "components": [{"$type": "RectTransform", "SizeDelta": [10, 10]},
                {"$type": "Image", "Color": [1, 0, 0, 1]}, {"$type": "KVN.UI.CoordinateDecorator", "m_LogicPos": [300, 60]}]}]}]})");
    Step(2);
    SavePicture("charts");

    // The radar's middle is at (320 - 170, 150) = (150, 150), and this point lies about 50 above
    // it, inside the filled shape. The next one is 100 away, beyond the shape but within the
    // chart's 260 wide square.
    EXPECT_THAT(PixelAt(143, 200), IsColor(255, 128, 0));
    EXPECT_THAT(PixelAt(210, 70), IsColor(0, 0, 0));
    EXPECT_THAT(PixelAt(500, 31), IsColor(255, 255, 255));
    // The axes start at (330, 30). Value 150 of 400 along 280 pixels is 105, giving x = 435; 150
    // of 300 along 240 is 120, giving y = 150, on the level stretch of the line.
    EXPECT_THAT(PixelAt(435, 152), IsColor(0, 255, 0));
    // The marker's value (300, 60) lands on (330 + 210, 30 + 48) = (540, 78), and its 10 pixel
    // square covers this point.
    EXPECT_THAT(PixelAt(540, 76), IsColor(255, 0, 0));
}

} // namespace
