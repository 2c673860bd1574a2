#pragma once
// Which disc folder holds the publications of an author and a publication
// type. No widgets: the dialog and its tests share it.

#include <cstdint>
#include <string>
#include <vector>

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
