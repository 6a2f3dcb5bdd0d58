/*
 * Builds a fixed world in code: eight airports, each given as a four-letter code, a
 * latitude/longitude pair and its runway ends, plus two VORs. Each runway end comes from the local
 * Runway helper, which fills the plain fields and derives the number and designator code from the
 * designator text. The two ends of one runway share length and width, and their directions differ
 * by 180 degrees (10 at 99, 28 at 279). Every call returns a fresh copy, so callers may change the
 * world they get.
 */
#include "corvandel-sim/SimSampleWorld.h"

namespace corvandel {

namespace {

// Threshold is the latitude/longitude of this end; the length and width are in feet and the
// direction is in degrees.
TSimRunway Runway(const char* designator, double lat, double lon, int length, int width, int direction) {
  TSimRunway runway;
  runway.Designator = designator;
  runway.Threshold = {lat, lon};
  runway.LengthFt = length;
  runway.WidthFt = width;
  runway.DirectionDeg = direction;
  // Number and DesignatorCode are derived from the stored text, so the two can never disagree with
  // it (for example "26R" for a number and a right-runway code).
  ParseRunwayDesignator(runway.Designator, runway.Number, runway.DesignatorCode);
  return runway;
}

}  // namespace

TSimWorld SampleWorld() {
  TSimWorld world;
  world.Airports.push_back({"EDDN",
                            {49.49867, 11.0775},
                            {Runway("10", 49.500554, 11.059184, 8810, 147, 99),
                             Runway("28", 49.496934, 11.095976, 8810, 147, 279)}});
  // Two parallel runways appear as four ends: 08L pairs with 26R, and 08R pairs with 26L, each
  // pair with its own thresholds.
  world.Airports.push_back({"EDDM",
                            {48.35383, 11.78617},
                            {Runway("08L", 48.362761, 11.767551, 13074, 197, 83),
                             Runway("26R", 48.366883, 11.821171, 13074, 197, 263),
                             Runway("08R", 48.340687, 11.751075, 13074, 197, 83),
                             Runway("26L", 48.344815, 11.804671, 13074, 197, 263)}});
  world.Airports.push_back({"ETHR",
                            {49.2175, 11.1},
                            {Runway("09", 49.217167, 11.096333, 1795, 97, 84),
                             Runway("27", 49.217667, 11.103833, 1795, 97, 264)}});
  world.Airports.push_back({"EDQP",
                            {49.863, 11.78767},
                            {Runway("09", 49.863227, 11.782449, 2459, 66, 94),
                             Runway("27", 49.862756, 11.792891, 2459, 66, 274)}});
  world.Airports.push_back({"EDMO",
                            {48.08167, 11.2835},
                            {Runway("04", 48.074036, 11.273064, 7484, 147, 42),
                             Runway("22", 48.089203, 11.293772, 7484, 147, 222)}});
  world.Airports.push_back({"EDDE",
                            {50.97983, 10.95817},
                            {Runway("10", 50.981484, 10.939748, 8514, 164, 98),
                             Runway("28", 50.978132, 10.976462, 8514, 164, 278)}});
  world.Airports.push_back({"EDMA",
                            {48.42417, 10.93433},
                            {Runway("07", 48.423386, 10.923550, 4181, 97, 71),
                             Runway("25", 48.427047, 10.939931, 4181, 97, 251)}});
  world.Airports.push_back({"EDFR",
                            {49.39067, 10.21833},
                            {Runway("03", 49.387486, 10.215733, 2624, 66, 28),
                             Runway("21", 49.393841, 10.220924, 2624, 66, 208)}});
  // Navaids carry only an identifier and a position.
  world.VORs.push_back({"ERL", {49.65533, 11.15083}});
  world.VORs.push_back({"ALB", {49.21433, 11.2215}});
  return world;
}

}  // namespace corvandel
