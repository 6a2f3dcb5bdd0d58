#pragma once

#include "radar/TDME.h"
#include "radar/TFSObject.h"
#include "radar/THold.h"
#include "radar/TIntersection.h"
#include "radar/TNDB.h"
#include "radar/TRunway.h"
#include "radar/TVOR.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvandel {

class TImage;

// An airport of the airport file. As the radar's centre it draws the whole static layer; it owns its
// runways, its own copies of the nearby radio beacons, its intersections and the operator's holds.
class TAirport : public TFSObject {
 public:
  TAirport();
  ~TAirport() override;

  // The static layer in its fixed order: black background, airport symbol and code, the shown
  // range rings in ascending distance, then runways, VORs, DMEs, NDBs, intersections and holds.
  void DrawStatic(TRadarScreen* screen);
  // One range ring of the given distance around the airport, with its four distance labels.
  void DrawRangeRing(TRadarScreen* screen, std::int32_t distanceNm);
  // Looks for "../img/<ICAO>.bmp" (relative to the working directory) and loads it into the picture
  // image. A file that exists but is no readable bitmap throws std::runtime_error naming it.
  void LoadPicture();
  // The picture file's path for this airport, or empty when the code cannot name a file safely.
  std::string PicturePath() const;

  // A runway end of this airport carries the number and designator code ("07L": 7 and 1).
  bool HasRunway(std::int32_t number, std::uint8_t designator) const;
  // The runway ends' names as the airport file gives them, joined with ", " ("10, 28").
  std::string RunwayNames() const;

  void SetScaleX(double value);
  void SetScaleY(double value);
  void SetOffsetX(double value);
  void SetOffsetY(double value);
  void SetPictureImage(TImage* image);
  void SetHasPicture(bool value);
  double GetScaleX() const { return ScaleX; }
  double GetScaleY() const { return ScaleY; }
  double GetOffsetX() const { return OffsetX; }
  double GetOffsetY() const { return OffsetY; }
  TImage* GetPictureImage() const { return Picture; }
  bool GetHasPicture() const { return HasPicture; }

  std::string ICAO = "<none>";
  std::vector<std::unique_ptr<TRunway>> Runways;
  std::vector<std::unique_ptr<TVOR>> VORs;
  std::vector<std::unique_ptr<TDME>> DMEs;
  std::vector<std::unique_ptr<TNDB>> NDBs;
  std::vector<std::unique_ptr<TIntersection>> Intersections;
  std::vector<std::unique_ptr<THold>> Holds;

 private:
  void DrawSymbol(TRadarScreen* screen);

  TImage* Picture = nullptr;  // not owned: the display frame's background image
  bool HasPicture = false;
  double ScaleX = 1.0;
  double ScaleY = 1.0;
  double OffsetX = 0.0;
  double OffsetY = 0.0;
};

// Text of a range ring's label: the distance with at least three digits, then "NM" (5 gives 005NM).
std::string RangeRingText(std::int32_t distanceNm);

}  // namespace corvandel
