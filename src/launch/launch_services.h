#pragma once
// The launch services (the program's unit Utils): where the program lives,
// handing things to the shell, and starting the viewer setup programs carried
// on the disc.

#include <string>

#include "disc/disc_paths.h"

// The folder of the running executable, ending with its delimiter. Disc
// paths are joined to it by plain concatenation ("software\\...").
std::string ProgramFolder();

// Hands a document, program, folder or web address to the shell's "Open"
// verb. Nothing is returned and nothing waits for what is started.
void OpenWithShell(std::string target);

// Starts the setup program of the given kind when it is on the disc;
// otherwise shows "File to open does not exist". Unknown kinds do nothing.
void LaunchInstaller(InstallerKind kind);
