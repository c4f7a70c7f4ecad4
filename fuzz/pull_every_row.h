#pragma once
// What the reader fuzz targets do with a recording: build a reader on its bytes and pull every row;
// only vxfr::exception may leave the reader.

#include <cstddef>
#include <cstdint>

void pull_every_row(const std::uint8_t* data, std::size_t size);
