#pragma once
// Writing the generated files, and the encoders whose exact output format the
// disc depends on (24-bit BMP, baseline JPEG, multi-size ICO, repeatable PDF).

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace demo {

// Any failure; main reports it and exits non-zero.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Files under one root folder. Paths are relative and use "/".
class Output {
 public:
  explicit Output(QString root);

  const QString& root() const { return root_; }
  QString Path(const QString& relPath) const;
  bool Exists(const QString& relPath) const;

  void MakeDir(const QString& relPath);
  // Creates missing folders and replaces the file atomically.
  void Write(const QString& relPath, const QByteArray& bytes);
  // Plain ASCII text written with CRLF line ends, as on a Windows disc. Input
  // uses "\n"; anything outside ASCII is refused so the bytes read the same
  // as Windows-1252 and as UTF-8.
  void WriteDiscText(const QString& relPath, const QString& text);

  const QStringList& written() const { return written_; }

 private:
  QString root_;
  QStringList written_;
};

// 24-bit bottom-up BMP (BITMAPINFOHEADER, no palette, no compression).
QByteArray EncodeBmp24(const QImage& image);

// Baseline JFIF: 8-bit, three components (YCbCr). Throws if the encoder
// produced anything else.
QByteArray EncodeBaselineJpeg(const QImage& image, int quality);

QByteArray EncodePng(const QImage& image);

// One ICO with an entry per image: 32-bit DIB entries below 256 pixels (with
// the AND mask older readers expect), a PNG entry for 256.
QByteArray EncodeIco(const std::vector<QImage>& images);

// What the start-of-frame marker of a JPEG file says.
struct JpegFrame {
  int sofMarker = 0;  // 0xC0 for baseline
  int precision = 0;
  int width = 0;
  int height = 0;
  int components = 0;
};
JpegFrame InspectJpeg(const QByteArray& data);

// Replaces the creation date Qt writes into every PDF with a fixed one of the
// same length, so reruns give identical files.
QByteArray MakePdfRepeatable(QByteArray pdf);

}  // namespace demo
