/*
 * Fills the list with the folder's files through the shared file-listing helper.
 */
#include "foundation/filehelpers.h"
#include "langsetup/languagechoices.h"

void ListLanguageFolder(const std::string& folder, tstringlistex& paths)
{
    ListFilesInFolder(folder, paths);
}
