// Files as the emulated DOS reads them: only a regular file is opened, and
// the opening never waits (a FIFO nobody writes, a device), so that a data
// file, a picture or a terminal description that is none costs nothing.
#pragma once

namespace kov {

// A descriptor of `path` open for reading, close-on-exec, when it is a
// regular file; -1 otherwise (errno ENOENT-like from open, or EINVAL).
int OpenRegularFile(const char* path);

}  // namespace kov
