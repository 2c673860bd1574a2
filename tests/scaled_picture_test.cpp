// The one picture path and a camera's Exif orientation: each of the eight
// fixtures stands upright as 48 x 32 with its red mark at the top left,
// loaded whole (the menu's background, the about box) and scaled (the
// gallery and its read-ahead), at the decoded scale and after decoding
// again for a larger size.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <string>

#include "picture/scaled_picture.h"

namespace {

std::string Fixture(int orientation) {
  return std::string(TESSEL_TEST_DATA_DIR) + "/orientation_" + std::to_string(orientation) +
         (orientation >= 5 ? "_32x48.jpg" : "_48x32.jpg");
}

bool Red(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return c.red() > 170 && c.green() < 90 && c.blue() < 90;
}
bool Grey(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return c.red() > 90 && c.red() < 170 && std::abs(c.red() - c.green()) < 30 &&
         std::abs(c.red() - c.blue()) < 30;
}

// The mark at the top left of an upright picture and nowhere else: each
// corner sampled a little inside it.
void ExpectMarkAtTopLeft(const QImage& image, const std::string& what) {
  ASSERT_FALSE(image.isNull()) << what;
  const int w = image.width(), h = image.height();
  const int ix = w / 12, iy = h / 8;  // inside the corner, inside the mark
  EXPECT_TRUE(Red(image, ix, iy)) << what << ": top left";
  EXPECT_TRUE(Grey(image, w - 1 - ix, iy)) << what << ": top right";
  EXPECT_TRUE(Grey(image, ix, h - 1 - iy)) << what << ": bottom left";
  EXPECT_TRUE(Grey(image, w - 1 - ix, h - 1 - iy)) << what << ": bottom right";
}

TEST(PictureOrientation, EveryOrientationStandsUprightWholeAndScaled) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const std::string name = "orientation " + std::to_string(orientation);
    SCOPED_TRACE(name);

    const QImage whole = LoadPicture(Fixture(orientation));
    EXPECT_EQ(whole.size(), QSize(48, 32));
    ExpectMarkAtTopLeft(whole, name + ", whole");

    ScaledPicture picture;
    QSize asked;
    picture.LoadFromFile(Fixture(orientation), [&](QSize size) {
      asked = size;
      return QSize(24, 16);
    });
    EXPECT_EQ(asked, QSize(48, 32)) << "the target is chosen for the upright picture";
    EXPECT_EQ(picture.Size(), QSize(48, 32));
    EXPECT_EQ(picture.Orientation(), orientation);
    EXPECT_EQ(picture.DecodeScale(), 2) << "the scaled decode stays";
    EXPECT_EQ(picture.DecodedSize(), orientation >= 5 ? QSize(16, 24) : QSize(24, 16));
    ExpectMarkAtTopLeft(picture.Render(QSize(24, 16)), name + ", at half scale");
    // A display of another shape than the picture's: the sides are not
    // mixed up on the way.
    EXPECT_EQ(picture.Render(QSize(30, 10)).size(), QSize(30, 10));
    ExpectMarkAtTopLeft(picture.Render(QSize(96, 64)), name + ", decoded again, enlarged");
    EXPECT_EQ(picture.DecodeScale(), 1);
  }
}

TEST(PictureOrientation, TheDesignedFitUsesTheUprightSize) {
  // A photo stored 32 x 48 on its side stands 48 x 32: in the designed
  // picture area it fills the width (as stored it would be 322 x 483).
  ScaledPicture picture;
  picture.LoadFromFile(Fixture(6), [](QSize size) { return AspectRect(QSize(551, 483), size).size(); });
  EXPECT_EQ(AspectRect(QSize(551, 483), picture.Size()), QRect(0, 0, 551, 367));
  EXPECT_EQ(picture.Render(QSize(551, 367)).size(), QSize(551, 367));
}

}  // namespace
