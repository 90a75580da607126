// The main window's folders: the language files', and the current ghost's, master's and shell's,
// each with its trailing "\".
#include "host/mainform/_mainform.h"

#include "host/characters/surfacehost.h"

std::string Tmainform::LanguageDir() const
{
    return programfolder_ + "language\\";
}

std::string Tmainform::GhostDir() const
{
    return programfolder_ + ghostname + "\\";
}

std::string Tmainform::GhostSubDir() const
{
    return GhostDir() + "ghost\\";
}

std::string Tmainform::MasterDir() const
{
    return programfolder_ + ghostname + "\\ghost\\" + ghost_.mastername + "\\";
}

std::string Tmainform::CurrentShellDir() const
{
    return programfolder_ + ghostname + "\\shell\\" + ghost_.shellname + "\\";
}

tshellfolders Tmainform::ShellFolders() const
{
    const std::string ghost = programfolder_ + ghostname + "\\";
    return tshellfolders{ghost, MasterDir(), ghost + "shell\\" + (ghost_.shellname.empty() ? "master" : ghost_.shellname) + "\\"};
}
