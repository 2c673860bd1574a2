#pragma once
// A control's picture: one image, loaded from a file through the program's
// one picture path (LoadPicture, picture/scaled_picture.h), or assigned.

#include <QImage>
#include <exception>
#include <functional>
#include <string>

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

  // Chooses the decoder by the file's extension, without regard to case
  // ("jpg" and "jpeg": JPEG; "bmp", "ico": Qt's readers). An unknown
  // extension raises EInvalidGraphic, a file that cannot be read
  // EFOpenError "Cannot open file <name>", a JPEG the library gives up on
  // EJPEG "JPEG error #<code>". A failed load keeps the old picture.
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
