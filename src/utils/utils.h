#pragma once
// Launch services: where the program lives, handing things to the shell, and
// starting the viewer setup programs carried on the disc.

#include <cstdint>
#include <string>

// The folder of the running executable, ending with its delimiter. Disc
// paths are joined to it by plain concatenation ("software\\...").
std::string ProgramFolder();

// Hands a document, program, folder or web address to the shell's "Open"
// verb. Nothing is returned and nothing waits for what is started.
void OpenWithShell(std::string target);

// Selects a setup program on the disc.
using InstallerKind = std::uint8_t;
constexpr InstallerKind kArcExplorerSetup = 4;
constexpr InstallerKind kAcrobatReaderSetup = 6;

// Starts the setup program of the given kind when it is on the disc;
// otherwise shows "File to open does not exist". Unknown kinds do nothing.
void LaunchInstaller(InstallerKind kind);

// The setup program's path relative to ProgramFolder; nullptr for a kind
// that selects nothing.
const char* InstallerRelativePath(InstallerKind kind);
