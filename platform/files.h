// Files and folders. Paths are texts (GBK) inside the system; they are turned into the platform's
// own names here (UTF-8 on Linux, where both "\" and "/" count as separators).
//
// Only regular files are opened: devices, pipes and folders count as files that cannot be opened.
//
// Open files are known by a file number (0 means none); a number is never given twice, so a closed
// one stays refused. A file opened for writing with FILE_SHARE_DENY_WRITE lets others read it but
// not write it: on Linux that is an advisory lock (flock) which every writer of this file layer
// honours, in this process and in any other copy of the program. Readers take no lock.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace platform {

// Modes of open_file_shared.
inline constexpr int32_t FILE_MODE_READ = 1;               // read only; the file must exist
inline constexpr int32_t FILE_MODE_READ_WRITE = 3;         // read and write; the file must exist
inline constexpr int32_t FILE_MODE_READ_WRITE_CREATE = 6;  // read and write; created when missing,
                                                           // an existing file keeps its contents
// Shares of open_file_shared.
inline constexpr int32_t FILE_SHARE_ANY = 1;         // others may read and write
inline constexpr int32_t FILE_SHARE_DENY_WRITE = 3;  // others may read but not write

// The platform's own name for a path text.
std::string native_path(const Text& path);

// A file number, 0 on failure (also when writing is asked for and another handle denies it, or
// when FILE_SHARE_DENY_WRITE is asked for and another handle has the file open for writing).
int32_t open_file_shared(const Text& path, int32_t mode = FILE_MODE_READ_WRITE_CREATE,
                         int32_t share = FILE_SHARE_DENY_WRITE);
// An open file backed by memory, empty, used like any other open file.
int32_t open_text_as_file();
// Another holder of the same open file: the same number, and the file stays open until every
// holder has closed it. 0 when the number is not open.
int32_t share_open_file(int32_t file);
// Closes one holder's hold; the file itself closes with its last holder. False for a number that
// is not open.
bool close_open_file(int32_t file);
bool is_open_file(int32_t file);

// Positions count bytes from 0. Every operation below fails (false, -1, empty) on a number that is
// not open, and none of them crashes on a failing disk.
bool set_file_position(int32_t file, int64_t offset);
bool set_file_position_start(int32_t file);
bool set_file_position_end(int32_t file);
int64_t file_position(int32_t file);
int64_t open_file_length(int32_t file);
bool at_end_of_file(int32_t file);
// Removes count bytes at the position, the tail moving down (clipped to the end).
bool delete_file_bytes(int32_t file, int64_t count);
// Inserts bytes at the position, the tail moving up; the position ends behind them.
bool insert_file_bytes(int32_t file, std::string_view bytes);
// Overwrites (and extends) from the position; the position ends behind the bytes.
bool write_bytes_at_position(int32_t file, std::string_view bytes);
// Up to count bytes from the position; the position moves past them.
Bytes read_bytes_at_position(int32_t file, int64_t count);
// The next line without its LF and a CR right before it; the last line ends with the data.
Text read_line_from_file(int32_t file);

// Creates or truncates the file and writes the bytes; false on failure, and false while another
// handle denies writing to the file (the settings store's own held file included).
bool write_whole_file(const Text& path, std::string_view bytes);
// The whole file, empty on failure.
Bytes read_whole_file(const Text& path);
// Read outcome for callers that must tell "cannot open" from "read only in part".
enum class ReadOutcome { CANNOT_OPEN, PARTIAL, COMPLETE };
ReadOutcome read_whole_file_into(const Text& path, Bytes& contents);
// One folder level; true when it was made or already exists.
bool make_directory(const Text& path);
bool file_exists(const Text& path);
bool delete_file(const Text& path);
Text current_directory();
bool change_directory(const Text& path);

}  // namespace platform
