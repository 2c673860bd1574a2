// tesselcd-screenshot [--colours] OUT.png [WINDOW_ID]
//
// Saves a PNG of one window (by its native id: an X window id on xcb, decimal
// or 0x hex) or of the whole primary screen. Used by scripts/run-demo.sh to
// photograph the menu on a headless X server. With --colours it also prints
// how many distinct colours the picture has: a window showing its background
// photograph has thousands, one that failed to draw it a handful (the
// clean-system check uses this). Exit code 0 on success, 1 on a failed grab
// or save, 2 on bad arguments.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_set>

namespace {

constexpr char kUsage[] = "usage: tesselcd-screenshot [--colours] OUT.png [WINDOW_ID]\n";

// Accepts "1234" and "0x4d2"; rejects signs, blanks and zero.
std::optional<WId> ParseWindowId(const QString& text) {
  bool ok = false;
  qulonglong value = 0;
  if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    value = text.mid(2).toULongLong(&ok, 16);
  } else if (!text.isEmpty() && text.front().isDigit()) {
    value = text.toULongLong(&ok, 10);
  }
  if (!ok || value == 0) return std::nullopt;
  return static_cast<WId>(value);
}

int Fail(const QString& message, int code = 1) {
  std::fprintf(stderr, "tesselcd-screenshot: %s\n", qPrintable(message));
  return code;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Argument errors are reported before a platform connection is attempted.
  int first = 1;
  const bool countColours = argc > 1 && std::strcmp(argv[1], "--colours") == 0;
  if (countColours) ++first;
  const int args = argc - first;
  if (args < 1 || args > 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[first]);
  std::optional<WId> window;
  if (args == 2) {
    window = ParseWindowId(QString::fromLocal8Bit(argv[first + 1]));
    if (!window) return Fail(QStringLiteral("not a window id: %1").arg(argv[first + 1]), 2);
  }

  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return Fail(QStringLiteral("no screen to grab from"));

  // grabWindow(0) is the whole screen; the size -1 defaults take the full window.
  const QPixmap shot = screen->grabWindow(window.value_or(0));
  if (shot.isNull()) {
    return Fail(window ? QStringLiteral("could not grab window 0x%1 on platform %2")
                             .arg(*window, 0, 16)
                             .arg(QGuiApplication::platformName())
                       : QStringLiteral("could not grab the screen on platform %1")
                             .arg(QGuiApplication::platformName()));
  }
  if (!shot.toImage().save(out, "PNG")) {
    return Fail(QStringLiteral("could not write %1").arg(out));
  }
  QTextStream(stdout) << out << ": " << shot.width() << "x" << shot.height() << "\n";
  if (countColours) {
    const QImage image = shot.toImage().convertToFormat(QImage::Format_RGB32);
    std::unordered_set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      colours.insert(line, line + image.width());
    }
    QTextStream(stdout) << "colours " << colours.size() << "\n";
  }
  return 0;
}
