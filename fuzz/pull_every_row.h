#pragma once
// What the reader fuzz targets do with a recording: build a reader on its bytes and pull every row,
// from a memory stream, from a file that seeks and from a pipe that does not, one record at a
// time and in blocks; only vxfr::exception may leave the reader, and each way gives the same rows.

#include <cstddef>
#include <cstdint>

void pull_every_row(const std::uint8_t* data, std::size_t size);
