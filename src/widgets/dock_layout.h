#pragma once
// The layouts' docking rule as a Qt layout: the children of a container that
// carry an "Align" setting (alTop, alBottom, alLeft, alRight, alClient) are
// docked to its edges in that order, each keeping its own height (top and
// bottom) or width (left and right), and the alClient ones fill what is left.
// On a container whose "AutoScroll" setting is on, a control docked to the
// bottom or right never moves up or left of its designed place: when it does
// not fit it runs past the edge instead (the window's hidden scroll range).

#include <QLayout>
#include <QList>
#include <QRect>

class TDockLayout final : public QLayout {
  Q_OBJECT
 public:
  explicit TDockLayout(QWidget* container);
  ~TDockLayout() override;

  // Gives every container below `root` (and `root` itself) that has docked
  // children a TDockLayout over them. Called once a stored layout is built.
  static void InstallIn(QWidget* root);

  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  struct Docked {
    QLayoutItem* item;
    int pass;        // the index of its Align value in the docking order
    QRect designed;  // where the stored layout put it
  };
  QList<Docked> docked_;
};
