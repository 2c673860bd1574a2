#pragma once
// The disc's fixed paths and folder tables, as the program names them:
// relative to ProgramFolder(), with backslash separators, joined by plain
// concatenation. No windows and no file access in here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// --- the root ------------------------------------------------------------------

constexpr char kReadmeFile[] = "readme.txt";
// The menu window's background, looked up in the start-up folder.
constexpr char kHomePicture[] = "home.jpg";

// --- setup programs --------------------------------------------------------------

// Selects a setup program on the disc.
using InstallerKind = std::uint8_t;
constexpr InstallerKind kArcExplorerSetup = 4;
constexpr InstallerKind kAcrobatReaderSetup = 6;

// The setup program's path relative to ProgramFolder; nullptr for a kind
// that selects nothing.
const char* InstallerRelativePath(InstallerKind kind);

// --- publications ------------------------------------------------------------------

// Authors: 0 the surficial tree, 1 the bedrock tree.
// Types: 0 Bulletins, 1 Open Files, 2 Vorn Papers, 3 Figures.
//
// The folder relative to ProgramFolder, without trailing separator, or
// nullptr when the pair has no folder. Every value is answered: author 1
// takes the bedrock folders and any other the surficial ones; within the
// bedrock tree every unknown type gives the Vorn folder, within the
// surficial tree no folder.
const char* PublicationFolder(std::uint8_t author, std::uint8_t type);

// Every folder of the table once, in the order of the authors (0, 1) and
// their types (0 to 3).
std::vector<std::string> AllPublicationFolders();

// --- field-data tables -------------------------------------------------------------

// The folder of the tables, relative to ProgramFolder, without trailing
// separator.
constexpr const char* kAppendicesFolder = "Surficial\\Publications\\Bulletin 11\\Appendices";

// The file name of a table, with its leading backslash, to be appended to the
// folder; nullptr outside 0..3.
const char* AppendixFileName(int index);

// --- the photo gallery ---------------------------------------------------------------

// Where the photo index lives: ProgramFolder() + kGalleryFolder +
// kPhotoIndexFileName. The pictures it names lie in the same folder.
constexpr char kGalleryFolder[] = "Bedrock\\Publications\\Bulletin 15\\Figures\\";
constexpr char kPhotoIndexFileName[] = "photogallery.txt";

// True when a file name from the index names a file inside the gallery
// folder: not absolute, no drive, no ".." component, no control characters.
bool IsGalleryFileName(std::string_view name);
// Which names it shows as pictures: IsGalleryPictureName, disc/picture_names.h.
