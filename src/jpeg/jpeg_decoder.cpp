#include "jpeg/jpeg_decoder.h"

#include <csetjmp>
#include <string>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace {

// Well above JMSG_LASTMSGCODE, so never mistaken for a library code.
constexpr int kTooManyPixelsCode = 1001;
constexpr int kTooManyScansCode = 1002;
constexpr int kBadCallCode = 1003;
constexpr int kCancelledCode = 1004;

// Rows handed to one jpeg_read_scanlines() call; at least rec_outbuf_height
// (at most 4), so the library never has to hold rows back.
constexpr int kRowsPerCall = 16;

const JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

// a * b / 255, rounded.
inline std::uint8_t Scaled(unsigned a, unsigned b) {
  return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// CMYK rows to RGB. Adobe's programs store the samples inverted (255: no
// ink), which the Adobe marker tells: then R = C * K / 255; plain samples
// are ink (0: none): R = (255 - C) * (255 - K) / 255. G and B alike with M
// and Y.
void CmykToRgb(const JSAMPLE* in, std::uint8_t* out, JDIMENSION width, bool inverted) {
  const unsigned flip = inverted ? 0 : 255;
  for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
    const unsigned k = flip ^ in[3];
    out[0] = Scaled(flip ^ in[0], k);
    out[1] = Scaled(flip ^ in[1], k);
    out[2] = Scaled(flip ^ in[2], k);
  }
}

JpegStatus Failure(int code) { return JpegStatus{code, "JPEG error #" + std::to_string(code)}; }

}  // namespace

// Everything the library points into. It is created before any guarded frame
// and outlives them all, so a longjmp never skips a destructor, and the
// decompressor is destroyed here whichever step failed.
struct JpegDecompressor::State {
  enum class Phase { kNew, kOpened, kStarted, kFinished, kFailed };

  State() {
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = &State::OnErrorExit;
    err.emit_message = &State::OnEmitMessage;
    err.output_message = &State::OnOutputMessage;
    cinfo.client_data = this;  // kept by jpeg_create_decompress
    src.init_source = &State::OnInitSource;
    src.fill_input_buffer = &State::OnFillInputBuffer;
    src.skip_input_data = &State::OnSkipInputData;
    src.resync_to_restart = jpeg_resync_to_restart;
    src.term_source = &State::OnTermSource;
    progress.progress_monitor = &State::OnProgress;
  }
  ~State() { jpeg_destroy_decompress(&cinfo); }  // safe when never created
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  static State* Of(j_common_ptr c) { return static_cast<State*>(c->client_data); }
  static State* Of(j_decompress_ptr c) { return static_cast<State*>(c->client_data); }

  // Leaves through the guarded frame of the running step with err.msg_code.
  [[noreturn]] void Throw(int code) {
    err.msg_code = code;
    std::longjmp(jump, 1);
  }

  static void OnErrorExit(j_common_ptr c) { std::longjmp(Of(c)->jump, 1); }

  static void OnEmitMessage(j_common_ptr c, int level) {
    // After the data ran out the decoder goes on with the fake EOI; if it
    // then lacks bits for the entropy-coded data, the picture is truncated.
    State* s = Of(c);
    if (level < 0 && s->fakeEoiGiven && c->err->msg_code == JWRN_HIT_MARKER) {
      s->Throw(JERR_INPUT_EOF);
    }
  }

  static void OnOutputMessage(j_common_ptr) {}

  static void OnInitSource(j_decompress_ptr) {}
  static void OnTermSource(j_decompress_ptr) {}

  // The whole file is in the buffer from the start, so this is only called
  // once the data has run out. Inside the headers that is fatal at once.
  // Later we supply one EOI marker: a file lacking only its EOI then
  // completes, while a truncated one is caught by the entropy decoder's
  // hit-marker warning (above) or by the progression check after Start.
  static boolean OnFillInputBuffer(j_decompress_ptr c) {
    State* s = Of(c);
    if (!s->fakeEoiAllowed || s->fakeEoiGiven) s->Throw(JERR_INPUT_EOF);
    s->fakeEoiGiven = true;
    c->src->next_input_byte = kFakeEoi;
    c->src->bytes_in_buffer = sizeof kFakeEoi;
    return TRUE;
  }

  static void OnSkipInputData(j_decompress_ptr c, long count) {
    jpeg_source_mgr* in = c->src;
    while (count > static_cast<long>(in->bytes_in_buffer)) {
      count -= static_cast<long>(in->bytes_in_buffer);
      OnFillInputBuffer(c);
    }
    if (count > 0) {
      in->next_input_byte += count;
      in->bytes_in_buffer -= static_cast<std::size_t>(count);
    }
  }

  // Called before each row of a scan is read, so a scan is counted before
  // most of it is decoded.
  static void OnProgress(j_common_ptr c) {
    State* s = Of(c);
    const auto* d = reinterpret_cast<j_decompress_ptr>(c);
    if (d->input_scan_number > s->limits.maxScans) s->Throw(kTooManyScansCode);
    if (d->input_scan_number != s->countedScan) {
      s->countedScan = d->input_scan_number;
      for (int i = 0; i < d->comps_in_scan; ++i) {
        const jpeg_component_info* comp = d->cur_comp_info[i];
        s->scanSamples += std::uint64_t{comp->width_in_blocks} * comp->height_in_blocks * DCTSIZE2;
      }
      const std::uint64_t budget =
          s->limits.maxPixels * static_cast<std::uint64_t>(s->limits.maxScanWork);
      if (s->scanSamples > budget) s->Throw(kTooManyScansCode);
    }
    if (s->cancel != nullptr && s->cancel->load(std::memory_order_relaxed)) {
      s->Throw(kCancelledCode);
    }
  }

  // In a progressive file every coefficient ends at full precision (Al 0).
  bool ProgressionComplete() const {
    if (!cinfo.progressive_mode || cinfo.coef_bits == nullptr) return true;
    for (int ci = 0; ci < cinfo.num_components; ++ci) {
      for (int k = 0; k < DCTSIZE2; ++k) {
        if (cinfo.coef_bits[ci][k] != 0) return false;
      }
    }
    return true;
  }

  // The guarded frames, one per step. They hold nothing with a destructor
  // and change no local after setjmp(); what must survive a longjmp lives
  // here in State.

  bool GuardedOpen() {
    if (setjmp(jump) != 0) return false;
    jpeg_create_decompress(&cinfo);
    created = true;
    // The default comes from the JPEGMEM environment variable.
    cinfo.mem->max_memory_to_use = limits.maxMemory;
    cinfo.src = &src;
    cinfo.progress = &progress;
    jpeg_read_header(&cinfo, TRUE);
    return true;
  }

  // The library converts CMYK and YCCK to CMYK only; we go on to RGB.
  bool IsInk() const {
    return cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  }

  bool GuardedStart(int scaleNum, int scaleDenom) {
    if (setjmp(jump) != 0) return false;
    cinfo.out_color_space = IsInk() ? JCS_CMYK : JCS_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.scale_num = static_cast<unsigned int>(scaleNum);
    cinfo.scale_denom = static_cast<unsigned int>(scaleDenom);
    jpeg_start_decompress(&cinfo);
    if (cinfo.out_color_space == JCS_CMYK) {
      // A few rows of four samples a pixel, from the library's own pool
      // (within its memory limit, freed with the decompressor).
      inkRows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                           cinfo.output_width * 4, kRowsPerCall);
    }
    return true;
  }

  bool GuardedRead(std::uint8_t* pixels, std::size_t stride) {
    if (setjmp(jump) != 0) return false;
    while (cinfo.output_scanline < cinfo.output_height) {
      const JDIMENSION count = PointRowsAt(pixels, stride);
      // Our source never suspends, so no rows means the library is stuck.
      const JDIMENSION got = jpeg_read_scanlines(&cinfo, inkRows != nullptr ? inkRows : rows, count);
      if (got == 0) Throw(JERR_INPUT_EOF);
      if (inkRows != nullptr) {
        for (JDIMENSION i = 0; i < got; ++i)
          CmykToRgb(inkRows[i], rows[i], cinfo.output_width, cinfo.saw_Adobe_marker != FALSE);
      }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
  }

  // Aims rows[] at the next output rows in the caller's buffer.
  JDIMENSION PointRowsAt(std::uint8_t* pixels, std::size_t stride) {
    const JDIMENSION first = cinfo.output_scanline;
    JDIMENSION count = cinfo.output_height - first;
    if (count > static_cast<JDIMENSION>(kRowsPerCall)) count = kRowsPerCall;
    for (JDIMENSION i = 0; i < count; ++i) {
      rows[i] = pixels + static_cast<std::size_t>(first + i) * stride;
    }
    return count;
  }

  JpegStatus Fail(int code) {
    phase = Phase::kFailed;
    return Failure(code != 0 ? code : kBadCallCode);
  }

  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  jpeg_source_mgr src{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  JSAMPROW rows[kRowsPerCall]{};
  JSAMPARRAY inkRows = nullptr;  // CMYK rows before they become RGB; null for others
  JpegLimits limits;
  const std::atomic<bool>* cancel = nullptr;
  Phase phase = Phase::kNew;
  bool created = false;
  bool fakeEoiAllowed = false;
  bool fakeEoiGiven = false;
  int countedScan = 0;            // the scan last added to scanSamples
  std::uint64_t scanSamples = 0;  // the samples of the scans begun so far
};

JpegDecompressor::JpegDecompressor() : state_(std::make_unique<State>()) {}

JpegDecompressor::~JpegDecompressor() = default;

void JpegDecompressor::SetCancel(const std::atomic<bool>* cancel) { state_->cancel = cancel; }

void JpegDecompressor::SetLimits(const JpegLimits& limits) {
  state_->limits = limits;
  if (state_->created) state_->cinfo.mem->max_memory_to_use = limits.maxMemory;
}

JpegStatus JpegDecompressor::Open(const std::uint8_t* data, std::size_t size) {
  State& s = *state_;
  if (s.phase != State::Phase::kNew) return Failure(kBadCallCode);
  if (size == 0) return s.Fail(JERR_INPUT_EMPTY);
  if (data == nullptr) return Failure(kBadCallCode);
  s.src.next_input_byte = data;
  s.src.bytes_in_buffer = size;
  if (!s.GuardedOpen()) return s.Fail(s.err.msg_code);
  const std::uint64_t pixels =
      static_cast<std::uint64_t>(s.cinfo.image_width) * s.cinfo.image_height;
  if (pixels > s.limits.maxPixels) return s.Fail(kTooManyPixelsCode);
  s.fakeEoiAllowed = true;
  s.phase = State::Phase::kOpened;
  return {};
}

int JpegDecompressor::ImageWidth() const {
  return state_->created ? static_cast<int>(state_->cinfo.image_width) : 0;
}

int JpegDecompressor::ImageHeight() const {
  return state_->created ? static_cast<int>(state_->cinfo.image_height) : 0;
}

JpegStatus JpegDecompressor::Start(int scaleNum, int scaleDenom) {
  State& s = *state_;
  if (s.phase != State::Phase::kOpened) return Failure(kBadCallCode);
  const bool reciprocal =
      scaleNum == 1 && (scaleDenom == 1 || scaleDenom == 2 || scaleDenom == 4 || scaleDenom == 8);
  const bool eighths = scaleDenom == 8 && scaleNum >= 1 && scaleNum <= 16;
  if (!reciprocal && !eighths) return Failure(kBadCallCode);
  if (!s.GuardedStart(scaleNum, scaleDenom)) return s.Fail(s.err.msg_code);
  // A multi-scan file is read to its end by now; one cut between two scans
  // reached the fake EOI without the hit-marker warning.
  if (s.fakeEoiGiven && !s.ProgressionComplete()) return s.Fail(JERR_INPUT_EOF);
  s.phase = State::Phase::kStarted;
  return {};
}

int JpegDecompressor::OutputWidth() const {
  const State& s = *state_;
  return s.phase == State::Phase::kStarted || s.phase == State::Phase::kFinished
             ? static_cast<int>(s.cinfo.output_width)
             : 0;
}

int JpegDecompressor::OutputHeight() const {
  const State& s = *state_;
  return s.phase == State::Phase::kStarted || s.phase == State::Phase::kFinished
             ? static_cast<int>(s.cinfo.output_height)
             : 0;
}

JpegStatus JpegDecompressor::ReadInto(std::uint8_t* pixels, std::size_t stride) {
  State& s = *state_;
  if (s.phase != State::Phase::kStarted) return Failure(kBadCallCode);
  if (pixels == nullptr || stride < static_cast<std::size_t>(s.cinfo.output_width) * 3) {
    return Failure(kBadCallCode);
  }
  if (!s.GuardedRead(pixels, stride)) return s.Fail(s.err.msg_code);
  s.phase = State::Phase::kFinished;
  return {};
}

int JpegScaleDenomFor(int width, int height, int targetWidth, int targetHeight) {
  const auto covers = [](int size, int target, int d) {
    return target <= 0 || (static_cast<long long>(size) + d - 1) / d >= target;
  };
  for (int d : {8, 4, 2}) {
    if (covers(width, targetWidth, d) && covers(height, targetHeight, d)) return d;
  }
  return 1;
}

int JpegScaleEighthsFor(int width, int height, int targetWidth, int targetHeight) {
  const auto covers = [](int size, int target, int m) {
    return target <= 0 || (static_cast<long long>(size) * m + 7) / 8 >= target;
  };
  for (int m = 1; m < 8; ++m) {
    if (covers(width, targetWidth, m) && covers(height, targetHeight, m)) return m;
  }
  return 8;
}

int JpegTruncatedCode() { return JERR_INPUT_EOF; }
int JpegTooManyPixelsCode() { return kTooManyPixelsCode; }
int JpegTooManyScansCode() { return kTooManyScansCode; }
int JpegCancelledCode() { return kCancelledCode; }
int JpegBadCallCode() { return kBadCallCode; }
