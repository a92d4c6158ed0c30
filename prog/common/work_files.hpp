// Working files of the extension programs in their current directory: tests of names, files
// made anew, deletion of what a run made, and the clean-up of partial-solution files.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "field/file_access.hpp"
#include "field/runtime.hpp"

namespace morvane {

// Deletes the file when it is a regular file (or a link to one, which goes) that may be read
// and written; otherwise leaves it alone. Nothing is opened.
void DeleteFileIfExists(const std::string& name);
// Work files. A file made anew is deleted first and then created, never truncated in place:
// on a disk file system truncating a file that holds data makes the next close write it out,
// and a run that remakes its work files thousands of times would wait on the disk.
// True when something of that name exists; nothing is opened.
bool FileExists(const std::string& name);
// Deletes a file of that name, if any, so that the name can be created anew; a name that may
// not be replaced (CheckFileToWrite) is refused with the run-time error report instead.
void RemoveBeforeCreate(const std::string& name);
// Creates the file anew for writing (binary); nullptr when it cannot be created.
std::FILE* CreateFileAnew(const std::string& name);
// Creates for writing (binary) a file that the caller knows not to exist: exclusively, so the
// name is neither tested nor deleted first. When something of that name is there after all, it
// is deleted and the file created anew. nullptr when it cannot be created.
std::FILE* CreateAbsentFile(const std::string& name);
// Deletes a file that the run made itself; a name already gone is no error, and anything
// there that the run cannot have made (not a regular file) is left alone.
void DeleteOwnFile(const std::string& name);
// Deletes every partial-solution file w "sol" r "_" label ".PAP" and ".PAH" with w in
// 1..weights and r, label in 1..rows, in passes over the current directory. It needs no
// memory from the heap, so that a run that has used all it may have still cleans up.
void DeletePartialSolutionFiles(Integer weights, Integer rows);
// The working files of a run that ends by a failure: the level files j "b" and alive tables
// j "bulf" for j in 1..rows, the partial-solution files (as DeletePartialSolutionFiles), the
// candidate files "b", "b.pap", "b.res" and "bb.pap", the temporary file and the two stores
// ("temp.", "oneff." and "onefres." followed by extension). Each goes as DeleteFileIfExists
// would delete it, without memory from the heap: a run that has used up its memory leaves
// none of them behind either.
void DeleteRunWorkFiles(Integer weights, Integer rows, const char* extension);
}  // namespace morvane
