// Label placement on its own: labels leave each other and other dots alone where there is room,
// stay where they were from one poll to the next, and a crowd ends with fewer overlaps.

#include "traffic/TLabelPlacer.h"

#include <gtest/gtest.h>

#include <random>

namespace corvandel {
namespace {

// Collects the boxes in placement order so that CountOverlappingPairs can be applied to a result.
std::vector<TLabelRect> Boxes(const std::vector<TLabelPlacement>& placements) {
  std::vector<TLabelRect> boxes;
  for (const TLabelPlacement& placement : placements)
    boxes.push_back(placement.Box);
  return boxes;
}

// Placements are indexed like requests, so both must be the same size and in the same order; a
// label over its own dot is not counted (i != j).
bool CoversADot(const std::vector<TLabelRequest>& requests, const std::vector<TLabelPlacement>& placements) {
  for (std::size_t i = 0; i < requests.size(); ++i) {
    for (std::size_t j = 0; j < requests.size(); ++j) {
      // The square runs from DotX - 2 to DotX + 2, which is 5 pixels each way, centred on the dot.
      const TLabelRect dot{requests[j].DotX - 2, requests[j].DotY - 2, 5, 5};
      if (i != j && placements[i].Box.Overlaps(dot)) return true;
    }
  }
  return false;
}

// With the dot at (100, 100), the usual box starts at the dot's x and 8 pixels below it, and Moved
// stays false.
TEST(LabelPlacer, ALoneLabelKeepsItsUsualPlace) {
  TLabelPlacer placer;
  std::vector<TLabelPlacement> placements;
  placer.Place({{1, 100, 100, 40, 23}}, 800, 400, placements);
  ASSERT_EQ(placements.size(), 1u);
  EXPECT_FALSE(placements[0].Moved);
  EXPECT_EQ(placements[0].Box.Left, 100);
  EXPECT_EQ(placements[0].Box.Top, 108);
}

// The usual box for a dot at (790, 395) would reach x 830 and y 395 + 8 + 23 = 426, both past the
// 800 x 400 area, so it must be moved inside.
TEST(LabelPlacer, ALabelAtTheEdgeTurnsInside) {
  TLabelPlacer placer;
  std::vector<TLabelPlacement> placements;
  placer.Place({{1, 790, 395, 40, 23}}, 800, 400, placements);
  EXPECT_TRUE(placements[0].Moved);
  EXPECT_LE(placements[0].Box.Left + placements[0].Box.Width, 800);
  EXPECT_LE(placements[0].Box.Top + placements[0].Box.Height, 400);
}

// Usual tops 108, 120 and 132 with a height of 23 make 1-2 and 2-3 overlap but not 1-3 (131 <
// 132), hence 2 pairs before placement.
TEST(LabelPlacer, ThreeDotsCloseTogetherGetLabelsThatTouchNothing) {
  const std::vector<TLabelRequest> requests = {
      {1, 200, 100, 40, 23}, {2, 204, 112, 40, 23}, {3, 196, 124, 40, 23}};
  std::vector<TLabelRect> usual;
  for (const TLabelRequest& request : requests)
    usual.push_back(TLabelPlacer::UsualBox(request));
  EXPECT_EQ(TLabelPlacer::CountOverlappingPairs(usual), 2);
  TLabelPlacer placer;
  std::vector<TLabelPlacement> placements;
  placer.Place(requests, 800, 400, placements);
  EXPECT_EQ(TLabelPlacer::CountOverlappingPairs(Boxes(placements)), 0);
  EXPECT_FALSE(CoversADot(requests, placements));
}

// The same placer is used for both calls, so what it remembers from the first placement decides
// the second.
TEST(LabelPlacer, PlacesStayFromOnePollToTheNext) {
  std::vector<TLabelRequest> requests = {{1, 200, 100, 40, 23}, {2, 204, 112, 40, 23}, {3, 196, 124, 40, 23}};
  TLabelPlacer placer;
  std::vector<TLabelPlacement> first;
  placer.Place(requests, 800, 400, first);
  // Every aircraft moves a pixel east: every label moves with its dot, none changes its side.
  for (TLabelRequest& request : requests)
    ++request.DotX;
  std::vector<TLabelPlacement> second;
  placer.Place(requests, 800, 400, second);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(second[i].Box.Left, first[i].Box.Left + 1) << i;
    EXPECT_EQ(second[i].Box.Top, first[i].Box.Top) << i;
  }
  // A label pushed aside comes back to its usual place once there is room again.
  placer.Place({requests[1]}, 800, 400, second);
  EXPECT_FALSE(second[0].Moved);
}

TEST(LabelPlacer, ACrowdEndsWithFewerThanHalfTheOverlaps) {
  // A fixed seed keeps the 150 positions the same on every run; they are packed into a 600 x 500
  // patch of a 1920 x 1080 area.
  std::mt19937 random(17);
  std::uniform_int_distribution<int> x(660, 1260);
  std::uniform_int_distribution<int> y(290, 790);
  std::vector<TLabelRequest> requests;
  for (int key = 1; key <= 150; ++key)
    requests.push_back({key, x(random), y(random), 42, 23});
  std::vector<TLabelRect> usual;
  for (const TLabelRequest& request : requests)
    usual.push_back(TLabelPlacer::UsualBox(request));
  TLabelPlacer placer;
  std::vector<TLabelPlacement> placements;
  placer.Place(requests, 1920, 1080, placements);
  const int before = TLabelPlacer::CountOverlappingPairs(usual);
  const int after = TLabelPlacer::CountOverlappingPairs(Boxes(placements));
  // after * 2 < before means strictly fewer than half of the usual overlaps remain.
  EXPECT_LT(after * 2, before) << before << " before, " << after << " after";
}

}  // namespace
}  // namespace corvandel
