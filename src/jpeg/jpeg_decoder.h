#pragma once
// JPEG decompression with libjpeg-turbo through the classic libjpeg API, in
// the library's standard sequence, safe against damaged and hostile files.
// No Qt in here: the caller supplies the output buffer.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Outcome of a step. code is the library's message code of a fatal error or
// one of the codes of our own below (0 when all went well); message is
// "JPEG error #<code>".
struct JpegStatus {
  int code = 0;
  std::string message;
  bool ok() const { return code == 0; }
};

// Limits that keep a hostile file from running away. The library's memory
// limit is set explicitly, so no environment variable can change it.
struct JpegLimits {
  std::uint64_t maxPixels = 100'000'000;  // width x height of the file
  long maxMemory = 512L * 1024 * 1024;    // library working memory
  int maxScans = 256;                     // progressive scans
  // The samples all scans decode together, as a multiple of maxPixels. Each
  // scan decodes the whole of its components even when its data is a few
  // bytes, so a small file of many scans over a large picture would cost as
  // many full decodes; a progressive photograph's scans add up to 7 to 14
  // times its pixels.
  int maxScanWork = 32;
};

// One decompression: Open() reads the header, Start() begins the decode at
// scaleNum/scaleDenom of the full size (the library's scaled IDCT: 1/1,
// 1/2, 1/4, 1/8, or M/8 for M from 1 to 16), ReadInto() writes 24-bit RGB
// rows into the caller's buffer: CMYK and YCCK files are decoded to CMYK and
// converted, as inverted samples when the file has Adobe's marker (as
// Adobe's programs write them), as plain ink otherwise. The
// decompressor is destroyed with the object, whatever happened.
//
// Each step runs once, in that order, and only after the previous one
// succeeded; a call out of order or with bad arguments returns
// JpegBadCallCode() and changes nothing. Once a step has failed on the data,
// the object is spent.
//
// Data that ends early fails with JpegTruncatedCode(), except that a file
// lacking only its final EOI marker still loads. Library warnings (corrupt
// but decodable data) are not errors.
class JpegDecompressor {
 public:
  JpegDecompressor();
  ~JpegDecompressor();
  JpegDecompressor(const JpegDecompressor&) = delete;
  JpegDecompressor& operator=(const JpegDecompressor&) = delete;

  // Call before Open().
  void SetLimits(const JpegLimits& limits);
  // A flag another thread may raise to give up the decode: the step running
  // then fails with JpegCancelledCode() within a few rows. Null: none.
  void SetCancel(const std::atomic<bool>* cancel);

  // data must stay valid until ReadInto() has returned. An empty buffer
  // fails with the library's JERR_INPUT_EMPTY code.
  JpegStatus Open(const std::uint8_t* data, std::size_t size);
  // The file's size once its header has been read (also when Open() then
  // refused it as too large), else 0.
  int ImageWidth() const;
  int ImageHeight() const;

  JpegStatus Start(int scaleDenom = 1) { return Start(1, scaleDenom); }
  JpegStatus Start(int scaleNum, int scaleDenom);
  // ceil(ImageWidth() * scaleNum / scaleDenom) x ceil(ImageHeight() *
  // scaleNum / scaleDenom) once Start() succeeded, else 0.
  int OutputWidth() const;
  int OutputHeight() const;

  // pixels holds OutputHeight() rows of stride >= OutputWidth() * 3 bytes;
  // only the first OutputWidth() * 3 bytes of each row are written.
  // Finishes the decompression.
  JpegStatus ReadInto(std::uint8_t* pixels, std::size_t stride);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The scale denominator (1, 2, 4 or 8) giving the smallest output that
// still covers targetWidth x targetHeight for a picture of width x height:
// the largest d with ceil(width / d) >= targetWidth and ceil(height / d) >=
// targetHeight, 1 when the target is not smaller than the picture. A target
// side <= 0 means "any size" for that side, so (0, 0) gives 8.
int JpegScaleDenomFor(int width, int height, int targetWidth, int targetHeight);

// The same in eighths: the smallest M from 1 to 8 with ceil(width * M / 8)
// >= targetWidth and ceil(height * M / 8) >= targetHeight, 8 when the target
// is not smaller than the picture; a target side <= 0 means "any size".
int JpegScaleEighthsFor(int width, int height, int targetWidth, int targetHeight);

// Error code used when the data ends before the picture is complete.
int JpegTruncatedCode();

// Codes of our own, outside the library's range of message codes.
int JpegTooManyPixelsCode();  // width x height above JpegLimits::maxPixels
int JpegTooManyScansCode();   // more scans than JpegLimits::maxScans, or more scan work
                              // than JpegLimits::maxScanWork
int JpegBadCallCode();        // steps out of order or bad arguments
int JpegCancelledCode();      // the cancel flag was raised
