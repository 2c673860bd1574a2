#pragma once
// Pictures: a picture holds one graphic, loaded from a file by its
// extension. JPEG files are decoded with libjpeg-turbo.

#include <QImage>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual void LoadFromFile(const std::string& fileName) = 0;
  const QImage& Image() const { return image_; }
  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  bool Empty() const { return image_.isNull(); }

 protected:
  QImage image_;
};

// A JPEG picture: full size, 24 bits per pixel. Raises EFOpenError
// "Cannot open file <name>" when the file cannot be read and EJPEG
// "JPEG error #<code>" when the library gives up on the data.
class TJPEGImage : public TGraphic {
 public:
  void LoadFromFile(const std::string& fileName) override;
  void LoadFromBytes(const std::uint8_t* data, std::size_t size);
};

// Bitmaps and icons, read through Qt's image readers.
class TRasterImage : public TGraphic {
 public:
  void LoadFromFile(const std::string& fileName) override;
};

struct FileStamp;

class TPicture {
 public:
  // A picture decoded ahead of time, on another thread, from a file the
  // program is about to load (the menu window's background at start-up),
  // with the file's stamp taken before it was read, or the error its load
  // raised (`failure`, then `image` is not used). The next LoadFromFile of
  // exactly that name takes it instead of reading the file again, when the
  // file still has that stamp: it shows the image or raises the error
  // again. Otherwise it reads the file itself, so what it shows and raises
  // is what it would have been. Call on the thread the pictures are used on.
  static void OfferPreloaded(const std::string& fileName, const QImage& image,
                             const FileStamp& stamp, std::exception_ptr failure = nullptr);

  // Chooses the graphic class by the file's extension, without regard to
  // case ("jpg" and "jpeg": JPEG; "bmp", "ico": raster). An unknown
  // extension raises EInvalidGraphic. A failed load keeps the old picture.
  void LoadFromFile(const std::string& fileName);
  void Assign(const QImage& image);
  const QImage& Image() const { return image_; }
  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  bool Empty() const { return image_.isNull(); }
  std::function<void()> OnChange;

 private:
  QImage image_;
};
