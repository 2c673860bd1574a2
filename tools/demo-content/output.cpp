/*
 * Turns painted images and text into exact file bytes and stores them under one root folder. The
 * encoders return a QByteArray without touching the disk; Output::Write saves such bytes and
 * remembers the relative path for the caller's listing. The BMP and the ICO's bitmap entries share
 * one header writer, while PNG and JPEG go through Qt's image writer. A JPEG is parsed again
 * before it is returned, so an encoder that produces another layout is noticed. Failures are
 * thrown as Error.
 */
#include "output.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdint>

namespace demo {

namespace {

// Writes the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void PutLe16(QByteArray& out, std::uint16_t v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>(v >> 8));
}

void PutLe32(QByteArray& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.append(static_cast<char>((v >> shift) & 0xFF));
}

// A positive height means the rows run bottom up, which is the order both callers append them in.
// For an icon the caller passes the doubled height.
void PutBitmapInfoHeader(QByteArray& out, int width, int height, int bitCount,
                         std::uint32_t imageSize) {
  PutLe32(out, 40);
  PutLe32(out, static_cast<std::uint32_t>(width));
  PutLe32(out, static_cast<std::uint32_t>(height));
  PutLe16(out, 1);  // planes
  PutLe16(out, static_cast<std::uint16_t>(bitCount));
  PutLe32(out, 0);  // BI_RGB
  PutLe32(out, imageSize);
  // Pixels per metre: 3780 * 0.0254 is about 96.
  PutLe32(out, 3780);  // 96 dpi
  PutLe32(out, 3780);
  PutLe32(out, 0);  // colours used
  PutLe32(out, 0);  // important colours
}

// A negative quality leaves the writer's default in place, which EncodePng relies on.
QByteArray EncodeWithQt(const QImage& image, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  if (!writer.write(image)) {
    throw Error(std::string("encoding ") + format +
                " failed: " + writer.errorString().toStdString());
  }
  return bytes;
}

// DIB entry of an ICO: BITMAPINFOHEADER with doubled height, BGRA rows bottom
// up, then the 1-bit AND mask (set where fully transparent), rows padded to 4.
QByteArray EncodeIcoDib(const QImage& source) {
  // ARGB32 holds straight, not premultiplied, colour and lets each row be read as QRgb.
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const int w = image.width();
  const int h = image.height();
  // One bit per pixel, rounded up to 32-bit units: 16 pixels need 4 bytes, 48 pixels need 8.
  const int maskStride = ((w + 31) / 32) * 4;
  QByteArray out;
  PutBitmapInfoHeader(out, w, h * 2, 32, static_cast<std::uint32_t>(w * h * 4 + maskStride * h));
  for (int y = h - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      out.append(static_cast<char>(qBlue(line[x])));
      out.append(static_cast<char>(qGreen(line[x])));
      out.append(static_cast<char>(qRed(line[x])));
      out.append(static_cast<char>(qAlpha(line[x])));
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    QByteArray row(maskStride, '\0');
    for (int x = 0; x < w; ++x) {
      // The leftmost pixel is the highest bit, so x = 10 sets 0x20 in byte 1.
      if (qAlpha(line[x]) == 0) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
    out.append(row);
  }
  return out;
}

}  // namespace

Output::Output(QString root) : root_(std::move(root)) {}

QString Output::Path(const QString& relPath) const { return root_ + QLatin1Char('/') + relPath; }

bool Output::Exists(const QString& relPath) const { return QFileInfo::exists(Path(relPath)); }

void Output::MakeDir(const QString& relPath) {
  if (!QDir().mkpath(Path(relPath))) {
    throw Error("cannot create folder " + Path(relPath).toStdString());
  }
}

void Output::Write(const QString& relPath, const QByteArray& bytes) {
  const QString path = Path(relPath);
  // For a bare file name path() is ".", so this creates the root folder itself.
  MakeDir(QFileInfo(relPath).path());
  QSaveFile file(path);
  // The steps run in order and stop at the first failure. Without commit() QSaveFile drops its
  // temporary file, so an existing file survives a failed write.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw Error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
  }
  // Reached only after a successful commit. Writing the same path twice lists it twice.
  written_.append(relPath);
}

void Output::WriteDiscText(const QString& relPath, const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size() + text.count(QLatin1Char('\n')));
  for (const QChar c : text) {
    // A CR in the input would come out as CR CR LF. The check throws before Write is called, so
    // refused text leaves no file behind.
    if (c.unicode() >= 0x80 || c == QLatin1Char('\r')) {
      throw Error("non-ASCII or stray CR in disc text " + relPath.toStdString());
    }
    if (c == QLatin1Char('\n')) bytes.append('\r');
    bytes.append(static_cast<char>(c.unicode()));
  }
  Write(relPath, bytes);
}

QByteArray EncodeBmp24(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  const int w = image.width();
  const int h = image.height();
  // Rows are padded to a multiple of 4 bytes: 101 pixels take 303 bytes, stored as 304.
  const int stride = ((w * 3 + 3) / 4) * 4;
  const std::uint32_t imageSize = static_cast<std::uint32_t>(stride * h);
  QByteArray out;
  out.append("BM");
  // File header, info header and pixels: a 101 x 48 image gives 54 + 304 * 48 = 14646.
  PutLe32(out, 14 + 40 + imageSize);
  PutLe32(out, 0);
  PutLe32(out, 14 + 40);
  PutBitmapInfoHeader(out, w, h, 24, imageSize);
  for (int y = h - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    QByteArray row(stride, '\0');
    for (int x = 0; x < w; ++x) {
      row[x * 3] = static_cast<char>(qBlue(line[x]));
      row[x * 3 + 1] = static_cast<char>(qGreen(line[x]));
      row[x * 3 + 2] = static_cast<char>(qRed(line[x]));
    }
    out.append(row);
  }
  return out;
}

QByteArray EncodeBaselineJpeg(const QImage& image, int quality) {
  const QByteArray bytes =
      EncodeWithQt(image.convertToFormat(QImage::Format_RGB32), "jpeg", quality);
  const JpegFrame frame = InspectJpeg(bytes);
  if (frame.sofMarker != 0xC0 || frame.precision != 8 || frame.components != 3 ||
      frame.width != image.width() || frame.height != image.height()) {
    throw Error("the JPEG encoder did not produce an 8-bit, 3-component baseline file");
  }
  return bytes;
}

QByteArray EncodePng(const QImage& image) { return EncodeWithQt(image, "png", -1); }

// The entries are encoded first because the directory, which precedes them in the file, needs
// their sizes and offsets.
QByteArray EncodeIco(const std::vector<QImage>& images) {
  std::vector<QByteArray> entries;
  for (const QImage& image : images) {
    if (image.width() != image.height() || image.width() < 1 || image.width() > 256) {
      throw Error("ICO entries must be square, 1 to 256 pixels");
    }
    entries.push_back(image.width() == 256 ? EncodePng(image) : EncodeIcoDib(image));
  }
  QByteArray out;
  PutLe16(out, 0);
  PutLe16(out, 1);  // icon
  PutLe16(out, static_cast<std::uint16_t>(images.size()));
  // Payloads start after the 6-byte header and 16 bytes per entry: four images put the first at
  // 70. They must be appended in directory order for the offsets to hold.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int side = images[i].width();
    out.append(static_cast<char>(side == 256 ? 0 : side));  // 0 means 256
    out.append(static_cast<char>(side == 256 ? 0 : side));
    out.append('\0');  // palette size
    out.append('\0');
    PutLe16(out, 1);   // planes
    PutLe16(out, 32);  // bits per pixel
    PutLe32(out, static_cast<std::uint32_t>(entries[i].size()));
    PutLe32(out, offset);
    offset += static_cast<std::uint32_t>(entries[i].size());
  }
  for (const QByteArray& entry : entries) out.append(entry);
  return out;
}

// Walks the segments up to the first frame header. Data that is not a JPEG, is cut short or
// reaches a scan first yields a frame with sofMarker 0, not an exception.
JpegFrame InspectJpeg(const QByteArray& data) {
  // Unsigned, because a plain char holding 0xFF may compare as -1.
  const auto byte = [&](qsizetype i) { return static_cast<std::uint8_t>(data.at(i)); };
  JpegFrame frame;
  if (data.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return frame;
  qsizetype pos = 2;
  while (pos + 4 <= data.size()) {
    if (byte(pos) != 0xFF) return frame;
    const int marker = byte(pos + 1);
    // Big-endian, and it counts its own two bytes but not the marker. A segment at 2 with length
    // 16 is therefore followed by one at 20.
    const int length = (byte(pos + 2) << 8) | byte(pos + 3);
    // C4, C8 and CC lie inside the range but do not start a frame.
    const bool isSof =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (isSof) {
      if (pos + 10 > data.size()) return frame;
      frame.sofMarker = marker;
      frame.precision = byte(pos + 4);
      frame.height = (byte(pos + 5) << 8) | byte(pos + 6);
      frame.width = (byte(pos + 7) << 8) | byte(pos + 8);
      frame.components = byte(pos + 9);
      return frame;
    }
    if (marker == 0xDA || marker == 0xD9) return frame;  // scan before any frame header
    pos += 2 + length;
  }
  return frame;
}

// Latin-1 maps each byte to one character, so the match position is also the byte position.
// Keeping 14 digits leaves the byte offsets in the PDF's cross-reference table valid.
QByteArray MakePdfRepeatable(QByteArray pdf) {
  static const QRegularExpression kDate(QStringLiteral("/CreationDate \\(D:(\\d{14})"));
  const QRegularExpressionMatch match = kDate.match(QString::fromLatin1(pdf));
  if (!match.hasMatch()) throw Error("no creation date found in the PDF writer's output");
  pdf.replace(match.capturedStart(1), 14, "20020315120000");
  return pdf;
}

}  // namespace demo
