/*
 * Chooses each label's box by scoring sixteen candidate places around its dot and keeping the
 * cheapest, one request after another. A grid of 64-pixel cells holds every dot and each label
 * once it is placed, so a candidate only checks the labels and dots in the cells it touches. The
 * chosen place index for each aircraft key carries over to the next call, where that place costs
 * less.
 */
#include "traffic/TLabelPlacer.h"

#include <algorithm>
#include <limits>

namespace corvandel {

namespace {

constexpr int kCellSize = 64;
constexpr int kPlacesPerRing = 8;
constexpr int kRings = 2;
// What a place costs before anything covers it: the usual place nothing, the others more the
// further out they are; the place of the last poll is cheaper, so that a label stays put.
constexpr long kOtherPlaceCost = 24;
constexpr long kOuterRingCost = 80;
constexpr long kKeptPlaceBonus = 20;
// Weights per covered pixel: another label, a dot, the outside of the area.
constexpr long kLabelWeight = 4;
constexpr long kDotWeight = 16;
constexpr long kOutsideWeight = 2;

TLabelRect Candidate(const TLabelRequest& r, int index) {
  const int ring = index / kPlacesPerRing + 1;
  // d is the ring's distance from the dot: 8 pixels on the inner ring and 14 on the outer.
  const int d = TLabelPlacer::kDotRadius + TLabelPlacer::kGap * ring;
  const int w = r.Width;
  const int h = r.Height;
  const int x = r.DotX;
  const int y = r.DotY;
  switch (index % kPlacesPerRing) {
    case 0:  // below right: the usual place, further out on the outer ring
      // The outer usual place shifts by d both ways, from (x, y+8) to (x+14, y+22).
      return {x + TLabelPlacer::kUsualDx + (ring - 1) * d, y + TLabelPlacer::kUsualDy + (ring - 1) * d, w, h};
    case 1:  // right
      return {x + d, y - h / 2, w, h};
    case 2:  // above right
      return {x + d / 2, y - d - h, w, h};
    case 3:  // above
      return {x - w / 2, y - d - h, w, h};
    case 4:  // above left
      return {x - d / 2 - w, y - d - h, w, h};
    case 5:  // left
      return {x - d - w, y - h / 2, w, h};
    case 6:  // below left
      return {x - d / 2 - w, y + d, w, h};
    default:  // below
      return {x - w / 2, y + d, w, h};
  }
}

TLabelRect DotBox(const TLabelRequest& r) {
  return {r.DotX - TLabelPlacer::kDotRadius, r.DotY - TLabelPlacer::kDotRadius, 2 * TLabelPlacer::kDotRadius + 1,
          2 * TLabelPlacer::kDotRadius + 1};
}

int OutsideArea(const TLabelRect& box, int width, int height) {
  const TLabelRect area{0, 0, width, height};
  return box.Width * box.Height - box.OverlapArea(area);
}

}  // namespace

int TLabelRect::OverlapArea(const TLabelRect& other) const {
  const int left = std::max(Left, other.Left);
  const int right = std::min(Left + Width, other.Left + other.Width);
  const int top = std::max(Top, other.Top);
  const int bottom = std::min(Top + Height, other.Top + other.Height);
  if (right <= left || bottom <= top) return 0;
  return (right - left) * (bottom - top);
}

TLabelRect TLabelPlacer::UsualBox(const TLabelRequest& request) {
  return Candidate(request, 0);
}

int TLabelPlacer::CountOverlappingPairs(const std::vector<TLabelRect>& boxes) {
  int pairs = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      // Overlaps is strict, so boxes touching only along an edge are not a pair.
      if (boxes[i].Overlaps(boxes[j])) ++pairs;
    }
  }
  return pairs;
}

void TLabelPlacer::Place(const std::vector<TLabelRequest>& requests, int areaWidth, int areaHeight,
                         std::vector<TLabelPlacement>& placements) {
  placements.assign(requests.size(), TLabelPlacement{});
  // At least one pixel keeps Columns and Rows at one or more, so the clamp ranges below never
  // invert.
  const int width = std::max(areaWidth, 1);
  const int height = std::max(areaHeight, 1);
  Columns = (width + kCellSize - 1) / kCellSize;
  Rows = (height + kCellSize - 1) / kCellSize;
  const std::size_t cells = static_cast<std::size_t>(Columns) * static_cast<std::size_t>(Rows);
  LabelCells.resize(cells);
  DotCells.resize(cells);
  for (auto& cell : LabelCells)
    cell.clear();
  for (auto& cell : DotCells)
    cell.clear();

  // The cells a box touches, held to the grid (boxes beyond the edge share the edge cells).
  const auto forCells = [this](const TLabelRect& box, auto&& action) {
    const int c0 = std::clamp(box.Left / kCellSize, 0, Columns - 1);
    const int c1 = std::clamp((box.Left + box.Width - 1) / kCellSize, 0, Columns - 1);
    const int r0 = std::clamp(box.Top / kCellSize, 0, Rows - 1);
    const int r1 = std::clamp((box.Top + box.Height - 1) / kCellSize, 0, Rows - 1);
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c)
        action(static_cast<std::size_t>(r) * static_cast<std::size_t>(Columns) + static_cast<std::size_t>(c));
    }
  };

  // Dots are bucketed before any label, because a label must also avoid the dots of aircraft
  // placed later.
  for (std::size_t i = 0; i < requests.size(); ++i)
    forCells(DotBox(requests[i]), [&](std::size_t cell) { DotCells[cell].push_back(static_cast<int>(i)); });

  Current.clear();
  // A box can span several cells, so seen marks the request indices a pass has already charged.
  // Bumping stamp before each pass voids all marks without clearing the vector.
  std::vector<int> seen(requests.size(), -1);
  int stamp = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const TLabelRequest& request = requests[i];
    const auto previous = Previous.find(request.Key);
    const int kept = previous != Previous.end() ? previous->second : -1;
    long bestCost = std::numeric_limits<long>::max();
    int bestIndex = 0;
    TLabelRect bestBox = Candidate(request, 0);
    for (int index = 0; index < kPlacesPerRing * kRings; ++index) {
      const TLabelRect box = Candidate(request, index);
      // Base cost is 0 for the usual place, 24 for the other inner places and 80 for any outer
      // place, the outer usual place included; the kept place is 20 cheaper.
      long cost = index == 0 ? 0 : (index < kPlacesPerRing ? kOtherPlaceCost : kOuterRingCost);
      if (index == kept) cost -= kKeptPlaceBonus;
      // Overlap charges only add, so a candidate whose base cost reaches the best total cannot
      // win. When the usual place covers nothing, its total is 0, and every other candidate,
      // costing at least 4, is skipped.
      if (cost >= bestCost) continue;
      cost += kOutsideWeight * OutsideArea(box, width, height);
      ++stamp;
      forCells(box, [&](std::size_t cell) {
        // Only labels placed earlier in this call are bucketed, so their placements entry is
        // already filled.
        for (const int other : LabelCells[cell]) {
          if (seen[static_cast<std::size_t>(other)] == stamp) continue;
          seen[static_cast<std::size_t>(other)] = stamp;
          cost += kLabelWeight * box.OverlapArea(placements[static_cast<std::size_t>(other)].Box);
        }
      });
      ++stamp;
      forCells(box, [&](std::size_t cell) {
        for (const int dot : DotCells[cell]) {
          if (static_cast<std::size_t>(dot) == i || seen[static_cast<std::size_t>(dot)] == stamp) continue;
          seen[static_cast<std::size_t>(dot)] = stamp;
          cost += kDotWeight * box.OverlapArea(DotBox(requests[static_cast<std::size_t>(dot)]));
        }
      });
      // Strict comparison leaves a tie with the lower index.
      if (cost < bestCost) {
        bestCost = cost;
        bestIndex = index;
        bestBox = box;
      }
    }
    // Any index but 0 counts as moved, the outer usual place too.
    placements[i] = TLabelPlacement{bestBox, bestIndex != 0};
    Current[request.Key] = bestIndex;
    forCells(bestBox, [&](std::size_t cell) { LabelCells[cell].push_back(static_cast<int>(i)); });
  }
  // Previous now holds only this call's keys, so an aircraft missing from one call loses its kept
  // place. The old map becomes Current and is cleared on the next call.
  Previous.swap(Current);
}

}  // namespace corvandel
