#pragma once
// The status bar in its simple mode: one sunken panel across the bar showing
// a single text. There is no size grip.

#include <QWidget>
#include <string>

class TStatusBar : public QWidget {
  Q_OBJECT
 public:
  explicit TStatusBar(QWidget* parent = nullptr);
  // Only the simple mode is drawn; the layouts say so explicitly.
  void setSimplePanel(bool simple);
  bool SimplePanel() const { return simplePanel_; }
  // The program's single-byte text, shown through host::ToDisplayUtf8.
  void SetSimpleText(std::string text);
  const std::string& SimpleText() const { return simpleText_; }
  QSize sizeHint() const override { return {200, 19}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string simpleText_;
  bool simplePanel_ = true;
};
