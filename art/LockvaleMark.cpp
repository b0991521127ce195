#include "LockvaleMark.h"

#include <algorithm>
#include <cmath>

namespace lockvale::art {
namespace {

// Shapes are described in a unit square (0..1 on both axes, y pointing down)
// so the drawing is independent of the output size.
struct Point {
  double x;
  double y;
};

struct Color {
  double r;
  double g;
  double b;
};

// Premultiplied accumulator: compositing in premultiplied form keeps edges
// free of dark fringes where translucent layers overlap.
struct Pixel {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 0;
};

Color hex(std::uint32_t rgb) {
  return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0};
}

Color mix(Color from, Color to, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t};
}

double length(double x, double y) { return std::sqrt(x * x + y * y); }

double circle(Point p, Point c, double r) { return length(p.x - c.x, p.y - c.y) - r; }

double roundedBox(Point p, Point c, double halfW, double halfH, double radius) {
  double qx = std::abs(p.x - c.x) - halfW + radius;
  double qy = std::abs(p.y - c.y) - halfH + radius;
  double outside = length(std::max(qx, 0.0), std::max(qy, 0.0));
  double inside = std::min(std::max(qx, qy), 0.0);
  return outside + inside - radius;
}

double segment(Point p, Point a, Point b) {
  double dx = b.x - a.x;
  double dy = b.y - a.y;
  double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return length(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Geometry of the mark.
constexpr Point kShackleCentre{0.5, 0.40};
constexpr double kShackleRadius = 0.190;
constexpr double kShackleHalfWidth = 0.062;
constexpr double kShackleLegEnd = 0.56;
constexpr Point kBodyCentre{0.5, 0.675};
constexpr double kBodyHalfW = 0.335;
constexpr double kBodyHalfH = 0.245;
constexpr double kBodyRadius = 0.085;
constexpr double kOutline = 0.032;
constexpr Point kKeyholeCentre{0.5, 0.625};
constexpr double kKeyholeRadius = 0.068;

// A U-shaped stroke: the upper half circle continued by two straight legs.
double shackleCentreLine(Point p) {
  double arc = p.y <= kShackleCentre.y ? std::abs(circle(p, kShackleCentre, kShackleRadius)) : 1e9;
  double left = segment(p, {kShackleCentre.x - kShackleRadius, kShackleCentre.y},
                        {kShackleCentre.x - kShackleRadius, kShackleLegEnd});
  double right = segment(p, {kShackleCentre.x + kShackleRadius, kShackleCentre.y},
                         {kShackleCentre.x + kShackleRadius, kShackleLegEnd});
  return std::min({arc, left, right});
}

double body(Point p) { return roundedBox(p, kBodyCentre, kBodyHalfW, kBodyHalfH, kBodyRadius); }

double keyhole(Point p) {
  double head = circle(p, kKeyholeCentre, kKeyholeRadius);
  // The slot tapers slightly towards the bottom like a classic keyhole.
  double t = std::clamp((p.y - kKeyholeCentre.y) / 0.17, 0.0, 1.0);
  double halfW = 0.036 + 0.014 * t;
  double slot = roundedBox(p, {0.5, kKeyholeCentre.y + 0.095}, halfW, 0.09, 0.018);
  return std::min(head, slot);
}

// Fraction of a pixel covered by a shape, from its signed distance measured
// in pixels: a one-pixel ramp centred on the edge.
double coverage(double distance, double pixel) { return std::clamp(0.5 - distance / pixel, 0.0, 1.0); }

void over(Pixel& dst, Color c, double alpha) {
  if (alpha <= 0) {
    return;
  }
  dst.r = c.r * alpha + dst.r * (1 - alpha);
  dst.g = c.g * alpha + dst.g * (1 - alpha);
  dst.b = c.b * alpha + dst.b * (1 - alpha);
  dst.a = alpha + dst.a * (1 - alpha);
}

Pixel shade(Point p, double pixel) {
  const Color ink = hex(0x0b1f4d);
  const Color steelLight = hex(0xeef2f7);
  const Color steelDark = hex(0x9aa8bc);
  const Color bodyTop = hex(0x3d8bff);
  const Color bodyBottom = hex(0x1a4fc4);
  const Color keyholeColour = hex(0x0b1f4d);
  const Color highlight = hex(0xffffff);

  Pixel px;
  double stroke = shackleCentreLine(p);
  over(px, ink, coverage(stroke - kShackleHalfWidth - kOutline, pixel));
  double steelT = (p.x - (kShackleCentre.x - kShackleRadius)) / (2 * kShackleRadius);
  over(px, mix(steelLight, steelDark, steelT), coverage(stroke - kShackleHalfWidth, pixel));

  double b = body(p);
  over(px, ink, coverage(b, pixel));
  double bodyT = (p.y - (kBodyCentre.y - kBodyHalfH)) / (2 * kBodyHalfH);
  over(px, mix(bodyTop, bodyBottom, bodyT), coverage(b + kOutline, pixel));
  // A soft sheen along the top edge of the body gives it some volume.
  double sheen =
      roundedBox(p, {0.5, kBodyCentre.y - kBodyHalfH + kOutline + 0.045}, kBodyHalfW - kOutline - 0.045, 0.022, 0.022);
  over(px, highlight, 0.35 * coverage(sheen, pixel));

  over(px, keyholeColour, coverage(keyhole(p), pixel));
  return px;
}

std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

Image renderMark(int size) {
  Image image;
  if (size < 1) {
    return image;
  }
  image.size = size;
  image.rgba.assign(static_cast<std::size_t>(size) * size * 4, 0);
  const double pixel = 1.0 / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Pixel px = shade({(x + 0.5) * pixel, (y + 0.5) * pixel}, pixel);
      std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      std::uint8_t alpha = toByte(px.a);
      out[3] = alpha;
      if (alpha == 0) {
        continue;  // fully transparent pixels carry no colour
      }
      out[0] = toByte(px.r / px.a);
      out[1] = toByte(px.g / px.a);
      out[2] = toByte(px.b / px.a);
    }
  }
  return image;
}

}  // namespace lockvale::art
