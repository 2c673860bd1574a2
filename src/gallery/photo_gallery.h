#pragma once
// The photo gallery: categories and the pictures of the chosen one on the
// left, the chosen picture with its name above and its caption below on the
// right. Everything it shows comes from the photo index and the pictures in
// the gallery folder. Built, shown modally and destroyed by its caller.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "disc/photo_index.h"
#include "widgets/forms.h"

namespace Ui {
class PhotoForm;
}

// ProgramFolder() + "Bedrock\Publications\Bulletin 15\Figures\": the folder
// of the photo index and of the pictures it names.
std::string GalleryFolder();

class TPhotoForm : public TForm {
  Q_OBJECT

 public:
  // Loads the index before the creation handler runs; a malformed index
  // raises PhotoIndexError out of here and the form is never shown.
  explicit TPhotoForm(QWidget* owner);
  ~TPhotoForm() override;

  const ::PhotoIndex& Index() const { return PhotoIndex; }

  // Appends the records of GalleryFolder() + "photogallery.txt" to the
  // index; reports an index that cannot be opened itself.
  void LoadPhotoIndex();

  // What reads the index file for LoadPhotoIndex: LoadPhotoIndexFile, or a
  // reader a test puts in place (a slow one, to look at the window while
  // it reads). An empty one puts LoadPhotoIndexFile back.
  using IndexReader = std::function<PhotoIndexLoad(const std::string& path, ::PhotoIndex& index)>;
  static void SetIndexReader(IndexReader reader);

 public slots:
  void FormCreate(QObject* Sender);
  void CatGroupClick(QObject* Sender);
  void jpgListBoxClick(QObject* Sender);
  void CloseButtonClick(QObject* Sender);

 private:
  void PrefetchNeighbours();

  std::unique_ptr<Ui::PhotoForm> ui;
  ::PhotoIndex PhotoIndex;
};
