#pragma once
// The publications dialog: pick an author and a publication type, see the
// PDF files of the matching disc folder, open one through the shell.

#include <cstdint>

#include "widgets/forms.h"

namespace Ui {
class PublicationForm;
}

class TPublicationForm : public TForm {
  Q_OBJECT

 public:
  explicit TPublicationForm(QWidget* owner);
  ~TPublicationForm() override;

  // The chosen publication type (0 Bulletins, 1 Open Files, 2 Vorn Papers,
  // 3 Figures) and author (0 surficial tree, 1 bedrock tree). Only the
  // radio groups' change handlers set them; the list is built from them.
  std::uint8_t PubType = 0;
  std::uint8_t PubAuthor = 0;

  // Empties the list and fills it from the folder of (PubAuthor, PubType),
  // which becomes the process's current folder and stays so. A pair without
  // a folder leaves the list empty and the current folder alone; a missing
  // folder raises the file list's error with the list left empty.
  void UpdatePublicationList();

 public slots:
  void FormCreate(QObject* Sender);
  void PDFGroupClick(QObject* Sender);
  void AuthorGroupClick(QObject* Sender);
  void OKButtonClick(QObject* Sender);
  void PubListBoxDblClick(QObject* Sender);
  void CloseButtonClick(QObject* Sender);
  void InstallButtonClick(QObject* Sender);

 private:
  void OpenSelectedPublication();
  Ui::PublicationForm* ui;
};
