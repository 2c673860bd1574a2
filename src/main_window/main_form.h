#pragma once
// The menu window: background picture, logo button and the strip of eight
// buttons. Its size is locked to the designed bounds, moved where need be so
// that the screen shows them whole.

#include "disc/disc_paths.h"
#include "widgets/forms.h"

namespace Ui {
class Form1;
}

class TForm1 : public TForm {
  Q_OBJECT

 public:
  // The background picture, looked up in the current folder.
  static constexpr const char* kBackgroundPicture = kHomePicture;

  explicit TForm1(QWidget* owner);
  ~TForm1() override;

  // The designed bounds, recorded once right after the layout was loaded.
  const int& DesignLeft = designLeft_;
  const int& DesignTop = designTop_;
  const int& DesignWidth = designWidth_;
  const int& DesignHeight = designHeight_;

 public slots:
  void FormCreate(QObject* Sender);
  void FormResize(QObject* Sender);
  void ReportButtonClick(QObject* Sender);
  void iMapsButtonClick(QObject* Sender);
  void PhotoButtonClick(QObject* Sender);
  void FieldDataBaseButtonClick(QObject* Sender);
  void ReadmeButtonClick(QObject* Sender);
  void AboutbuttonClick(QObject* Sender);
  void ExploreButtonClick(QObject* Sender);
  void OrlaButtonClick(QObject* Sender);
  void ExitButtonClick(QObject* Sender);

 private:
  Ui::Form1* ui;
  int designLeft_ = 0;
  int designTop_ = 0;
  int designWidth_ = 0;
  int designHeight_ = 0;
};
