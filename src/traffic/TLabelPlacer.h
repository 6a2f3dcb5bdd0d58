#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace corvandel {

// A box on the drawing area in pixels: left, top, width, height.
struct TLabelRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;

  bool Overlaps(const TLabelRect& other) const {
    return Left < other.Left + other.Width && other.Left < Left + Width && Top < other.Top + other.Height &&
           other.Top < Top + Height;
  }
  // The pixels both boxes cover.
  int OverlapArea(const TLabelRect& other) const;
};

// One aircraft's label to place: its dot and the size of its text block.
struct TLabelRequest {
  std::int32_t Key = 0;
  int DotX = 0;
  int DotY = 0;
  int Width = 0;
  int Height = 0;
};

// Where a label went: its box, and whether it left its usual place (then a leader line joins it to
// its dot).
struct TLabelPlacement {
  TLabelRect Box;
  bool Moved = false;
};

// Places the aircraft labels around their dots so that they cover neither each other nor another
// dot where there is room. Each label tries its usual place (below and right of the dot), then
// seven other places around the dot, then the same eight places twice as far out; the place with
// the least covered area wins, the usual place and the place a label had at the last poll being
// preferred when they cost no more, so that labels do not jump from one poll to the next. The
// labels are placed in the order given, those that kept their place last time first.
class TLabelPlacer {
 public:
  // Gap between the dot and its usual label, and the step between the rings of candidate places.
  static constexpr int kUsualDx = 0;
  static constexpr int kUsualDy = 8;
  static constexpr int kGap = 6;
  static constexpr int kDotRadius = 2;

  // Places every label; the result is in the order of `requests`.
  void Place(const std::vector<TLabelRequest>& requests, int areaWidth, int areaHeight,
             std::vector<TLabelPlacement>& placements);

  // Forgets the last poll's places.
  void Reset() { Previous.clear(); }

  // The box of a label at its usual place.
  static TLabelRect UsualBox(const TLabelRequest& request);
  // Pairs of boxes that overlap.
  static int CountOverlappingPairs(const std::vector<TLabelRect>& boxes);

 private:
  // Candidate place index per aircraft key at the last poll.
  std::unordered_map<std::int32_t, int> Previous;
  // Reused between polls.
  std::unordered_map<std::int32_t, int> Current;
  // Buckets of a coarse grid over the area: the placed labels and the dots in each cell.
  std::vector<std::vector<int>> LabelCells;
  std::vector<std::vector<int>> DotCells;
  int Columns = 0;
  int Rows = 0;
};

}  // namespace corvandel
