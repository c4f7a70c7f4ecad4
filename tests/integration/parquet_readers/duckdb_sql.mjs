// Runs the SQL statements read from standard input with DuckDB, in the current folder, and prints
// the rows of each result as one JSON array per statement, one per line.
//   node duckdb_sql.mjs < statements.sql

import { DuckDBInstance } from '@duckdb/node-api'
import { readFileSync } from 'node:fs'

const instance = await DuckDBInstance.create(':memory:')
const connection = await instance.connect()
const statements = await connection.extractStatements(readFileSync(0, 'utf8'))
for (let k = 0; k < statements.count; ++k) {
  const prepared = await statements.prepare(k)
  const result = await prepared.runAndReadAll()
  process.stdout.write(JSON.stringify(result.getRowsJS()) + '\n')
}
