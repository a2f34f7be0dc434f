// The batch conversion's search for picture files: every regular file of a folder whose name matches
// one of the ";"-separated masks (empty parts dropped), and with Recursive the files of its
// sub-folders, each sub-folder searched where it occurs (depth first). Entries are taken in byte
// order of their names so that a run's order, and the numbering of colliding destinations, does not
// depend on the file system. Hidden entries (names beginning with ".") are not returned; linked
// folders are not entered, so a link loop cannot make the search endless.
#pragma once
#include <string>
#include <vector>

void FindImageFiles(std::vector<std::string>& list, const std::string& folder, const std::string& masks,
                    bool recursive);
