// tesselcd-screenshot OUT.png [WINDOW_ID]
//
// Saves a PNG of one window (by its native id: an X window id on xcb, decimal
// or 0x hex) or of the whole primary screen. Used by scripts/run-demo.sh to
// photograph the menu on a headless X server. Exit code 0 on success, 1 on a
// failed grab or save, 2 on bad arguments.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QTextStream>
#include <cstdio>
#include <optional>

namespace {

constexpr char kUsage[] = "usage: tesselcd-screenshot OUT.png [WINDOW_ID]\n";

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
  if (argc < 2 || argc > 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  std::optional<WId> window;
  if (argc == 3) {
    window = ParseWindowId(QString::fromLocal8Bit(argv[2]));
    if (!window) return Fail(QStringLiteral("not a window id: %1").arg(argv[2]), 2);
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
  return 0;
}
