// Replacing a file's whole content so that no reader ever sees half of it.
#pragma once

#include <string>
#include <string_view>

namespace platform::files {

// Writes bytes as the new content of the file at path. The bytes go to a
// hidden temporary file in the same directory, which is flushed to the disk
// and then renamed over path, so a crash, a full disk or any other failure
// leaves either the old file or the new one, never a mixture. An existing
// file keeps its permission bits; a new one gets 0666 less the umask.
// Returns false, with the old file untouched and no temporary file left
// behind, when anything fails (a missing or read-only directory, a full
// disk, path naming a directory); errno then tells why. A symbolic link at
// path is replaced by the new file rather than written through. Without
// `replace` the file is only made new: false, and nothing written, when
// anything (a file, a link, a pipe) holds path already, however it came there.
// The temporary files that earlier writes of path left behind when their
// process was killed are removed.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, bool replace = true);

}  // namespace platform::files
