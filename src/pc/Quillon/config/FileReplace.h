// Writing a file beside its target and then putting it in the target's place in one step.
#pragma once

#include "framework/core/CString.h"

// Creates a new empty file in the folder of `target`, under a short name that no file there has
// yet, and returns its path in `created`. On failure: false with the system's error code.
bool CreateSiblingFile(const wchar_t* target, CString& created, long& osError);

// Platform part (posix/, win32/).

// The folder part of `path`, with its trailing separator; empty for a bare file name.
CString PlatformFolderOf(const wchar_t* path);
// Creates `path` only when no file of that name exists. `exists` tells that case apart.
bool PlatformCreateNewFile(const wchar_t* path, long& osError, bool& exists);
// Replaces `target` (when present) by `source` in one step of the file system, written through.
bool PlatformReplaceFile(const wchar_t* source, const wchar_t* target, long& osError);
// Deletes `path`, ignoring every error: clean-up after a failure.
void PlatformRemoveFile(const wchar_t* path);
// A number that differs between processes, to start the search for a free name.
unsigned PlatformNameSeed();
