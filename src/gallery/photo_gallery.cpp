#include "gallery/photo_gallery.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <utility>
#include <vector>

#include "disc/picture_names.h"
#include "host/host.h"
#include "launch/launch_services.h"
#include "widgets/application.h"
#include "widgets/controls.h"
#include "widgets/image_aspect.h"
#include "widgets/list_box.h"
#include "widgets/radio_group.h"
#include "ui_photogallery.h"

std::string GalleryFolder() { return ProgramFolder() + kGalleryFolder; }

TPhotoForm::TPhotoForm(QWidget* owner) : TForm(owner), ui(std::make_unique<Ui::PhotoForm>()) {
  LoadLayout(*ui);
  // clHighlightText is a system colour; a layout can only hold fixed ones.
  ui->Panel1->setColor(palette().color(QPalette::HighlightedText));
  PhotoIndex.Clear();
  LoadPhotoIndex();
}

TPhotoForm::~TPhotoForm() = default;

namespace {
TPhotoForm::IndexReader& IndexReaderInUse() {
  static TPhotoForm::IndexReader reader;
  return reader;
}

// The busy cursor while a large index loads (the window is not up yet, so
// nothing else tells the user that the program is working).
class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};
}  // namespace

void TPhotoForm::LoadPhotoIndex() {
  PhotoIndexLoad loaded;
  {
    const BusyCursor busy;
    const std::string path = GalleryFolder() + kPhotoIndexFileName;
    const IndexReader& reader = IndexReaderInUse();
    loaded = reader ? reader(path, PhotoIndex) : LoadPhotoIndexFile(path, PhotoIndex);
  }
  if (loaded == PhotoIndexLoad::kCannotOpen)
    ShowMessage("Error opening file photo gallery index file");
}

void TPhotoForm::SetIndexReader(IndexReader reader) { IndexReaderInUse() = std::move(reader); }

void TPhotoForm::FormCreate(QObject*) {
  Dispatch([&] { ui->CatGroup->SetItemIndex(0); });
}

void TPhotoForm::CatGroupClick(QObject*) {
  Dispatch([&] {
    const int k = ui->CatGroup->ItemIndex();
    ui->ImageAspect1->CancelPrefetch();
    TListItems& items = ui->jpgListBox->Items();
    {
      const TListItems::Fill fill(items);
      items.Clear();
      if (k < 0 || k >= kCategoryCount) return;
      const int flag = CategoryField(k);
      for (std::size_t i = 0; i < PhotoIndex.Count(); ++i) {
        if (PhotoIndex.FieldEqualsUpper(i, flag, "YES"))
          items.Add(PhotoIndex.Field(i, kFileNameField));
      }
    }
    if (items.Count() > 0) {
      ui->jpgListBox->SetItemIndex(0);
      jpgListBoxClick(nullptr);
    }
  });
}

void TPhotoForm::jpgListBoxClick(QObject*) {
  Dispatch([&] {
    const std::string name(ui->jpgListBox->Items().Strings(ui->jpgListBox->ItemIndex()));
    if (!IsGalleryPictureName(name)) {
      ui->UnitLabel->SetCaption("Ha! Ha! Trying to display PDF -" + name);
      MessageBeep(MB_OK);
      return;
    }
    const std::string path = GalleryFolder() + name;
    // A name that would leave the gallery folder is no picture of it.
    if (!IsGalleryFileName(name) || !host::FileExists(path)) {
      ShowMessage("Yikes! File does not exist");
      return;
    }
    try {
      ui->ImageAspect1->Picture().LoadFromFile(path);
    } catch (...) {
      return;  // a picture that cannot be loaded changes nothing, silently
    }
    ui->Memo1->Clear();
    for (std::size_t i = 0; i < PhotoIndex.Count(); ++i) {
      if (PhotoIndex.Field(i, kFileNameField) != name) continue;
      // Index text is Windows-1252 whatever bytes it holds (Lines.Add).
      ui->Memo1->appendPlainText(
          QString::fromStdString(host::Cp1252ToUtf8(PhotoIndex.Field(i, kCaptionField))));
      ui->UnitLabel->SetCaption(PhotoIndex.Field(i, kFileNameField));
      ui->Memo1->SetSelStart(ui->Memo1->LineIndex(0));
      ui->Memo1->ScrollCaret();
      break;
    }
    // Screen readers describe the picture by its caption.
    ui->ImageAspect1->setAccessibleDescription(ui->Memo1->toPlainText().trimmed());
    PrefetchNeighbours();
  });
}

// The pictures a person is likely to step to from the one shown: the next
// in the list, then the previous.
void TPhotoForm::PrefetchNeighbours() {
  const int shown = ui->jpgListBox->ItemIndex();
  TListItems& items = ui->jpgListBox->Items();
  std::vector<std::string> paths;
  for (const int i : {shown + 1, shown - 1}) {
    if (i < 0 || i >= items.Count()) continue;
    const std::string name(items.Strings(i));
    if (IsGalleryPictureName(name) && IsGalleryFileName(name))
      paths.push_back(GalleryFolder() + name);
  }
  ui->ImageAspect1->Prefetch(paths);
}

void TPhotoForm::CloseButtonClick(QObject*) {
  Dispatch([&] { Close(); });
}
