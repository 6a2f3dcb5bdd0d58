/*
 * Draws an airport's static radar layer and answers questions about its runways and picture.
 * DrawStatic clears the static canvas to black, then draws the airport symbol and the shown range
 * rings. It then draws runways, VORs, DMEs, NDBs, intersections and holds in that order, each over
 * the ones before. Runway lookup parses each runway name, and the picture path is built from the
 * ICAO code. RangeRingText formats the ring labels.
 */
#include "radar/TAirport.h"

#include "platform/TFontSizeGuard.h"
#include "radar/TDisplaySettings.h"
#include "radar/TImage.h"
#include "radar/TRadarScreen.h"
#include "simlink/WireFormat.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace corvandel {

namespace {

constexpr int kRingFontSizePt = 7;

}  // namespace

TAirport::TAirport() = default;

TAirport::~TAirport() = default;

void TAirport::DrawStatic(TRadarScreen* screen) {
  // The base class draw runs before the canvas is checked, so it runs even without a static
  // canvas.
  TFSObject::Draw(screen);
  TCanvas* canvas = screen != nullptr ? screen->GetStaticCanvas() : nullptr;
  if (canvas == nullptr) return;
  canvas->SetBackgroundMode(TBackgroundMode::Opaque);
  // Setting the brush colour also turns a clear brush solid again. This matters because
  // DrawRangeRing leaves the brush clear, and FillRect would skip the clear-screen otherwise.
  canvas->SetBrushColor(kBlack);
  canvas->FillRect(0, 0, screen->GetWidth(), screen->GetHeight());
  DrawSymbol(screen);
  for (const auto& [distanceNm, shown] : screen->GetRangeRings()) {
    if (shown) DrawRangeRing(screen, distanceNm);
  }
  for (auto& runway : Runways)
    runway->Draw(screen);
  for (auto& vor : VORs)
    vor->Draw(screen);
  for (auto& dme : DMEs)
    dme->Draw(screen);
  for (auto& ndb : NDBs)
    ndb->Draw(screen);
  for (auto& intersection : Intersections)
    intersection->Draw(screen);
  for (auto& hold : Holds)
    hold->Draw(screen);
}

void TAirport::DrawSymbol(TRadarScreen* screen) {
  TCanvas& canvas = *screen->GetStaticCanvas();
  // A negative ScreenX skips the symbol and its label.
  if (ScreenX < 0) return;
  const TColorPair& colors = screen->GetDisplaySettings().Airport;
  const int x = ScreenX;
  const int y = ScreenY;
  canvas.SetBrushColor(kBlack);
  canvas.SetPenColor(colors.ObjectColor);
  // A square 12 pixels wide around the point, covering x-6..x+5, filled black and outlined in the
  // object colour.
  canvas.Rectangle(x - 6, y - 6, x + 6, y + 6);
  canvas.SetFontColor(colors.TextColor);
  canvas.SetFontBold(false);
  // Transparent mode stays in force for the ring labels drawn after this, since DrawRangeRing does
  // not set it.
  canvas.SetBackgroundMode(TBackgroundMode::Transparent);
  canvas.TextOut(x, y + 12, ICAO);
}

void TAirport::DrawRangeRing(TRadarScreen* screen, std::int32_t distanceNm) {
  if (screen == nullptr) return;
  TCanvas* canvas = screen->GetStaticCanvas();
  if (canvas == nullptr) return;
  // The guard puts the previous font size back when the method returns.
  TFontSizeGuard fontSize(*canvas);
  canvas->SetFontSize(kRingFontSizePt);

  const double centerLatitude = screen->GetCenterLatitude();
  const double centerLongitude = screen->GetCenterLongitude();
  const int width = screen->GetWidth();
  const int height = screen->GetHeight();
  const double rangeNm = screen->GetRange();
  // The ring's corners r nautical miles north-east and south-west, in the scale of the screen's centre.
  const double nmPerDegreeLongitude = NmPerDegreeLongitudeAt(centerLatitude);
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ProjectToScreen(Latitude + distanceNm / kNmPerDegreeLatitude,
                  Longitude + distanceNm / nmPerDegreeLongitude, centerLatitude, centerLongitude, width,
                  height, rangeNm, false, x1, y1);
  ProjectToScreen(Latitude - distanceNm / kNmPerDegreeLatitude,
                  Longitude - distanceNm / nmPerDegreeLongitude, centerLatitude, centerLongitude, width,
                  height, rangeNm, false, x2, y2);

  const TColor color = screen->GetDisplaySettings().RangeColor;
  canvas->SetPenColor(color);
  // A clear brush draws only the outline, and the brush stays clear until the next SetBrushColor.
  canvas->SetBrushStyle(TBrushStyle::Clear);
  canvas->Ellipse(x1, y1, x2, y2);

  const std::string text = RangeRingText(distanceNm);
  const int textWidth = canvas->TextWidth(text);
  const int textHeight = canvas->TextHeight(text);
  canvas->SetFontColor(color);
  const int x = ScreenX;
  const int y = ScreenY;
  // Four labels centred on the airport: inside the ring below its top edge, inside above its
  // bottom edge, and outside to its left and right.
  canvas->TextOut(x - textWidth / 2, y1 + 2, text);
  canvas->TextOut(x - textWidth / 2, y2 - 2 - textHeight, text);
  canvas->TextOut(x1 - 2 - textWidth, y - textHeight / 2, text);
  canvas->TextOut(x2 + 2, y - textHeight / 2, text);
}

bool TAirport::HasRunway(std::int32_t number, std::uint8_t designator) const {
  // Runways whose names ParseRunwayName rejects never match.
  return std::any_of(Runways.begin(), Runways.end(), [&](const std::unique_ptr<TRunway>& runway) {
    std::uint8_t endNumber = 0;
    std::uint8_t endDesignator = 0;
    return wire::ParseRunwayName(runway->Name, endNumber, endDesignator) && endNumber == number &&
           endDesignator == designator;
  });
}

std::string TAirport::RunwayNames() const {
  std::string names;
  // Names are joined with ", " in stored order; with no runways the result is empty.
  for (const auto& runway : Runways) {
    if (!names.empty()) names += ", ";
    names += runway->Name;
  }
  return names;
}

std::string TAirport::PicturePath() const {
  // The code comes from the airport file; only plain letters, digits, "_" and "-" make a file name.
  const bool plain = !ICAO.empty() && std::all_of(ICAO.begin(), ICAO.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
  if (!plain) return {};
  // The path is relative to the working directory.
  return "../img/" + ICAO + ".bmp";
}

void TAirport::LoadPicture() {
  const std::string path = PicturePath();
  std::error_code error;
  // The error_code form of is_regular_file does not throw; a filesystem error then counts as no
  // file.
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
    SetHasPicture(false);
    return;
  }
  QImage picture;
  // A file that exists but does not load as a BMP throws instead of being treated as missing.
  if (!picture.load(QString::fromStdString(path), "BMP")) {
    throw std::runtime_error("The airport picture " + path + " is not a readable bitmap");
  }
  // Without an assigned TImage, the picture is not kept, but HasPicture is still set.
  if (Picture != nullptr) Picture->Canvas.AssignBitmap(picture);
  SetHasPicture(true);
}

void TAirport::SetScaleX(double value) {
  if (value != ScaleX) ScaleX = value;
}

void TAirport::SetScaleY(double value) {
  if (value != ScaleY) ScaleY = value;
}

void TAirport::SetOffsetX(double value) {
  if (value != OffsetX) OffsetX = value;
}

void TAirport::SetOffsetY(double value) {
  if (value != OffsetY) OffsetY = value;
}

void TAirport::SetPictureImage(TImage* image) {
  if (image != Picture) Picture = image;
}

void TAirport::SetHasPicture(bool value) {
  if (value != HasPicture) HasPicture = value;
}

std::string RangeRingText(std::int32_t distanceNm) {
  // long long holds the magnitude of the lowest int32 value, which does not fit in int32.
  const long long magnitude = std::llabs(static_cast<long long>(distanceNm));
  std::string digits = std::to_string(magnitude);
  // Padded to at least three digits: 5 gives "005NM", 120 gives "120NM", and -5 gives "-005NM".
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return (distanceNm < 0 ? "-" : "") + digits + "NM";
}

}  // namespace corvandel
