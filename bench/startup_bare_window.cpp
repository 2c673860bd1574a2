// The bare program that startup_bench measures ours against: a plain Qt
// Widgets window, titled and sized as the menu window, that shows "home.jpg"
// from the current folder through Qt's own JPEG reader. Nothing else: no
// layout, no text, no controls.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {

class Picture : public QWidget {
 public:
  Picture() : image_("home.jpg") {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(QPoint(0, 0), image_);
  }

 private:
  QImage image_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Picture window;
  window.setWindowTitle("TesselCD");
  window.resize(604, 544);
  window.show();
  return QApplication::exec();
}
