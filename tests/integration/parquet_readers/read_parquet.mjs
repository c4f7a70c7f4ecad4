// Reads one Parquet file with DuckDB and with hyparquet and prints, as one JSON object, what each
// found: column names and types, row counts, the footer's metadata and statistics (hyparquet),
// and every column's values as the base64 of its little-endian doubles, so that the caller can
// compare them bit for bit.
//   node read_parquet.mjs FILE

import { DuckDBInstance } from '@duckdb/node-api'
import { parquetMetadata, parquetRead } from 'hyparquet'
import { compressors } from 'hyparquet-compressors'
import { readFileSync } from 'node:fs'

const path = process.argv[2]

function doublesBase64(values) {
  const doubles = values instanceof Float64Array ? values : Float64Array.from(values)
  return Buffer.from(doubles.buffer, doubles.byteOffset, doubles.byteLength).toString('base64')
}

function bytesHex(bytes) {
  return bytes === undefined ? null : Buffer.from(bytes).toString('hex')
}

function doubleHex(value) {
  return value === undefined ? null : Buffer.from(Float64Array.of(value).buffer).toString('hex')
}

async function withHyparquet() {
  const bytes = readFileSync(path)
  const file = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength)
  const metadata = parquetMetadata(file)
  const names = metadata.schema.slice(1).map(e => e.name)
  // Each column's chunks arrive as typed arrays of the values as stored.
  const parts = names.map(() => [])
  await parquetRead({
    file,
    compressors,
    onChunk: ({ columnName, columnData, rowStart }) => parts[names.indexOf(columnName)].push([rowStart, columnData]),
  })
  const values = parts.map(chunks => {
    chunks.sort((a, b) => a[0] - b[0])
    const total = chunks.reduce((n, [, data]) => n + data.length, 0)
    const column = new Float64Array(total)
    let at = 0
    for (const [, data] of chunks) {
      column.set(data, at)
      at += data.length
    }
    return doublesBase64(column)
  })
  return {
    version: metadata.version,
    num_rows: Number(metadata.num_rows),
    schema: metadata.schema.map(e => ({
      name: e.name, type: e.type ?? null, repetition_type: e.repetition_type ?? null,
      num_children: e.num_children ?? null,
    })),
    names,
    key_value_metadata: (metadata.key_value_metadata ?? []).map(kv => [kv.key, kv.value]),
    created_by: metadata.created_by ?? null,
    row_groups: metadata.row_groups.map(group => ({
      num_rows: Number(group.num_rows),
      total_byte_size: Number(group.total_byte_size),
      columns: group.columns.map(chunk => {
        const m = chunk.meta_data
        return {
          type: m.type, encodings: m.encodings, path_in_schema: m.path_in_schema, codec: m.codec,
          num_values: Number(m.num_values), data_page_offset: Number(m.data_page_offset),
          total_compressed_size: Number(m.total_compressed_size),
          total_uncompressed_size: Number(m.total_uncompressed_size),
          null_count: m.statistics?.null_count === undefined ? null : Number(m.statistics.null_count),
          min_value: doubleHex(m.statistics?.min_value),
          max_value: doubleHex(m.statistics?.max_value),
          legacy_min: bytesHex(m.statistics?.min), legacy_max: bytesHex(m.statistics?.max),
        }
      }),
    })),
    values,
  }
}

async function withDuckdb() {
  const instance = await DuckDBInstance.create(':memory:')
  const connection = await instance.connect()
  const quoted = "'" + path.replaceAll("'", "''") + "'"
  const table = await connection.runAndReadAll(`SELECT * FROM read_parquet(${quoted})`)
  const metadata = await connection.runAndReadAll(`SELECT key, value FROM parquet_kv_metadata(${quoted})`)
  const columns = table.getColumnsJS()
  const text = bytes => Buffer.from(bytes.bytes).toString('utf8')
  return {
    names: table.columnNames(),
    types: table.columnTypes().map(t => t.toString()),
    rows: table.currentRowCount,
    key_value_metadata: metadata.getRows().map(([key, value]) => [text(key), text(value)]),
    // A result without rows has no chunks, and so no columns of values.
    values: table.columnNames().map((_, k) => doublesBase64(columns[k] ?? [])),
  }
}

const result = { hyparquet: await withHyparquet(), duckdb: await withDuckdb() }
process.stdout.write(JSON.stringify(result))
