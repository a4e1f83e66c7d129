#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>

// What the log, script and received files share on the way to the disk. They open nothing but
// regular files, so that a name from the operator or from the other end of the line can neither
// hang the program (a FIFO without a peer) nor touch a device.

// 1 when path names a regular file (a symbolic link to one counts).
bool isRegularFile(const char* path);

// A descriptor on a regular file, or -1. The open adds O_NONBLOCK, O_NOCTTY and O_CLOEXEC to flags
// (a created file gets mode 0666 less the umask) and the type is checked on the descriptor, so a
// name changed after an earlier check is refused too. O_NONBLOCK keeps the open itself from
// hanging on a FIFO; it stays set, and means nothing for a regular file.
int openRegularFile(const char* path, int flags);

// A new regular file in the folder of path, under a hidden name of its own beside it ("." + the
// name + ".part" + a number) that no entry had (O_EXCL, never through a link), open for writing
// with the given mode less the umask; -1 when the folder takes no new file. The name it got goes
// to temporaryPath.
int createFileBeside(const std::string& path, std::string& temporaryPath, mode_t mode = 0666);

// Asks the system to put the folder of path on the disk as it is now (a rename done in it), so
// that the entry outlives a crash; false when it could not.
bool syncFolderOf(const std::string& path);

// Writes every byte, going on after partial writes and interrupted calls. False as soon as a write
// fails, or takes nothing (that would only repeat forever).
bool writeAll(int fd, const void* data, size_t size);

// Which file an entry or a descriptor stands for, whatever the name it is reached by (a hard link
// gives the same identity).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file open on fd; none when fd is not open.
std::optional<FileIdentity> fileIdentityOf(int fd);
// The file path names, following symbolic links; none when there is none.
std::optional<FileIdentity> fileIdentityAt(const char* path);
