/*
 * Fills the demonstration disc with its sample publications and text files. A table pairs each
 * PDF's path with the layout it is drawn from; WriteDiscTree turns every entry into a PDF in
 * memory, checks its size and hands it to the Output, then writes the text files. The publications
 * come first, so one that is too large ends the run with an Error before any text file is written.
 * An existing photo gallery list is left as it is, while the other files are written on every run.
 * File names and authors occur both in the code and in the readme text, and the two have to be
 * kept in step by hand.
 */
#include "disc_files.h"

#include <QString>
#include <vector>

#include "documents.h"

namespace demo {

namespace {

// Used for the joint publications; those by one author spell out the name in their own entry. The
// readme text repeats both names, so a change here has to be made there as well.
const QString kAuthors = QStringLiteral("Mara Quist and Olev Sande");

// --- publications -----------------------------------------------------------

struct Publication {
  // Relative to the top of the disc, with forward slashes, and decoded as UTF-8 when it is
  // written. It points at a string literal, so copies of a Publication can share it.
  const char* path;
  // Filled by position in the table below, so reordering the fields of DocumentLayout would
  // silently move texts of the same type into each other's places.
  DocumentLayout layout;
};

// Builds the whole table anew on each call and returns it by value; WriteDiscTree calls it once.
// Entries that stop after the number leave the last two fields of the layout at their defaults.
// That number is different in every entry.
std::vector<Publication> Publications() {
  // Opening text shared by the two parts of Bulletin 15. Each adds a sentence of its own directly
  // behind it, so the space at the end is needed to keep the two sentences apart.
  const QString bedrock = QStringLiteral(
      "The Tarsk region is underlain by a folded succession of Palaeozoic limestone, shale and "
      "sandstone resting unconformably on a granitic basement. Mapping at 1:50 000 during the "
      "1999 and 2000 field seasons outlines a broad, north-plunging anticline whose eastern limb "
      "is cut by the Kessel Fault, a normal fault with about 60 m of throw. The Marl coal seam "
      "marks the base of the Ettin Shale and is a reliable marker in drill core. ");
  // Opening text for Bulletin 11, where a further sentence follows the space at the end. The draft
  // of that bulletin uses it as it stands, with nothing added.
  const QString surficial = QStringLiteral(
      "Till covers most of the Tarsk lowland and records two ice-flow phases: an early flow to "
      "the south and a dominant later flow to the southwest, shown by drumlins, striations and "
      "clast fabrics. Glaciofluvial sand and gravel form an esker system that crosses the region "
      "from northeast to southwest. Gold grains and arsenic in the fine fraction of till outline "
      "a dispersal train that starts near the Vorn showings and reaches 6 km down-ice. ");
  // The names end in .pdf, .PDF or .Pdf, and one begins with a dot, so a case-sensitive search for
  // .pdf would miss some of them. Entries with an empty QString() have no body text, just a
  // caption and a figure. Each entry that sets the first flag to true is of that sort, but not the
  // other way round: the stratigraphic column of Figure 2 has no body text and leaves the flag
  // out.
  std::vector<Publication> list = {
      {"Bedrock/Publications/Bulletin 15/Bulletin 15 - Bedrock Geology of the Tarsk Region.pdf",
       {QStringLiteral("Bulletin 15"), QStringLiteral("Bedrock Geology of the Tarsk Region"),
        kAuthors, QStringLiteral("Tarsk, 2001"),
        bedrock + QStringLiteral("This bulletin describes the units, their structure and the "
                                 "economic potential of the coal and limestone."),
        QStringLiteral("Figure 1. Simplified bedrock geology of the Tarsk region."),
        Figure::kGeologyMap, 15}},
      {"Bedrock/Publications/Bulletin 15/Bulletin 15 - Stratigraphy and Structure.PDF",
       {QStringLiteral("Bulletin 15"),
        QStringLiteral("Stratigraphy and Structure of the Tarsk "
                       "Anticline"),
        kAuthors, QStringLiteral("Tarsk, 2001"),
        bedrock + QStringLiteral("This part sets out the stratigraphic column used throughout "
                                 "the bulletin."),
        QStringLiteral("Figure 2. Composite stratigraphic column of the Tarsk region."),
        Figure::kBedrockColumn, 16}},
      {"Bedrock/Publications/Open Files/OF2001-03.PDF",
       {QStringLiteral("Open File 2001-03"),
        QStringLiteral("Drill Core Logs from the Tarsk Anticline"), QStringLiteral("Olev Sande"),
        QStringLiteral("March 2001"),
        QStringLiteral("Logs of six diamond drill holes on the crest of the Tarsk anticline. "
                       "All holes passed through the Halde Limestone and the Brisk Shale; two "
                       "reached the Kolm Conglomerate. Core is stored at the Survey's core "
                       "library and may be viewed by appointment."),
        QStringLiteral("Figure 1. Stratigraphy logged in hole TA-00-04."), Figure::kBedrockColumn,
        21}},
      {"Bedrock/Publications/Open Files/OF2001-07.pdf",
       {QStringLiteral("Open File 2001-07"),
        QStringLiteral("Structural Measurements along the Kessel Fault"),
        QStringLiteral("Mara Quist"), QStringLiteral("July 2001"),
        QStringLiteral("Bedding, joint and fault-plane measurements from 41 outcrops along the "
                       "Kessel Fault. The fault dips 60 to 70 degrees east; slickenlines show "
                       "mostly dip-slip movement."),
        QStringLiteral("Figure 1. Cross-section A-B across the Kessel Fault."),
        Figure::kCrossSection, 22}},
      {"Bedrock/Publications/Open Files/OF2002-01.Pdf",
       {QStringLiteral("Open File 2002-01"),
        QStringLiteral("Preliminary Bedrock Map of the Vorn Sheet"), kAuthors,
        QStringLiteral("January 2002"),
        QStringLiteral("A first compilation of bedrock outcrops and drill holes on the Vorn map "
                       "sheet, north of the Tarsk region. Unit boundaries are dashed where "
                       "inferred beneath thick till."),
        QStringLiteral("Figure 1. Preliminary bedrock geology of the Vorn sheet."),
        Figure::kGeologyMap, 24}},
      {"Bedrock/Publications/Vorn/Vorn Greenstone Belt - Summary.pdf",
       {QStringLiteral("Vorn"), QStringLiteral("The Vorn Greenstone Belt: a Summary"),
        QStringLiteral("Olev Sande"), QStringLiteral("2000"),
        QStringLiteral("The Vorn greenstone belt is a narrow strip of altered volcanic rock in "
                       "the basement north of Tarsk. Quartz veins in its sheared margin carry "
                       "gold, and they are the likely source of the gold found in the till "
                       "down-ice."),
        QStringLiteral("Figure 1. Bedrock geology around the Vorn showings."), Figure::kGeologyMap,
        33}},
      {"Bedrock/Publications/Vorn/Vorn Structural Map.pdf",
       {QStringLiteral("Vorn"), QStringLiteral("Vorn Structural Map"), kAuthors,
        QStringLiteral("2000"), QString(),
        QStringLiteral("Cross-section through the Vorn area, looking north."),
        Figure::kCrossSection, 36, true}},
      {"Bedrock/Publications/Figures/Figure 1 - Location Map.pdf",
       {QStringLiteral("Bulletin 15, Figure 1"), QStringLiteral("Location and Bedrock Geology"),
        kAuthors, QStringLiteral("2001"), QString(),
        QStringLiteral("Figure 1. The Tarsk region, its lakes and the main bedrock units."),
        Figure::kGeologyMap, 42, true}},
      {"Bedrock/Publications/Figures/Figure 2 - Stratigraphic Column.pdf",
       {QStringLiteral("Bulletin 15, Figure 2"), QStringLiteral("Stratigraphic Column"), kAuthors,
        QStringLiteral("2001"), QString(),
        QStringLiteral("Figure 2. Composite column; thicknesses are typical, not maximum."),
        Figure::kBedrockColumn, 43}},
      {"Bedrock/Publications/Figures/Figure 3 - Cross Section A-B.PDF",
       {QStringLiteral("Bulletin 15, Figure 3"), QStringLiteral("Cross-Section A-B"), kAuthors,
        QStringLiteral("2001"), QString(),
        QStringLiteral("Figure 3. Section across the Tarsk anticline and the Kessel Fault."),
        Figure::kCrossSection, 44, true}},
      {"Surficial/Publications/Bulletin 11/Bulletin 11 - Surficial Geology and Till "
       "Geochemistry.pdf",
       {QStringLiteral("Bulletin 11"),
        QStringLiteral("Surficial Geology and Till Geochemistry of the Tarsk Region"), kAuthors,
        QStringLiteral("Tarsk, 2000"),
        surficial + QStringLiteral("The appendices hold the geochemical data and the till "
                                   "sample forms of the 1998 and 1999 surveys."),
        QStringLiteral("Figure 1. Surficial geology and ice-flow indicators."), Figure::kIceFlowMap,
        11}},
      {"Surficial/Publications/Bulletin 11/Bulletin 11 - Till Sample Sites.PDF",
       {QStringLiteral("Bulletin 11"), QStringLiteral("Till Sample Sites, 1998 and 1999"), kAuthors,
        QStringLiteral("Tarsk, 2000"), QString(),
        QStringLiteral("Figure 2. Till sample sites; symbol size grows with gold content."),
        Figure::kSampleMap, 12, true}},
      {"Surficial/Publications/Bulletin 11/.draft.pdf",
       {QStringLiteral("Bulletin 11"), QStringLiteral("Working Draft - Not for Release"), kAuthors,
        QStringLiteral("1999"), surficial, QStringLiteral("Figure 1. Ice-flow indicators (draft)."),
        Figure::kIceFlowMap, 13, false, true}},
      {"Surficial/Publications/Open Files/OF1999-12.pdf",
       {QStringLiteral("Open File 1999-12"),
        QStringLiteral("Till Sampling Program, Tarsk Region, 1998-1999"),
        QStringLiteral("Mara Quist"), QStringLiteral("December 1999"),
        QStringLiteral("Field methods and site descriptions of the regional till survey: 240 "
                       "sites at a spacing of about 1 km, sampled from hand-dug pits below the "
                       "zone of soil formation."),
        QStringLiteral("Figure 1. Sample sites of the 1998 and 1999 seasons."), Figure::kSampleMap,
        51}},
      {"Surficial/Publications/Open Files/OF2000-04.PDF",
       {QStringLiteral("Open File 2000-04"),
        QStringLiteral("Quaternary Stratigraphy of the Tarsk Lowland"),
        QStringLiteral("Olev Sande"), QStringLiteral("April 2000"),
        QStringLiteral("River banks and gravel pits expose two tills separated by glaciofluvial "
                       "sand. The upper till is sandy and rich in limestone clasts; the lower "
                       "till is compact, clay-rich and weathered at its top."),
        QStringLiteral("Figure 1. Composite Quaternary section of the Tarsk lowland."),
        Figure::kQuaternaryColumn, 52}},
      {"Surficial/Publications/Vorn/Vorn Till Survey.pdf",
       {QStringLiteral("Vorn"), QStringLiteral("Gold in Till near the Vorn Showings"), kAuthors,
        QStringLiteral("2001"),
        QStringLiteral("Infill sampling at 250 m spacing around the Vorn showings confirms a "
                       "gold and arsenic dispersal train in till, about 800 m wide, trending "
                       "southwest with the last ice flow."),
        QStringLiteral("Figure 1. Gold in till around the Vorn showings."), Figure::kSampleMap,
        61}},
      {"Surficial/Publications/Vorn/Vorn Esker System.pdf",
       {QStringLiteral("Vorn"), QStringLiteral("The Vorn Esker System"),
        QStringLiteral("Mara Quist"), QStringLiteral("2001"), QString(),
        QStringLiteral("The Vorn esker, drumlins and ice-flow directions."), Figure::kIceFlowMap,
        63, true}},
  };
  return list;
}

// --- text files -------------------------------------------------------------

const char kReadme[] = R"(TARSK DATA DISC - DEMONSTRATION EDITION
Veltra Geological Survey
Surficial & Bedrock Geology of the Tarsk Region
==============================================

Welcome! This disc gathers the Survey's reports, maps, photographs and
geochemical data on the Tarsk region. This is the demonstration edition:
the publications are short samples, and all text and data are invented.

Starting the menu
-----------------
On Windows the menu starts by itself when the disc is inserted. If it
does not, run TesselCD.exe from the top folder of the disc. On Linux and
macOS, start TesselCD from the top folder of the disc.

The menu
--------
The buttons along the bottom of the menu window:

  Report      the bulletins and open files (PDF)
  Viewer      the map viewer for the digital maps
  Photos      photographs of drill core, outcrops and hand samples
  Database    the geochemical data and till sample forms
  Readme      this file
  About       who made the disc and how to reach us
  Explore CD  the disc's folders in your file manager
  Exit        closes the menu

The Survey's logo in the lower left corner opens our web site.

What is on the disc
-------------------
  Bedrock/Publications/      Bulletin 15, open files, Vorn reports, figures
  Surficial/Publications/    Bulletin 11 with its appendices, open files,
                             Vorn reports
  software/                  setup programs of the map viewer and the PDF
                             reader

You need a PDF reader for the publications and a spreadsheet program for
the geochemistry tables.

Left out of this demo
---------------------
Two setup programs are not on the demonstration disc, so the menu tells
you that a file is missing when you ask for them. A publisher making a
real disc adds them under exactly these names:

  software/arcexplorer2/ae2setup.exe   setup of the map viewer
  software/acrobat5/ar505enu.exe       setup of the PDF reader

Contact
-------
Veltra Geological Survey, CD-ROM desk
  Web:    https://geology.veltra.example.org/
  E-mail: cdrom@veltra.example.org

Authors: Mara Quist and Olev Sande
Menu program: TesselCD, https://tessel.example.org/
)";

// Gives the note that stands in for a left-out setup program. Both arguments are read as Latin-1,
// so a name with other characters would need a different conversion. The file name should be the
// one the readme lists for the same folder, since the note tells a publisher to use exactly that
// name.
QString SetupReadme(const char* what, const char* file) {
  // Both values go into one call of arg(), which fills %1 and %2 in a single pass; with two calls
  // in a row, a percent sign and digit inside the first value could be taken for a place to fill.
  // With "map viewer" and "ae2setup.exe", the first line speaks of the setup program of the map
  // viewer and the indented line holds ae2setup.exe.
  return QStringLiteral(
             "This folder holds the setup program of the %1 on a published disc:\n"
             "\n"
             "    %2\n"
             "\n"
             "It is left out of the demonstration disc, so the menu reports the file as\n"
             "missing. A publisher copies the setup program here under exactly this name.\n")
      .arg(QLatin1String(what), QLatin1String(file));
}

}  // namespace

// Writes the tree through disc, which the caller owns. It throws Error when a PDF is too large,
// and the publications earlier in the table have been handed to disc by then.
void WriteDiscTree(Output& disc) {
  // The loop keeps the returned vector alive until it ends, so the references to its entries stay
  // valid.
  for (const Publication& publication : Publications()) {
    // The PDF is complete in memory before anything is written, so one that is too large never
    // reaches the disc. The limit is 32 * 1024 = 32768 bytes, and a file of exactly that size
    // still passes. It holds the 17 publications together to at most 544 KB.
    const QByteArray pdf = MakePdf(publication.layout);
    // About 30 KB each; most of it is the two embedded font subsets.
    if (pdf.size() > 32 * 1024) {
      // The path is made a std::string first, because two C strings cannot be joined with +. It
      // tells which entry of the table has to be made smaller.
      throw Error(std::string(publication.path) + " came out larger than 32 KB");
    }
    // The path goes out exactly as the table has it, including the case of its ending.
    disc.Write(QString::fromUtf8(publication.path), pdf);
  }

  // The slash at the end is part of the prefix, as the file name is joined to it directly.
  const QString bulletin11 = QStringLiteral("Surficial/Publications/Bulletin 11/");
  // Since notes.txt lies inside it, Maps.pdf has to be a folder. It stands beside the real PDFs of
  // Bulletin 11, so a listing that went by the ending alone would show it as a document.
  disc.WriteDiscText(bulletin11 + QStringLiteral("Maps.pdf/notes.txt"),
                     QStringLiteral("This is a folder, although its name ends in .pdf.\n"
                                    "It is on the demonstration disc to show that the menu's "
                                    "document lists\ncontain files only.\n"));

  // The appendices' two workbooks and two databases are not written here: they
  // are real Excel and Access files, made by tools/table-fixtures
  // (make_workbooks.py --demo, make_databases.py --demo) and committed.

  const QString gallery =
      QStringLiteral("Bedrock/Publications/Bulletin 15/Figures/photogallery.txt");
  // Written only when it is missing, so a list that already has photographs in it keeps them on a
  // later run instead of being cut back to its heading.
  if (!disc.Exists(gallery)) {
    // Just the heading: seven columns with semicolons between them, the file name first and the
    // caption last. A gallery made this way has no photographs yet.
    disc.WriteDiscText(gallery,
                       QStringLiteral("FileName;DrillCore;Outcrop;HandSample;Structure;Misc;"
                                      "Caption\n"));
  }

  // fromLatin1 turns each byte into one character, which suits the readme as long as its text is
  // plain ASCII. A letter such as "ö", two bytes in a UTF-8 source file, would come out as two
  // wrong characters.
  disc.WriteDiscText(QStringLiteral("readme.txt"), QString::fromLatin1(kReadme));
  // The folder and the program's name together must give the path listed in the readme,
  // software/arcexplorer2/ae2setup.exe. Renaming one means changing the other.
  disc.WriteDiscText(QStringLiteral("software/arcexplorer2/README.txt"),
                     SetupReadme("map viewer", "ae2setup.exe"));
  // The same holds for the PDF reader, whose path in the readme is software/acrobat5/ar505enu.exe.
  disc.WriteDiscText(QStringLiteral("software/acrobat5/README.txt"),
                     SetupReadme("PDF reader", "ar505enu.exe"));
}

}  // namespace demo
